/*
 * Tests the data-type functions against the fixed type names and two global catalogues. Vector
 * entries answer for the indexes and names the fixed table lacks, and test-item entries classify
 * items by their source file. The fixture empties both catalogues before and after each test, so
 * entries never leak from one test to the next. The helpers append at the tail, so entries are
 * searched in the order a test adds them.
 */
#include "db/Catalogues.h"
#include "frame/Globals.h"

#include <atsreport/DataTypes.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// Each test starts from empty catalogues and leaves them empty.
class DataTypeApi : public ::testing::Test {
protected:
    void SetUp() override {
        g_vectorCatalogue.RemoveAll();
        g_testItemCatalogue.RemoveAll();
    }
    // Reusing SetUp leaves both catalogues empty for whatever runs next.
    void TearDown() override { SetUp(); }

    static void AddVector(int id, int dataType, const char* table) {
        CVectorCatalogueEntry e;
        e.id = id;
        e.dataType = dataType;
        e.vectorTableName = table;
        g_vectorCatalogue.AddTail(e);
    }
    static void AddItem(const char* name, int sourceFile) {
        CTICatalogueEntry e;
        e.name = name;
        e.sourceFile = sourceFile;
        g_testItemCatalogue.AddTail(e);
    }
    // The output starts as "unchanged", so a call that wrote nothing would show as that text
    // rather than as "*".
    static std::string Name(int index) {
        CString s("unchanged");
        DllGetVarDataTypeName(index, s);
        return s.str();
    }
};

struct Named {
    int index;
    const char* name;
};

// Twenty indexes with fixed names. The gaps between them (12, 13, 15, 16, 19 and the rest) are
// answered from the vector catalogue or give "*".
const Named kFixed[] = {
    {0, "Float"},         {1, "Integer"},     {2, "Float(%)"},      {3, "Short"},
    {4, "String"},        {5, "Byte"},        {6, "Float[L]"},      {7, "Integer[L]"},
    {8, "Float(%)[L]"},   {9, "HexString"},   {10, "Float[]"},      {11, "Integer[]"},
    {14, "DateTimeSpan"}, {17, "IndexNo[]"},  {18, "LoadName[L]"},  {100, "DsoChart"},
    {101, "DsoPicture"},  {110, "Float[Lp]"}, {111, "Integer[Lp]"}, {112, "Float(%)[Lp]"},
};

TEST_F(DataTypeApi, FixedNamesBothWays) {
    for (const Named& n : kFixed) {
        EXPECT_EQ(Name(n.index), n.name);
        EXPECT_EQ(DllGetVarDataTypeIndex(n.name), n.index) << n.name;
    }
}

TEST_F(DataTypeApi, OtherIndexesAreAnsweredByTheVectorCatalogue) {
    for (int index : {-1, 12, 13, 15, 16, 19, 20, 23, 29, 30, 99, 102, 113, 255})
        EXPECT_EQ(Name(index), "*") << index;

    AddVector(1, 23, "VecA");
    AddVector(2, 23, "VecB"); // shares the data type: the first one names it
    AddVector(3, -1, "Odd");
    AddVector(4, 0, "Float"); // a vector table named like a fixed type
    // Two entries share type 23 and the index lookup stops at the first, so "VecA" names it; the
    // name lookup still finds "VecB" as 23.
    EXPECT_EQ(Name(23), "VecA");
    EXPECT_EQ(Name(-1), "Odd");
    EXPECT_EQ(Name(0), "Float");
    EXPECT_EQ(Name(24), "*");

    EXPECT_EQ(DllGetVarDataTypeIndex("VecB"), 23);
    EXPECT_EQ(DllGetVarDataTypeIndex("Float"), 0) << "fixed names are compared first";
    // -99 is the answer when neither the fixed table nor any vector entry matches the name
    // exactly.
    EXPECT_EQ(DllGetVarDataTypeIndex("veca"), -99) << "names are case-sensitive";
    EXPECT_EQ(DllGetVarDataTypeIndex("float"), -99);
    EXPECT_EQ(DllGetVarDataTypeIndex(""), -99);
    AddVector(5, 21, "");
    EXPECT_EQ(DllGetVarDataTypeIndex(""), 21) << "unless a vector table bears that very name";
}

TEST_F(DataTypeApi, ClassificationTable) {
    const std::set<int> arrays{6, 7, 8, 10, 11, 18, 110, 111, 112};
    const std::set<int> loads{6, 7, 8, 18};
    const std::set<int> growable{10, 11};
    const std::set<int> lamps{110, 111, 112};
    // Running from -5 to 300 checks every fixed index, the vector range 20..29 and values on both
    // sides of it; every index outside a set must give 0.
    for (int i = -5; i <= 300; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DllIsArrayType(i), arrays.count(i) ? 1 : 0);
        EXPECT_EQ(DllIsLoadArrayType(i), loads.count(i) ? 1 : 0);
        EXPECT_EQ(DllIsTrueArrayType(i), growable.count(i) ? 1 : 0);
        EXPECT_EQ(DllIsLampArrayType(i), lamps.count(i) ? 1 : 0);
        EXPECT_EQ(DllIsVectorDataType(i), i >= 20 && i <= 29 ? 1 : 0);
    }
}

TEST_F(DataTypeApi, VectorTestByName) {
    // Only vector entries whose type lies in 20..29 count. "Integer" is an entry of type 1 so it
    // gives 0, and "Float" has no entry at all.
    AddVector(1, 20, "Low");
    AddVector(2, 29, "High");
    AddVector(3, 30, "Outside");
    AddVector(4, 1, "Integer");
    EXPECT_EQ(DllIsVectorDataType(CString("Low")), 1);
    EXPECT_EQ(DllIsVectorDataType(CString("High")), 1);
    EXPECT_EQ(DllIsVectorDataType(CString("Outside")), 0);
    EXPECT_EQ(DllIsVectorDataType(CString("Integer")), 0);
    EXPECT_EQ(DllIsVectorDataType(CString("low")), 0);
    EXPECT_EQ(DllIsVectorDataType(CString("Float")), 0) << "fixed names are not consulted";
}

TEST_F(DataTypeApi, TestItemTypeByCatalogueFile) {
    const struct {
        int sourceFile;
        int cls;
    } cases[] = {{1, 2}, {2, 1}, {3, 3}, {4, 2}, {5, 1}, {6, 3}};
    for (const auto& c : cases) {
        // Emptying the catalogues per case leaves one "Item" entry only. Files 1 and 4 map to
        // class 2, files 2 and 5 to 1, files 3 and 6 to 3.
        SetUp();
        AddItem("Item", c.sourceFile);
        EXPECT_EQ(DllGetTestItemType("Item"), c.cls) << "file " << c.sourceFile;
        EXPECT_EQ(DllGetTestItemType("item"), 0);
    }
    SetUp();
    EXPECT_EQ(DllGetTestItemType("Missing"), 0);
    AddItem("Twice", 2);
    AddItem("Twice", 6); // the last match decides
    AddItem("Twice", 9); // an unknown file number leaves the answer
    // Trace: file 2 gives 1, file 6 then gives 3, and file 9 keeps 3.
    EXPECT_EQ(DllGetTestItemType("Twice"), 3);
}

} // namespace
