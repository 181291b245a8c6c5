// atsreport prg: the summary, the JSON dump of every field, and a refused or unreadable file.
#include "testkit/JetFixtures.h"
#include "testkit/PrgTestSupport.h"
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testkit::RunTool;

// Builds one document whose entries sit at different list indices: test items in list 1, a vector
// in 1, a step group in 2. This lets the output show each under its own index; the other tests
// start from it and add more.
std::unique_ptr<TpDocument> Sample() {
    auto doc = prgtest::NewDocument();
    doc->modelName = "Model X";
    doc->loadCount = 2;
    // Only the second load name is set here, while the summary test still expects "Output 1" as
    // the first.
    doc->loadNames[1] = "Output 2";
    doc->lampCount = 6;
    CTestItemEntity item = prgtest::MakeItem("Voltage", 2);
    item.params[1].value = prgtest::Fixed("Loads", 7, 3);
    doc->testItemLists[1].push_back(item);
    CTestItemEntity off = prgtest::MakeItem("Off", 0);
    // A disabled item, shown as "no" in the CSV and as enabled 0 in the JSON.
    off.enabled = 0;
    doc->testItemLists[1].push_back(off);
    CVector v;
    v.name = "vec";
    v.values = {prgtest::Text("t", "hello")};
    v.valueCount = 1;
    // Reset is given the number of entries appended right after it, as each Reset in these tests
    // is.
    doc->vectors[1].Reset(1);
    doc->vectors[1].Append(std::move(v));
    TpStepGroup g;
    g.name = "Group";
    doc->stepGroupLists[2].push_back(g);
    return doc;
}

TEST(ToolPrg, SummaryNamesTheParts) {
    testkit::TempDir dir;
    auto path = testkit::PrgWriter().WriteFile(*Sample(), dir.path() / "A.prg");
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The parameter text joins each parameter's name and type name; the first, p0, is left as
    // MakeItem made it, and the second is the Fixed value of type 7, whose type name is
    // Integer[L].
    for (const char* expected :
         {"format 42", "Model X", "2: Output 1, Output 2", "Lamps          6", "type 21", "Voltage",
          "p0:Integer, Loads:Integer[L]", "Off", "Group"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

// A date of a year below 1000 keeps four digits of year; --csv prints the two tables alone, the
// header fields being lines of text.
TEST(ToolPrg, OldDatesAndCsv) {
    testkit::TempDir dir;
    auto doc = Sample();
    doc->created = COleDateTime(632, 1, 1, 8, 0, 0);
    auto path = testkit::PrgWriter().WriteFile(*doc, dir.path() / "A.prg");
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["created"]["text"], "0632-01-01 08:00:00");
    r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Rows end in CRLF and a blank line separates the two tables. The first column is the list
    // index and the second the position inside that list, and parameter text holding a comma is
    // quoted. Off has no parameters, so its last field is empty; the group row gives list 2,
    // position 0, no steps and no values.
    EXPECT_EQ(r.out, "LIST,#,NAME,ENABLED,FORMAT,PARAMETERS\r\n"
                     "1,0,Voltage,yes,110,\"p0:Integer, Loads:Integer[L]\"\r\n"
                     "1,1,Off,no,110,\r\n"
                     "\r\n"
                     "LIST,#,NAME,STEPS,VALUES\r\n"
                     "2,0,Group,0,0\r\n");
}

TEST(ToolPrg, JsonHoldsEveryFieldUnderItsName) {
    testkit::TempDir dir;
    auto doc = Sample();
    auto path = testkit::PrgWriter().WriteFile(*doc, dir.path() / "A.prg");
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto json = nlohmann::json::parse(r.out);
    // Most fields are checked only for presence; the values of a few follow.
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

    // The parameter details below depend on what prgtest::MakeItem and prgtest::Fixed store, not
    // on anything Sample sets.
    const auto& item = json["testItemLists"][1][0];
    EXPECT_EQ(item["name"], "Voltage");
    EXPECT_EQ(item["params"][0]["linkB"], nlohmann::json::array({2, 3}));
    const auto& loads = item["params"][1]["value"];
    EXPECT_EQ(loads["name"], "Loads");
    EXPECT_EQ(loads["type"], 7);
    EXPECT_EQ(loads["typeName"], "Integer[L]");
    // An array parameter prints its elements and its per-element states as two lists of equal
    // length, 32 here.
    ASSERT_EQ(loads["value"].size(), 32u);
    EXPECT_EQ(loads["value"][4], 7);
    ASSERT_EQ(loads["state"].size(), 32u);
    // A scalar entry prints a single number for value and for state, not a list as the array above
    // does.
    const auto& scalar = item["paramLists"][2][0];
    EXPECT_EQ(scalar["name"], "p0/L3");
    EXPECT_EQ(scalar["typeName"], "Integer");
    EXPECT_EQ(scalar["value"], 300);
    EXPECT_EQ(scalar["state"], 0);
    EXPECT_EQ(json["testItemLists"][1][1]["enabled"], 0);
    EXPECT_EQ(json["stepGroupLists"][2][0]["name"], "Group");
}

// An array without storage is still an array: its elements and states are empty lists, as
// every other array value gives, never a number.
TEST(ToolPrg, JsonEmptyArraysAreLists) {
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
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--json", "prg", path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The new vector is the first entry of vectors[2]. Growable with a count of 0 gives the two
    // empty arrays, of types 10 and 11, and a count of 2 gives an array whose values print as 1
    // and 2.
    const auto values = nlohmann::json::parse(r.out)["vectors"][2][0]["values"];
    ASSERT_EQ(values.size(), 3u) << values;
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
    testkit::TempDir dir;
    auto doc = Sample();
    doc->valueTables[4].Reset(1);
    doc->valueTables[4].Append(prgtest::Value("v", 1, 9));
    testkit::PrgWriter writer;
    std::string bytes = writer.Write(*doc);
    // The file is cut right after the first element of valueTables[4], then that table's count
    // field is overwritten with INT32_MAX, so it announces 2147483647 elements but holds one.
    bytes = prgtest::PatchLong(bytes.substr(0, writer.Field("valueTables[4][0]").end),
                               writer.Field("valueTableCounts[4]").begin, INT32_MAX);
    auto path = dir.Write("B.prg", bytes);
    auto summary = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string()});
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    // The fifth count shows both numbers, while the other tables stay at 0.
    EXPECT_NE(summary.out.find("Value tables   0 0 0 0 2147483647 (1 read) 0"), std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("type 21 ("), std::string::npos) << summary.out;
    auto json = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    auto parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["valueTableCounts"][4], INT32_MAX);
    // Only the one element read is listed, while the count keeps the announced value.
    ASSERT_EQ(parsed["valueTables"][4].size(), 1u);
    EXPECT_EQ(parsed["valueTables"][4][0]["value"], 9);
}

// The document is written while it is walked; it must still be laid out byte for byte as the
// whole tree would print, whatever the sections hold: empty and filled lists at every depth,
// floats, text needing escapes or replacement, and a table whose file ended early.
TEST(ToolPrg, JsonIsLaidOutAsTheWholeTreeWouldBe) {
    testkit::TempDir dir;
    auto doc = Sample();
    // Bytes that are not valid UTF-8 sit next to a quote, a backslash, a tab, a control byte and a
    // valid two-byte character, so both the escaping and the replacement paths run.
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
    // An item with four parameters in list 0, a step with links next to an empty step, and an
    // empty group give both filled and empty lists at each depth.
    doc->testItemLists[0].push_back(prgtest::MakeItem("Many", 4));
    TpStepGroup group;
    group.name = "Steps";
    TpStep step;
    step.name = "step";
    step.itemNames = {CString("Voltage"), CString("Off")};
    step.links = {TpIndexPair{1, 0}, TpIndexPair{1, 1}};
    group.steps = {step, TpStep{}};
    group.values = {prgtest::Value("g", 1, 5)};
    doc->stepGroupLists[0].push_back(group);
    doc->stepGroupLists[0].push_back(TpStepGroup{});
    doc->valueTables[4].Reset(3);
    for (int k = 0; k < 3; ++k)
        doc->valueTables[4].Append(prgtest::Value("v", 1, k));

    testkit::PrgWriter writer;
    const std::string whole = writer.Write(*doc);
    // Cut ends after valueTables[4][1] yet claims INT32_MAX elements, so the reader stops with two
    // of the three values.
    const std::string cut =
        prgtest::PatchLong(whole.substr(0, writer.Field("valueTables[4][1]").end),
                           writer.Field("valueTableCounts[4]").begin, INT32_MAX);
    for (const auto& [name, bytes] : {std::pair{"Whole.prg", whole}, std::pair{"Cut.prg", cut}}) {
        auto path = dir.Write(name, bytes);
        auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", path.string(), "--json"});
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        // ordered_json keeps the tool's key order, so dump(2) plus a newline rebuilds exactly what
        // a whole-tree printer would write with two-space indentation; any difference in spacing,
        // escaping or number text fails the comparison.
        const auto tree = nlohmann::ordered_json::parse(r.out);
        EXPECT_EQ(r.out, tree.dump(2) + "\n") << name;
        EXPECT_EQ(tree["valueTables"][4].size(), name == std::string("Cut.prg") ? 2u : 3u);
    }
}

// Every storage kind of a typed value prints the same wherever the document holds it: in a value
// table and as a test item's parameter.
TEST(ToolPrg, JsonPrintsEachKindOfTypedValue) {
    using testkit::ArchiveWriter;
    // Each case writes raw archive bytes (a name, a type byte, a state byte, then the payload) and
    // turns them into a CVariant; the first case's bytes 0 and 0x10 come out as type 0 and state
    // 16.
    auto archived = [](auto write) {
        ArchiveWriter w;
        write(w);
        return prgtest::FromArchive(w.bytes());
    };
    struct Case {
        CVariant value;
        const char* json; // the value as printed
    };
    const Case cases[] = {
        {archived([](ArchiveWriter& w) { w.String("f").Byte(0).Byte(0x10).Float(1.5f); }),
         R"({"name": "f", "type": 0, "typeName": "Float", "state": 16, "value": 1.5})"},
        {archived([](ArchiveWriter& w) { w.String("tenth").Byte(0).Byte(0).Float(0.1f); }),
         R"({"name": "tenth", "type": 0, "typeName": "Float", "state": 0,
             "value": 0.10000000149011612})"},
        {archived([](ArchiveWriter& w) { w.String("nan").Byte(0).Byte(0).Dword(0x7FC00000); }),
         R"({"name": "nan", "type": 0, "typeName": "Float", "state": 0, "value": null})"},
        {archived([](ArchiveWriter& w) { w.String("i").Byte(1).Byte(0).Long(-7); }),
         R"({"name": "i", "type": 1, "typeName": "Integer", "state": 0, "value": -7})"},
        {archived([](ArchiveWriter& w) {
             // The literal is split so that 'c' is not read into the \x01 escape, which would
             // otherwise take every hex digit that follows.
             w.String("s").Byte(4).Byte(0).String("a\"b\x01"
                                                  "c");
         }),
         R"({"name": "s", "type": 4, "typeName": "String", "state": 0, "value": "a\"b\u0001c"})"},
        {archived(
             [](ArchiveWriter& w) { w.String("bad \xff").Byte(4).Byte(0).String("\xc3\xa9\xfe"); }),
         R"({"name": "bad \ufffd", "type": 4, "typeName": "String", "state": 0,
             "value": "\u00e9\ufffd"})"},
        {archived([](ArchiveWriter& w) { w.String("h").Byte(9).Byte(0).Long(2).Raw("\xab\x01"); }),
         R"({"name": "h", "type": 9, "typeName": "HexString", "state": 0, "value": "AB01"})"},
        {archived([](ArchiveWriter& w) {
             // A picture payload is a kind, a byte count and that many raw bytes, printed under
             // pictureKind, byteCount and bytes, the bytes in upper-case hex as for HexString.
             w.String("p").Byte(101).Byte(0).Long(7).Long(2).Raw("\x0f\xf0");
         }),
         R"({"name": "p", "type": 101, "typeName": "DsoPicture", "state": 0,
             "value": {"pictureKind": 7, "byteCount": 2, "bytes": "0FF0"}})"},
        {prgtest::Growable("fa", 10, 2),
         R"({"name": "fa", "type": 10, "typeName": "Float[]", "state": [0, 0],
             "value": [1.0, 2.0]})"},
    };
    // Each case goes both into valueTables[2] and, as parameter i, into one item of n parameters,
    // so one expected text checks both places.
    auto doc = Sample();
    const int n = static_cast<int>(std::size(cases));
    doc->valueTables[2].Reset(n);
    CTestItemEntity item = prgtest::MakeItem("Kinds", n);
    for (int i = 0; i < n; ++i) {
        doc->valueTables[2].Append(CVariant(cases[i].value));
        item.params[static_cast<std::size_t>(i)].value = cases[i].value;
    }
    doc->testItemLists[2].push_back(item);
    testkit::TempDir dir;
    auto path = testkit::PrgWriter().WriteFile(*doc, dir.path() / "K.prg");
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"prg", "--json", path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto json = nlohmann::ordered_json::parse(r.out);
    // Each expected text is parsed first, so the comparison is between values, not between
    // spacings.
    for (int i = 0; i < n; ++i) {
        const auto want = nlohmann::ordered_json::parse(cases[i].json);
        EXPECT_EQ(json["valueTables"][2][i], want) << cases[i].json;
        EXPECT_EQ(json["testItemLists"][2][0]["params"][i]["value"], want) << cases[i].json;
    }
    // 0.1f printed as the double it is, digit for digit.
    EXPECT_NE(r.out.find("\"value\": 0.10000000149011612\n"), std::string::npos);
}

TEST(ToolPrg, RefusedOrUnreadableFileSaysWhy) {
    testkit::TempDir dir;
    auto refused = Sample();
    // Setting recordEncoding to 1 makes the tool refuse the file with the message below.
    refused->recordEncoding = 1;
    auto refusedPath = testkit::PrgWriter().WriteFile(*refused, dir.path() / "R.prg");
    testkit::PrgWriter writer;
    const std::string bytes = writer.Write(*Sample());
    // The corrupt copy keeps its full length but gives valueTables[2] a count of -3, which the
    // error must quote.
    auto corruptPath = dir.Write(
        "C.prg", prgtest::PatchLong(bytes, writer.Field("valueTableCounts[2]").begin, -3));
    namespace jet = testkit::jet;
    // An Access database given a .prg name; the tool must still report it as a database rather
    // than read it as a test program.
    auto databasePath =
        jet::WriteDb(dir, {jet::MakeTable("T", {{"X", jet::ColType::Long}}, {{std::int64_t{1}}})},
                     jet::Options{}, "TestInfo.prg");
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {refusedPath.string(), "File format illegal - R.prg You cannot open this test program"},
        {(dir.path() / "Missing.prg").string(), "cannot be opened"},
        {corruptPath.string(), "count -3"},
        {databasePath.string(), "TestInfo.prg: this is an Access database, not a test program"},
    };
    for (const Case& c : cases) {
        // Each failure is run in both modes, and neither mode may leave partial output on standard
        // output, the JSON mode included; status 1 marks a file error, unlike status 2 for usage
        // errors.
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
