/*
 * Tests the tool's logs and unit commands, its date options, its default root and its CSV form,
 * run against stations written to temporary folders. The ToolLogs fixture writes program TP in
 * SetUp. Tool puts --root and --json before the arguments. Run also requires exit status 0 and an
 * empty standard error, then parses standard output as JSON. RunIn runs the tool from inside a
 * given folder, so that tests can leave out --root. The last test writes its own station, whose
 * header holds a date in year 632, and compares the JSON, table and CSV forms.
 */
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

namespace st = testkit::station;
namespace jet = testkit::jet;
using nlohmann::json;
using testkit::RunTool;

// Builds one header row: the serial number, its retest count, then the three values in the order
// of the Operator, Volts and Passed columns that SetUp declares.
st::HeadRow Head(const char* serial, int times, const char* op, double volts, bool passed) {
    return {serial, times, {std::string(op), volts, passed}};
}

// Program TP logged on two days: U1 three times on 2024-03-05 and once on 2024-03-07, U2 once on
// 2024-03-05; U3 has a retest record on a day without a log database.
class ToolLogs : public ::testing::Test {
protected:
    void SetUp() override {
        st::Program p;
        p.name = "TP";
        p.released = true;
        p.testInfo = st::TestInfo{st::TpInfoRows("Model X", {"L1"}, 1, false),
                                  {{"U1", st::Date(2024, 3, 5, 9), 1},
                                   {"U1", st::Date(2024, 3, 5, 10), 2},
                                   {"U1", st::Date(2024, 3, 7, 8), 4},
                                   {"U2", st::Date(2024, 3, 5, 11), 1},
                                   {"U3", st::Date(2024, 4, 1, 8), 1}}};
        // The column types decide the JSON "values": Text gives a string, Double a number and
        // YesNo a boolean (0.1 and true for ann). "header" keeps every value as text ("0.1", "1").
        const std::vector<jet::Column> columns = {{"Operator", jet::ColType::Text, 50},
                                                  {"Volts", jet::ColType::Double},
                                                  {"Passed", jet::ColType::YesNo}};
        st::LogDb day1;
        day1.date = "20240305";
        day1.headerColumns = columns;
        // The rows are not in retest order: U1's first row is bob's with times 2. unit's first
        // test must still pick ann's row (times 1), not the first row stored.
        day1.heads = {Head("U1", 2, "bob", 2.5, false), Head("U1", 1, "ann", 0.1, true),
                      Head("U2", 1, "cy", 3, true), Head("U1", 3, "dee", 1, true)};
        day1.spcVars = st::SequenceRows({"Voltage"});
        st::LogDb day2;
        day2.date = "20240307";
        day2.headerColumns = columns;
        day2.heads = {Head("U1", 4, "eve", 5, false)};
        day2.spcVars = st::SequenceRows({"Voltage"});
        p.logs = {day1, day2};
        st::WriteStation(dir.path(), st::Station{.programs = {p}});
    }
    testkit::ToolResult Tool(std::vector<std::string> args) {
        // The global options go before the command, as in every other call in these tests.
        args.insert(args.begin(), {"--root", dir.path().string(), "--json"});
        return RunTool(ATSREPORT_TOOL_PATH, args);
    }
    json Run(std::vector<std::string> args) {
        auto r = Tool(std::move(args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // On failure this returns a null json instead of parsing, because json::parse would throw
        // on error text or empty output and stop the test.
        return r.exitCode == 0 ? json::parse(r.out) : json();
    }
    testkit::TempDir dir;
};

TEST_F(ToolLogs, DatesWithTheirUnits) {
    // Each date lists each serial number once. U1 has three rows on 20240305 but appears there
    // once.
    json all = Run({"logs", "TP"});
    EXPECT_EQ(all, json({{"testDates",
                          {{{"date", "20240305"}, {"serialNumbers", {"U1", "U2"}}},
                           {{"date", "20240307"}, {"serialNumbers", {"U1"}}}}}}));
    // --date narrows testDates to 20240307. firstLogDate still reports U1's earliest day,
    // 20240305, so it is found across all days.
    json one = Run({"logs", "TP", "--date", "20240307", "--serial", "U1"});
    EXPECT_EQ(one["testDates"], json({{{"date", "20240307"}, {"serialNumbers", {"U1"}}}}));
    EXPECT_EQ(one["serialNo"], "U1");
    EXPECT_EQ(one["firstLogDate"], "20240305");
}

TEST_F(ToolLogs, UnitFirstAndLastTest) {
    EXPECT_EQ(Run({"unit", "TP", "U1"}), json({{"serialNo", "U1"},
                                               {"test", "first"},
                                               {"date", "20240305"},
                                               {"times", 1},
                                               {"header",
                                                {{"SerialNo", "U1"},
                                                 {"RetestTimes", "1"},
                                                 {"Operator", "ann"},
                                                 {"Volts", "0.1"},
                                                 {"Passed", "1"}}},
                                               {"values",
                                                {{"SerialNo", "U1"},
                                                 {"RetestTimes", 1},
                                                 {"Operator", "ann"},
                                                 {"Volts", 0.1},
                                                 {"Passed", true}}}}));
    // --last picks the highest retest, times 4 on 20240307. The names after the serial number
    // limit the header to those variables, in the order given.
    json last = Run({"unit", "TP", "U1", "--last", "Operator", "Passed", "ModelName"});
    EXPECT_EQ(last["test"], "last");
    EXPECT_EQ(last["date"], "20240307");
    EXPECT_EQ(last["times"], 4);
    EXPECT_EQ(last["header"],
              json({{"Operator", "eve"}, {"Passed", "0"}, {"ModelName", "Model X"}}));
    // ModelName is the program's, no column's: its value is the text.
    EXPECT_EQ(last["values"],
              json({{"Operator", "eve"}, {"Passed", false}, {"ModelName", "Model X"}}));
}

TEST_F(ToolLogs, WhatDoesNotExistExitsOne) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // U9 has no retest record at all. U3 has one, but its day's database is absent, so the message
    // names the file that was expected.
    const Case cases[] = {
        {{"logs", "TP", "--serial", "U9"}, "unit \"U9\" is in no log database"},
        {{"logs", "Nope"}, "the station has no test program \"Nope\"; it has "},
        {{"unit", "TP", "U9"}, "unit \"U9\" has no retest record"},
        {{"unit", "TP", "U3"}, "TP@20240401.mdb"},
        {{"unit", "TP", "U2", "Nothing"}, "no header variable \"Nothing\""},
    };
    for (const Case& c : cases) {
        auto r = Tool(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0] << " " << c.args[2];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The tool run in a folder, as a person runs it there.
testkit::ToolResult RunIn(const std::filesystem::path& folder,
                          const std::vector<std::string>& args) {
    std::vector<std::string> shell = {"-c", "cd \"$0\" && exec \"$@\"", folder.string(),
                                      ATSREPORT_TOOL_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    return RunTool("/bin/sh", shell);
}

// Without --root the current folder is the root when it holds a station's folders, and is
// refused in one line when it does not.
TEST_F(ToolLogs, WithoutARootTheCurrentFolderIsTheRoot) {
    const std::vector<std::string> commands[] = {{"logs", "TP"},
                                                 {"unit", "TP", "U1"},
                                                 {"programs"},
                                                 {"report", "TP", "--since", "20240305"}};
    testkit::TempDir elsewhere;
    for (const std::vector<std::string>& args : commands) {
        // --json goes first so the output can be compared with Tool(args), which passes --json and
        // an explicit --root. Equal output shows that the current folder served as the same root.
        std::vector<std::string> json = args;
        json.insert(json.begin(), "--json");
        auto here = RunIn(dir.path(), json);
        EXPECT_EQ(here.exitCode, 0) << args[0] << ": " << here.err;
        EXPECT_EQ(here.out, Tool(args).out) << args[0];

        // elsewhere is an empty temporary folder with none of Data, Program or Log. The refusal
        // must come with empty standard output even in table form.
        auto r = RunIn(elsewhere.path(), args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, "atsreport: the current folder is no station's data root (it holds none "
                         "of Data, Program, Log): give one with --root DIR\n");
        EXPECT_EQ(r.out, "");
    }
    // The report's page names the station after the folder, not after "" or ".".
    const std::filesystem::path station = elsewhere.path() / "Line 4";
    std::filesystem::copy(dir.path(), station, std::filesystem::copy_options::recursive);
    for (const std::filesystem::path& from : {station, station / "Log"}) {
        const std::string root = from == station ? "." : "..";
        auto r = RunIn(from, {"--root", root, "report", "TP", "--html", "page.html"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(from / "page.html");
        const std::string page((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(page.find(">Line 4<"), std::string::npos) << root;
    }
}

// A period without logs is an answer: empty, with a line naming the days the program has.
TEST_F(ToolLogs, ADateWithoutLogsIsAnEmptyAnswer) {
    // 2024-03-06 lies between the two log days. The answer is still status 0 with an empty array,
    // and the note on standard error gives the date as 20240306 although it was typed with dashes.
    auto r = Tool({"logs", "TP", "--date", "2024-03-06"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json({{"testDates", json::array()}}));
    EXPECT_EQ(r.err, "atsreport: TP logged nothing on 20240306; its logs run from 20240305 to "
                     "20240307\n");
    // In table form with --serial, a date without logs still prints U1's first log date, and the
    // range note still goes to standard error.
    r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "logs", "TP", "--date",
                                      "20250101", "--serial", "U1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "U1 first logged on 20240305\n");
    EXPECT_NE(r.err.find("from 20240305 to 20240307"), std::string::npos) << r.err;
}

TEST_F(ToolLogs, TablesForPeople) {
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "logs", "TP"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("20240307  U1"), std::string::npos) << r.out;
    r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "unit", "TP", "U2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Operator     cy"), std::string::npos) << r.out;
}

// Every date option takes YYYYMMDD and YYYY-MM-DD of a real calendar day; any other text is a
// usage error naming both forms, found before a file is read or a server asked.
TEST_F(ToolLogs, DateOptionsTakeBothFormsAndNothingElse) {
    // Both forms of one day must give identical answers.
    EXPECT_EQ(Run({"logs", "TP", "--date", "2024-03-07"}),
              Run({"logs", "TP", "--date", "20240307"}));
    // The period 03-06 to 03-07 holds only the 20240307 log, so logDays is 1. since and until come
    // back in eight-digit form.
    const json report = Run({"report", "TP", "--since", "2024-03-06", "--until", "20240307"});
    EXPECT_EQ(report["since"], "20240306");
    EXPECT_EQ(report["until"], "20240307");
    EXPECT_EQ(report["logDays"], 1);

    struct Case {
        std::vector<std::string> args;
        std::string value;
        bool calendar = false; // of the form, but a day the calendar does not have
    };
    const std::string to = "host=/nonexistent dbname=none";
    // calendar marks text of a valid form that names no real day: February 30, month 13, February
    // 29 of 2023 (not a leap year), and year 0000. --to names a server that cannot be reached, so
    // export must reject the date before it tries to connect.
    const Case cases[] = {
        {{"logs", "TP", "--date", "2024-3-7"}, "2024-3-7"},
        {{"logs", "TP", "--date", "20240230"}, "20240230", true},
        {{"logs", "TP", "--date", "2024-02-30"}, "2024-02-30", true},
        {{"logs", "TP", "--date", "2024/03/07"}, "2024/03/07"},
        {{"logs", "TP", "--date", "202403071"}, "202403071"},
        {{"logs", "TP", "--date", "2024-0307"}, "2024-0307"},
        {{"report", "TP", "--since", "07.03.2024"}, "07.03.2024"},
        {{"report", "TP", "--until", "2024-13-01"}, "2024-13-01", true},
        {{"report", "TP", "--since", "2023-02-29"}, "2023-02-29", true},
        {{"export", "--to", to, "--since", "2024-03-7"}, "2024-03-7"},
        {{"export", "--to", to, "--since", "00000101"}, "00000101", true},
    };
    for (const Case& c : cases) {
        auto r = Tool(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.value;
        if (c.calendar)
            EXPECT_NE(r.err.find(c.value + " is not a calendar date"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find("YYYYMMDD or YYYY-MM-DD, not \"" + c.value + "\""),
                      std::string::npos)
                << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A period that ends before it starts is a usage error; one day is a period.
    auto r = Tool({"report", "TP", "--since", "2024-03-07", "--until", "20240305"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "atsreport: --until 2024-03-05 is before --since 2024-03-07\n");
    EXPECT_EQ(r.out, "");
    // A period whose since equals its until counts as one log day.
    EXPECT_EQ(Run({"report", "TP", "--since", "20240305", "--until", "2024-03-05"})["logDays"], 1);
}

// A unit's header as CSV: the table alone, with the unit, date and test number the aligned form
// titles it with as columns, so that nothing is lost.
TEST_F(ToolLogs, UnitAsCsv) {
    // The rows follow the order the variables are named in, one row per variable, each ending in
    // CR LF.
    auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.path().string(), "--csv", "unit", "TP",
                                           "U2", "Operator", "Volts"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SERIAL NUMBER,DATE,TIMES,VARIABLE,VALUE\r\nU2,20240305,1,Operator,cy\r\n"
                     "U2,20240305,1,Volts,3\r\n");
}

// Dates of years below 1000 keep four digits of year, as ISO 8601 readers expect, in the JSON,
// the table and the CSV, where the library's own text has three.
TEST(ToolDates, YearsBelowOneThousandHaveFourDigits) {
    testkit::TempDir dir;
    st::Program p;
    p.name = "OLD";
    p.testInfo = st::TestInfo{st::TpInfoRows("Model Y", {"L1"}, 1, false),
                              {{"U1", st::Date(2024, 3, 5, 9), 1}}};
    st::LogDb day;
    day.date = "20240305";
    day.headerColumns = {{"Made", jet::ColType::DateTime}, {"Note", jet::ColType::Text, 20}};
    // A DateTime in year 632 is what needs four digits of year: 0632 and not 632.
    day.heads = {{"U1", 1, {st::Date(632, 1, 1, 12, 30, 5), std::string("x")}}};
    day.spcVars = st::SequenceRows({"Voltage"});
    p.logs = {day};
    st::WriteStation(dir.path(), st::Station{.programs = {p}});
    const std::vector<std::string> args = {"--root", dir.path().string(), "unit", "OLD", "U1",
                                           "Made"};
    // An empty option adds nothing to the arguments, which gives the aligned table form.
    auto with = [&args](const char* option) {
        std::vector<std::string> all = args;
        if (*option)
            all.insert(all.begin(), option);
        return RunTool(ATSREPORT_TOOL_PATH, all);
    };
    auto r = with("--json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The header text separates date and time with a space; the typed value uses the ISO 8601 "T".
    EXPECT_EQ(json::parse(r.out)["header"]["Made"], "0632-01-01 12:30:05");
    EXPECT_EQ(json::parse(r.out)["values"]["Made"], "0632-01-01T12:30:05");
    r = with("");
    EXPECT_NE(r.out.find("\nMade      0632-01-01 12:30:05\n"), std::string::npos) << r.out;
    r = with("--csv");
    EXPECT_EQ(r.out, "SERIAL NUMBER,DATE,TIMES,VARIABLE,VALUE\r\nU1,20240305,1,Made,0632-01-01 "
                     "12:30:05\r\n");
}

} // namespace
