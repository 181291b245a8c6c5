// The two catalogues read at initialisation: test items with their variables, and vector types
// with their items. Both live in globals until the library is unloaded; pointers into them that
// the library hands out stay valid that long.
#pragma once

#include <atsreport/Records.h>

// One test item of the test-item catalogue.
struct CTICatalogueEntry {
    int reserved = -1;  // always -1
    int sourceFile = 0; // 1..3 SysTi_N.mdb (system-defined), 4..6 UserTi_N.mdb (user-defined)
    CString name;       // test item name; "GlobalTestItem" for the global parameters
    CTIVarList vars;    // the item's variables in the order read

    static constexpr int kLastSystemFile = 3; // SysTi_3.mdb
    bool IsSystemDefined() const { return sourceFile <= kLastSystemFile; }
};

// One vector type of the vector catalogue.
struct CVectorCatalogueEntry {
    int id = 0;              // [VectorList].[ID]
    int dataType = 0;        // the vector's data type index
    CString vectorTableName; // the vector's own table in Vector.mdb
    CString showName;        // [VectorList].[ShowName]
    CVectorItemList items;   // rows of the vector's table by ascending [ID]
};

using CTICatalogue = CList<CTICatalogueEntry, CTICatalogueEntry&>;
using CVectorCatalogue = CList<CVectorCatalogueEntry, CVectorCatalogueEntry&>;

// The first entry of that exact name, or null.
CTICatalogueEntry* FindCatalogueTestItem(const CString& name);

// The data type of the first vector with exactly this table name, or -99.
int FindVectorTypeByTable(const CString& name);
// The table name of the first vector of this data type, or "*".
CString FindVectorTableByType(int dataType);

// Appends the vector catalogue from the vector database.
void LoadVectorCatalogue();
// Appends the test-item catalogue from the six catalogue databases.
void LoadTestItemCatalogue();
