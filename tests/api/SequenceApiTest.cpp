/*
 * Tests the sequence queries against contexts built in memory. SelectABAC installs four sequences
 * in which type 0 marks a pre-test and type 1 a UUT test. Their numbers 10..13 differ from their
 * orders 0..3, so a lookup returning the wrong field fails. List queries append to what the caller
 * passes. With no program selected, counts are 0, load and lamp counts 1, and lookups give -1 or
 * an empty name.
 */
#include "frame/TpContext.h"
#include "testkit/StringLists.h"

#include <atsreport/SequenceQueries.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testkit::Texts;

// Copies in list order so results compare as vectors.
std::vector<int> Ints(const CList<int, int>& list) {
    std::vector<int> out;
    for (int v : list)
        out.push_back(v);
    return out;
}

CTestSeqInfo Seq(int seqNo, int seqType, int order, const char* name) {
    CTestSeqInfo s;
    s.seqNo = seqNo;
    s.seqType = seqType;
    s.order = order;
    s.name = name;
    return s;
}

// Each test starts with no test program selected and leaves none.
class SequenceApi : public ::testing::Test {
protected:
    void SetUp() override { g_currentTP = TpContext(); }
    void TearDown() override { g_currentTP = TpContext(); }

    // Pre-test A, then UUT tests B and A, and a sequence of neither kind running C; the
    // sequence numbers differ from the order numbers so a mix-up shows.
    static void SelectABAC() {
        TpContext tp;
        tp.name = "TP";
        for (const CTestSeqInfo& s :
             {Seq(10, 0, 0, "A"), Seq(11, 1, 1, "B"), Seq(12, 1, 2, "A"), Seq(13, 7, 3, "C")})
            tp.testSeqInfos.AddTail(s);
        g_currentTP = tp;
    }
};

TEST_F(SequenceApi, NothingSelected) {
    CStringList list;
    list.AddTail("kept");
    DllGetTestSeqsByTP(list);
    DllGetTestSeqsWithOrder(list);
    DllGetPreTestSeqNames(list);
    DllGetUUTTestSeqNames(list);
    EXPECT_EQ(Texts(list), std::vector<std::string>{"kept"});
    EXPECT_EQ(DllGetTestSeqCount(), 0);
    EXPECT_EQ(DllGetPreTestSeqCount(), 0);
    EXPECT_EQ(DllIsMultiUUT(), 0);
    // Load and lamp counts read as 1 even with no context.
    EXPECT_EQ(DllGetLoadCount(), 1);
    EXPECT_EQ(DllGetLampCount(), 1);
    EXPECT_EQ(DllGetTestSeqNoByOrder(0), -1);
    EXPECT_EQ(DllGetTestSeqNameByOrder(1), "");
    const CStringList* loads = DllGetLoadNames();
    ASSERT_NE(loads, nullptr);
    // The returned list is not null even with no program; it holds one empty name.
    EXPECT_EQ(Texts(*loads), std::vector<std::string>{""});
}

// A context with sequences but no name is not selected: the three functions that test for a
// selection answer as if there were none, the others walk the sequences.
TEST_F(SequenceApi, OnlyThreeFunctionsTestTheSelection) {
    SelectABAC();
    g_currentTP.name = "";
    CStringList list;
    DllGetTestSeqsByTP(list);
    DllGetTestSeqsWithOrder(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(DllGetTestSeqCount(), 0);
    // The pre-test count still finds A, and order 1 still maps to number 11, even though the name
    // is empty.
    EXPECT_EQ(DllGetPreTestSeqCount(), 1);
    EXPECT_EQ(DllGetTestSeqNoByOrder(1), 11);
}

TEST_F(SequenceApi, ListsAppendAndKeepWhatWasThere) {
    SelectABAC();
    struct Case {
        const char* what;
        void (*fill)(CStringList&);
        std::vector<std::string> expected;
    };
    // ByTP adds each name once and skips names already held, so neither B nor the second A
    // repeats. WithOrder prefixes each sequence with its order and " -". The kind lists take A for
    // type 0 and B, A for type 1; C, of type 7, is in neither.
    const Case cases[] = {
        {"by TP (no repeats, B held before)", DllGetTestSeqsByTP, {"B", "A", "C"}},
        {"with order", DllGetTestSeqsWithOrder, {"B", "0 -A", "1 -B", "2 -A", "3 -C"}},
        {"pre-test names", DllGetPreTestSeqNames, {"B", "A"}},
        {"UUT test names", DllGetUUTTestSeqNames, {"B", "B", "A"}},
    };
    for (const Case& c : cases) {
        CStringList list;
        list.AddTail("B");
        c.fill(list);
        EXPECT_EQ(Texts(list), c.expected) << c.what;
    }
}

TEST_F(SequenceApi, CountsAndKinds) {
    SelectABAC();
    // The total counts C too, while the pre-test and UUT counts see only types 0 and 1: 4 against
    // 1 and 2.
    EXPECT_EQ(DllGetTestSeqCount(), 4);
    EXPECT_EQ(DllGetPreTestSeqCount(), 1);
    EXPECT_EQ(DllGetUUTTestSeqCount(), 2);
    EXPECT_EQ(DllIsPreTestSequence("A"), 1);
    EXPECT_EQ(DllIsPreTestSequence("B"), 0);
    EXPECT_EQ(DllIsPreTestSequence("C"), 0);
    // Name matching is case-sensitive.
    EXPECT_EQ(DllIsPreTestSequence("a"), 0);
}

TEST_F(SequenceApi, AllUutTestsMeanNoPreTest) {
    TpContext tp;
    tp.name = "TP";
    tp.testSeqInfos.AddTail(Seq(1, 1, 0, "A"));
    tp.testSeqInfos.AddTail(Seq(2, 1, 1, "B"));
    g_currentTP = tp;
    CStringList names;
    DllGetPreTestSeqNames(names);
    EXPECT_TRUE(names.IsEmpty());
    EXPECT_EQ(DllGetPreTestSeqCount(), 0);
    EXPECT_EQ(DllIsPreTestSequence("A"), 0);
    EXPECT_EQ(DllIsPreTestSequence("B"), 0);
}

TEST_F(SequenceApi, LookupsByNumberOrderAndPosition) {
    SelectABAC();
    EXPECT_EQ(DllGetTestSeqNoByOrder(2), 12);
    // Orders run 0..3, so 4 and -1 find nothing and give -1.
    EXPECT_EQ(DllGetTestSeqNoByOrder(4), -1);
    EXPECT_EQ(DllGetTestSeqNoByOrder(-1), -1);
    EXPECT_EQ(DllGetTestSeqOrderBySeqNo(11), 1);
    EXPECT_EQ(DllGetTestSeqOrderBySeqNo(2), -1);
    EXPECT_EQ(DllGetTestSeqNameBySeqNo(12), "A");
    EXPECT_EQ(DllGetTestSeqNameBySeqNo(99), "");
    // Positions count from 1, so position n names the sequence of order n - 1.
    const std::pair<int, const char*> positions[] = {{0, ""}, {1, "A"}, {2, "B"},       {4, "C"},
                                                     {5, ""}, {-1, ""}, {INT32_MIN, ""}};
    // Besides the ends of the range, INT32_MIN must also give an empty name.
    for (auto [position, name] : positions)
        EXPECT_EQ(DllGetTestSeqNameByOrder(position), name) << position;
}

TEST_F(SequenceApi, LookupsByTestItem) {
    SelectABAC();
    CList<int, int> numbers;
    numbers.AddTail(-5);
    // Numbers are appended after the held -5 in sequence order; A is sequences 10 and 12.
    DllGetTestSeqNosByTI("A", numbers);
    EXPECT_EQ(Ints(numbers), (std::vector<int>{-5, 10, 12}));
    CList<int, int> orders;
    DllGetTestSeqOrdersByTI("A", orders);
    // The lowercase call adds nothing, leaving only orders 0 and 2 from "A".
    DllGetTestSeqOrdersByTI("a", orders);
    EXPECT_EQ(Ints(orders), (std::vector<int>{0, 2}));

    // The result follows the sequences; a name listed twice gives its numbers twice in a row.
    CStringList names;
    for (const char* n : {"C", "A", "X", "A"})
        names.AddTail(n);
    CList<int, int> byNames;
    DllGetTestSeqNosByTIs(&names, byNames);
    // Trace over sequences 10(A), 11(B), 12(A), 13(C): A is listed twice, so it adds 10 twice and
    // later 12 twice; C adds 13 and X nothing.
    EXPECT_EQ(Ints(byNames), (std::vector<int>{10, 10, 12, 12, 13}));

    CList<CTestSeqInfo, CTestSeqInfo&> infos;
    // Whole records come back in the same order, five for the same names, from A at 10 to C at 13.
    DllGetTestSeqInfo(&names, infos);
    ASSERT_EQ(infos.GetCount(), 5);
    EXPECT_EQ(infos.GetTail(), Seq(13, 7, 3, "C"));
    EXPECT_EQ(infos.GetHead(), Seq(10, 0, 0, "A"));

    CStringList none;
    // An empty name list adds nothing, so the five numbers already there stay.
    DllGetTestSeqNosByTIs(&none, byNames);
    EXPECT_EQ(byNames.GetCount(), 5);
}

TEST_F(SequenceApi, LoadsLampsAndMultiUut) {
    TpContext tp;
    tp.name = "TP";
    tp.loadCount = 3;
    tp.lampCount = 0;
    tp.multiUUT = 1;
    tp.loadNames.AddTail("L1");
    tp.loadNames.AddTail("L2");
    g_currentTP = tp;
    EXPECT_EQ(DllGetLoadCount(), 3);
    // Counts below 1 (lamp 0 here, later lamp -4 and load 0) read as 1, while a load count of 3 is
    // returned as it is.
    EXPECT_EQ(DllGetLampCount(), 1);
    EXPECT_EQ(DllIsMultiUUT(), 1);
    CStringList* names = DllGetLoadNames();
    // The load names are handed out as a pointer into the global context, which the address
    // comparison shows.
    EXPECT_EQ(names, &g_currentTP.loadNames);
    EXPECT_EQ(Texts(*names), (std::vector<std::string>{"L1", "L2"}));
    g_currentTP.lampCount = -4;
    g_currentTP.loadCount = 0;
    EXPECT_EQ(DllGetLampCount(), 1);
    EXPECT_EQ(DllGetLoadCount(), 1);
}

} // namespace
