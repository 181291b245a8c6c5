#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"
#include "frame/Globals.h"

CTICatalogueEntry* FindCatalogueTestItem(const CString& name) {
    for (CTICatalogueEntry& e : g_testItemCatalogue)
        if (e.name == name)
            return &e;
    return nullptr;
}

int FindVectorTypeByTable(const CString& name) {
    for (const CVectorCatalogueEntry& e : g_vectorCatalogue)
        if (e.vectorTableName == name)
            return e.dataType;
    return datatype::kNotFound;
}

CString FindVectorTableByType(int dataType) {
    for (const CVectorCatalogueEntry& e : g_vectorCatalogue)
        if (e.dataType == dataType)
            return e.vectorTableName;
    return "*";
}
