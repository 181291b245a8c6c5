// atsreport programs: every program a station knows, from its files, folders and user database.
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"
#include "tpfile/TpDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

namespace st = testkit::station;
using nlohmann::json;
using testkit::RunTool;

st::LogDb Day(std::string date, std::string fileName = "") {
    st::LogDb log;
    log.date = std::move(date);
    log.fileName = std::move(fileName);
    return log;
}

// Alpha: program file, released, logs on two days and a station copy. beta: a log folder only,
// with a model in [TPInfo]. GAMMA: a row of the user database only, not released. Delta: a
// program file the library refuses.
class ToolPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        st::Program alpha;
        alpha.name = "Alpha";
        alpha.file = st::ProgramFile{};
        alpha.file->modelName = "A-1";
        alpha.released = true;
        alpha.logs = {Day("20240105"), Day("20240102"), Day("", "Alpha@20240105 - Copy.mdb")};
        st::Program beta;
        beta.name = "beta";
        beta.testInfo = st::TestInfo{st::TpInfoRows("B-2", {"L1"}, 1, false), {}};
        beta.logs = {Day("20231231")};
        st::Program delta;
        delta.name = "Delta";
        delta.file = st::ProgramFile{};
        delta.file->edit = [](TpDocument& doc) { doc.recordEncoding = 1; }; // refused
        st::Station s;
        s.programs = {alpha, beta, delta};
        s.users.extraRows = {{"GAMMA", st::Date(2024, 1, 1), false, "HWC"}};
        st::WriteStation(dir.path(), s);
    }
    testkit::TempDir dir;
};

TEST_F(ToolPrograms, JsonListsTheUnionSortedIgnoringCase) {
    const auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.root(), "--json", "programs"});
    const json j = json::parse(r.out);
    ASSERT_EQ(j["programs"].size(), 4u) << r.out;
    const json expected = json::parse(R"([
      {"name":"Alpha","programFile":true,"released":true,"logDays":2,
       "firstLogDate":"20240102","lastLogDate":"20240105","modelName":"A-1"},
      {"name":"beta","programFile":false,"released":null,"logDays":1,
       "firstLogDate":"20231231","lastLogDate":"20231231","modelName":"B-2"},
      {"name":"Delta","programFile":true,"released":null,"logDays":0,
       "firstLogDate":null,"lastLogDate":null,"modelName":""},
      {"name":"GAMMA","programFile":false,"released":false,"logDays":0,
       "firstLogDate":null,"lastLogDate":null,"modelName":""}])");
    EXPECT_EQ(j["programs"], expected);
    // Delta's damage is named on its own line, the others are still listed, and the status says
    // that not everything could be read.
    EXPECT_NE(r.err.find("atsreport: Delta: "), std::string::npos) << r.err;
    // The station's copy of a day is no log day: left out, with a warning naming it.
    EXPECT_NE(r.err.find("atsreport: warning: " +
                         (dir.path() / "Log" / "Alpha" / "Alpha@20240105 - Copy.mdb").string() +
                         " is left out: its date part is no date\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("File format illegal"), std::string::npos) << r.err;
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(ToolPrograms, TableShowsUnknownReleaseAsQuestionMark) {
    const auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", dir.root(), "programs"});
    EXPECT_NE(r.out.find("NAME"), std::string::npos);
    std::size_t betaLine = r.out.find("beta");
    ASSERT_NE(betaLine, std::string::npos) << r.out;
    const std::string line = r.out.substr(betaLine, r.out.find('\n', betaLine) - betaLine);
    EXPECT_NE(line.find(" ? "), std::string::npos) << line;
    EXPECT_NE(line.find("20231231"), std::string::npos) << line;
}

// Names a station wrote in its code page (CP1252 here) are printed as valid UTF-8: converted from
// --codepage when it is given, as export sends them, else each byte that is not UTF-8 as U+FFFD.
// JSON output stays parseable, tables stay readable.
TEST(ToolProgramsNames, NamesNotInUtf8PrintAsValidUtf8) {
    const std::string name = "Pr\xFC"
                             "f";
    st::Program p;
    p.name = name;
    p.file = st::ProgramFile{};
    p.testInfo = st::TestInfo{st::TpInfoRows("P-1", {"L1"}, 1, false), {}};
    p.logs = {Day("20240105"), Day("", name + "@20240105 Kopie\xE9.mdb")};
    for (st::LogDb& log : p.logs)
        log.heads = {{"SN1", 1, {}}};
    st::Station s;
    s.programs = {p};
    testkit::TempDir dir;
    st::WriteStation(dir.path(), s);

    struct Case {
        std::vector<std::string> codePage;
        std::string name; // as printed
        std::string copy; // the copy's date part as printed
    };
    const Case cases[] = {
        {{},
         "Pr\xEF\xBF\xBD"
         "f",
         "20240105 Kopie\xEF\xBF\xBD"},
        {{"--codepage", "CP1252"},
         "Pr\xC3\xBC"
         "f",
         "20240105 Kopie\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = [&](std::vector<std::string> args) {
            std::vector<std::string> all = {"--root", dir.root()};
            all.insert(all.end(), c.codePage.begin(), c.codePage.end());
            all.insert(all.end(), args.begin(), args.end());
            return RunTool(ATSREPORT_TOOL_PATH, all);
        };
        auto r = tool({"--json", "programs"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json programs = json::parse(r.out); // throws on invalid UTF-8
        ASSERT_EQ(programs["programs"].size(), 1u) << r.out;
        EXPECT_EQ(programs["programs"][0]["name"], c.name);
        EXPECT_EQ(programs["programs"][0]["logDays"], 1); // the copy is left out

        r = tool({"--json", "logs", name});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json logs = json::parse(r.out);
        std::set<std::string> dates;
        for (const json& d : logs["testDates"])
            dates.insert(d["date"].get<std::string>());
        EXPECT_EQ(dates, (std::set<std::string>{"20240105"})) << r.out;

        // The copy is named in the warning that leaves it out, as valid text too.
        for (const std::vector<std::string>& table :
             {std::vector<std::string>{"programs"}, std::vector<std::string>{"logs", name}}) {
            r = tool(table);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            if (table[0] == "programs") {
                EXPECT_NE(r.out.find(c.name), std::string::npos) << r.out;
            }
            EXPECT_NE(r.err.find(c.copy + ".mdb is left out"), std::string::npos) << r.err;
            for (const std::string* text : {&r.out, &r.err}) {
                EXPECT_EQ(text->find("\xFC"), std::string::npos) << *text;
                EXPECT_EQ(text->find("Kopie\xE9"), std::string::npos) << *text;
            }
        }
    }
}

TEST(ToolProgramsRoot, NeedsARoot) {
    const auto r = RunTool(ATSREPORT_TOOL_PATH, {"programs"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("--root"), std::string::npos) << r.err;
}

} // namespace
