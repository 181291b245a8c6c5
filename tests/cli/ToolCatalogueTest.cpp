/*
 * Builds a temporary station root with six test-item catalogue files and one vector type, then
 * runs the atsreport tool against it and checks what the catalogue and types commands print. Run
 * puts the root and --json before the command, expects exit status 0 and an empty standard error,
 * and parses standard output as JSON. The types test also runs the tool directly, checking the
 * plain text table and the --csv form.
 */
#include "testkit/CatalogueWriter.h"
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace testkit::catalogue;
using nlohmann::json;
using testkit::RunTool;

class ToolCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        TestItemFiles files;
        // Slot 0 holds the global row and two Voltage rows, VSet and VOut. VOut's data type, 21,
        // is the vector type defined below, which is why its dataTypeName comes out as
        // TempProfile.
        files[0] = TestItemFile{{VarRow{std::nullopt, "G1", "Global one", 1, 4, 0}},
                                {VarRow{"Voltage", "VSet", "Set voltage", 2, 6, 32}},
                                {VarRow{"Voltage", "VOut", "Output", 3, 21, 0}}};
        // Slot 4 yields the item Mine with sourceFile 5, so an item's sourceFile is its slot plus
        // one.
        files[4] = TestItemFile{{}, {VarRow{"Mine", "M", "Mine", 1, 110, 64}}, {}};
        // Every slot from 0 to 5 gets a file, even an empty one, because Run expects a complete
        // catalogue to leave standard error empty.
        for (size_t i : {1u, 2u, 3u, 5u})
            files[i] = TestItemFile{};
        WriteCatalogues(
            dir.path(), files,
            std::vector<VectorDef>{{1, "Profile", 21, "TempProfile", {{1, 0, "T", "T", 0}}}});
    }
    json Run(std::vector<std::string> args) {
        // The options go before the command, so every test's own arguments follow the command
        // name.
        args.insert(args.begin(), {"--root", dir.path().string(), "--json"});
        auto r = RunTool(ATSREPORT_TOOL_PATH, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "a complete catalogue shows no message";
        return json::parse(r.out);
    }
    testkit::TempDir dir;
};

TEST_F(ToolCatalogue, ListsTestItemsWithTheirClass) {
    json items = Run({"catalogue"})["testItems"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], json({{"name", "GlobalTestItem"},
                              {"sourceFile", 1},
                              {"systemDefined", true},
                              {"class", 2}}));
    EXPECT_EQ(items[1]["name"], "Voltage");
    EXPECT_EQ(items[2],
              json({{"name", "Mine"}, {"sourceFile", 5}, {"systemDefined", false}, {"class", 1}}));
}

TEST_F(ToolCatalogue, ListsTheVariablesOfAnItem) {
    json v = Run({"catalogue", "Voltage"});
    EXPECT_EQ(v["name"], "Voltage");
    ASSERT_EQ(v["vars"].size(), 2u);
    EXPECT_EQ(v["vars"][0], json({{"callName", "VSet"},
                                  {"showName", "Set voltage"},
                                  {"id", 2},
                                  {"dataType", 6},
                                  {"dataTypeName", "Float[L]"},
                                  {"category", "TC"},
                                  {"arraySize", 32}}));
    EXPECT_EQ(v["vars"][1]["dataTypeName"], "TempProfile") << "vector types are named by table";

    // Looking up the lowercase "voltage" fails with status 1 and an error that names it, so names
    // must match in case.
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "catalogue", "voltage"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("voltage"), std::string::npos);
}

// Types come in index order, the vector types among the fixed ones; in the table no line ends
// in the blanks of empty columns.
TEST_F(ToolCatalogue, TypesIncludeTheVectorTypes) {
    json types = Run({"types"})["types"];
    ASSERT_EQ(types.size(), 21u) << "twenty fixed types and one vector type";
    for (std::size_t i = 1; i < types.size(); ++i)
        EXPECT_LT(types[i - 1]["index"].get<int>(), types[i]["index"].get<int>()) << i;
    EXPECT_EQ(types[19], json({{"index", 111},
                               {"name", "Integer[Lp]"},
                               {"array", true},
                               {"loadArray", false},
                               {"trueArray", false},
                               {"lampArray", true},
                               {"vector", false}}));
    // Vector type 21 sits at position 15, between fixed types, because the list is sorted by index
    // alone.
    EXPECT_EQ(types[15]["index"], 21);
    EXPECT_EQ(types[15]["name"], "TempProfile");
    EXPECT_EQ(types[15]["vector"], true);

    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "types"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A space before a newline would mean a line kept the padding of its empty flag columns.
    EXPECT_EQ(r.out.find(" \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n0      Float\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n17     IndexNo[]\n18     LoadName[L]   yes    yes\n21     "
                         "TempProfile                                yes\n100    DsoChart\n"),
              std::string::npos)
        << r.out;
    r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "types", "--csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The 74 characters are the 44 of the header with CRLF, 14 for the Float row and 16 for the
    // Integer row. Flags that are not set are empty fields, not "no".
    EXPECT_EQ(r.out.substr(0, 74), "INDEX,NAME,ARRAY,LOAD,GROWABLE,LAMP,VECTOR\r\n0,Float,,,,,\r\n"
                                   "1,Integer,,,,,\r\n");
}

} // namespace
