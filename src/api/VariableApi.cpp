/*
 * Answers questions about test item variables: which variables a set of test items share or hold
 * between them, which items hold a given variable, and whether an item holds a chart or picture
 * variable. It also fetches the test item entity at a position in the selected program. Catalogue
 * questions go to the global test item catalogue, and the entity lookup reads the current program
 * context.
 */
#include <atsreport/VariableQueries.h>

#include "db/Catalogues.h"
#include "db/TestItemVars.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"

#include <vector>

namespace {

constexpr int kChartType = 100;   // "DsoChart"
constexpr int kPictureType = 101; // "DsoPicture"

} // namespace

int DllGetExclusiveVarsByTIList(CStringList* tiNames, CList<CTIVar, CTIVar&>& vars) {
    if (!tiNames)
        return 1;
    return AppendSharedVars(g_testItemCatalogue, *tiNames, vars) ? 1 : 0;
}

int DllGetInclusiveVarsByTIList(CStringList* tiNames, CList<CTIVar, CTIVar&>& vars) {
    if (tiNames)
        AppendAnyVars(g_testItemCatalogue, *tiNames, vars);
    return 1;
}

int DllGetTestSeqsHavingSpecificVar(CString callName, int dataType, CStringList& tiNames) {
    AppendItemsHavingVar(g_testItemCatalogue, callName, dataType, tiNames);
    return 1;
}

int DllIsTestSeqWithinGraphPic(CString tiName, int kind) {
    int dataType;
    // kind 0 asks about charts and 1 about pictures; any other kind answers 0.
    switch (kind) {
    case 0:
        dataType = kChartType;
        break;
    case 1:
        dataType = kPictureType;
        break;
    default:
        return 0;
    }
    const CTICatalogueEntry* e = FindCatalogueTestItem(g_testItemCatalogue, tiName);
    if (!e)
        return 0;
    // One variable of the wanted data type is enough to answer 1.
    for (const CTIVar& v : e->vars)
        if (v.dataType == dataType)
            return 1;
    return 0;
}

int DllGetTestItemEntity(CTestItemEntity& entity, int index, CString tiName) {
    // index counts from 0 over the program's entities; an index past the end gives no position and
    // answers 0.
    POSITION pos = g_currentTP.testItemEntities.FindIndex(index);
    if (!pos)
        return 0;
    const CTestItemEntity& item = g_currentTP.testItemEntities.GetAt(pos);
    // An empty name skips the check. A given name must match exactly, or nothing is copied and 0
    // is answered.
    if (!tiName.IsEmpty() && !(tiName == item.name))
        return 0;
    entity = item;
    return 1;
}
