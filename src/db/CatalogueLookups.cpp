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
