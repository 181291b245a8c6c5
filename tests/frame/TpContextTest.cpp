// The context record: its reset state and deep copies.
#include "frame/TpContext.h"
#include "testkit/StringLists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testkit::Texts;

// Builds a context with the given name and items entries in each of its four lists, numbered from
// 0 (L0, Item0, SN0), and sets fromLog, released and multiUUT opposite to their reset values, so a
// test can tell a copied value from a reset one.
TpContext Filled(const char* name, int items) {
    TpContext c;
    c.name = name;
    c.modelName = "M";
    c.loadCount = items;
    c.lampCount = 2;
    c.fromLog = 0;
    c.released = 0;
    c.multiUUT = 1;
    for (int i = 0; i < items; ++i) {
        c.loadNames.AddTail(CString("L" + std::to_string(i)));
        TestDateEntry d;
        d.date = CString("2024010" + std::to_string(i));
        d.serialNumbers.AddTail(CString("SN" + std::to_string(i)));
        c.testDates.AddTail(d);
        CTestSeqInfo s;
        s.seqNo = s.order = i;
        s.seqType = 1;
        s.name = CString("Item" + std::to_string(i));
        c.testSeqInfos.AddTail(s);
        CTestItemEntity e;
        e.name = s.name;
        c.testItemEntities.AddTail(e);
    }
    return c;
}

TEST(TpContext, FreshContextIsTheResetState) {
    // A default-constructed context and a filled one after Reset are held to the same expected
    // state, so the constructor and Reset must agree.
    for (const TpContext& c : {TpContext(), [] {
                                   TpContext f = Filled("X", 3);
                                   f.Reset();
                                   return f;
                               }()}) {
        EXPECT_EQ(c.name, "");
        EXPECT_EQ(c.modelName, "");
        EXPECT_EQ(c.loadCount, 0);
        EXPECT_EQ(c.lampCount, 0);
        EXPECT_EQ(c.fromLog, 1);
        EXPECT_EQ(c.released, 1);
        EXPECT_EQ(c.multiUUT, 0);
        EXPECT_TRUE(c.loadNames.IsEmpty());
        EXPECT_TRUE(c.testDates.IsEmpty());
        EXPECT_TRUE(c.testSeqInfos.IsEmpty());
        EXPECT_TRUE(c.testItemEntities.IsEmpty());
    }
    // g_currentTP is global, so it is saved here and restored at the end to leave other tests
    // unaffected.
    const TpContext saved = g_currentTP;
    // Only the name changes between the two checks: an empty name reads as not selected and TP
    // reads as selected.
    g_currentTP = TpContext();
    EXPECT_EQ(IsTPSelected(), 0);
    g_currentTP.name = "TP";
    EXPECT_EQ(IsTPSelected(), 1);
    g_currentTP = saved;
}

TEST(TpContext, AssignLeavesExactlyTheSourcesElements) {
    TpContext target = Filled("Big", 5);
    const TpContext source = Filled("Small", 2);
    // The target starts with five entries in each list, and afterwards each list holds exactly the
    // source's two, so assignment replaces the lists instead of appending to them.
    target = source;
    EXPECT_EQ(target.name, "Small");
    EXPECT_EQ(target.fromLog, 0);
    EXPECT_EQ(target.released, 0);
    EXPECT_EQ(target.multiUUT, 1);
    EXPECT_EQ(Texts(target.loadNames), (std::vector<std::string>{"L0", "L1"}));
    ASSERT_EQ(target.testDates.GetCount(), 2);
    EXPECT_EQ(target.testDates.GetTail().date, "20240101");
    ASSERT_EQ(target.testSeqInfos.GetCount(), 2);
    EXPECT_EQ(target.testSeqInfos.GetTail().name, "Item1");
    ASSERT_EQ(target.testItemEntities.GetCount(), 2);
    EXPECT_EQ(target.testItemEntities.GetHead().name, "Item0");
}

TEST(TpContext, CopiesShareNothing) {
    const TpContext source = Filled("S", 2);
    TpContext copy(source);
    TpContext assigned;
    assigned = source;
    // Changes the head of every list in both the copy and the assigned object, including a serial
    // number nested inside a date entry, and the source must keep its values, so copies reach down
    // into the nested lists.
    for (TpContext* c : {&copy, &assigned}) {
        c->testDates.GetHead().serialNumbers.GetHead() = "changed";
        c->testSeqInfos.GetHead().name = "changed";
        c->testItemEntities.GetHead().name = "changed";
        c->loadNames.GetHead() = "changed";
    }
    EXPECT_EQ(source.testDates.GetHead().serialNumbers.GetHead(), "SN0");
    EXPECT_EQ(source.testSeqInfos.GetHead().name, "Item0");
    EXPECT_EQ(source.testItemEntities.GetHead().name, "Item0");
    EXPECT_EQ(source.loadNames.GetHead(), "L0");
}

TEST(TpContext, MovingHandsOverEverythingAndResetsTheSource) {
    TpContext source = Filled("S", 2);
    TpContext target = Filled("Big", 5);
    // Move-assigns and then move-constructs from the moved-to object, so the source's data passes
    // through both moves into built while the target's own five entries are dropped.
    target = std::move(source);
    const TpContext built(std::move(target));
    EXPECT_EQ(built.name, "S");
    EXPECT_EQ(built.fromLog, 0);
    EXPECT_EQ(Texts(built.loadNames), (std::vector<std::string>{"L0", "L1"}));
    EXPECT_EQ(built.testDates.GetCount(), 2);
    EXPECT_EQ(built.testItemEntities.GetCount(), 2);
    // Both moved-from objects must be back in the reset state, with fromLog and released at 1, not
    // merely emptied.
    for (const TpContext* moved : {&source, &target}) {
        EXPECT_EQ(moved->name, "");
        EXPECT_EQ(moved->fromLog, 1);
        EXPECT_EQ(moved->released, 1);
        EXPECT_TRUE(moved->loadNames.IsEmpty());
        EXPECT_TRUE(moved->testDates.IsEmpty());
        EXPECT_TRUE(moved->testSeqInfos.IsEmpty());
        EXPECT_TRUE(moved->testItemEntities.IsEmpty());
    }
}

} // namespace
