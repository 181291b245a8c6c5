/*
 * Runs the report tool as a separate process against a temporary root whose catalogues SetUp
 * writes, and checks its `vars`, `items-with` and `vectors` queries. Every call goes through Tool,
 * which puts the root and `--json` ahead of the test's arguments. Run adds the checks for a
 * successful call and parses stdout. The failure cases call Tool directly to see the exit code,
 * stderr and stdout. The table test calls RunTool without `--json` to get the text meant for
 * people.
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

// Catalogue: A (V1 Float, V2 Integer), B (V2 Integer, V3 Float[L]), a global V3 Float[L]; vector
// type 21 "Curve" with two items.
class ToolCatalogueQueries : public ::testing::Test {
protected:
    void SetUp() override {
        TestItemFiles files;
        // Three row groups: rows with no item name, then rows read back as category TC, then rows
        // read back as TR. The expected V2 of A comes back as TR, so the third group gives TR.
        // Each row is item, call name, show name, [ID], data type, array size; V3 has data type 6
        // and array size 32.
        files[0] =
            TestItemFile{{VarRow{std::nullopt, "V3", "Global three", 9, 6, 32}},
                         {VarRow{"A", "V1", "One", 1, 0, 0}, VarRow{"B", "V2", "Two", 3, 1, 0}},
                         {VarRow{"A", "V2", "Two", 2, 1, 0}, VarRow{"B", "V3", "Three", 4, 6, 32}}};
        // Files 1 to 5 get empty contents so they are written too; an entry left unset leaves its
        // file absent.
        for (size_t i : {1u, 2u, 3u, 4u, 5u})
            files[i] = TestItemFile{};
        // One vector: [ID] 1, show name "Curve", data type 21, table "Curve", and items X (data
        // type 0) and Y (data type 11).
        WriteCatalogues(
            dir.path(), files,
            std::vector<VectorDef>{{1,
                                    "Curve",
                                    21,
                                    "Curve",
                                    {{1, 0, "X", "Position", 0}, {2, 11, "Y", "Values", 0}}}});
    }
    // The options go in front so the subcommand and its operands follow them, as the tool's
    // command line expects.
    testkit::ToolResult Tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", dir.path().string(), "--json"});
        return RunTool(ATSREPORT_TOOL_PATH, args);
    }
    // On a failed run this returns a null json instead of parsing, because an empty stdout would
    // make json::parse throw. The comparisons that follow then fail plainly.
    json Run(std::vector<std::string> args) {
        auto r = Tool(std::move(args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.exitCode == 0 ? json::parse(r.out) : json();
    }
    // Gives "callName:dataTypeName" strings, so a single comparison checks both the order and the
    // type names.
    static std::vector<std::string> CallNames(const json& vars) {
        std::vector<std::string> out;
        for (const json& v : vars)
            out.push_back(v["callName"].get<std::string>() + ":" +
                          v["dataTypeName"].get<std::string>());
        return out;
    }
    testkit::TempDir dir;
};

// A and B share only V2 Integer, and the record returned is A's: [ID] 2, category TR. `--any`
// gives the union in first-seen order, and a single item lists just its own variables.
TEST_F(ToolCatalogueQueries, VarsSharedOrAny) {
    json shared = Run({"vars", "A", "B"});
    ASSERT_EQ(shared["vars"].size(), 1u);
    EXPECT_EQ(shared["vars"][0], json({{"callName", "V2"},
                                       {"showName", "Two"},
                                       {"id", 2},
                                       {"dataType", 1},
                                       {"dataTypeName", "Integer"},
                                       {"category", "TR"},
                                       {"arraySize", 0}}));
    EXPECT_EQ(CallNames(Run({"vars", "A", "B", "--any"})["vars"]),
              (std::vector<std::string>{"V1:Float", "V2:Integer", "V3:Float[L]"}));
    EXPECT_EQ(CallNames(Run({"vars", "B"})["vars"]),
              (std::vector<std::string>{"V2:Integer", "V3:Float[L]"}));
}

TEST_F(ToolCatalogueQueries, ItemsWithAVariableByTypeNameOrIndex) {
    // The global variable is reported under the item name "GlobalTestItem", ahead of B. The type
    // is matched by its name here and by its index "1" in the next case.
    EXPECT_EQ(Run({"items-with", "V3", "Float[L]"})["testItems"], json({"GlobalTestItem", "B"}));
    EXPECT_EQ(Run({"items-with", "V2", "1"})["testItems"], json({"A", "B"}));
    // A known type that no item uses gives an empty array and exit 0, not the error that an
    // unknown type name causes.
    EXPECT_EQ(Run({"items-with", "V2", "Float"})["testItems"], json::array());
}

TEST_F(ToolCatalogueQueries, VectorTypeItems) {
    json byName = Run({"vectors", "Curve"});
    EXPECT_EQ(byName["dataType"], 21);
    ASSERT_EQ(byName["items"].size(), 2u);
    EXPECT_EQ(byName["items"][1], json({{"id", 2},
                                        {"dataType", 11},
                                        {"dataTypeName", "Integer[]"},
                                        {"callName", "Y"},
                                        {"showName", "Values"},
                                        {"arraySize", 0}}));
    // Looking up the type by number must give JSON identical to looking it up by its table name.
    EXPECT_EQ(Run({"vectors", "21"}), byName);
}

TEST_F(ToolCatalogueQueries, WhatDoesNotExistExitsOne) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each unknown operand must exit 1, put the message on stderr and write nothing to stdout.
    // "Float" is a data type but not a vector type.
    const Case cases[] = {
        {{"vars", "A", "Missing"}, "no test item \"Missing\""},
        {{"vars", "Missing", "--any"}, "no test item \"Missing\""},
        {{"items-with", "V2", "NoSuchType"}, "no data type \"NoSuchType\""},
        {{"vectors", "22"}, "no vector type \"22\""},
        {{"vectors", "Float"}, "no vector type \"Float\""},
    };
    for (const Case& c : cases) {
        auto r = Tool(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ToolCatalogueQueries, TablesForPeople) {
    // Without `--json` the output is a plain table; its header includes "CALL NAME".
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "vars", "A", "--any"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("CALL NAME"), std::string::npos);
    EXPECT_NE(r.out.find("V1"), std::string::npos);
    r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "vectors", "Curve"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Position"), std::string::npos);
}

} // namespace
