// The two catalogues read at initialisation: test items with their variables, and vector types
// with their items. The frame keeps both in globals until the library is unloaded; pointers into
// them that the library hands out stay valid that long. Loaders and lookups here take the
// catalogue they fill or search, and the paths they read.
#pragma once

#include <atsreport/Records.h>

#include <array>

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

// Lookups over a loaded catalogue.
// The first entry of that exact name, or null.
CTICatalogueEntry* FindCatalogueTestItem(CTICatalogue& catalogue, const CString& name);
// The data type of the first vector with exactly this table name, or -99.
int FindVectorTypeByTable(const CVectorCatalogue& catalogue, const CString& name);
// The table name of the first vector of this data type, or "*".
CString FindVectorTableByType(const CVectorCatalogue& catalogue, int dataType);
// The items of the vector type of that data type, or null: DllGetVectorItemList over the
// catalogue given.
const CVectorItemList* FindVectorItems(const CVectorCatalogue& catalogue, int dataType);
// A data type's name: a fixed type's own, else its vector table's ("*" for none), as
// DllGetVarDataTypeName names it over the catalogue given.
CString DataTypeName(const CVectorCatalogue& catalogue, int index);
// A data type's index by name, as DllGetVarDataTypeIndex finds it over the catalogue given.
int DataTypeIndex(const CVectorCatalogue& catalogue, const CString& name);
// A test item's class, as DllGetTestItemType answers it over the catalogue given: the last
// entry of the name decides (2 for file 1 or 4, 1 for 2 or 5, 3 for 3 or 6), 0 for none.
int TestItemClass(const CTICatalogue& catalogue, const CString& name);

// The test-item catalogue's databases, file numbers 1..6 (see CTICatalogueEntry::sourceFile).
inline constexpr int kTestItemFiles = 6;
using TestItemDbPaths = std::array<CString, kTestItemFiles>;

// Appends the vector catalogue read from the vector database at that path.
void LoadVectorCatalogue(const CString& vectorDbPath, CVectorCatalogue& catalogue);
// Appends what test-item database number fileNo (1..6) at that path holds: variables of a name
// already in the catalogue join its entry. An error ends this file only.
void LoadTestItemFile(const CString& path, int fileNo, CTICatalogue& catalogue);
// Appends the test-item catalogue read from the six databases, file number n at paths[n - 1].
void LoadTestItemCatalogue(const TestItemDbPaths& paths, CTICatalogue& catalogue);
