/*
 * Read-only searches over loaded catalogues, each a linear walk from the head, so the first match
 * wins except in TestItemClass, where the last one does. Variables match by call name and data
 * type only. Vector lookups map a data type to its table name and back, and the DataType functions
 * try the fixed types before the vector catalogue.
 */
#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"
#include "db/TestItemVars.h"

#include <vector>

CTICatalogueEntry* FindCatalogueTestItem(CTICatalogue& catalogue, const CString& name) {
    for (CTICatalogueEntry& e : catalogue)
        if (e.name == name)
            return &e;
    return nullptr;
}

namespace {

// Show name, id, array size and category are ignored, so two variables with equal call name and
// data type count as one.
bool SameVar(const CTIVar& a, const CTIVar& b) {
    return a.callName == b.callName && a.dataType == b.dataType;
}

bool ContainsSameVar(const CTIVarList& list, const CTIVar& var) {
    for (const CTIVar& v : list)
        if (SameVar(v, var))
            return true;
    return false;
}

const CTICatalogueEntry* FindEntry(const CTICatalogue& catalogue, const CString& name) {
    for (const CTICatalogueEntry& e : catalogue)
        if (e.name == name)
            return &e;
    return nullptr;
}

} // namespace

const CTIVarList* FindTestItemVars(const CTICatalogue& catalogue, const CString& name) {
    const CTICatalogueEntry* e = FindEntry(catalogue, name);
    return e ? &e->vars : nullptr;
}

// Keeps the variables of the first named list that appear in every other list, in the first list's
// order. A name missing from the catalogue returns false before anything is appended; an empty
// names list appends nothing and returns true.
bool AppendSharedVars(const CTICatalogue& catalogue, const CStringList& names, CTIVarList& vars) {
    std::vector<const CTIVarList*> lists;
    for (const CString& name : names) {
        const CTICatalogueEntry* e = FindEntry(catalogue, name);
        if (!e)
            return false;
        lists.push_back(&e->vars);
    }
    if (lists.empty())
        return true;
    for (const CTIVar& v : *lists.front()) {
        bool everywhere = true;
        // Stops at the first list lacking v; for example, lists {A,B} and {B,C} append only B.
        for (std::size_t i = 1; i < lists.size() && everywhere; ++i)
            everywhere = ContainsSameVar(*lists[i], v);
        if (everywhere)
            vars.AddTail(v);
    }
    return true;
}

// Names not in the catalogue are skipped. A variable already in vars, including one that was there
// before the call, is not appended again, so each keeps the place where it first appeared.
void AppendAnyVars(const CTICatalogue& catalogue, const CStringList& names, CTIVarList& vars) {
    for (const CString& name : names) {
        const CTICatalogueEntry* e = FindEntry(catalogue, name);
        if (!e)
            continue;
        for (const CTIVar& v : e->vars)
            if (!ContainsSameVar(vars, v))
                vars.AddTail(v);
    }
}

void AppendItemsHavingVar(const CTICatalogue& catalogue, const CString& callName, int dataType,
                          CStringList& names) {
    // The probe sets only the two fields SameVar compares.
    CTIVar wanted;
    wanted.callName = callName;
    wanted.dataType = dataType;
    for (const CTICatalogueEntry& e : catalogue)
        if (ContainsSameVar(e.vars, wanted) && !names.Find(e.name))
            names.AddTail(e.name);
}

int FindVectorTypeByTable(const CVectorCatalogue& catalogue, const CString& name) {
    for (const CVectorCatalogueEntry& e : catalogue)
        if (e.vectorTableName == name)
            return e.dataType;
    return datatype::kNotFound;
}

CString FindVectorTableByType(const CVectorCatalogue& catalogue, int dataType) {
    for (const CVectorCatalogueEntry& e : catalogue)
        if (e.dataType == dataType)
            return e.vectorTableName;
    return "*";
}

const CVectorItemList* FindVectorItems(const CVectorCatalogue& catalogue, int dataType) {
    // Goes through the table name, so the items come from the first entry with the type's table.
    // When no entry has that type, the search is for a table named "*".
    const CString table = FindVectorTableByType(catalogue, dataType);
    for (const CVectorCatalogueEntry& e : catalogue)
        if (e.vectorTableName == table)
            return &e.items;
    return nullptr;
}

CString DataTypeName(const CVectorCatalogue& catalogue, int index) {
    // Fixed types win: a vector whose data type equals a fixed type's index is named by the fixed
    // type.
    if (const datatype::FixedType* t = datatype::FindFixedType(index))
        return CString(t->name);
    return FindVectorTableByType(catalogue, index);
}

int DataTypeIndex(const CVectorCatalogue& catalogue, const CString& name) {
    if (const datatype::FixedType* t = datatype::FindFixedType(name.view()))
        return t->index;
    return FindVectorTypeByTable(catalogue, name);
}

int TestItemClass(const CTICatalogue& catalogue, const CString& name) {
    int result = 0;
    // Every entry is visited, so the last entry of that name sets the result; for example, entries
    // from file 1 and then file 5 give 1. A sourceFile outside 1..6 keeps the earlier result.
    for (const CTICatalogueEntry& e : catalogue) {
        if (!(e.name == name))
            continue;
        switch (e.sourceFile) {
        case 1:
        case 4:
            result = 2;
            break;
        case 2:
        case 5:
            result = 1;
            break;
        case 3:
        case 6:
            result = 3;
            break;
        default:
            break;
        }
    }
    return result;
}
