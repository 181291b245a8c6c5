// The document records handed to callers: copies are deep and independent, assignment replaces
// arrays and lists whole, copy construction and assignment agree.
#include "testkit/DocumentCompare.h"
#include "testkit/NamedValues.h"

#include <atsreport/DocumentRecords.h>

#include <gtest/gtest.h>

namespace {

// Short aliases for the test kit's value builders; the values they make are compared by DiffVector
// and DiffTestItem.
constexpr auto Val = testkit::NamedValue;
constexpr auto Text = testkit::NamedText;

CVector ThreeValues() {
    CVector v;
    v.name = "vec";
    // Three values of mixed kinds, with valueCount matching the array's size.
    v.values = {Text("s", "source"), Val("i", 1, 7), Val("l", 6, 2)};
    v.valueCount = 3;
    return v;
}

TEST(CVector, NewVectorIsEmpty) {
    CVector v;
    EXPECT_EQ(v.name, "");
    EXPECT_EQ(v.valueCount, 0);
    EXPECT_TRUE(v.values.empty());
}

TEST(CVector, CopiesOwnTheirValues) {
    const CVector source = ThreeValues();
    CVector assigned;
    assigned = source;
    CVector constructed(source);
    // Both copies must first equal the source, then get changed in place; the checks below show
    // neither change reached the source.
    for (CVector* copy : {&assigned, &constructed}) {
        EXPECT_EQ(testkit::DiffVector(*copy, source), "");
        copy->values[0].SetValToCString("changed", 4);
        copy->values[2].SetAVal(6, 9, 0);
    }
    EXPECT_EQ(*source.values[0].GetString(), "source");
    // The source's third value still reads 2 after both copies set theirs to 9.
    EXPECT_EQ(source.values[2].GetFloatAt(0), 2.0f);
}

TEST(CVector, AssigningAnEmptyVectorDropsTheValues) {
    CVector target = ThreeValues();
    CVector empty;
    empty.name = "none";
    // Assigning a vector without values releases the target's three values and takes the new name
    // and count.
    target = empty;
    EXPECT_EQ(target.name, "none");
    EXPECT_EQ(target.valueCount, 0);
    EXPECT_TRUE(target.values.empty());
}

TEST(CVector, CountWithoutValuesCopiesNoValues) {
    CVector odd;
    // A count with no values behind it.
    odd.valueCount = 2; // announced but never read
    CVector copy;
    copy = ThreeValues();
    copy = odd;
    // Assignment copies the count as it stands without checking it against the array, so the copy
    // keeps 2 with no values.
    EXPECT_EQ(copy.valueCount, 2);
    EXPECT_TRUE(copy.values.empty());
}

CTestItemEntity RichItem() {
    CTestItemEntity item;
    item.name = "rich";
    item.text1 = "t1";
    item.text6 = "t6";
    item.number1 = 4;
    item.number8 = 9;
    item.enabled = 0;
    item.valuesA = {Val("a", 1, 1), Text("b", "bee")};
    item.valuesB = {Val("c", 110, 3)};
    // Three parameters, each with distinct link pairs, so a copy that shared or reordered them
    // would show in the comparison.
    for (int p = 0; p < 3; ++p) {
        TpItemParam& param = item.params.emplace_back();
        param.linkA = {p, -p};
        param.linkB = {10 + p, 20 + p};
        param.value = Text("p", "param");
    }
    item.itemFormat = 105;
    item.flag2 = 1;
    item.itemDate = COleDateTime(2022, 12, 31, 1, 2, 3);
    // All six lists get three entries each, valued list times ten plus position, so a list copied
    // into the wrong slot differs.
    for (int list = 0; list < 6; ++list)
        for (int p = 0; p < 3; ++p) {
            CVariant v = Val("x", 1, list * 10 + p);
            item.paramLists[static_cast<std::size_t>(list)].AddTail(v);
        }
    return item;
}

TEST(CTestItemEntity, CopiesAreDeepAndEqual) {
    const CTestItemEntity source = RichItem();
    CTestItemEntity assigned;
    assigned = source;
    CTestItemEntity constructed(source);
    for (CTestItemEntity* copy : {&assigned, &constructed}) {
        EXPECT_EQ(testkit::DiffTestItem(*copy, source), "");
        copy->valuesA[1].SetValToCString("changed", 4);
        copy->params[0].value.SetValToCString("changed", 4);
        copy->paramLists[2].GetHead().SetVal(1, 999);
    }
    // Compared against a freshly built item, not the source's own copy, so any change that reached
    // the source shows as a difference.
    EXPECT_EQ(testkit::DiffTestItem(source, RichItem()), "") << "the source is untouched";
}

// A source without parameters releases the target's; the target's lists become copies of the
// source's even where the target held more entries.
TEST(CTestItemEntity, AssignmentReplacesArraysAndLists) {
    CTestItemEntity source;
    source.name = "small";
    CVariant only = Val("only", 1, 1);
    // Only the fifth list gets an entry; the assignment below must leave the target's other lists
    // empty although each held three.
    source.paramLists[4].AddTail(only);
    CTestItemEntity target = RichItem();
    target = source;
    EXPECT_TRUE(target.params.empty());
    EXPECT_TRUE(target.valuesA.empty());
    EXPECT_TRUE(target.valuesB.empty());
    for (int list = 0; list < 6; ++list)
        EXPECT_EQ(target.paramLists[static_cast<std::size_t>(list)].GetCount(), list == 4 ? 1 : 0);
    EXPECT_EQ(testkit::DiffTestItem(target, source), "");
}

TEST(CTestItemEntity, SelfAssignmentKeepsEverything) {
    CTestItemEntity item = RichItem();
    CTestItemEntity& alias = item;
    // Assigning through a reference to the same object must leave every array and list as it was.
    item = alias;
    EXPECT_EQ(testkit::DiffTestItem(item, RichItem()), "");
}

} // namespace
