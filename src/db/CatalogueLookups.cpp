#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"

CTICatalogueEntry* FindCatalogueTestItem(CTICatalogue& catalogue, const CString& name) {
    for (CTICatalogueEntry& e : catalogue)
        if (e.name == name)
            return &e;
    return nullptr;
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
    const CString table = FindVectorTableByType(catalogue, dataType);
    for (const CVectorCatalogueEntry& e : catalogue)
        if (e.vectorTableName == table)
            return &e.items;
    return nullptr;
}

CString DataTypeName(const CVectorCatalogue& catalogue, int index) {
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
