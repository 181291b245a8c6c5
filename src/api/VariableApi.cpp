#include <atsreport/VariableQueries.h>

#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"

#include <vector>

namespace {

constexpr int kChartType = 100;   // "DsoChart"
constexpr int kPictureType = 101; // "DsoPicture"

bool SameVar(const CTIVar& a, const CTIVar& b) {
    return a.callName == b.callName && a.dataType == b.dataType;
}

bool ContainsSameVar(const CTIVarList& list, const CTIVar& var) {
    for (const CTIVar& v : list)
        if (SameVar(v, var))
            return true;
    return false;
}

} // namespace

int DllGetExclusiveVarsByTIList(CStringList* tiNames, CList<CTIVar, CTIVar&>& vars) {
    if (!tiNames)
        return 1;
    std::vector<const CTIVarList*> lists;
    for (const CString& name : *tiNames) {
        const CTICatalogueEntry* e = FindCatalogueTestItem(g_testItemCatalogue, name);
        if (!e)
            return 0;
        lists.push_back(&e->vars);
    }
    if (lists.empty())
        return 1;
    for (const CTIVar& v : *lists.front()) {
        bool everywhere = true;
        for (std::size_t i = 1; i < lists.size() && everywhere; ++i)
            everywhere = ContainsSameVar(*lists[i], v);
        if (everywhere)
            vars.AddTail(v);
    }
    return 1;
}

int DllGetInclusiveVarsByTIList(CStringList* tiNames, CList<CTIVar, CTIVar&>& vars) {
    if (!tiNames)
        return 1;
    for (const CString& name : *tiNames) {
        const CTICatalogueEntry* e = FindCatalogueTestItem(g_testItemCatalogue, name);
        if (!e)
            continue;
        for (const CTIVar& v : e->vars)
            if (!ContainsSameVar(vars, v))
                vars.AddTail(v);
    }
    return 1;
}

int DllGetTestSeqsHavingSpecificVar(CString callName, int dataType, CStringList& tiNames) {
    CTIVar wanted;
    wanted.callName = callName;
    wanted.dataType = dataType;
    for (const CTICatalogueEntry& e : g_testItemCatalogue)
        if (ContainsSameVar(e.vars, wanted) && !tiNames.Find(e.name))
            tiNames.AddTail(e.name);
    return 1;
}

int DllIsTestSeqWithinGraphPic(CString tiName, int kind) {
    int dataType;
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
    for (const CTIVar& v : e->vars)
        if (v.dataType == dataType)
            return 1;
    return 0;
}

int DllGetTestItemEntity(CTestItemEntity& entity, int index, CString tiName) {
    POSITION pos = g_currentTP.testItemEntities.FindIndex(index);
    if (!pos)
        return 0;
    const CTestItemEntity& item = g_currentTP.testItemEntities.GetAt(pos);
    if (!tiName.IsEmpty() && !(tiName == item.name))
        return 0;
    entity = item;
    return 1;
}
