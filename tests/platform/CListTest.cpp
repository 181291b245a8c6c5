/*
 * Tests CList, a linked list addressed through POSITION handles, using CStringList, CList<int,
 * int> and the records from Records.h (CTIVar, CTestSeqInfo, CVectorItem) as elements. Walk and
 * Ids read a list's contents in order, and the tests compare those against expected vectors.
 * Tracked counts its live instances in a static that every test shares. Each test that uses it
 * keeps its lists inside a block, so all destructors have run before it checks that the count is
 * back to zero. A test that sets refuseCopy must clear it before leaving.
 */
#include <atsreport/CList.h>
#include <atsreport/Records.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<std::string> Walk(const CStringList& list) {
    std::vector<std::string> out;
    // GetNext returns the element at pos and moves pos on; pos becomes null after the tail, which
    // ends the loop.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos).str());
    return out;
}

TEST(CList, KeepsInsertionOrderAndOwnsCopies) {
    CStringList list;
    CString item("first");
    list.AddTail(item);
    // Changing item after it was added checks that the list holds its own copy: the walk below
    // still shows "first".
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
    // GetPrev moves toward the head and leaves pos null once it passes the head, so 50 comes first
    // and 10 last.
    for (POSITION pos = list.GetTailPosition(); pos;)
        backwards.push_back(list.GetPrev(pos));
    EXPECT_EQ(backwards, (std::vector<int>{50, 40, 30, 20, 10}));

    POSITION p30 = list.Find(30);
    ASSERT_NE(p30, nullptr);
    EXPECT_EQ(list.GetAt(p30), 30);
    // Starting from 10..50: the two inserts give 10,20,25,30,35,40,50, removing 10 leaves six
    // elements, and index 0 (20) becomes 21.
    list.InsertBefore(p30, 25);
    list.InsertAfter(p30, 35);
    list.RemoveAt(list.Find(10));
    list.SetAt(list.FindIndex(0), 21);
    std::vector<int> all(list.begin(), list.end());
    EXPECT_EQ(all, (std::vector<int>{21, 25, 30, 35, 40, 50}));
    // The search starts after p30, and 30 occurs only at p30, so nothing is found.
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
    // This address is taken before 999 more AddTail calls; comparing it afterwards checks that
    // growth never moves existing elements.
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
    // Assignment drops the three elements already in target instead of appending to them.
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

// An element that counts the live instances and can refuse to be copied.
struct Tracked {
    // Shared by every test in this file; constructors add one, the destructor removes one.
    static inline int live = 0;
    static inline bool refuseCopy = false;
    int id = 0;
    explicit Tracked(int i) : id(i) { ++live; }
    Tracked(const Tracked& o) : id(o.id) {
        // The throw comes before the increment, so a refused copy never counts as live.
        if (refuseCopy)
            throw std::runtime_error("copy refused");
        ++live;
    }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& o) const { return id == o.id; }
};
using TrackedList = CList<Tracked, Tracked&>;

std::vector<int> Ids(const TrackedList& list) {
    std::vector<int> out;
    for (const Tracked& t : list)
        out.push_back(t.id);
    return out;
}

// Reserved room, spare nodes and single nodes mix: every element stays where it was put, each
// removal destroys exactly its element, and a freed node takes the next element.
TEST(CList, ReservedAndReusedNodesKeepElementsInPlace) {
    {
        TrackedList list;
        list.Reserve(3);
        std::vector<const Tracked*> at;
        for (int i = 0; i < 5; ++i) // two past the reserved room
            at.push_back(&list.GetAt(list.AddTail(Tracked(i))));
        EXPECT_EQ(Tracked::live, 5);
        list.RemoveAt(list.FindIndex(1));
        // After element 1 is removed the list is 0,2,3,4, so index 2 is the element 3.
        list.RemoveAt(list.FindIndex(2)); // the element 3
        EXPECT_EQ(Tracked::live, 3);
        list.InsertAfter(list.GetHeadPosition(), Tracked(7));
        list.AddHead(Tracked(8));
        list.Reserve(100);
        list.AddTail(Tracked(9));
        // 7 goes after the head 0, and 8 goes before it; the later Reserve(100) must not disturb
        // the existing nodes.
        EXPECT_EQ(Ids(list), (std::vector<int>{8, 0, 7, 2, 4, 9}));
        EXPECT_EQ(Tracked::live, 6);
        for (int kept : {0, 2, 4})
            EXPECT_EQ(at[static_cast<std::size_t>(kept)]->id, kept);

        // The copy adds six live instances, 12 in all; the move adds none because moved takes over
        // list's nodes.
        TrackedList copy(list);
        EXPECT_EQ(Ids(copy), Ids(list));
        TrackedList moved(std::move(list));
        EXPECT_TRUE(list.IsEmpty());
        // Index 1 of moved holds element 0, so its address must equal the one recorded when it was
        // first added.
        EXPECT_EQ(&moved.GetAt(moved.FindIndex(1)), at[0]) << "moving keeps the nodes";
        EXPECT_EQ(Tracked::live, 12);
        while (!moved.IsEmpty())
            moved.RemoveHead();
        // Emptying moved destroys its six elements; the six in copy remain.
        EXPECT_EQ(Tracked::live, 6);
        moved.AddTail(Tracked(1)); // usable again after emptying released its nodes
        EXPECT_EQ(Ids(moved), (std::vector<int>{1}));
    }
    EXPECT_EQ(Tracked::live, 0);
}

// An element whose copy throws leaves the list as it was, and its node serves the next element.
TEST(CList, FailedCopyLeavesTheListAsItWas) {
    {
        TrackedList list;
        list.AddTail(Tracked(1));
        const Tracked extra(2);
        Tracked::refuseCopy = true;
        // With copies refused, both insertions throw; the checks below show the count and contents
        // are unchanged.
        EXPECT_THROW(list.AddTail(extra), std::runtime_error);
        EXPECT_THROW(list.InsertBefore(list.GetHeadPosition(), extra), std::runtime_error);
        // Cleared at once because the static would otherwise make every later copy in this file
        // throw.
        Tracked::refuseCopy = false;
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(Ids(list), (std::vector<int>{1}));
        list.AddTail(extra);
        EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
        // Three live: the list's 1 and 2, plus extra itself.
        EXPECT_EQ(Tracked::live, 3);
    }
    EXPECT_EQ(Tracked::live, 0);
}

} // namespace
