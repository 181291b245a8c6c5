// atsreport report: the figures, the JSON shape, the table, the page, and how damaged, copied
// and missing inputs are reported.
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

namespace st = testkit::station;
namespace jet = testkit::jet;
using nlohmann::json;
using testkit::RunTool;

// The two verdict columns let a test choose a text verdict (Result=PASS) or a YesNo one
// (Passed=1). Iout is text, so a value such as "n/a" cannot be read as a number and is skipped,
// not failed.
const std::vector<jet::Column> kColumns = {{"Vout", jet::ColType::Double},
                                           {"Iout", jet::ColType::Text, 20},
                                           {"Result", jet::ColType::Text, 8},
                                           {"Passed", jet::ColType::YesNo}};

// Builds one header row whose values follow kColumns' order. Passed is derived from the result, so
// both verdict columns always agree: "FAIL" gives false and only "PASS" gives true.
st::HeadRow Head(std::string serial, int times, jet::Value vout, jet::Value iout,
                 std::string result) {
    // Computed before the braced list below moves result away; reading it after the move would
    // compare a moved-from string.
    const bool passed = result == "PASS";
    return {
        std::move(serial), times, {std::move(vout), std::move(iout), std::move(result), passed}};
}

// TP over three days. A fails on the 1st and passes on the 2nd; B passes on the 1st; C passes on
// the 2nd and fails again on the 3rd; D fails twice on the 3rd. Iout is text, once not a number;
// the 3rd has no Iout column. A station copy of the 2nd and a damaged database of the 4th lie
// beside them.
class ToolReport : public ::testing::Test {
protected:
    // Writes one station holding program TP and five log files, so every test in this fixture
    // starts from the same fresh files.
    void SetUp() override {
        st::Program p;
        p.name = "TP";
        p.released = true;
        // The model text holds angle brackets so that the page test can check they are escaped.
        p.testInfo = st::TestInfo{st::TpInfoRows("Model <X>", {"L1"}, 1, false), {}};
        st::LogDb d1{"20240301",
                     "",
                     kColumns,
                     {Head("A", 1, 11.8, std::string("2.0"), "FAIL"),
                      Head("B", 1, 12.0, std::string("2.1"), "PASS")}};
        // A's Iout "n/a" and C's Null Iout are both counted among Iout's skipped values, not its
        // n.
        st::LogDb d2{"20240302",
                     "",
                     kColumns,
                     {Head("A", 2, 12.0, std::string("n/a"), "PASS"),
                      Head("C", 1, 12.1, jet::Value{}, "PASS")}};
        // Holds the same rows as d2 under a copy's file name. The expected total of 7 tests shows
        // its rows are not counted twice, and its name is expected on standard error.
        st::LogDb copy = d2;
        copy.fileName = "TP@20240302 - Copy.mdb";
        // The 3rd lacks Iout, so its three rows count as skipped for Iout. D's rows are stored
        // attempt 2 before attempt 1, yet the report still gives D firstAttempt 1.
        st::LogDb d3{"20240303", "", {kColumns[0], kColumns[2], kColumns[3]}, {}};
        // Every row of the 3rd fails, so Passed is written false for each.
        for (auto [serial, times, vout, result] :
             {std::tuple{"C", 2, 12.3, "FAIL"}, {"D", 2, 12.0, "FAIL"}, {"D", 1, 11.9, "FAIL"}})
            d3.heads.push_back({serial, times, {vout, std::string(result), false}});
        // 4096 bytes of 'x' cannot be opened as a database. Dating it the 4th keeps it out of any
        // run limited by --until to the 3rd, which then exits 0.
        st::LogDb broken;
        broken.date = "20240304";
        broken.bytes = std::string(4096, 'x');
        p.logs = {d1, d2, copy, d3, broken};
        // Only programs are given; the station's other parts stay default.
        st::WriteStation(dir.path(), st::Station{{}, {}, {}, {p}});
    }

    // Puts --root and "report TP" first, so a test's own options follow the program name.
    testkit::ToolResult Report(std::vector<std::string> args) {
        std::vector<std::string> all = {"--root", dir.root(), "report", "TP"};
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(ATSREPORT_TOOL_PATH, all);
    }

    testkit::TempDir dir;
};

TEST_F(ToolReport, JsonFiguresOfThePeriod) {
    const auto r =
        Report({"--json", "--result", "Result=PASS", "--var", "Vout=11.9:12.2", "--var", "Iout"});
    EXPECT_EQ(r.exitCode, 1) << r.err; // the damaged day
    // The plain json type is used for values; the ordered_json parse below is only for key order,
    // which the plain type does not keep.
    const json j = json::parse(r.out);
    std::vector<std::string> keys;
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(r.out);
    for (auto it = ordered.begin(); it != ordered.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"testProgram",     "since",          "until",
                                        "logDays",         "units",          "tests",
                                        "firstTested",     "carriedIn",      "retestedUnits",
                                        "firstPass",       "secondPass",     "finalPass",
                                        "carriedInPassed", "firstPassYield", "secondPassYield",
                                        "finalYield",      "days",           "vars",
                                        "retested",        "unreadable"}));
    EXPECT_EQ(j["testProgram"], "TP");
    EXPECT_TRUE(j["since"].is_null());
    // Three days: the copy of the 2nd is not a day of its own, and the damaged 4th cannot be read.
    EXPECT_EQ(j["logDays"], 3);
    EXPECT_EQ(j["units"], 4);
    // Counted as 2 + 2 + 3 rows from the 1st, 2nd and 3rd.
    EXPECT_EQ(j["tests"], 7); // the copy's rows are not counted again
    EXPECT_EQ(j["firstTested"], 4);
    EXPECT_EQ(j["carriedIn"], 0);
    // A, C and D were each tested twice.
    EXPECT_EQ(j["retestedUnits"], 3);
    EXPECT_EQ(j["firstPass"], 2);  // B, C
    // Passed within two attempts: B and C on attempt 1, A on attempt 2; D failed both.
    EXPECT_EQ(j["secondPass"], 3); // A's attempt 2 passed
    EXPECT_EQ(j["finalPass"], 2);  // A, B
    // Each yield divides by the 4 first-tested units: 2 / 4 = 0.5 and 3 / 4 = 0.75.
    EXPECT_DOUBLE_EQ(j["firstPassYield"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(j["secondPassYield"].get<double>(), 0.75);
    // Each day's figures follow the units first tested that day. A and B start on the 1st: A is
    // retested, B passes first, and both have passed by attempt 2.
    EXPECT_EQ(j["days"][0], json::parse(R"({"date":"20240301","tests":2,"firstTested":2,
        "retestedUnits":1,"firstPass":1,"secondPass":2,"finalPass":2})"));
    // Only D starts on the 3rd (C started on the 2nd). D fails both attempts, so every pass figure
    // is 0.
    EXPECT_EQ(j["days"][2], json::parse(R"({"date":"20240303","tests":3,"firstTested":1,
        "retestedUnits":1,"firstPass":0,"secondPass":0,"finalPass":0})"));

    const json& vout = j["vars"][0];
    EXPECT_EQ(vout["name"], "Vout");
    EXPECT_EQ(vout["n"], 7);
    // The range 11.9 to 12.2 puts 11.8 below it and 12.3 above it.
    EXPECT_EQ(vout["outOfRange"], 2); // 11.8 and 12.3
    // 11.8 + 12.0 + 12.0 + 12.1 + 12.3 + 12.0 + 11.9 = 84.1 over 7 rows.
    EXPECT_NEAR(vout["mean"].get<double>(), 84.1 / 7, 1e-12);
    EXPECT_EQ(vout["lo"], 11.9);
    // A capability figure exists only because Vout was given limits.
    EXPECT_TRUE(vout["cp"].is_number());
    // Every value lands in some bin, so the bin counts add up to n.
    int binned = 0;
    for (const auto& bin : vout["histogram"])
        binned += bin["count"].get<int>();
    EXPECT_EQ(binned, 7);
    const json& iout = j["vars"][1];
    EXPECT_EQ(iout["n"], 2);       // "2.0", "2.1"
    // One "n/a" on the 2nd, one Null on the 2nd and three rows of the 3rd: 1 + 1 + 3 = 5.
    EXPECT_EQ(iout["skipped"], 5); // "n/a", a Null, and the 3rd's rows without the column
    // Iout was asked for without limits, so the limit and its capability index are null.
    EXPECT_TRUE(iout["lo"].is_null());
    EXPECT_TRUE(iout["cpk"].is_null());

    EXPECT_EQ(j["retested"], json::parse(R"([
        {"serialNo":"A","tests":2,"firstDate":"20240301","lastDate":"20240302","firstAttempt":1,
         "lastPassed":true,"cohort":true},
        {"serialNo":"C","tests":2,"firstDate":"20240302","lastDate":"20240303","firstAttempt":1,
         "lastPassed":false,"cohort":true},
        {"serialNo":"D","tests":2,"firstDate":"20240303","lastDate":"20240303","firstAttempt":1,
         "lastPassed":false,"cohort":true}])"));
    // Only the damaged file is unreadable. The copy is named on standard error but is not listed
    // here.
    ASSERT_EQ(j["unreadable"].size(), 1u);
    EXPECT_NE(j["unreadable"][0]["file"].get<std::string>().find("TP@20240304.mdb"),
              std::string::npos);
    EXPECT_FALSE(j["unreadable"][0]["error"].get<std::string>().empty());
    EXPECT_NE(r.err.find("TP@20240304.mdb"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("TP@20240302 - Copy.mdb"), std::string::npos) << r.err;
}

TEST_F(ToolReport, PeriodAndYesNoResult) {
    const auto r =
        Report({"--json", "--since", "20240302", "--until", "20240303", "--result", "Passed=1"});
    // With the period set to the 2nd through the 3rd, the damaged 4th is never read, so the run
    // exits 0.
    EXPECT_EQ(r.exitCode, 0) << r.err; // the damaged day lies outside
    const json j = json::parse(r.out);
    EXPECT_EQ(j["since"], "20240302");
    EXPECT_EQ(j["until"], "20240303");
    EXPECT_EQ(j["logDays"], 2);
    EXPECT_EQ(j["units"], 3);       // A, C, D
    // A unit whose first attempt lies before the period counts as carried in, not first tested.
    EXPECT_EQ(j["firstTested"], 2); // C, D: A's attempt 1 was on the 1st, so it is carried in
    EXPECT_EQ(j["carriedIn"], 1);
    EXPECT_EQ(j["firstPass"], 1);       // C; A's pass on the 2nd is no first pass
    EXPECT_EQ(j["finalPass"], 0);       // C and D failed their last test
    EXPECT_EQ(j["carriedInPassed"], 1); // A
    EXPECT_EQ(j["retested"][0], json::parse(R"({"serialNo":"C","tests":2,"firstDate":"20240302",
        "lastDate":"20240303","firstAttempt":1,"lastPassed":false,"cohort":true})"));
    EXPECT_TRUE(j["unreadable"].empty());
    EXPECT_TRUE(j["vars"].empty());

    // With no --result the tool cannot tell a pass from a failure, so the pass figures and yields
    // are null, not 0. Only the 1st is read, giving units A and B.
    const json none = json::parse(Report({"--json", "--until", "20240301"}).out);
    EXPECT_EQ(none["units"], 2);
    EXPECT_TRUE(none["firstPass"].is_null());
    EXPECT_TRUE(none["finalYield"].is_null());
    EXPECT_TRUE(none["days"][0]["firstPass"].is_null());
}

TEST_F(ToolReport, ColumnsAndOptionsThatCannotBeUsed) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    // Exit 1 means the options parse but a column is found in no log of the period. Exit 2 means
    // an option's own text is malformed, and the message quotes the form it expects.
    const Case cases[] = {
        {{"--result", "Verdict=PASS"}, 1, "Verdict"}, // in no log database of the period
        {{"--var", "Vout", "--var", "Temp"}, 1, "Temp"},
        {{"--since", "2024-3-01"}, 2, "YYYYMMDD or YYYY-MM-DD"},
        {{"--until", "20240230"}, 2, "20240230 is not a calendar date"},
        {{"--result", "Result"}, 2, "COLUMN=VALUE"},
        {{"--var", "Vout=12"}, 2, "LO:HI"},
        {{"--var", "Vout=12.5:11"}, 2, "LO"},
        {{"--var", "Vout=a:b"}, 2, "LO:HI"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The period keeps the damaged 4th out. Without it that day's exit 1 and its extra line of
        // standard error would break the one-line check below.
        args.insert(args.end(), {"--since", "20240301", "--until", "20240303"});
        // Syntax cases run with their own arguments only, since appending another --since or
        // --until would add a second option of the same kind.
        if (c.exitCode == 2)
            args = c.args;
        SCOPED_TRACE(testing::PrintToString(args));
        const auto r = Report(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.exitCode == 1) {
            // The failure is told in exactly one line.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // A column only some days have: the others' rows are skipped, not an error.
    const auto partial = Report({"--json", "--until", "20240303", "--var", "Iout"});
    EXPECT_EQ(partial.exitCode, 0) << partial.err;
}

// A name the station does not know is a mistake in the command, not a program that tested
// nothing; a program it knows by any one of its file, log folder or user row reports zeros.
TEST(ToolReportPrograms, UnknownProgramIsAnErrorKnownOneWithoutLogsIsEmpty) {
    st::Program logged{"Logged"};
    logged.released = true;
    // One log with no columns and one row for unit A, so the report finds 1 unit.
    logged.logs = {st::LogDb{"20240301", "", {}, {{"A", 1, {}}}}};
    st::Program fileOnly{"FileOnly"};
    fileOnly.file = st::ProgramFile{};
    st::Program rowOnly{"RowOnly"};
    // RowOnly has no file, logs or log folder, so only the user database can make it known.
    rowOnly.released = false;
    st::Program folderOnly{"FolderOnly"};
    folderOnly.logFolder = true;
    st::Station station{{}, {}, {}, {logged, fileOnly, rowOnly, folderOnly}};
    testkit::TempDir dir;
    st::WriteStation(dir.path(), station);
    // The same station is written a second time, this time with its user database replaced by 4096
    // bytes of 'x'.
    testkit::TempDir damagedUsers;
    station.users.bytes = std::string(4096, 'x');
    st::WriteStation(damagedUsers.path(), station);

    struct Case {
        const testkit::TempDir* root;
        std::vector<std::string> args;
        int exitCode;
        int units;        // with exit 0
        const char* says; // with exit 1
    };
    // Names match regardless of case ("logged", "fileonly"). An error goes to standard error as
    // one line and leaves standard output empty.
    const Case cases[] = {
        {&dir, {"NOPE"}, 1, 0, "the station has no test program \"NOPE\""},
        {&dir, {"NOPE", "--since", "20240101", "--json"}, 1, 0, "\"NOPE\""},
        {&dir, {"Logged"}, 0, 1, ""},
        {&dir, {"logged", "--since", "20250101"}, 0, 0, ""}, // known, no log in the period
        {&dir, {"fileonly"}, 0, 0, ""},
        {&dir, {"RowOnly"}, 0, 0, ""},
        {&dir, {"FolderOnly"}, 0, 0, ""},
        {&damagedUsers, {"Logged"}, 0, 1, ""},
        {&damagedUsers, {"FileOnly"}, 0, 0, ""},
        // Without files, only the unreadable user database could know it: said, not guessed.
        {&damagedUsers, {"RowOnly"}, 1, 0, "user database cannot be read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--root", c.root->root(), "--json", "report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const auto r = RunTool(ATSREPORT_TOOL_PATH, args);
        // Stops the case before JSON parsing when the exit code differs, so unparsable output is
        // never read.
        ASSERT_EQ(r.exitCode, c.exitCode) << r.err << r.out;
        if (c.exitCode == 0) {
            EXPECT_EQ(json::parse(r.out)["units"], c.units) << r.out;
            continue;
        }
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(ToolReport, TableShowsSummaryDaysAndVariables) {
    const auto r =
        Report({"--until", "20240303", "--result", "Result=PASS", "--var", "Vout=11.9:12.2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The table shows counts with their yields as percentages: 2 of 4 shows as 50.0 % and 3 of 4
    // as 75.0 %.
    for (const char* expected :
         {"units", "first pass         2 (50.0 %)", "second pass        3 (75.0 %)", "20240302",
          "FIRST TESTED", "SECOND PASS", "Vout", "OUT OF RANGE"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST_F(ToolReport, PageIsWrittenWithTheFilesTextEscaped) {
    const std::string page = (dir.path() / "report.html").string();
    const auto r = Report({"--result", "Result=PASS", "--var", "Vout=11.9:12.2", "--html", page});
    // The page is written even though the run exits 1, and it names the unreadable file.
    EXPECT_EQ(r.exitCode, 1) << r.err; // still written, with the unreadable day named
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    EXPECT_NE(html.find("Model &lt;X&gt;"), std::string::npos); // [TPInfo]'s model, escaped
    // The raw text must not appear anywhere on the page, so every place the model is shown is
    // escaped.
    EXPECT_EQ(html.find("<X>"), std::string::npos);
    EXPECT_NE(html.find("TP@20240304.mdb"), std::string::npos);
    EXPECT_NE(html.find("TP@20240302 - Copy.mdb"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg")); // nothing loaded
    EXPECT_NE(html.find("<svg class=\"chart units-per-day\""), std::string::npos);
    EXPECT_NE(html.find("<svg class=\"chart histogram\""), std::string::npos);
}

TEST_F(ToolReport, PageToStandardOutputOrAFileThatCannotBeWritten) {
    const auto page = Report({"--until", "20240303", "--result", "Result=PASS", "--html", "-"});
    EXPECT_EQ(page.exitCode, 0) << page.err;
    // rfind with position 0 checks that the output begins with the doctype.
    EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u) << page.out.substr(0, 80);
    // With "-" only the page is printed; no table text comes before or after it.
    EXPECT_EQ(page.out.find("TEST PROGRAM"), std::string::npos); // the page alone
    EXPECT_NE(page.out.find("second-pass yield"), std::string::npos);

    // A page on standard output cannot share it with JSON or CSV, so the tool exits 2 and names
    // the clashing option.
    for (const char* other : {"--json", "--csv"}) {
        const auto r = RunTool(ATSREPORT_TOOL_PATH,
                               {"--root", dir.root(), other, "report", "TP", "--html", "-"});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(other), std::string::npos) << r.err;
    }
    const std::string nowhere = (dir.path() / "no-such-folder" / "r.html").string();
    const auto r = Report({"--until", "20240303", "--html", nowhere});
    EXPECT_EQ(r.exitCode, 1);
    // The message joins the path with the system's error text.
    EXPECT_NE(r.err.find("cannot write the page to " + nowhere + ": No such file or directory"),
              std::string::npos)
        << r.err;
}

TEST_F(ToolReport, CsvHoldsOneUnroundedValuePerField) {
    const auto r = Report(
        {"--csv", "--until", "20240303", "--result", "Result=PASS", "--var", "Vout=11.9:12.2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Rows end in CRLF, and a yield is written as the fraction 0.5, never as a percentage.
    EXPECT_NE(r.out.find("first pass,2\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("first-pass yield,0.5\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("second-pass yield,0.75\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("%"), std::string::npos) << r.out;
    // Vout's mean over 7 values, as JSON has it, not rounded to 6 digits.
    const json j =
        json::parse(Report({"--json", "--until", "20240303", "--var", "Vout=11.9:12.2"}).out);
    // dump() gives the mean with full precision. More than 8 characters shows it was not cut to 6
    // digits.
    const std::string mean = j["vars"][0]["mean"].dump();
    EXPECT_GT(mean.size(), 8u);
    // Commas on both sides make it a whole CSV field, not part of a longer number.
    EXPECT_NE(r.out.find("," + mean + ","), std::string::npos) << mean << "\n" << r.out;
}

// Days read several at once give the serial answer, the damaged day named in its place.
TEST_F(ToolReport, DaysReadAtOnceGiveTheSerialAnswer) {
    const std::vector<std::string> args = {"--json", "--result", "Result=PASS", "--var", "Vout"};
    auto with = [&](const char* jobs) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--jobs", jobs});
        return Report(all);
    };
    // The run with --jobs 1 is the reference that every other jobs value must match.
    const auto serial = with("1");
    ASSERT_EQ(serial.exitCode, 1) << serial.err; // the damaged day
    for (const char* jobs : {"2", "3", "16", "0"}) {
        SCOPED_TRACE(jobs);
        const auto r = with(jobs);
        EXPECT_EQ(r.exitCode, 1);
        // Standard output and standard error must be byte for byte the same, so days and warnings
        // come out in the same order however many are read at once.
        EXPECT_EQ(r.out, serial.out);
        EXPECT_EQ(r.err, serial.err);
    }
    const auto units = RunTool(ATSREPORT_TOOL_PATH,
                               {"--root", dir.root(), "--json", "units", "TP", "--jobs", "1"});
    const auto unitsAtOnce = RunTool(
        ATSREPORT_TOOL_PATH, {"--root", dir.root(), "--json", "units", "TP", "--jobs", "3"});
    EXPECT_EQ(unitsAtOnce.out, units.out);
    // The units list also holds A, B, C and D when read with several jobs.
    EXPECT_EQ(json::parse(units.out)["units"].size(), 4u) << units.out;
}

TEST_F(ToolReport, AnEmptyPeriodNamesTheProgramsLogDays) {
    const auto r = Report({"--since", "20250101"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The span of the program's logs includes the damaged file's date, since its date comes from
    // its file name.
    EXPECT_NE(r.err.find("TP logged nothing since 20250101; its logs run from 20240301 to "
                         "20240304"),
              std::string::npos)
        << r.err;
}

// The serial is tested twice, so it is shown as a retested unit; the check is that the markup
// shows as escaped text and never as raw tags.
TEST(ToolReportText, SerialNumbersWithMarkupAreEscaped) {
    testkit::TempDir dir;
    st::Program p;
    p.name = "TP";
    st::LogDb day{"20240301",
                  "",
                  kColumns,
                  {Head("<b>1</b>", 1, 12.0, std::string("1"), "FAIL"),
                   Head("<b>1</b>", 2, 12.0, std::string("1"), "PASS")}};
    p.logs = {day};
    st::WriteStation(dir.path(), st::Station{{}, {}, {}, {p}});
    const std::string page = (dir.path() / "r.html").string();
    const auto r =
        RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.root(), "report", "TP", "--html", page});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("&lt;b&gt;1&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(text.str().find("<b>1</b>"), std::string::npos);
}

} // namespace
