/*
 * Writes a program file holding vectors into a temporary root, then points g_dataRoot at that root
 * and the name in g_currentTP at the program. From there it checks that DllGetVectorData reads one
 * stored vector by type and index. Slot 1 of the document's vector array answers to type 21 and
 * slot 9 to type 29. TearDown clears both globals. The fixture's ScopedHost lets a test check that
 * no message box was shown. A separate test fills g_vectorCatalogue itself and checks
 * DllGetVectorItemList.
 */
#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "testkit/DocumentCompare.h"
#include "testkit/NamedValues.h"
#include "testkit/PrgWriter.h"
#include "testkit/RecordingHost.h"
#include "testkit/TempDir.h"

#include <atsreport/VectorQueries.h>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Two values: a number "n" and a text "t" holding the name. valueCount is set to match. Vec("v1",
// 1) is the vector stored second in slot 1.
CVector Vec(const char* name, int value) {
    CVector v;
    v.name = name;
    v.values = {testkit::NamedValue("n", 1, value), testkit::NamedText("t", name)};
    v.valueCount = 2;
    return v;
}

// Program "TP" stores three vectors of type 21 and one of type 29.
class VectorData : public ::testing::Test {
protected:
    void SetUp() override {
        TpDocument doc;
        testkit::MakeReproducible(doc);
        doc.vectors[1].Reset(3);
        for (const char* n : {"v0", "v1", "v2"})
            doc.vectors[1].Append(Vec(n, n[1] - '0'));
        doc.vectors[9].Reset(1);
        doc.vectors[9].Append(Vec("last", 9));
        testkit::PrgWriter().WriteFile(doc, dir.path() / "Program" / "TP.prg");
        g_dataRoot = CString(dir.root());
        g_currentTP = TpContext();
        g_currentTP.name = "TP";
    }
    void TearDown() override {
        g_dataRoot = "";
        g_currentTP = TpContext();
    }
    testkit::TempDir dir;
    testkit::ScopedHost host;
};

TEST_F(VectorData, StoredVectorsByTypeAndIndex) {
    struct Case {
        int type;
        int index;
        int result;
        const char* name;
    };
    const Case cases[] = {
        {21, 0, 1, "v0"},         {21, 2, 1, "v2"},        {21, 3, 0, "unchanged"},
        {21, -1, 0, "unchanged"}, {29, 0, 1, "last"},      {20, 0, 0, "unchanged"},
        {19, 0, 0, "unchanged"},  {30, 0, 0, "unchanged"}, {-2147483647 - 1, 0, 0, "unchanged"}};
    for (const Case& c : cases) {
        CVector v;
        v.name = "unchanged";
        EXPECT_EQ(DllGetVectorData(v, c.type, c.index), c.result) << c.type << "/" << c.index;
        EXPECT_EQ(v.name, c.name) << c.type << "/" << c.index;
    }
    CVector v;
    ASSERT_EQ(DllGetVectorData(v, 21, 1), 1);
    ASSERT_EQ(v.values.size(), 2u);
    // DiffVector returns "" when every field and value matches, so this checks the whole read
    // vector, not just its name.
    EXPECT_EQ(testkit::DiffVector(v, Vec("v1", 1)), "");
}

TEST_F(VectorData, NoProgramOrNoFile) {
    CVector v;
    v.name = "unchanged";
    // An unknown program name and, after the reset, an empty name must both fail quietly: 0
    // returned, the vector untouched and no message box shown.
    g_currentTP.name = "Missing";
    EXPECT_EQ(DllGetVectorData(v, 21, 0), 0);
    g_currentTP = TpContext();
    EXPECT_EQ(DllGetVectorData(v, 21, 0), 0);
    EXPECT_EQ(v.name, "unchanged");
    EXPECT_TRUE(host.host.boxes.empty());
}

// This test has no fixture, so it empties the global catalogue itself before and after. Type 21
// appears twice; the entry with [ID] 1 comes first.
TEST(VectorItems, FirstVectorOfTheTypeAndAlwaysTheSameList) {
    g_vectorCatalogue.RemoveAll();
    for (auto [id, type, table] :
         {std::tuple{1, 21, "Curve"}, std::tuple{2, 22, "Table"}, std::tuple{3, 21, "Curve2"}}) {
        CVectorCatalogueEntry e;
        e.id = id;
        e.dataType = type;
        e.vectorTableName = table;
        CVectorItem item;
        item.id = id;
        item.callName = table;
        e.items.AddTail(item);
        g_vectorCatalogue.AddTail(e);
    }
    CList<CVectorItem, CVectorItem&>* items = DllGetVectorItemList(21);
    ASSERT_NE(items, nullptr);
    // The pointer is to the list inside the catalogue entry, so repeated calls return the same
    // address.
    EXPECT_EQ(items, &g_vectorCatalogue.GetHead().items);
    EXPECT_EQ(items->GetHead().callName, "Curve");
    EXPECT_EQ(DllGetVectorItemList(21), items);
    EXPECT_EQ(DllGetVectorItemList(22)->GetHead().callName, "Table");
    EXPECT_EQ(DllGetVectorItemList(23), nullptr);
    EXPECT_EQ(DllGetVectorItemList(0), nullptr);
    g_vectorCatalogue.RemoveAll();
}

} // namespace
