/*
 * Tests the variable query functions in process, with no files involved. SetUp fills the shared
 * global g_testItemCatalogue directly and resets g_currentTP, and TearDown clears both again. Var
 * derives the category and array size from the [ID], so records that share a call name still
 * differ in every field, and equality checks catch a field left uncopied. Describe flattens a
 * result list into "callName:dataType:showName" strings, which makes both order and source record
 * visible. The last test installs a program context of its own in g_currentTP.
 */
#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "testkit/StringLists.h"

#include <atsreport/VariableQueries.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kFloat = 0;
constexpr int kInteger = 1;

// Worked example: Var("V2", kInteger, "b-v2", 11) gets category "TR" (11 is not below 10) and
// arraySize 22.
CTIVar Var(const char* callName, int dataType, const char* showName, int id) {
    CTIVar v;
    v.callName = callName;
    v.showName = showName;
    v.id = id;
    v.dataType = dataType;
    v.category = id < 10 ? "TC" : "TR";
    v.arraySize = id * 2;
    return v;
}

std::vector<std::string> Describe(const CTIVarList& list) {
    std::vector<std::string> out;
    for (const CTIVar& v : list)
        out.push_back(v.callName.str() + ":" + std::to_string(v.dataType) + ":" + v.showName.str());
    return out;
}

CStringList Names(std::initializer_list<const char*> names) {
    CStringList list;
    for (const char* n : names)
        list.AddTail(n);
    return list;
}

using testkit::Texts;

// Catalogue: A (V1 Float, V2 Integer), B (V2 Integer, V3 Float, V1 Integer), Chart (a chart),
// Pic (a picture), GlobalTestItem (V3 Float). Each test starts and ends with it.
class VariableApi : public ::testing::Test {
protected:
    void SetUp() override {
        g_testItemCatalogue.RemoveAll();
        Add("A", {Var("V1", kFloat, "a-v1", 1), Var("V2", kInteger, "a-v2", 2)});
        Add("B", {Var("V2", kInteger, "b-v2", 11), Var("V3", kFloat, "b-v3", 12),
                  Var("V1", kInteger, "b-v1", 13)});
        Add("Chart", {Var("C", 100, "chart", 3)});
        Add("Pic", {Var("P", 101, "pic", 4)});
        Add("GlobalTestItem", {Var("V3", kFloat, "g-v3", 5)});
        g_currentTP = TpContext();
    }
    void TearDown() override {
        g_testItemCatalogue.RemoveAll();
        g_currentTP = TpContext();
    }
    // Every entry gets sourceFile 1; the variables are kept in the order given.
    static void Add(const char* name, std::initializer_list<CTIVar> vars) {
        CTICatalogueEntry e;
        e.name = name;
        e.sourceFile = 1;
        for (const CTIVar& v : vars)
            e.vars.AddTail(v);
        g_testItemCatalogue.AddTail(e);
    }
};

TEST_F(VariableApi, ExclusiveIsTheIntersectionInTheFirstItemsOrder) {
    struct Case {
        std::initializer_list<const char*> names;
        int result;
        std::vector<std::string> vars;
    };
    // V1 is Float in A but Integer in B, so only V2 counts as shared: a match needs both the call
    // name and the type. The copy comes from the first listed item ("a-v2" versus "b-v2"). Any
    // unknown name gives 0 and nothing, and an empty list gives 1 and nothing.
    const Case cases[] = {
        {{"A", "B"}, 1, {"V2:1:a-v2"}},
        {{"B", "A"}, 1, {"V2:1:b-v2"}},
        {{"A"}, 1, {"V1:0:a-v1", "V2:1:a-v2"}},
        {{"A", "A"}, 1, {"V1:0:a-v1", "V2:1:a-v2"}},
        {{"A", "Chart"}, 1, {}},
        {{"A", "Missing"}, 0, {}},
        {{"Missing", "A"}, 0, {}},
        {{}, 1, {}},
    };
    for (const Case& c : cases) {
        CStringList names = Names(c.names);
        CTIVarList vars;
        EXPECT_EQ(DllGetExclusiveVarsByTIList(&names, vars), c.result);
        // `&c - cases` is the index of the case in the array, which names the failing one.
        EXPECT_EQ(Describe(vars), c.vars) << "case " << (&c - cases);
    }
}

TEST_F(VariableApi, ExclusiveCopiesEveryFieldAndAppends) {
    CStringList names = Names({"B", "A"});
    CTIVarList vars;
    // The list already holds a V2 Integer; the exclusive query keeps it and still appends B's V2
    // after it.
    vars.AddTail(Var("V2", kInteger, "before", 99));
    ASSERT_EQ(DllGetExclusiveVarsByTIList(&names, vars), 1);
    ASSERT_EQ(vars.GetCount(), 2);
    // The whole record is compared, including category "TR" and arraySize 22 derived from [ID] 11.
    EXPECT_EQ(vars.GetTail(), Var("V2", kInteger, "b-v2", 11));
}

TEST_F(VariableApi, InclusiveIsTheUnionInOrderOfFirstAppearance) {
    struct Case {
        std::initializer_list<const char*> names;
        std::vector<std::string> vars;
    };
    // The result is 1 even when a name is unknown; unknown names are skipped.
    const Case cases[] = {
        // V1 Integer of B is another variable than V1 Float of A.
        {{"A", "B"}, {"V1:0:a-v1", "V2:1:a-v2", "V3:0:b-v3", "V1:1:b-v1"}},
        {{"B", "A"}, {"V2:1:b-v2", "V3:0:b-v3", "V1:1:b-v1", "V1:0:a-v1"}},
        {{"A", "Missing"}, {"V1:0:a-v1", "V2:1:a-v2"}},
        {{"Missing"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        CStringList names = Names(c.names);
        CTIVarList vars;
        EXPECT_EQ(DllGetInclusiveVarsByTIList(&names, vars), 1);
        EXPECT_EQ(Describe(vars), c.vars);
    }
    // A variable the list held before counts: V1 Float is not added again.
    CStringList names = Names({"A"});
    CTIVarList vars;
    vars.AddTail(Var("V1", kFloat, "held", 7));
    // Entries already in the list take part in the duplicate check, so the held V1 Float stays and
    // A's V1 is not added.
    DllGetInclusiveVarsByTIList(&names, vars);
    EXPECT_EQ(Describe(vars), (std::vector<std::string>{"V1:0:held", "V2:1:a-v2"}));
}

TEST_F(VariableApi, ItemsHavingAVariable) {
    CStringList names;
    // Names come in catalogue order, so B comes before GlobalTestItem.
    EXPECT_EQ(DllGetTestSeqsHavingSpecificVar("V3", kFloat, names), 1);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"B", "GlobalTestItem"}));
    CStringList held = Names({"A"});
    // "A" is already in the list and is not added a second time; B is appended after it.
    DllGetTestSeqsHavingSpecificVar("V2", kInteger, held);
    EXPECT_EQ(Texts(held), (std::vector<std::string>{"A", "B"}));
    CStringList none;
    DllGetTestSeqsHavingSpecificVar("V2", kFloat, none);
    // Neither a type mismatch nor a different letter case of the call name finds an item.
    DllGetTestSeqsHavingSpecificVar("v2", kInteger, none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(VariableApi, ChartAndPictureItems) {
    struct Case {
        const char* name;
        int kind;
        int result;
    };
    // Kind 0 matches only Chart and kind 1 only Pic. A plain item, an unknown name or any other
    // kind gives 0.
    const Case cases[] = {{"Chart", 0, 1}, {"Chart", 1, 0},   {"Pic", 1, 1},   {"Pic", 0, 0},
                          {"A", 0, 0},     {"Missing", 0, 0}, {"Chart", 2, 0}, {"Pic", -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DllIsTestSeqWithinGraphPic(c.name, c.kind), c.result) << c.name << " " << c.kind;
}

TEST_F(VariableApi, TestItemEntityByIndexConfirmedByName) {
    TpContext tp;
    tp.name = "TP";
    for (const char* n : {"First", "Second"}) {
        CTestItemEntity e;
        e.name = n;
        e.text1 = std::string(n) + " text";
        tp.testItemEntities.AddTail(e);
    }
    g_currentTP = tp;
    struct Case {
        int index;
        const char* name;
        int result;
        const char* got;
    };
    // An empty name skips the name check. A non-empty name must equal the entity's name exactly,
    // letter case included. Every failure leaves the caller's entity untouched.
    const Case cases[] = {{0, "", 1, "First"},          {1, "Second", 1, "Second"},
                          {1, "First", 0, "unchanged"}, {2, "", 0, "unchanged"},
                          {-1, "", 0, "unchanged"},     {0, "first", 0, "unchanged"}};
    for (const Case& c : cases) {
        CTestItemEntity entity;
        entity.name = "unchanged";
        EXPECT_EQ(DllGetTestItemEntity(entity, c.index, c.name), c.result) << c.index;
        EXPECT_EQ(entity.name, c.got) << c.index;
    }
    // A deep copy: changing it leaves the program's record alone.
    CTestItemEntity copy;
    ASSERT_EQ(DllGetTestItemEntity(copy, 1, ""), 1);
    EXPECT_EQ(copy.text1, "Second text");
    copy.text1 = "changed";
    EXPECT_EQ(g_currentTP.testItemEntities.GetTail().text1, "Second text");
}

} // namespace
