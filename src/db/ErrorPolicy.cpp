/*
 * Shows or rethrows a caught database exception as the policy says. RunWithPolicy never passes
 * PassOn here, since for that policy it runs the body outside its try, so only a direct caller
 * gets the exception rethrown.
 */
#include "db/ErrorPolicy.h"

#include <atsreport/HostServices.h>

namespace db {

void HandleDatabaseError(ErrorPolicy policy, const CDaoException& error) {
    switch (policy) {
    case ErrorPolicy::ReportAndFail:
        GetHostServices().AppMessageBox(error.GetDescription(), MB_OK);
        return;
    case ErrorPolicy::Swallow:
        return;
    case ErrorPolicy::ReportWithCaption:
        GetHostServices().MessageBox(error.GetDescription(), kErrorCaption,
                                     MB_OK | MB_ICONEXCLAMATION);
        return;
    case ErrorPolicy::PassOn:
        throw error;
    }
}

} // namespace db
