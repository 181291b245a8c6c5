/*
 * Setup entry points: record the data root and load both catalogues under it, set the station
 * number, set the station code page.
 */
#include <atsreport/Library.h>

#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "frame/Paths.h"
#include "platform/Charset.h"

void DllInitDataBaseInfo(CString root) {
    frame::SetDataRoot(root);
    // Vector types first: the test-item catalogue's data types may name them.
    LoadVectorCatalogue(frame::VectorDbPath(), g_vectorCatalogue);
    TestItemDbPaths paths;
    for (int fileNo = 1; fileNo <= kTestItemFiles; ++fileNo)
        paths[static_cast<std::size_t>(fileNo - 1)] = frame::TestItemDbPath(fileNo);
    LoadTestItemCatalogue(paths, g_testItemCatalogue);
}

void DllInitATSId(int id) {
    g_atsId = id;
}

BOOL DllSetCodePage(CString codePage) {
    return platform::SetStationCodePage(codePage.view()) ? TRUE : FALSE;
}
