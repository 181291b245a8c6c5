// The four ways a database reader handles a CDaoException, implemented once.
//
//   ReportAndFail      the description in the application's message box (one OK button); the
//                      reader returns its failure value
//   Swallow            nothing shown; the reader keeps the values stored before the error and
//                      carries on
//   ReportWithCaption  the description in a message box over the host's main window, caption
//                      "ZA Zizive", exclamation icon, one OK button; the reader returns FALSE
//   PassOn             not handled: the exception leaves the reader to its caller
//
// A reader puts the whole database work (handles, record sets, reads) inside RunWithPolicy, so
// whatever is open is closed by destruction before the message is shown:
//
//   bool done = db::RunWithPolicy(db::ErrorPolicy::ReportAndFail, [&] {
//       CDaoDatabase database;
//       database.Open(path);
//       CDaoRecordset rs(&database);
//       rs.Open(dbOpenDynaset, "SELECT * FROM [T] ORDER BY [ID] ASC");
//       ...
//   });
//   if (!done) return FALSE;
//
// Only CDaoException is handled; anything else passes through under every policy.
#pragma once

#include "db/CDaoException.h"
#include "platform/Captions.h"

namespace db {

enum class ErrorPolicy { ReportAndFail, Swallow, ReportWithCaption, PassOn };

// The caption of the ReportWithCaption box.
using platform::kErrorCaption;

// Shows the error as the policy says (nothing for Swallow). PassOn rethrows it.
void HandleDatabaseError(ErrorPolicy policy, const CDaoException& error);

// Runs body; returns true when it finished, false when a CDaoException from it was handled.
template <class Body> bool RunWithPolicy(ErrorPolicy policy, Body&& body) {
    if (policy == ErrorPolicy::PassOn) {
        body();
        return true;
    }
    try {
        body();
        return true;
    } catch (const CDaoException& e) {
        HandleDatabaseError(policy, e);
        return false;
    }
}

} // namespace db
