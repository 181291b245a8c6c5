// Yield by attempt, checked the way a test engineer would: the report of a day, a week and a
// month against a count made here from the log databases as `db --csv` prints them, and the
// list of units (`units`) that answers "which failed first time, and were they fixed?".
#include "testkit/DemoRoot.h"
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace st = testkit::station;
namespace jet = testkit::jet;
using nlohmann::json;
using testkit::RunTool;

// One CSV record per line (the demo's values hold no line break); quoted fields unquoted.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    // Reads one record per line and treats a quote as toggling quoted mode, so a comma inside
    // quotes stays in the field; for example the line `"a,""b""",c` gives the two fields `a,"b"`
    // and `c`.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the carriage return that CRLF output leaves after getline, so the last field of
        // each row does not keep a trailing '\r'.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skips blank lines, so a trailing newline at the end of the output adds no empty record.
        if (line.empty())
            continue;
        // Starts with one empty field, so a line with n unquoted commas always yields n + 1
        // fields, empty ones included.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Inside quotes a doubled quote stands for one literal quote, and the extra index step
            // skips its second half; outside quotes every quote only toggles the mode.
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += '"', ++i;
            else if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                fields.emplace_back();
            else
                fields.back() += c;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Holds one row of a log database. The date is taken from the file name, times is the RetestTimes
// attempt number, and order is the row's position across all files read in sorted order, used to
// break ties between rows of the same date.
struct LoggedTest {
    std::string date, serial, result;
    int times = 0;
    std::size_t order = 0;
};

// The figures by attempt, counted plainly from every test of the period.
struct Counted {
    // Holds unit counts for the period: units whose attempt 1 lies in the period, and units seen
    // only on later attempts (carried in), with their pass counts.
    int firstTested = 0, carriedIn = 0, firstPass = 0, secondPass = 0, finalPass = 0,
        carriedInPassed = 0, retestedUnits = 0;
    std::map<std::string, std::array<int, 5>> days; // firstTested, firstPass, secondPass,
                                                    // finalPass, retestedUnits
};

// Groups the rows by serial number, then counts each unit once. For example, rows (20240307,
// attempt 1, FAIL) and (20240308, attempt 2, PASS) give first = false, second = true, final = true
// and retested = true, so day 20240307 becomes {1, 0, 1, 1, 1}.
Counted CountByAttempt(const std::vector<LoggedTest>& tests) {
    std::map<std::string, std::vector<const LoggedTest*>> units;
    for (const LoggedTest& t : tests)
        units[t.serial].push_back(&t);
    Counted c;
    for (auto& [serial, rows] : units) {
        const LoggedTest* attempt1 = nullptr;
        // Starts from the unit's first row and keeps the greatest (date, times, order), so the
        // result of the unit's latest attempt decides the final pass.
        const LoggedTest* last = rows.front();
        bool attempt2Passed = false;
        for (const LoggedTest* t : rows) {
            // Picks the earliest attempt-1 row by date, then by read order, in case a unit has
            // more than one attempt-1 row in the period.
            if (t->times == 1 && (!attempt1 || std::tie(t->date, t->order) <
                                                   std::tie(attempt1->date, attempt1->order)))
                attempt1 = t;
            if (std::tie(t->date, t->times, t->order) >
                std::tie(last->date, last->times, last->order))
                last = t;
            attempt2Passed = attempt2Passed || (t->times == 2 && t->result == "PASS");
        }
        // A unit without an attempt 1 in the period was first tested earlier, so it only adds to
        // the carried-in figures and to no day.
        if (!attempt1) {
            ++c.carriedIn;
            c.carriedInPassed += last->result == "PASS";
            continue;
        }
        // A unit is counted on the day of its attempt 1, even when its retests fall on later days
        // of the period.
        auto& day = c.days[attempt1->date];
        const bool first = attempt1->result == "PASS";
        // A unit that passed at the first attempt also counts as passed by the second attempt.
        const bool second = first || attempt2Passed;
        const bool final = last->result == "PASS";
        // Counts as retested when more than one of the unit's rows falls inside the period.
        const bool retested = rows.size() > 1;
        ++c.firstTested;
        c.firstPass += first;
        c.secondPass += second;
        c.finalPass += final;
        c.retestedUnits += retested;
        day[0] += 1;
        day[1] += first;
        day[2] += second;
        day[3] += final;
        day[4] += retested;
    }
    return c;
}

class ToolYield : public ::testing::Test {
protected:
    // Runs once for the whole suite: it writes the demo root and reads every PSU-200 log through
    // the tool, filling tests_ for all tests of the suite.
    static void SetUpTestSuite() {
        root_ = new testkit::TempDir;
        testkit::WriteDemoRoot(root_->path());
        // Every test of PSU-200, read with the tool's own db command.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root_->path() / "Log" / "PSU-200"))
            if (entry.path().filename().string().find('@') != std::string::npos)
                files.push_back(entry.path()); // not TestInfo.mdb
        // Sorting the file names fixes the order numbering, so it does not depend on the order in
        // which the directory is listed.
        std::sort(files.begin(), files.end());
        std::size_t order = 0;
        for (const fs::path& file : files) {
            const std::string name = file.filename().string();
            // Takes the eight characters after '@' as the YYYYMMDD date of every row in that file.
            const std::string date = name.substr(name.find('@') + 1, 8);
            const auto r =
                RunTool(ATSREPORT_TOOL_PATH, {"--csv", "db", file.string(), "HeadInfoSet"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const auto rows = ParseCsv(r.out);
            ASSERT_FALSE(rows.empty());
            const auto& header = rows.front();
            // Returns the column index, or header.size() when the name is missing.
            const auto at = [&](const char* name) {
                return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                                header.begin());
            };
            const std::size_t serial = at("SerialNo"), times = at("RetestTimes"),
                              result = at("Result");
            // An ASSERT failure here returns from SetUpTestSuite, leaving tests_ partly filled;
            // the size check in the first test then catches it.
            ASSERT_LT(result, header.size());
            for (std::size_t i = 1; i < rows.size(); ++i)
                tests_->push_back(
                    {date, rows[i][serial], rows[i][result], std::stoi(rows[i][times]), order++});
        }
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
        tests_->clear();
    }

    // Result=PASS is the pass rule, so the tool's counts use the same test as CountByAttempt's
    // comparisons with "PASS".
    static json Report(const std::string& since, const std::string& until) {
        const auto r = RunTool(ATSREPORT_TOOL_PATH,
                               {"--root", root_->root(), "--json", "report", "PSU-200", "--since",
                                since, "--until", until, "--result", "Result=PASS"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return json::parse(r.out);
    }

    // The bounds are inclusive, and the plain string comparison orders dates correctly because
    // every date is eight YYYYMMDD digits.
    static std::vector<LoggedTest> Period(const std::string& since, const std::string& until) {
        std::vector<LoggedTest> in;
        for (const LoggedTest& t : *tests_)
            if (t.date >= since && t.date <= until)
                in.push_back(t);
        return in;
    }

    static inline testkit::TempDir* root_ = nullptr;
    static inline std::vector<LoggedTest>* tests_ = new std::vector<LoggedTest>;
};

TEST_F(ToolYield, ReportAgreesWithACountFromTheLogDatabases) {
    // Guards against an empty or truncated demo, where both sides of the comparison would agree
    // trivially.
    ASSERT_GT(tests_->size(), 1000u);
    const std::pair<const char*, const char*> periods[] = {
        {"20240324", "20240324"}, // one day, with retests of the day before carried in
        {"20240304", "20240310"}, // a week
        {"20240301", "20240331"}, // the month
    };
    for (const auto& [since, until] : periods) {
        SCOPED_TRACE(std::string(since) + ".." + until);
        const json j = Report(since, until);
        const Counted c = CountByAttempt(Period(since, until));
        EXPECT_EQ(j["firstTested"], c.firstTested);
        EXPECT_EQ(j["carriedIn"], c.carriedIn);
        EXPECT_EQ(j["firstPass"], c.firstPass);
        EXPECT_EQ(j["secondPass"], c.secondPass);
        EXPECT_EQ(j["finalPass"], c.finalPass);
        EXPECT_EQ(j["carriedInPassed"], c.carriedInPassed);
        EXPECT_EQ(j["retestedUnits"], c.retestedUnits);
        // The report's test count covers every row of the period, carried-in retests included.
        EXPECT_EQ(j["tests"], Period(since, until).size());
        for (const json& day : j["days"]) {
            const std::string date = day["date"];
            const auto it = c.days.find(date);
            // A day the report lists with no unit first tested on it is expected to show all
            // zeros.
            const std::array<int, 5> expected =
                it == c.days.end() ? std::array<int, 5>{} : it->second;
            SCOPED_TRACE(date);
            EXPECT_EQ(day["firstTested"], expected[0]);
            EXPECT_EQ(day["firstPass"], expected[1]);
            EXPECT_EQ(day["secondPass"], expected[2]);
            EXPECT_EQ(day["finalPass"], expected[3]);
            EXPECT_EQ(day["retestedUnits"], expected[4]);
        }
    }
    // The day the issue was seen on: PSU2401129's only test that day is its attempt 2.
    const json day = Report("20240324", "20240324");
    EXPECT_GT(day["carriedIn"].get<int>(), 0);
    bool seen = false;
    for (const LoggedTest& t : Period("20240324", "20240324"))
        seen = seen || (t.serial == "PSU2401129" && t.times == 2);
    EXPECT_TRUE(seen);
}

// A day's first-tested and first-pass figures depend only on units whose attempt 1 falls on that
// day, so they must match whether the day is reported alone, within its week or within the month.
TEST_F(ToolYield, ADaysFirstPassIsTheSameInAnyPeriodAroundIt) {
    const json month = Report("20240301", "20240331");
    const json week = Report("20240304", "20240310");
    for (const json& d : week["days"]) {
        const std::string date = d["date"];
        // A single-day report has exactly one entry in days.
        const json alone = Report(date, date)["days"][0];
        const auto inMonth = std::find_if(month["days"].begin(), month["days"].end(),
                                          [&](const json& m) { return m["date"] == date; });
        ASSERT_NE(inMonth, month["days"].end());
        SCOPED_TRACE(date);
        for (const char* key : {"firstTested", "firstPass"}) {
            EXPECT_EQ(alone[key], d[key]) << key;
            EXPECT_EQ((*inMonth)[key], d[key]) << key;
        }
    }
}

// A small station where every case of the units list shows: a unit failing first and fixed the
// next day, one failing and never fixed, one carried in, one without a TestTime value.
class ToolUnits : public ::testing::Test {
protected:
    // Builds a fresh station for each test. Z's attempt 2 is on the 6th and its attempt 3 on the
    // 7th, A fails on the 7th and passes on the 8th, B only fails, and C passes with a Null
    // TestTime. Adding 0.75 to the 45357.5 value gives 45358.25, which is 2024-03-07 06:00.
    void SetUp() override {
        const std::vector<jet::Column> columns = {{"TestTime", jet::ColType::DateTime},
                                                  {"Result", jet::ColType::Text, 8}};
        auto head = [](std::string serial, int times, jet::Value time, std::string result) {
            return st::HeadRow{std::move(serial), times, {std::move(time), std::move(result)}};
        };
        st::Program p;
        p.name = "TP";
        // 45357.5 is 2024-03-06 12:00.
        p.logs = {
            st::LogDb{"20240306", "", columns, {head("Z", 2, jet::JetDate{45357.5}, "PASS")}},
            st::LogDb{"20240307",
                      "",
                      columns,
                      {head("A", 1, jet::JetDate{45358.25}, "FAIL"),
                       head("B", 1, jet::JetDate{45358.5}, "FAIL"),
                       head("C", 1, jet::Value{}, "PASS"),
                       head("Z", 3, jet::JetDate{45358.75}, "FAIL")}},
            st::LogDb{"20240308", "", columns, {head("A", 2, jet::JetDate{45359.25}, "PASS")}}};
        st::WriteStation(dir.path(), st::Station{{}, {}, {}, {p}});
    }
    // Prefixes every call with the fixture's root and the units command for program TP, so the
    // cases pass only their own options.
    testkit::ToolResult Units(std::vector<std::string> args) {
        std::vector<std::string> all = {"--root", dir.root(), "units", "TP"};
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(ATSREPORT_TOOL_PATH, all);
    }
    testkit::TempDir dir;
};

TEST_F(ToolUnits, FailedFirstOnADayAndWhetherTheyWereFixed) {
    // The dashed date form is accepted here, and the plain form is accepted further down.
    const auto r = Units(
        {"--json", "--first-tested", "2024-03-07", "--result", "Result=PASS", "--failed-first"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // ordered_json keeps the keys in output order, so the column order can be checked.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
    // Only A and B count: C passed at its first attempt, and Z was not first tested on the 7th.
    ASSERT_EQ(j["units"].size(), 2u);
    std::vector<std::string> keys;
    for (auto it = j["units"][0].begin(); it != j["units"][0].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"serialNo", "firstDate", "firstTestTime", "tests",
                                        "firstAttempt", "firstResult", "firstPassed", "lastDate",
                                        "lastTestTime", "lastResult", "lastPassed", "cohort"}));
    // A's fix on the 8th counts: later tests are seen up to the last log day.
    EXPECT_EQ(json(j["units"][0]), json::parse(R"({"serialNo":"A","firstDate":"20240307",
        "firstTestTime":"2024-03-07T06:00:00","tests":2,"firstAttempt":1,"firstResult":"FAIL",
        "firstPassed":false,"lastDate":"20240308","lastTestTime":"2024-03-08T06:00:00",
        "lastResult":"PASS","lastPassed":true,"cohort":true})"));
    EXPECT_EQ(j["units"][1]["serialNo"], "B");
    EXPECT_EQ(j["units"][1]["lastPassed"], false);

    // Up to the 7th only, A is not fixed yet.
    const auto until = Units({"--json", "--first-tested", "20240307", "--until", "20240307",
                              "--result", "Result=PASS", "--failed-first"});
    ASSERT_EQ(until.exitCode, 0) << until.err;
    EXPECT_EQ(json::parse(until.out)["units"][0]["lastPassed"], false);
}

TEST_F(ToolUnits, EveryUnitOfThePeriodCohortOrCarriedIn) {
    const auto r = Units({"--json", "--since", "20240307", "--until", "20240307"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json units = json::parse(r.out)["units"];
    // All four units tested on the 7th appear, whether their attempt 1 falls in the period or not.
    ASSERT_EQ(units.size(), 4u);
    std::map<std::string, json> by;
    for (const json& u : units)
        by[u["serialNo"]] = u;
    EXPECT_EQ(by["Z"]["cohort"], false); // its attempt 1 was before the period
    // The first attempt reported is the earliest attempt inside the period, which for Z is 3.
    EXPECT_EQ(by["Z"]["firstAttempt"], 3);
    EXPECT_EQ(by["A"]["cohort"], true);
    EXPECT_TRUE(by["C"]["firstTestTime"].is_null()); // a Null TestTime
    EXPECT_TRUE(by["A"]["firstPassed"].is_null());   // no --result
    EXPECT_TRUE(by["A"]["firstResult"].is_null());

    // Without period options every log day is included, and the header line ends at the first
    // '\r', which shows the lines are CRLF-terminated.
    const auto csv = Units({"--csv", "--result", "Result=PASS"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\r')),
              "SERIAL NUMBER,FIRST DATE,FIRST TEST TIME,TESTS,FIRST ATTEMPT,FIRST RESULT,"
              "FIRST PASSED,LAST DATE,LAST TEST TIME,LAST RESULT,LAST PASSED,COHORT");
    EXPECT_NE(csv.out.find("A,20240307,2024-03-07T06:00:00,2,1,FAIL,no,20240308,"
                           "2024-03-08T06:00:00,PASS,yes,yes"),
              std::string::npos)
        << csv.out;
}

// Each bad combination must exit with code 2, write nothing to stdout, and name the offending
// option or format in stderr.
TEST_F(ToolUnits, OptionsThatCannotGoTogether) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--failed-first"}, "--result"},
        {{"--first-tested", "20240307", "--since", "20240301"}, "--since"},
        {{"--first-tested", "20240308:20240307"}, "before"},
        {{"--first-tested", "2024-03"}, "DATE"},
        {{"--first-tested", "20240307:20240308", "--until", "20240307"}, "--until"},
        {{"--since", "20240308", "--until", "20240307"}, "before"},
        {{"--result", "Result"}, "COLUMN=VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = Units(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(ToolUnits, APassingTextNoTestHoldsIsAWarning) {
    // The value is compared case-sensitively, so "pass" matches no test; the tool still succeeds
    // but warns and lists the values the column holds.
    const auto r = Units({"--json", "--result", "Result=pass"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("warning: no test has Result = \"pass\"; its values are FAIL, PASS"),
              std::string::npos)
        << r.err;
    // The report command gives the same warning for the same unmatched value.
    const auto report = RunTool(ATSREPORT_TOOL_PATH,
                                {"--root", dir.root(), "report", "TP", "--result", "Result=pass"});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_NE(report.err.find("its values are FAIL, PASS"), std::string::npos) << report.err;
}

} // namespace
