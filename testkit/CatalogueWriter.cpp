/*
 * Turns catalogue descriptions into jet::Table values and hands them to jet::WriteDatabase: one
 * database per test-item file and one for vectors. Optional fields become Null cells through the V
 * overloads, and the table and column layouts are fixed here.
 */
#include "testkit/CatalogueWriter.h"

namespace testkit::catalogue {
namespace {

using jet::ColType;
using jet::Value;

// An empty optional becomes a Null cell (monostate); a set value becomes text or a 64-bit integer.
Value V(const Text& t) {
    return t ? Value(*t) : Value(std::monostate{});
}
Value V(const Int& i) {
    return i ? Value(static_cast<std::int64_t>(*i)) : Value(std::monostate{});
}

// Layout of the condition and result tables; GlobalParameter takes the same columns without the
// leading TIName.
const std::vector<jet::Column> kVarColumns = {
    {"TIName", ColType::Text, 100},   {"ID", ColType::Integer},
    {"CallName", ColType::Text, 100}, {"ShowName", ColType::Text, 255},
    {"DataType", ColType::Integer},   {"ArraySize", ColType::Integer},
};

} // namespace

std::string TestItemFileName(int fileNo) {
    // Files 1 to 3 are system files and 4 to 6 user files numbered again from 1: file 5 gives
    // "UserTi_2.mdb".
    return fileNo <= 3 ? "SysTi_" + std::to_string(fileNo) + ".mdb"
                       : "UserTi_" + std::to_string(fileNo - 3) + ".mdb";
}

jet::Table GlobalParameterTable(const std::vector<VarRow>& rows) {
    jet::Table t;
    t.name = "GlobalParameter";
    // Skipping the first column drops TIName, so each row below starts with the id to match.
    t.columns.assign(kVarColumns.begin() + 1, kVarColumns.end());
    for (const VarRow& r : rows)
        t.rows.push_back({V(r.id), V(r.callName), V(r.showName), V(r.dataType), V(r.arraySize)});
    return t;
}

jet::Table VarTable(const std::string& name, const std::vector<VarRow>& rows) {
    jet::Table t;
    t.name = name;
    t.columns = kVarColumns;
    for (const VarRow& r : rows)
        t.rows.push_back(
            {V(r.tiName), V(r.id), V(r.callName), V(r.showName), V(r.dataType), V(r.arraySize)});
    return t;
}

void WriteTestItemDb(const std::filesystem::path& path, const TestItemFile& file) {
    std::vector<jet::Table> tables;
    // Clearing a flag leaves that table out of the database, for catalogues that lack a table.
    if (file.hasGlobalParameter)
        tables.push_back(GlobalParameterTable(file.globalParameters));
    if (file.hasTestCondition)
        tables.push_back(VarTable("TestCondition", file.testConditions));
    if (file.hasTestResult)
        tables.push_back(VarTable("TestResult", file.testResults));
    jet::WriteDatabase(path, tables);
}

void WriteVectorDb(const std::filesystem::path& path, const std::vector<VectorDef>& vectors) {
    jet::Table list;
    list.name = "VectorList";
    list.columns = {{"ID", ColType::Integer},
                    {"ShowName", ColType::Text, 255},
                    {"DataType", ColType::Integer},
                    {"VectorTableName", ColType::Text, 100}};
    std::vector<jet::Table> tables;
    for (const VectorDef& v : vectors) {
        list.rows.push_back({V(v.id), V(v.showName), V(v.dataType), V(v.tableName)});
        // A vector without a table still gets its VectorList row, so the list can name a table
        // that is not written.
        if (!v.hasTable || !v.tableName)
            continue;
        bool written = false;
        // The first vector naming a table decides its rows; items of later vectors that share the
        // name are not written.
        for (const jet::Table& t : tables)
            written = written || t.name == *v.tableName;
        if (written)
            continue; // several vectors may share one table
        jet::Table items;
        items.name = *v.tableName;
        items.columns = {{"ID", ColType::Integer},
                         {"DataType", ColType::Integer},
                         {"CallName", ColType::Text, 100},
                         {"ShowName", ColType::Text, 255},
                         {"ArraySize", ColType::Integer}};
        for (const VectorItemRow& r : v.items)
            items.rows.push_back(
                {V(r.id), V(r.dataType), V(r.callName), V(r.showName), V(r.arraySize)});
        tables.push_back(std::move(items));
    }
    // VectorList goes in front after the item tables are built, so it is the first table of the
    // database.
    tables.insert(tables.begin(), std::move(list));
    jet::WriteDatabase(path, tables);
}

void WriteCatalogues(const std::filesystem::path& root, const TestItemFiles& files,
                     const std::optional<std::vector<VectorDef>>& vectors) {
    const std::filesystem::path db = root / "Data" / "Db";
    for (int n = 1; n <= 6; ++n)
        if (files[static_cast<size_t>(n - 1)])
            WriteTestItemDb(db / TestItemFileName(n), *files[static_cast<size_t>(n - 1)]);
    if (vectors)
        WriteVectorDb(db / "Vector.mdb", *vectors);
}

} // namespace testkit::catalogue
