// Writes the catalogue databases of a data root from a compact description: the six test-item
// files (SysTi_1..3.mdb, UserTi_1..3.mdb) and Vector.mdb, under <root>/Data/Db/.
#pragma once

#include "testkit/JetWriter.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testkit::catalogue {

// A text or number that may be Null.
using Text = std::optional<std::string>;
using Int = std::optional<int>;

// One row of [GlobalParameter], [TestCondition] or [TestResult]; tiName is not written to
// [GlobalParameter].
struct VarRow {
    Text tiName;
    Text callName;
    Text showName;
    Int id;
    Int dataType;
    Int arraySize;
};

// One test-item catalogue database. A table that is absent makes reading the file fail.
struct TestItemFile {
    std::vector<VarRow> globalParameters;
    std::vector<VarRow> testConditions;
    std::vector<VarRow> testResults;
    bool hasGlobalParameter = true;
    bool hasTestCondition = true;
    bool hasTestResult = true;
};

// One row of a vector's own table.
struct VectorItemRow {
    Int id;
    Int dataType;
    Text callName;
    Text showName;
    Int arraySize;
};

// One vector: its [VectorList] row and its own table.
struct VectorDef {
    Int id;
    Text showName;
    Int dataType;
    Text tableName;
    std::vector<VectorItemRow> items;
    bool hasTable = true; // false: [VectorList] names a table that does not exist
};

// The six catalogue files by file number 1..6 (index 0..5); absent files are not written.
using TestItemFiles = std::array<std::optional<TestItemFile>, 6>;

jet::Table GlobalParameterTable(const std::vector<VarRow>& rows);
jet::Table VarTable(const std::string& name, const std::vector<VarRow>& rows);

void WriteTestItemDb(const std::filesystem::path& path, const TestItemFile& file);
void WriteVectorDb(const std::filesystem::path& path, const std::vector<VectorDef>& vectors);

// Writes every present file into <root>/Data/Db/ with the stations' file names.
void WriteCatalogues(const std::filesystem::path& root, const TestItemFiles& files,
                     const std::optional<std::vector<VectorDef>>& vectors);

// The file name of test-item catalogue file number 1..6.
std::string TestItemFileName(int fileNo);

} // namespace testkit::catalogue
