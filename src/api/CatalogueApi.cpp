/*
 * Lists test item names from the global test item catalogue: all of them, or only the
 * system-defined or only the user-defined ones. It also hands out one test item's variable list.
 * The three list functions share one filter that appends names in catalogue order to the caller's
 * list without clearing it first.
 */
#include <atsreport/Catalogue.h>

#include "db/Catalogues.h"
#include "db/TestItemVars.h"
#include "frame/Globals.h"

namespace {

template <class Keep> void AppendNames(CStringList& list, Keep keep) {
    for (const CTICatalogueEntry& e : g_testItemCatalogue)
        if (keep(e))
            list.AddTail(e.name);
}

} // namespace

void DllGetAllTINames(CStringList& list) {
    AppendNames(list, [](const CTICatalogueEntry&) { return true; });
}

void DllGetSysDefinedTINameList(CStringList& list) {
    AppendNames(list, [](const CTICatalogueEntry& e) { return e.IsSystemDefined(); });
}

void DllGetUserDefinedTINameList(CStringList& list) {
    AppendNames(list, [](const CTICatalogueEntry& e) { return !e.IsSystemDefined(); });
}

// FindTestItemVars decides what an unknown name answers; the result is passed on as it comes.
CList<CTIVar, CTIVar&>* DllGetVarList(CString testItemName) {
    // The host's catalogue is its own to change through the pointer, as it always was.
    return const_cast<CTIVarList*>(FindTestItemVars(g_testItemCatalogue, testItemName));
}
