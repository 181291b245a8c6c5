/*
 * Writes catalogue databases into a temporary root with the testkit writer, loads them through
 * DllInitDataBaseInfo, and inspects the global catalogues through the exported getters and the
 * Find helpers. The tests cover ordering across files and tables, which source file owns an item,
 * and missing files and tables. They also cover loading twice, all-null rows and the vector
 * catalogue. Problems are shown as message boxes, which ScopedHost records and the tests count.
 * Both catalogues are emptied before and after each test because a second load appends to what is
 * there.
 */
#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "testkit/CatalogueWriter.h"
#include "testkit/RecordingHost.h"
#include "testkit/TempDir.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>
#include <atsreport/Library.h>

#include <gtest/gtest.h>

namespace {

using namespace testkit::catalogue;

// Loads catalogues written into a fresh root; every test starts from empty catalogues.
class CatalogueLoad : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override {
        Clear();
        g_dataRoot = "";
    }
    static void Clear() {
        g_testItemCatalogue.RemoveAll();
        g_vectorCatalogue.RemoveAll();
    }
    void Load() { DllInitDataBaseInfo(CString(dir.root())); }

    // Takes any exported getter that fills a CStringList and returns its names in list order.
    static std::vector<std::string> Names(void (*get)(CStringList&)) {
        CStringList list;
        get(list);
        std::vector<std::string> out;
        for (const CString& s : list)
            out.push_back(s.str());
        return out;
    }
    // "category:callName" of every variable of an item, in list order.
    static std::vector<std::string> Vars(const char* item) {
        std::vector<std::string> out;
        if (const auto* vars = DllGetVarList(item))
            for (const CTIVar& v : *vars)
                out.push_back(v.category.str() + ":" + v.callName.str());
        return out;
    }
    static std::vector<std::string> VectorTables() {
        std::vector<std::string> out;
        for (const CVectorCatalogueEntry& e : g_vectorCatalogue)
            out.push_back(e.vectorTableName.str());
        return out;
    }

    testkit::TempDir dir;
    testkit::ScopedHost host;
};

// A null item name gives a row with no [TIName], which is read as a global variable. The show name
// is "Show " plus the call name, and the data type defaults to 1.
VarRow Var(const char* ti, const char* call, int id, int type = 1, int size = 0) {
    return VarRow{ti ? Text(ti) : std::nullopt, call, std::string("Show ") + call, id, type, size};
}

using Strings = std::vector<std::string>;

TEST_F(CatalogueLoad, OrderAcrossFilesAndTables) {
    TestItemFiles files;
    files[0] = TestItemFile{
        {Var(nullptr, "G2", 2), Var(nullptr, "Hidden", 1, 97), Var(nullptr, "G1", 1)},
        // [TIName] order ignores letter case: a, B, C.
        {Var("C", "c1", 1), Var("a", "a1", 2), Var("B", "b1", 3), Var("a", "a2", 4)},
        // "Z" and "Y" are named only by results: after all conditions, by ascending [ID].
        {Var("Z", "z1", 9), Var("a", "a3", 1), Var("Y", "y1", 5)}};
    files[1] =
        TestItemFile{{Var(nullptr, "G3", 1)}, {Var("Shared", "s1", 1)}, {Var("Shared", "s2", 2)}};
    files[3] = TestItemFile{
        {}, {Var("Shared", "s3", 1), Var("UserOnly", "u1", 2)}, {Var("Shared", "s4", 1)}};
    WriteCatalogues(dir.path(), files, std::vector<VectorDef>{});
    Load();

    // Result: GlobalTestItem, then condition items ordered without regard to case, then
    // result-only items by [ID] (Y 5 before Z 9), then items first seen in later files.
    EXPECT_EQ(Names(DllGetAllTINames),
              (Strings{"GlobalTestItem", "a", "B", "C", "Y", "Z", "Shared", "UserOnly"}));
    EXPECT_EQ(Names(DllGetSysDefinedTINameList),
              (Strings{"GlobalTestItem", "a", "B", "C", "Y", "Z", "Shared"}));
    EXPECT_EQ(Names(DllGetUserDefinedTINameList), (Strings{"UserOnly"}));

    EXPECT_EQ(Vars("GlobalTestItem"), (Strings{"GP:G1", "GP:G2", "GP:G3"}))
        << "by [ID] per file, [DataType] 97 left out, later files appended";
    // Within one file the condition rows (TC) come before the result rows (TR). Shared shows this
    // file by file: s1, s2 from file 2, then s3, s4 from file 4.
    EXPECT_EQ(Vars("a"), (Strings{"TC:a1", "TC:a2", "TR:a3"}));
    EXPECT_EQ(Vars("Shared"), (Strings{"TC:s1", "TR:s2", "TC:s3", "TR:s4"}));
    // Shared is also named by file 4 but keeps file 2, the first that names it; as its sourceFile
    // is 2 it is system defined, while UserOnly from file 4 is user defined.
    EXPECT_EQ(FindCatalogueTestItem(g_testItemCatalogue, "Shared")->sourceFile, 2);
    EXPECT_EQ(FindCatalogueTestItem(g_testItemCatalogue, "UserOnly")->sourceFile, 4);
    EXPECT_EQ(FindCatalogueTestItem(g_testItemCatalogue, "GlobalTestItem")->sourceFile, 1);
    EXPECT_EQ(DllGetTestItemType("Shared"), 1);
    EXPECT_EQ(DllGetTestItemType("UserOnly"), 2);

    const CTIVar& b1 = DllGetVarList("B")->GetHead();
    EXPECT_EQ(b1.showName, "Show b1");
    EXPECT_EQ(b1.id, 3);
    EXPECT_EQ(b1.dataType, 1);
    EXPECT_EQ(FindCatalogueTestItem(g_testItemCatalogue, "B")->reserved, -1);
    // Files 3, 5 and 6 are not written. An empty vector list still writes the vector database, so
    // it adds no box.
    EXPECT_TRUE(host.host.boxes.size() == 3u) << "three files are missing";
}

TEST_F(CatalogueLoad, MissingFilesAreReportedOneByOne) {
    TestItemFiles files;
    files[0] = TestItemFile{{}, {Var("Only", "o1", 1)}, {}};
    WriteCatalogues(dir.path(), files, std::nullopt);
    Load();
    // Vector.mdb and five test-item files are missing: one box each, the rest still loads.
    ASSERT_EQ(host.host.boxes.size(), 6u);
    for (const auto& box : host.host.boxes) {
        EXPECT_TRUE(box.app);
        EXPECT_FALSE(box.text.empty());
    }
    EXPECT_EQ(Names(DllGetAllTINames), (Strings{"Only"}));
    // File 1 holds no user-defined item, so the user-defined list stays empty.
    EXPECT_EQ(Names(DllGetUserDefinedTINameList), Strings{});
    EXPECT_TRUE(g_vectorCatalogue.IsEmpty());
    CString name;
    // With no vector catalogue loaded, type 23 has no name and yields "*".
    DllGetVarDataTypeName(23, name);
    EXPECT_EQ(name, "*");
}

TEST_F(CatalogueLoad, MissingTableSkipsTheRestOfThatFileOnly) {
    TestItemFiles files;
    // The three flags say which tables get written. File 1 lacks its result table, so conditions
    // already read are kept. File 2 lacks the global table, which is read first, so its "Lost" row
    // never loads.
    files[0] = TestItemFile{{Var(nullptr, "G1", 1)}, {Var("Kept", "k1", 1)}, {}, true, true, false};
    files[1] = TestItemFile{{}, {Var("Lost", "l1", 1)}, {}, false, true, true};
    files[2] = TestItemFile{{}, {Var("Next", "n1", 1)}, {}};
    WriteCatalogues(dir.path(), files, std::vector<VectorDef>{});
    Load();
    // File 3 loads normally; the error in file 2 stops only that file.
    EXPECT_EQ(Names(DllGetAllTINames), (Strings{"GlobalTestItem", "Kept", "Next"}));
    // File 1 lacks [TestResult], file 2 [GlobalParameter]; files 4..6 are missing.
    EXPECT_EQ(host.host.boxes.size(), 5u);
}

TEST_F(CatalogueLoad, SecondInitAppendsVariablesNotEntries) {
    TestItemFiles files;
    files[0] = TestItemFile{{Var(nullptr, "G1", 1)}, {Var("T", "t1", 1)}, {Var("T", "t2", 1)}};
    WriteCatalogues(dir.path(), files,
                    std::vector<VectorDef>{{1, "Vec", 21, "VecTable", {{1, 0, "x", "X", 0}}}});
    Load();
    const auto* vars = DllGetVarList("T");
    Load();
    EXPECT_EQ(Names(DllGetAllTINames), (Strings{"GlobalTestItem", "T"}));
    // The second load finds T already present: it appends t1 and t2 again instead of making a new
    // entry. The vector catalogue, by contrast, gets a second entry.
    EXPECT_EQ(Vars("T"), (Strings{"TC:t1", "TR:t2", "TC:t1", "TR:t2"}));
    EXPECT_EQ(DllGetVarList("T"), vars) << "the same list object on every call";
    EXPECT_EQ(VectorTables(), (Strings{"VecTable", "VecTable"}));
}

TEST_F(CatalogueLoad, NamesMatchExactlyAndNullsReadAsText) {
    TestItemFiles files;
    files[0] = TestItemFile{{},
                            {Var("Item", "i1", 1), Var("item", "i2", 2),
                             VarRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt}},
                            {}};
    WriteCatalogues(dir.path(), files, std::vector<VectorDef>{});
    Load();
    EXPECT_EQ(Vars("Item"), (Strings{"TC:i1"}));
    EXPECT_EQ(Vars("item"), (Strings{"TC:i2"}));
    // Lookup is by exact name: "Item" and "item" are two items, and "ITEM" is neither.
    EXPECT_EQ(DllGetVarList("ITEM"), nullptr);
    ASSERT_NE(DllGetVarList("(null)"), nullptr) << "a Null [TIName] names an item \"(null)\"";
    const CTIVar& v = DllGetVarList("(null)")->GetHead();
    EXPECT_EQ(v.callName, "(null)");
    EXPECT_EQ(v.showName, "(null)");
    EXPECT_EQ(v.id, 0);
    EXPECT_EQ(v.dataType, 0);
    EXPECT_EQ(v.arraySize, 0);
}

TEST_F(CatalogueLoad, VectorsInIdOrderWithSharedTypes) {
    // Written out of [ID] order and with item rows out of order; the load sorts both by [ID].
    std::vector<VectorDef> vectors{
        {3, "Third", 22, "TabC", {{2, 1, "c2", "C2", 0}, {1, 0, "c1", "C1", 4}}},
        {1, "First", 21, "TabA", {{1, 0, "a1", "A1", 0}}},
        {2, "Second", 21, "tabb", {{1, 4, "b1", "B1", 0}}},
    };
    WriteCatalogues(dir.path(), TestItemFiles{}, vectors);
    Load();
    EXPECT_EQ(VectorTables(), (Strings{"TabA", "tabb", "TabC"}));
    const CVectorCatalogueEntry& third = g_vectorCatalogue.GetTail();
    EXPECT_EQ(third.showName, "Third");
    ASSERT_EQ(third.items.GetCount(), 2);
    EXPECT_EQ(third.items.GetHead().callName, "c1") << "items by ascending [ID]";
    EXPECT_EQ(third.items.GetHead().arraySize, 4);
    // Two vectors share type 21; the lookup by type returns the first in the catalogue. The lookup
    // by table name matches letter case exactly and gives -99 when nothing matches.
    EXPECT_EQ(FindVectorTableByType(g_vectorCatalogue, 21), "TabA") << "the lower [ID] wins";
    EXPECT_EQ(FindVectorTypeByTable(g_vectorCatalogue, "tabb"), 21);
    EXPECT_EQ(FindVectorTypeByTable(g_vectorCatalogue, "TabB"), -99);
    EXPECT_EQ(DllGetVarDataTypeIndex("TabC"), 22);
}

TEST_F(CatalogueLoad, EmptyVectorTableKeepsTheLaterVectors) {
    std::vector<VectorDef> vectors{
        {1, "First", 21, "TabA", {{1, 0, "a1", "A1", 0}}},
        {2, "Empty", 22, "TabEmpty", {}},
        {3, "Third", 23, "TabC", {{1, 0, "c1", "C1", 0}}},
    };
    WriteCatalogues(dir.path(), TestItemFiles{}, vectors);
    Load();
    EXPECT_EQ(VectorTables(), (Strings{"TabA", "TabEmpty", "TabC"}));
    // A vector whose table has no rows still gets an entry, with an empty item list, and the
    // vectors after it load.
    EXPECT_TRUE(g_vectorCatalogue.FindIndex(1) &&
                g_vectorCatalogue.GetAt(g_vectorCatalogue.FindIndex(1)).items.IsEmpty());
    // Only the six missing test-item files are reported; the empty table shows nothing.
    EXPECT_EQ(host.host.boxes.size(), 6u);
}

TEST_F(CatalogueLoad, MissingVectorTableEndsTheLoad) {
    // The sixth field false leaves NoSuchTable unwritten.
    std::vector<VectorDef> vectors{
        {1, "First", 21, "TabA", {{1, 0, "a1", "A1", 0}}},
        {2, "Broken", 22, "NoSuchTable", {}, false},
        {3, "Third", 23, "TabC", {{1, 0, "c1", "C1", 0}}},
    };
    TestItemFiles files;
    files[0] = TestItemFile{{}, {Var("T", "t1", 1)}, {}};
    WriteCatalogues(dir.path(), files, vectors);
    Load();
    // Vector loading stops at the missing table, so TabC after it is never read.
    EXPECT_EQ(VectorTables(), (Strings{"TabA"}));
    EXPECT_EQ(host.host.boxes.size(), 1u + 5u) << "the vector error, then five missing files";
    EXPECT_EQ(Names(DllGetAllTINames), (Strings{"T"})) << "the test items still load";
}

} // namespace
