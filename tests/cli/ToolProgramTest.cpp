// atsreport program: the selection as the tool prints it.
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

namespace st = testkit::station;
using testkit::RunTool;

// Builds two programs that are selected in different ways. PWR comes from TestInfo.mdb and two log
// days, and is released. FILE comes only from a program file with one load and one test item, and
// has no user-database row.
st::Station Station() {
    st::Program p;
    p.name = "PWR";
    p.released = true;
    p.testInfo = st::TestInfo{st::TpInfoRows("Model L", {"LA", "LB"}, 0, true)};
    // Only the first day carries sequence rows, so the expected testSeqInfos holds just Voltage
    // and Current, while testDates still lists both days.
    st::LogDb day1{.date = "20240102", .heads = {{"SN1", 1, {}}, {"SN2", 1, {}}}};
    day1.spcVars = st::SequenceRows({"Voltage", "Current"});
    p.logs = {day1, {.date = "20240103", .heads = {{"SN3", 1, {}}}}};
    st::ProgramFile f;
    f.modelName = "Model F";
    f.loadNames = {"Out"};
    f.testItemLists[0] = {st::TestItem("Insulation")};
    st::Program q{.name = "FILE", .file = f};
    return st::Station{.programs = {p, q}};
}

// With --log, PWR's model, loads, lamps and multiUUT come from its TpInfoRows, and its dates and
// serial numbers from the log days. Without --log, FILE is read from its program file, so fromLog
// is false and testDates is empty.
TEST(ToolProgram, JsonIsTheSelectedContext) {
    testkit::TempDir dir;
    st::WriteStation(dir.path(), Station());
    auto r = RunTool(ATSREPORT_TOOL_PATH,
                     {"--root", dir.path().string(), "--json", "program", "PWR", "--log"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // ordered_json compares objects key by key in order, so the tool must print these fields in
    // exactly this order, not just with these values.
    const auto want = nlohmann::ordered_json::parse(R"({
        "name": "PWR", "fromLog": true, "modelName": "Model L", "loadCount": 2, "lampCount": 0,
        "multiUUT": true, "released": true, "loadNames": ["LA", "LB"],
        "testDates": [{"date": "20240102", "serialNumbers": ["SN1", "SN2"]},
                      {"date": "20240103", "serialNumbers": ["SN3"]}],
        "testSeqInfos": [{"seqNo": 0, "seqType": 1, "order": 0, "name": "Voltage"},
                         {"seqNo": 1, "seqType": 1, "order": 1, "name": "Current"}],
        "complete": true, "endedAt": null})");
    EXPECT_EQ(nlohmann::ordered_json::parse(r.out), want);

    r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "--json", "program", "FILE"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Plain json and single-field checks here, so field order and any unlisted fields do not
    // matter for FILE.
    auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["fromLog"], false);
    EXPECT_EQ(json["released"], true); // no row: the default stands
    EXPECT_EQ(json["loadNames"], nlohmann::json({"Out"}));
    EXPECT_EQ(json["testDates"], nlohmann::json::array());
    // Without the log side, the sequence names come from the program file's test item list, so
    // Insulation appears where the log run showed the spcVars names.
    EXPECT_EQ(json["testSeqInfos"][0]["name"], "Insulation");
}

TEST(ToolProgram, TableShowsTheSelection) {
    testkit::TempDir dir;
    st::WriteStation(dir.path(), Station());
    auto r =
        RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "program", "PWR", "--log"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only substrings are checked, so column widths may change; "2: LA, LB" does tie the load
    // count and the load names into one cell.
    for (const char* text : {"Model L", "2: LA, LB", "Voltage", "Current", "20240103", "SN1, SN2"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

TEST(ToolProgram, FailedSelectionShowsWhyAndExitsOne) {
    testkit::TempDir dir;
    st::WriteStation(dir.path(), Station());
    struct Case {
        std::vector<std::string> args;
        const char* shown;
    };
    // A name shaped like a path is looked up as a plain name, so "../PWR" fails like any unknown
    // program rather than reaching PWR.
    const Case cases[] = {
        {{"program", "FILE", "--log"}, "TestInfo.mdb"}, // no test info: the engine's message
        {{"program", "Absent"}, "the station has no test program \"Absent\""},
        {{"program", "../PWR"}, "the station has no test program \"../PWR\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--root", dir.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunTool(ATSREPORT_TOOL_PATH, args);
        // c.args[1] is the program name, printed when a case fails.
        EXPECT_EQ(r.exitCode, 1) << c.args[1];
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // What the library showed is part of the command's one error line.
    auto r =
        RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "program", "FILE", "--log"});
    // rfind at position 0 checks the prefix. Exactly one newline in stderr means the library's
    // message is folded into this line, not printed on a line of its own.
    EXPECT_EQ(r.err.rfind("atsreport: test program \"FILE\" could not be selected: ", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

} // namespace
