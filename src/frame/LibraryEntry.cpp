#include <atsreport/Library.h>

#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "frame/Paths.h"

void DllInitDataBaseInfo(CString root) {
    frame::SetDataRoot(root);
    // Vector types first: the test-item catalogue's data types may name them.
    LoadVectorCatalogue();
    LoadTestItemCatalogue();
}

void DllInitATSId(int id) {
    g_atsId = id;
}
