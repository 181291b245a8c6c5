#include <atsreport/Library.h>

#include "db/Catalogues.h"
#include "frame/Globals.h"

void DllInitDataBaseInfo(CString root) {
    g_dataRoot = root;
    // Vector types first: the test-item catalogue's data types may name them.
    LoadVectorCatalogue();
    LoadTestItemCatalogue();
}

void DllInitATSId(int id) {
    g_atsId = id;
}
