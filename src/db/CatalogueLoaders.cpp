#include "db/CDaoDatabase.h"
#include "db/CDaoRecordset.h"
#include "db/COleVariant.h"
#include "db/Catalogues.h"
#include "db/ErrorPolicy.h"

#include <string>
#include <unordered_map>

namespace {

// Global parameters with this data type are not variables of any test item.
constexpr int kHiddenGlobalDataType = 97;
constexpr const char* kGlobalTestItem = "GlobalTestItem";

CString Text(CDaoRecordset& rs, const char* field, COleVariant& value) {
    rs.GetFieldValue(field, value);
    return value.ToText();
}

int Short(CDaoRecordset& rs, const char* field, COleVariant& value) {
    rs.GetFieldValue(field, value);
    return value.ToShort();
}

CTIVar ReadVar(CDaoRecordset& rs, const char* category, COleVariant& value) {
    CTIVar var;
    var.callName = Text(rs, "[CallName]", value);
    var.showName = Text(rs, "[ShowName]", value);
    var.dataType = Short(rs, "[DataType]", value);
    var.id = Short(rs, "[ID]", value);
    var.arraySize = Short(rs, "[ArraySize]", value);
    var.category = category;
    return var;
}

// Catalogue entries by name while the catalogue loads. Names are unique in the catalogue, so
// this finds what a walk of the list would, without a walk per variable.
class EntryIndex {
public:
    explicit EntryIndex(CTICatalogue& catalogue) : catalogue_(catalogue) {
        for (CTICatalogueEntry& e : catalogue_)
            byName_.try_emplace(e.name.str(), &e);
    }
    // The entry of that name, appended with this file's number when it is new.
    CTICatalogueEntry& EntryFor(const CString& name, int fileNo) {
        auto [it, added] = byName_.try_emplace(name.str(), nullptr);
        if (added) {
            CTICatalogueEntry entry;
            entry.sourceFile = fileNo;
            entry.name = name;
            it->second = &catalogue_.GetAt(catalogue_.AddTail(entry));
        }
        return *it->second;
    }

private:
    CTICatalogue& catalogue_;
    std::unordered_map<std::string, CTICatalogueEntry*> byName_;
};

// Appends every row of a record set to the entries its [TIName] names.
void ReadItemVars(CDaoRecordset& rs, const char* category, int fileNo, EntryIndex& index,
                  COleVariant& value) {
    if (rs.IsBOF() || rs.IsEOF())
        return;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        CTICatalogueEntry& entry = index.EntryFor(Text(rs, "[TIName]", value), fileNo);
        entry.vars.AddTail(ReadVar(rs, category, value));
    }
}

void ReadTestItemFile(const CString& path, int fileNo, EntryIndex& index) {
    COleVariant value;
    CDaoDatabase database;
    database.Open(path, FALSE, FALSE, "");

    CDaoRecordset globals(&database);
    CString sql;
    sql.Format("SELECT * FROM [GlobalParameter] WHERE [DataType] <> %d ORDER BY [ID] ASC",
               kHiddenGlobalDataType);
    globals.Open(dbOpenDynaset, sql, 0);
    if (!globals.IsBOF() && !globals.IsEOF()) {
        CTICatalogueEntry& entry = index.EntryFor(kGlobalTestItem, fileNo);
        for (globals.MoveFirst(); !globals.IsEOF(); globals.MoveNext())
            entry.vars.AddTail(ReadVar(globals, "GP", value));
    }
    globals.Close();

    CDaoRecordset conditions(&database);
    conditions.Open(dbOpenDynaset, "SELECT * FROM [TestCondition] ORDER BY [TIName] ASC", 0);
    ReadItemVars(conditions, "TC", fileNo, index, value);
    conditions.Close();

    CDaoRecordset results(&database);
    results.Open(dbOpenDynaset, "SELECT * FROM [TestResult] ORDER BY [ID] ASC", 0);
    ReadItemVars(results, "TR", fileNo, index, value);
    results.Close();
    database.Close();
    value.Clear();
}

} // namespace

void LoadVectorCatalogue(const CString& vectorDbPath, CVectorCatalogue& catalogue) {
    // One unit: the first error ends the load; vectors appended before it stay.
    db::RunWithPolicy(db::ErrorPolicy::ReportAndFail, [&] {
        COleVariant value;
        CDaoDatabase database;
        database.Open(vectorDbPath, FALSE, FALSE, "");
        CDaoRecordset list(&database);
        list.Open(dbOpenDynaset, "SELECT * FROM [VectorList] ORDER BY [ID] ASC", 0);
        if (list.IsBOF() || list.IsEOF())
            return;
        for (list.MoveFirst(); !list.IsEOF(); list.MoveNext()) {
            CVectorCatalogueEntry entry;
            entry.id = Short(list, "[ID]", value);
            entry.showName = Text(list, "[ShowName]", value);
            entry.dataType = Short(list, "[DataType]", value);
            entry.vectorTableName = Text(list, "[VectorTableName]", value);

            CString sql;
            sql.Format("SELECT * FROM [%s] ORDER BY [ID] ASC", entry.vectorTableName.c_str());
            CDaoRecordset items(&database);
            items.Open(dbOpenDynaset, sql, 0);
            // An empty vector table is a vector without items, not the end of the catalogue:
            // stopping here would silently drop every vector type after it.
            for (; !items.IsEOF(); items.MoveNext()) {
                CVectorItem item;
                item.id = Short(items, "[ID]", value);
                item.dataType = Short(items, "[DataType]", value);
                item.callName = Text(items, "[CallName]", value);
                item.showName = Text(items, "[ShowName]", value);
                item.arraySize = Short(items, "[ArraySize]", value);
                entry.items.AddTail(item);
            }
            items.Close();
            catalogue.AddTail(entry);
        }
    });
}

void LoadTestItemFile(const CString& path, int fileNo, CTICatalogue& catalogue) {
    // The file is its own unit: an error skips the rest of it only.
    EntryIndex index(catalogue);
    db::RunWithPolicy(db::ErrorPolicy::ReportAndFail,
                      [&path, fileNo, &index] { ReadTestItemFile(path, fileNo, index); });
}

void LoadTestItemCatalogue(const TestItemDbPaths& paths, CTICatalogue& catalogue) {
    for (int fileNo = 1; fileNo <= kTestItemFiles; ++fileNo)
        LoadTestItemFile(paths[static_cast<std::size_t>(fileNo - 1)], fileNo, catalogue);
}
