#include <atsreport/CList.h>
#include <atsreport/Records.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> Walk(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos).str());
    return out;
}

TEST(CList, KeepsInsertionOrderAndOwnsCopies) {
    CStringList list;
    CString item("first");
    list.AddTail(item);
    item = "changed after adding";
    list.AddTail("second");
    list.AddHead("zeroth");
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"zeroth", "first", "second"}));
    EXPECT_EQ(list.GetCount(), 3);

    std::vector<std::string> ranged;
    for (const CString& s : list)
        ranged.push_back(s.str());
    EXPECT_EQ(ranged, Walk(list));
}

TEST(CList, PositionWalkBothWaysAndEdits) {
    CList<int, int> list;
    for (int i = 1; i <= 5; ++i)
        list.AddTail(i * 10);
    std::vector<int> backwards;
    for (POSITION pos = list.GetTailPosition(); pos;)
        backwards.push_back(list.GetPrev(pos));
    EXPECT_EQ(backwards, (std::vector<int>{50, 40, 30, 20, 10}));

    POSITION p30 = list.Find(30);
    ASSERT_NE(p30, nullptr);
    EXPECT_EQ(list.GetAt(p30), 30);
    list.InsertBefore(p30, 25);
    list.InsertAfter(p30, 35);
    list.RemoveAt(list.Find(10));
    list.SetAt(list.FindIndex(0), 21);
    std::vector<int> all(list.begin(), list.end());
    EXPECT_EQ(all, (std::vector<int>{21, 25, 30, 35, 40, 50}));
    EXPECT_EQ(list.Find(30, p30), nullptr) << "search starts after the given position";
    EXPECT_EQ(list.FindIndex(6), nullptr);
    EXPECT_EQ(list.RemoveHead(), 21);
    EXPECT_EQ(list.RemoveTail(), 50);
    EXPECT_EQ(list.GetHead(), 25);
    EXPECT_EQ(list.GetTail(), 40);
}

TEST(CList, ElementAddressesSurviveGrowth) {
    CList<CTIVar, CTIVar&> vars;
    CTIVar v;
    v.callName = "V0";
    vars.AddTail(v);
    const CTIVar* first = &vars.GetHead();
    for (int i = 1; i < 1000; ++i) {
        v.id = i;
        vars.AddTail(v);
    }
    EXPECT_EQ(first, &vars.GetHead());
    EXPECT_EQ(first->callName, "V0");
}

TEST(CList, CopiesAreDeepAndAssignmentReplaces) {
    CList<CTestSeqInfo, CTestSeqInfo&> source;
    CTestSeqInfo seq;
    seq.seqNo = 4;
    seq.seqType = 1;
    seq.order = 2;
    seq.name = "Voltage";
    source.AddTail(seq);

    CList<CTestSeqInfo, CTestSeqInfo&> copy(source);
    EXPECT_EQ(copy.GetHead(), source.GetHead());
    copy.GetHead().name = "Current";
    EXPECT_EQ(source.GetHead().name, "Voltage");

    CList<CTestSeqInfo, CTestSeqInfo&> target;
    for (int i = 0; i < 3; ++i)
        target.AddTail(seq);
    target = source;
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetHead().name, "Voltage");

    source.AddTail(source); // appending a list to itself doubles it once
    EXPECT_EQ(source.GetCount(), 2);
    source.RemoveAll();
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(source.GetHeadPosition(), nullptr);
}

TEST(ReportRecords, DefaultsAndFieldByFieldCopies) {
    const CTIVar var;
    EXPECT_EQ(var.id, 0);
    EXPECT_EQ(var.dataType, 0);
    EXPECT_EQ(var.arraySize, 0);
    EXPECT_TRUE(var.callName.IsEmpty() && var.showName.IsEmpty() && var.category.IsEmpty());
    const CVectorItem item;
    EXPECT_EQ(item.id + item.dataType + item.arraySize, 0);
    EXPECT_TRUE(item.callName.IsEmpty() && item.showName.IsEmpty());

    CTestSeqInfo a;
    a.seqNo = 7;
    a.seqType = 1;
    a.order = 3;
    a.name = "Insulation";
    CTestSeqInfo b(a);
    EXPECT_EQ(b.seqNo, 7);
    EXPECT_EQ(b.seqType, 1);
    EXPECT_EQ(b.order, 3);
    EXPECT_EQ(b.name, "Insulation");
    CTestSeqInfo c;
    c = a;
    c.name += "2";
    EXPECT_EQ(a.name, "Insulation");
}

} // namespace
