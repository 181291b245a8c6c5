// atsreport prg: the summary, the JSON dump of every field, and a refused or unreadable file.
#include "PrgTestSupport.h"

#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testkit::RunTool;

// Builds a small document that gives each section something to show: a second load name, a test
// item whose second parameter is a fixed array, a disabled item, one vector holding a text value,
// and one step group in the third list. The tests write it with PrgWriter and run the tool on the
// resulting file.
std::unique_ptr<TpDocument> Sample() {
    auto doc = prgtest::NewDocument();
    doc->modelName = "Model X";
    doc->loadCount = 2;
    // Only the second name is set. The expected "2: Output 1, Output 2" therefore relies on
    // loadNames[0] keeping the "Output 1" that NewDocument gives it.
    doc->loadNames[1] = "Output 2";
    doc->lampCount = 6;
    CTestItemEntity item = prgtest::MakeItem("Voltage", 2);
    // Parameter 1 becomes a fixed array named "Loads" of type 7. The JSON test expects it to show
    // 32 values and 32 states, and the summary to list it as "Loads:Integer[L]".
    item.params[1].value = prgtest::Fixed("Loads", 7, 3);
    doc->testItemLists[1].push_back(item);
    CTestItemEntity off = prgtest::MakeItem("Off", 0);
    off.enabled = 0;
    doc->testItemLists[1].push_back(off);
    CVector v;
    v.name = "vec";
    v.values = {prgtest::Text("t", "hello")};
    v.valueCount = 1;
    // The table is sized to one entry before the vector is moved in.
    doc->vectors[1].Reset(1);
    doc->vectors[1].Append(std::move(v));
    TpStepGroup g;
    g.name = "Group";
    doc->stepGroupLists[2].push_back(g);
    return doc;
}

// Each fragment is searched anywhere in standard output. The test fixes what the summary names
// rather than its layout, except where a fragment carries its own spacing, as the lamps line does.
TEST(ToolPrg, SummaryNamesTheParts) {
    testkit::TempDir dir;
    auto path = testkit::PrgWriter().WriteFile(*Sample(), dir.path() / "A.prg");
    // RunTool starts the built tool and returns its exit code, standard output and standard error.
    // The error text is printed when the exit code is not 0, so a failed run explains itself.
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected :
         {"format 42", "Model X", "2: Output 1, Output 2", "Lamps          6", "type 21", "Voltage",
          "p0:Integer, Loads:Integer[L]", "Off", "Group"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

// Every top-level field name must be present. The values are then spot-checked against what
// Sample() set: the load name, the vector's text, the fixed array, a scalar parameter list and the
// disabled item.
TEST(ToolPrg, JsonHoldsEveryFieldUnderItsName) {
    testkit::TempDir dir;
    auto doc = Sample();
    auto path = testkit::PrgWriter().WriteFile(*doc, dir.path() / "A.prg");
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // parse throws on anything that is not one complete JSON document, so a stray line on standard
    // output fails the test here.
    auto json = nlohmann::json::parse(r.out);
    for (const char* field :
         {"headerTexts", "headerText7",      "created",       "headerText8",   "version1",
          "version2",    "version3",         "formatVersion", "profileFile",   "headerValue",
          "uutMode",     "uutBytes",         "uutHeaderMark", "extraFlag",     "recordEncoding",
          "uutCount",    "extraByte",        "extraText",     "extraBytes",    "modelName",
          "loadCount",   "loadNames",        "loadSettingsA", "loadSettingsB", "vectorCounts",
          "vectors",     "valueTableCounts", "valueTables",   "testItemLists", "stepGroupLists",
          "versionText", "stationKind",      "stationText",   "optionByte",    "lampCount",
          "tailValue"})
        EXPECT_TRUE(json.contains(field)) << field;
    EXPECT_EQ(json["modelName"], "Model X");
    EXPECT_EQ(json["loadNames"][1], "Output 2");
    EXPECT_EQ(json["vectors"][1][0]["values"][0]["value"], "hello");

    const auto& item = json["testItemLists"][1][0];
    EXPECT_EQ(item["name"], "Voltage");
    // The link pair, the 32 array elements and the scalar's name and value all come from
    // prgtest::MakeItem and Fixed, not from Sample itself.
    EXPECT_EQ(item["params"][0]["linkB"], nlohmann::json::array({2, 3}));
    const auto& loads = item["params"][1]["value"];
    EXPECT_EQ(loads["name"], "Loads");
    EXPECT_EQ(loads["type"], 7);
    EXPECT_EQ(loads["typeName"], "Integer[L]");
    ASSERT_EQ(loads["value"].size(), 32u);
    EXPECT_EQ(loads["value"][4], 7);
    ASSERT_EQ(loads["state"].size(), 32u);
    // The third parameter list's first entry is a scalar, not an array: its value and state are
    // single numbers.
    const auto& scalar = item["paramLists"][2][0];
    EXPECT_EQ(scalar["name"], "p0/L3");
    EXPECT_EQ(scalar["typeName"], "Integer");
    EXPECT_EQ(scalar["value"], 300);
    EXPECT_EQ(scalar["state"], 0);
    // Only the second item of list 1 was disabled, and its enabled flag must reach the JSON as the
    // number 0.
    EXPECT_EQ(json["testItemLists"][1][1]["enabled"], 0);
    EXPECT_EQ(json["stepGroupLists"][2][0]["name"], "Group");
}

// An array without storage is still an array: its elements and states are empty lists, as
// every other array value gives, never a number.
TEST(ToolPrg, JsonEmptyArraysAreLists) {
    // Adds a vector to vectors[2] whose first two values are growable arrays of types 10 and 11
    // with no elements, and whose third holds two elements.
    testkit::TempDir dir;
    auto doc = Sample();
    CVector v;
    v.name = "arrays";
    v.values = {prgtest::Growable("floats", 10, 0), prgtest::Growable("ints", 11, 0),
                prgtest::Growable("two", 11, 2)};
    v.valueCount = 3;
    doc->vectors[2].Reset(1);
    doc->vectors[2].Append(std::move(v));
    auto path = testkit::PrgWriter().WriteFile(*doc, dir.path() / "A.prg");
    // Here "--json" comes before the subcommand, so the option is accepted in that position as
    // well as after the path.
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--json", "prg", path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto values = nlohmann::json::parse(r.out)["vectors"][2][0]["values"];
    ASSERT_EQ(values.size(), 3u) << values;
    // Only the two empty arrays are checked for empty lists; value 2 holds elements and is checked
    // on its own below.
    for (int i : {0, 1}) {
        EXPECT_EQ(values[i]["state"], nlohmann::json::array()) << values[i];
        EXPECT_EQ(values[i]["value"], nlohmann::json::array()) << values[i];
    }
    EXPECT_EQ(values[0]["typeName"], "Float[]");
    EXPECT_EQ(values[1]["typeName"], "Integer[]");
    EXPECT_EQ(values[2]["value"], nlohmann::json::array({1, 2}));
}

// A table announcing billions of elements in a short file: the tool shows the count announced and
// how many the file held, and lists only those.
TEST(ToolPrg, TablesShowTheCountAnnouncedAndTheElementsRead) {
    // Gives valueTables[4] a single element so that the file can be cut right after it.
    testkit::TempDir dir;
    auto doc = Sample();
    doc->valueTables[4].Reset(1);
    doc->valueTables[4].Append(prgtest::Value("v", 1, 9));
    testkit::PrgWriter writer;
    std::string bytes = writer.Write(*doc);
    // The bytes are cut at the end of valueTables[4][0], and that table's count is then
    // overwritten with INT32_MAX. The file thus announces 2147483647 elements, holds one, and ends
    // there.
    bytes = prgtest::PatchLong(bytes.substr(0, writer.Field("valueTables[4][0]").end),
                               writer.Field("valueTableCounts[4]").begin, INT32_MAX);
    auto path = dir.Write("B.prg", bytes);
    auto summary = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string()});
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    // The fifth of the six table counts shows the announced number followed by how many were read;
    // the other five tables hold nothing and show 0.
    EXPECT_NE(summary.out.find("Value tables   0 0 0 0 2147483647 (1 read) 0"), std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("type 21 ("), std::string::npos) << summary.out;
    auto json = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    auto parsed = nlohmann::json::parse(json.out);
    // In JSON the announced count is kept as is, while the table array lists only the one element
    // the file held.
    EXPECT_EQ(parsed["valueTableCounts"][4], INT32_MAX);
    ASSERT_EQ(parsed["valueTables"][4].size(), 1u);
    EXPECT_EQ(parsed["valueTables"][4][0]["value"], 9);
}

// The document is written while it is walked; it must still be laid out byte for byte as the
// whole tree would print, whatever the sections hold: empty and filled lists at every depth,
// floats, text needing escapes or replacement, and a table whose file ended early.
TEST(ToolPrg, JsonIsLaidOutAsTheWholeTreeWouldBe) {
    // Builds a document that exercises escaping, floats, empty and filled lists at several depths,
    // and a table that the Cut.prg variant ends early.
    testkit::TempDir dir;
    auto doc = Sample();
    doc->modelName = CString(std::string("bad \xff\xfe \"q\" \\ \t\x01 caf\xc3\xa9"));
    doc->headerTexts[0] = "line\nbreak";
    CVector arrays;
    arrays.name = "arrays";
    arrays.values = {prgtest::Growable("floats", 10, 3), prgtest::Growable("none", 11, 0),
                     prgtest::Fixed("loads", 7, 1)};
    arrays.valueCount = 3;
    CVector empty;
    empty.name = "empty";
    doc->vectors[3].Reset(2);
    doc->vectors[3].Append(std::move(arrays));
    doc->vectors[3].Append(std::move(empty));
    doc->testItemLists[0].push_back(prgtest::MakeItem("Many", 4));
    TpStepGroup group;
    group.name = "Steps";
    TpStep step;
    step.name = "step";
    step.itemNames = {CString("Voltage"), CString("Off")};
    step.links = {TpIndexPair{1, 0}, TpIndexPair{1, 1}};
    // A default step next to a filled one, and below a default group, gives empty lists at the
    // deeper levels of the tree.
    group.steps = {step, TpStep{}};
    group.values = {prgtest::Value("g", 1, 5)};
    doc->stepGroupLists[0].push_back(group);
    doc->stepGroupLists[0].push_back(TpStepGroup{});
    // Three table elements with values 0, 1 and 2 give the whole file three entries for Cut.prg to
    // shorten.
    doc->valueTables[4].Reset(3);
    for (int k = 0; k < 3; ++k)
        doc->valueTables[4].Append(prgtest::Value("v", 1, k));

    testkit::PrgWriter writer;
    const std::string whole = writer.Write(*doc);
    // Cut.prg ends after the second of the three table elements, with the count patched to
    // INT32_MAX, so the tool must stop writing inside the table.
    const std::string cut =
        prgtest::PatchLong(whole.substr(0, writer.Field("valueTables[4][1]").end),
                           writer.Field("valueTableCounts[4]").begin, INT32_MAX);
    for (const auto& [name, bytes] : {std::pair{"Whole.prg", whole}, std::pair{"Cut.prg", cut}}) {
        auto path = dir.Write(name, bytes);
        auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--json"});
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        // ordered_json keeps keys in the order they were printed. Re-dumping with two-space
        // indentation plus a final newline must then reproduce the tool's output byte for byte.
        const auto tree = nlohmann::ordered_json::parse(r.out);
        EXPECT_EQ(r.out, tree.dump(2) + "\n") << name;
        // The cut file lists the 2 elements it held; the whole file lists all 3.
        EXPECT_EQ(tree["valueTables"][4].size(), name == std::string("Cut.prg") ? 2u : 3u);
    }
}

TEST(ToolPrg, RefusedOrUnreadableFileSaysWhy) {
    testkit::TempDir dir;
    auto refused = Sample();
    // recordEncoding 1 is not the plain encoding, so the tool must refuse this file.
    refused->recordEncoding = 1;
    auto refusedPath = testkit::PrgWriter().WriteFile(*refused, dir.path() / "R.prg");
    testkit::PrgWriter writer;
    const std::string bytes = writer.Write(*Sample());
    auto corruptPath = dir.Write(
        "C.prg", prgtest::PatchLong(bytes, writer.Field("valueTableCounts[2]").begin, -3));
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {refusedPath.string(), "File format illegal - R.prg You cannot open this test program"},
        {(dir.path() / "Missing.prg").string(), "cannot be opened"},
        {corruptPath.string(), "count -3"},
    };
    // Each case runs with and without --json. Both must exit with 1, give the reason on standard
    // error and print nothing on standard output, so no partial document is emitted.
    for (const Case& c : cases) {
        for (bool json : {false, true}) {
            std::vector<std::string> args = {"prg", c.path};
            if (json)
                args.push_back("--json");
            auto r = RunTool(ATSREPORT_TOOL_PATH, args);
            EXPECT_EQ(r.exitCode, 1) << c.path;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "") << "nothing on standard output for " << c.path;
        }
    }
}

} // namespace
