// The tool and the server answer one question alike: a unit (its header as the library's text and
// typed), a program's period and the units of that period, on a station whose header holds Null
// values and times. The Python module is held to the same answers by python/tests.
#include "ServeFixture.h"
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

namespace st = testkit::station;
namespace jet = testkit::jet;
using nlohmann::json;
using servetest::GetJson;
using servetest::Server;

// U1 fails on 5 March (its Note and Volts Null) and passes on the 6th; U2 passes once with its
// Volts Null.
void WriteEast(const std::filesystem::path& root) {
    const std::vector<jet::Column> columns = {{"TestTime", jet::ColType::DateTime},
                                              {"Volts", jet::ColType::Double},
                                              {"Count", jet::ColType::Long},
                                              {"Note", jet::ColType::Text, 20},
                                              {"Result", jet::ColType::Text, 8}};
    auto head = [](std::string sn, int times, jet::JetDate at, jet::Value volts, jet::Value note,
                   std::string result) {
        return st::HeadRow{std::move(sn), times,
                           std::vector<jet::Value>{at, volts, std::int64_t{7}, std::move(note),
                                                   std::move(result)}};
    };
    st::Program p;
    p.name = "TP";
    p.released = true;
    p.testInfo = st::TestInfo{st::TpInfoRows("Model E", {"L1"}, 1, false),
                              {{"U1", st::Date(2024, 3, 5, 8), 1},
                               {"U2", st::Date(2024, 3, 5, 9, 15, 30), 1},
                               {"U1", st::Date(2024, 3, 6, 10, 30), 2}}};
    st::LogDb day1{
        "20240305",
        "",
        columns,
        {head("U1", 1, st::Date(2024, 3, 5, 8), 12.25, {}, "FAIL"),
         head("U2", 1, st::Date(2024, 3, 5, 9, 15, 30), {}, std::string("bench 2"), "PASS")}};
    st::LogDb day2{"20240306",
                   "",
                   columns,
                   {head("U1", 2, st::Date(2024, 3, 6, 10, 30), 12.0, std::string("ok"), "PASS")}};
    day1.spcVars = day2.spcVars = st::SequenceRows({"Voltage"});
    p.logs = {day1, day2};
    st::WriteStation(root, st::Station{.programs = {p}});
}

class ToolServeAgree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testkit::TempDir;
        WriteEast(Root());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::filesystem::path Root() { return dir_->path() / "east"; }
    static json Tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", Root().string(), "--json"});
        const testkit::ToolResult r = testkit::RunTool(ATSREPORT_TOOL_PATH, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return json::accept(r.out) ? json::parse(r.out) : json();
    }
    static inline testkit::TempDir* dir_ = nullptr;
};

TEST_F(ToolServeAgree, AUnitsTestsAreTheToolsUnitAnswers) {
    Server server({Root().string(), "--result", "Result=PASS"});
    const json served = GetJson(server.port(), "/api/unit?sn=U1");
    ASSERT_TRUE(served.is_object());
    const json& tests = served["tests"];
    ASSERT_EQ(tests.size(), 2u) << served.dump(1);
    const json first = Tool({"unit", "TP", "U1"});
    const json last = Tool({"unit", "TP", "U1", "--last"});
    for (const char* key : {"header", "values"}) {
        EXPECT_EQ(tests[0][key], first[key]) << key;
        EXPECT_EQ(tests[1][key], last[key]) << key;
    }
    // Null: "" as text, null typed; numbers and times typed, times ISO 8601.
    EXPECT_EQ(first["header"]["Note"], "");
    EXPECT_EQ(first["values"]["Note"], nullptr);
    EXPECT_EQ(first["header"]["TestTime"], "2024-03-05 08:00:00");
    EXPECT_EQ(first["values"]["TestTime"], "2024-03-05T08:00:00");
    EXPECT_EQ(first["values"]["Volts"], 12.25);
    EXPECT_EQ(first["values"]["Count"], 7);
    EXPECT_EQ(last["values"]["Note"], "ok");

    // The test times are the units list's.
    const json units = Tool({"units", "TP", "--result", "Result=PASS"})["units"];
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0]["serialNo"], "U1");
    EXPECT_EQ(tests[0]["testTime"], units[0]["firstTestTime"]);
    EXPECT_EQ(tests[1]["testTime"], units[0]["lastTestTime"]);
    EXPECT_EQ(tests[1]["testTime"], "2024-03-06T10:30:00");
    EXPECT_EQ(tests[0]["retestTimes"], units[0]["firstAttempt"]);
    EXPECT_EQ(tests[0]["passed"], units[0]["firstPassed"]);
    EXPECT_EQ(tests[1]["passed"], units[0]["lastPassed"]);

    // A Null value is shown as a dash on the page, not in its JSON twin.
    const servetest::Reply page = servetest::Get(server.port(), "/unit?sn=U1");
    EXPECT_NE(page.body.find("<th scope=\"row\">Note</th><td>–</td>"), std::string::npos);
    EXPECT_EQ(served.dump().find("–"), std::string::npos);
}

TEST_F(ToolServeAgree, AProgramsPeriodIsTheToolsReport) {
    Server server({Root().string(), "--result", "Result=PASS"});
    const json served = GetJson(server.port(), "/api/station/east/program/TP?result=Result%3DPASS"
                                               "&since=20240305&until=20240306&var=Volts");
    const json tool = Tool({"report", "TP", "--since", "20240305", "--until", "20240306",
                            "--result", "Result=PASS", "--var", "Volts"});
    ASSERT_TRUE(served.is_object());
    ASSERT_EQ(tool["tests"], 3);
    for (auto it = tool.begin(); it != tool.end(); ++it) {
        if (it.key() == "vars")
            continue;
        EXPECT_EQ(served[it.key()], it.value()) << it.key();
    }
    // The variable asked for, in the report's form wherever the server gives it: among the vars
    // and among every numeric column, histogram included.
    ASSERT_EQ(tool["vars"].size(), 1u);
    const json& volts = tool["vars"][0];
    ASSERT_FALSE(volts["histogram"].empty());
    for (const char* list : {"vars", "columns"}) {
        const json* same = nullptr;
        for (const json& v : served[list])
            if (v["name"] == "Volts")
                same = &v;
        ASSERT_NE(same, nullptr) << list << ": " << served[list].dump(1);
        EXPECT_EQ(*same, volts) << list;
    }
}

} // namespace
