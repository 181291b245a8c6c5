/*
 * Runs the atsreport executable against a catalogue and one program file, TP, that SetUp writes.
 * It covers the catalogue queries (vars, items-with, vectors, catalogue) and the stored-vector
 * query vector. It checks their exit codes for names that do not exist and their table and CSV
 * forms. gtest builds a new fixture for each test, so every test starts from its own TempDir
 * holding only what SetUp wrote. Run requires exit code 0 and empty stderr before it parses
 * stdout. Tool returns the raw result for the failure cases, and CallNames flattens variables into
 * "callName:dataTypeName" strings so a whole list compares in one expectation.
 */
#include "testkit/CatalogueWriter.h"
#include "testkit/NamedValues.h"
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include "tpfile/TpDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace {

using namespace testkit::catalogue;
using nlohmann::json;
using testkit::RunTool;

// Catalogue: A (V1 Float, V2 Integer), B (V2 Integer, V3 Float[L]), a global V3 Float[L]; vector
// type 21 "Curve" with two items, type 23 "Map" with one. Program TP stores two "Curve" vectors:
// "flat" (X 5, Y [7, 8]) and "long" (three values, one more than the type has items).
class ToolCatalogueQueries : public ::testing::Test {
protected:
    // All variable rows go into test item file 0, including the global item and both rows of A and
    // B. Files 1 to 5 are written empty, so all six file slots exist.
    void SetUp() override {
        TestItemFiles files;
        files[0] =
            TestItemFile{{VarRow{std::nullopt, "V3", "Global three", 9, 6, 32}},
                         {VarRow{"A", "V1", "One", 1, 0, 0}, VarRow{"B", "V2", "Two", 3, 1, 0}},
                         {VarRow{"A", "V2", "Two", 2, 1, 0}, VarRow{"B", "V3", "Three", 4, 6, 32}}};
        for (size_t i : {1u, 2u, 3u, 4u, 5u})
            files[i] = TestItemFile{};
        WriteCatalogues(
            dir.path(), files,
            std::vector<VectorDef>{
                {1, "Curve", 21, "Curve", {{1, 0, "X", "Position", 0}, {2, 11, "Y", "Values", 0}}},
                {2, "Map", 23, "Map", {{1, 1, "Slot", "Slot", 0}}}});
        testkit::station::ProgramFile program;
        // Y is an Integer[] of two elements, type 11, matching the Curve type's second item. It
        // holds 7 at index 0 and 8 at index 1, and X is a plain value 5 of type 0.
        program.edit = [](TpDocument& doc) {
            CVariant y;
            y.SetName("Y");
            y.SetArraySize(11, 2);
            y.SetAVal(11, 7, 0);
            y.SetAVal(11, 8, 1);
            CVector flat;
            flat.name = "flat";
            flat.values = {testkit::NamedValue("X", 0, 5), y};
            flat.valueCount = 2;
            // Here Y is a plain value of type 1, not the item's Integer[], yet the vector query
            // still pairs it with item Y. Extra matches no item at all.
            CVector longer;
            longer.name = "long";
            longer.values = {testkit::NamedValue("X", 0, -2), testkit::NamedValue("Y", 1, 3),
                             testkit::NamedText("Extra", "more")};
            longer.valueCount = 3;
            // The count and the Reset size are both two, matching the two Append calls that
            // follow, so the stored count agrees with the vectors actually written to slot 1.
            doc.vectorCounts[1] = 2;
            doc.vectors[1].Reset(2);
            doc.vectors[1].Append(std::move(flat));
            doc.vectors[1].Append(std::move(longer));
        };
        testkit::station::WriteProgramFile(testkit::station::ProgramPath(dir.path(), "TP"),
                                           program);
        // The selection reads the released flag from the user database.
        testkit::station::WriteUserDb(testkit::station::UserDbFile(dir.path()), {},
                                      {testkit::station::Program{.name = "TP", .released = true}});
    }
    // Every fixture call gets --root and --json prepended. TablesForPeople calls RunTool directly
    // to see the table and CSV forms.
    testkit::ToolResult Tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", dir.path().string(), "--json"});
        return RunTool(ATSREPORT_TOOL_PATH, args);
    }
    json Run(std::vector<std::string> args) {
        auto r = Tool(std::move(args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // On a failed run this returns a null json instead of parsing empty output. The caller's
        // expectations then fail on missing fields rather than on a parse exception.
        return r.exitCode == 0 ? json::parse(r.out) : json();
    }
    static std::vector<std::string> CallNames(const json& vars) {
        std::vector<std::string> out;
        for (const json& v : vars)
            out.push_back(v["callName"].get<std::string>() + ":" +
                          v["dataTypeName"].get<std::string>());
        return out;
    }
    testkit::TempDir dir;
};

// With two items, vars lists only the variables both have: V2 is in A and in B, while V1 is only
// in A and V3 only in B.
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
    // --any gives the union of the named items' variables, one entry per call name, so V2 appears
    // once.
    EXPECT_EQ(CallNames(Run({"vars", "A", "B", "--any"})["vars"]),
              (std::vector<std::string>{"V1:Float", "V2:Integer", "V3:Float[L]"}));
    EXPECT_EQ(CallNames(Run({"vars", "B"})["vars"]),
              (std::vector<std::string>{"V2:Integer", "V3:Float[L]"}));
}

// A test item is the same object wherever it is printed: items-with gives catalogue's entries.
TEST_F(ToolCatalogueQueries, ItemsWithAVariableByTypeNameOrIndex) {
    // entries picks each named item out of the full catalogue output in the order given. Equality
    // then checks that items-with prints the same objects in that order. The size check catches a
    // name that catalogue lacks or lists twice.
    const json catalogue = Run({"catalogue"})["testItems"];
    auto entries = [&catalogue](std::vector<std::string> names) {
        json out = json::array();
        for (const std::string& name : names)
            for (const json& item : catalogue)
                if (item["name"] == name)
                    out.push_back(item);
        EXPECT_EQ(out.size(), names.size());
        return out;
    };
    // V3 as Float[L] matches the global item and B, but not A, which has no V3.
    const json withV3 = Run({"items-with", "V3", "Float[L]"})["testItems"];
    EXPECT_EQ(withV3, entries({"GlobalTestItem", "B"}));
    // The class field is copied from the output itself, so its value is not pinned here; the check
    // is that B's entry has exactly these four keys.
    EXPECT_EQ(withV3[1], json({{"name", "B"},
                               {"sourceFile", 1},
                               {"systemDefined", true},
                               {"class", withV3[1]["class"]}}));
    // A data type can be given by its number: "1" is Integer, V2's type in both A and B. Float
    // matches nothing and gives an empty array, not an error.
    EXPECT_EQ(Run({"items-with", "V2", "1"})["testItems"], entries({"A", "B"}));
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
    // The vector type given as its number 21 prints the same object as the name Curve.
    EXPECT_EQ(Run({"vectors", "21"}), byName);
}

TEST_F(ToolCatalogueQueries, WhatDoesNotExistExitsOne) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each missing name exits 1 with nothing on stdout. With --any, every named item must still
    // exist, and a data type that is not a vector type is reported as no vector type.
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

// Each stored value is printed beside the type's item it pairs with. For the array Y, state is a
// list with one entry per element.
TEST_F(ToolCatalogueQueries, StoredVectorByTheTypesItems) {
    json flat = Run({"vector", "TP", "Curve", "0"});
    EXPECT_EQ(flat, json({{"testProgram", "TP"},
                          {"dataType", 21},
                          {"dataTypeName", "Curve"},
                          {"index", 0},
                          {"name", "flat"},
                          {"values",
                           {{{"item",
                              {{"id", 1},
                               {"dataType", 0},
                               {"dataTypeName", "Float"},
                               {"callName", "X"},
                               {"showName", "Position"},
                               {"arraySize", 0}}},
                             {"value",
                              {{"name", "X"},
                               {"type", 0},
                               {"typeName", "Float"},
                               {"state", 0},
                               {"value", 5.0}}}},
                            {{"item",
                              {{"id", 2},
                               {"dataType", 11},
                               {"dataTypeName", "Integer[]"},
                               {"callName", "Y"},
                               {"showName", "Values"},
                               {"arraySize", 0}}},
                             {"value",
                              {{"name", "Y"},
                               {"type", 11},
                               {"typeName", "Integer[]"},
                               {"state", {0, 0}},
                               {"value", {7, 8}}}}}}}}));
    EXPECT_EQ(Run({"vector", "TP", "21", "0"}), flat);

    // A value beyond the type's items pairs with no item.
    json longer = Run({"vector", "TP", "Curve", "1"});
    EXPECT_EQ(longer["name"], "long");
    ASSERT_EQ(longer["values"].size(), 3u);
    EXPECT_EQ(longer["values"][0]["value"]["value"], -2.0);
    EXPECT_EQ(longer["values"][1]["item"]["callName"], "Y");
    // The third value has no item, so item is JSON null while its text value is still printed.
    EXPECT_EQ(longer["values"][2]["item"], nullptr);
    EXPECT_EQ(longer["values"][2]["value"]["value"], "more");
}

TEST_F(ToolCatalogueQueries, StoredVectorThatDoesNotExistExitsOne) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Sine is no data type at all, while Float is a data type but not a vector type. TP stores two
    // Curve vectors, so indices 2 and -1 are out of range. Map is a vector type of which TP stores
    // none.
    const Case cases[] = {
        {{"vector", "Nope", "Curve", "0"}, "the station has no test program \"Nope\""},
        {{"vector", "TP", "Sine", "0"}, "no data type \"Sine\""},
        {{"vector", "TP", "Float", "0"}, "no vector type \"Float\""},
        {{"vector", "TP", "Curve", "2"}, "TP stores no vector of type Curve (21) at index 2"},
        {{"vector", "TP", "Curve", "-1"}, "TP stores no vector of type Curve (21) at index -1"},
        {{"vector", "TP", "Map", "0"}, "TP stores no vector of type Map (23) at index 0"},
    };
    for (const Case& c : cases) {
        auto r = Tool(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[1] << " " << c.args[2] << " " << c.args[3];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A non-numeric index is a usage error with exit code 2, unlike the not-found cases above,
    // which exit 1.
    EXPECT_EQ(Tool({"vector", "TP", "Curve", "first"}).exitCode, 2);
}

// A stored value referring to vector 501 reads, but copying it out of the document fails with
// the typed-value error the library passes on; the tool reports it instead of aborting.
TEST_F(ToolCatalogueQueries, StoredVectorThatCannotBeCopiedExitsOne) {
    // The fixture's program file is replaced by one holding a single vector with the value BadRef,
    // and that file is then patched at the byte level.
    testkit::station::ProgramFile program;
    program.edit = [](TpDocument& doc) {
        CVector v;
        v.name = "bad";
        v.values = {testkit::NamedValue("BadRef", 22, 487)};
        v.valueCount = 1;
        doc.vectorCounts[1] = 1;
        doc.vectors[1].Reset(1);
        doc.vectors[1].Append(std::move(v));
    };
    const auto path = testkit::station::ProgramPath(dir.path(), "TP");
    testkit::station::WriteProgramFile(path, program);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string stored("\xE7\x01\x00\x00", 4); // 487, little-endian
    // Searching from "BadRef" means the four bytes patched are the first match after the value's
    // name, not an equal run earlier in the file. If the name is missing, both finds return npos
    // and the assert stops the test.
    const auto at = bytes.find(stored, bytes.find("BadRef"));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, std::string("\xF5\x01\x00\x00", 4)); // 501
    // The replacement has the same length as the bytes it replaces, so trunc rewrites the file
    // with every other byte in place.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    auto r = Tool({"vector", "TP", "Curve", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("a typed value could not be read (error 204)"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(ToolCatalogueQueries, TablesForPeople) {
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "vars", "A", "--any"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("CALL NAME"), std::string::npos);
    EXPECT_NE(r.out.find("V1"), std::string::npos);
    r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "vectors", "Curve"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Position"), std::string::npos);
    r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "vector", "TP", "Curve", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // TYPE NAME shows each value's own type, so it shows Integer for long's plain Y, not the
    // item's Integer[]. The value with no item leaves ITEM and SHOW NAME blank, and columns are
    // padded to their widest cell.
    EXPECT_EQ(r.out, "TP, Curve vector 1: long\n"
                     "\n"
                     "ITEM  SHOW NAME  TYPE NAME  VALUE\n"
                     "X     Position   Float      -2\n"
                     "Y     Values     Integer    3\n"
                     "                 String     more\n");
    // As CSV, the table alone; a blank cell is an empty field.
    r = RunTool(ATSREPORT_TOOL_PATH,
                {"--root", dir.path().string(), "--csv", "vector", "TP", "Curve", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // CSV drops the title and the blank line, ends each row with CRLF, and writes the blank cells
    // as empty fields.
    EXPECT_EQ(r.out, "ITEM,SHOW NAME,TYPE NAME,VALUE\r\n"
                     "X,Position,Float,-2\r\n"
                     "Y,Values,Integer,3\r\n"
                     ",,String,more\r\n");
}

} // namespace
