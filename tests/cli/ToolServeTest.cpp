// atsreport serve, run as a process and asked over HTTP: what each kind of request is answered
// with, that a program's JSON has the report command's figures and a unit the units command's
// tests, and how damaged, removed and new files show while it runs.
#include "ServeFixture.h"
#include "testkit/DamagedFile.h"
#include "testkit/DemoRoot.h"
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using servetest::Get;
using servetest::GetJson;
using servetest::Reply;
using servetest::Request;
using servetest::Send;
using servetest::Server;
using testkit::RunTool;

// Runs the tool once and gives back its JSON answer. The caller's arguments follow "--root ROOT
// --json", so the command name always comes after the options that hold for all commands. A
// nonzero exit is recorded as a failure, and the run's stderr is shown with it.
json ToolJson(const fs::path& root, std::vector<std::string> args) {
    // Inserting at the front keeps the caller's command and its options together at the end, for
    // example: --root R --json report PSU-200 --since ….
    args.insert(args.begin(), {"--root", root.string(), "--json"});
    const testkit::ToolResult r = RunTool(ATSREPORT_TOOL_PATH, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A run whose output is no JSON gives a null value instead of a parse_error thrown out of the
    // helper. Callers then fail on their own is_object check, which names the question that was
    // asked.
    return json::accept(r.out) ? json::parse(r.out) : json();
}

// The units of PSU-200 tested more than once, as the units command lists them.
std::vector<json> RetestedUnits(const fs::path& root) {
    // Kept in the order the units command lists them, so callers can take the front and the back
    // as two different units.
    std::vector<json> retested;
    // The result filter makes the units command count a test as passed when its Result column is
    // PASS, as the servers below are started with.
    const json units = ToolJson(root, {"units", "PSU-200", "--result", "Result=PASS"});
    // "More than once" means a tests count of 2 or more. A unit tested once is left out.
    for (const json& unit : units["units"])
        if (unit["tests"].get<int>() > 1)
            retested.push_back(unit);
    return retested;
}

// Collects item[key] from each element of a JSON array, in the array's order. get<std::string>
// throws if an item lacks the key or holds no string there.
std::vector<std::string> Names(const json& list, const char* key) {
    std::vector<std::string> names;
    for (const json& item : list)
        names.push_back(item[key].get<std::string>());
    return names;
}

// The plant's row of a program, null when it has none.
json RowOf(const json& plant, const std::string& station, const std::string& program) {
    // Linear search over the plant's rows. The first row whose station and testProgram both match
    // is returned.
    for (const json& row : plant["rows"])
        if (row["station"] == station && row["testProgram"] == program)
            return row;
    // Returned as JSON null, so callers tell "no row" apart with is_null or is_object rather than
    // with an exception.
    return nullptr;
}

// An empty part is found in any text, at offset 0. A Case with no Content-Type prefix therefore
// passes the Content-Type check whatever the header says.
bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Stops a running server with the given signal and checks that it ended by exiting with 0, not by
// dying from a signal. SIGTERM is the default; one test uses SIGINT so that both signals are
// covered.
void ExpectStoppedCleanly(Server& server, int signal = SIGTERM) {
    const testkit::ToolResult r = server.Stop(signal);
    EXPECT_EQ(r.signal, 0);
    // Only the last 2000 characters of stderr are printed on failure, since the request log can be
    // long. For example, a 5000-character stderr is cut to its tail from offset 3000.
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
}

// The demo station, written once for the suite as a folder named "north"; tests that change
// files work on copies.
class ToolServe : public ::testing::Test {
protected:
    // Written once per suite, not per test, so the demo data is built a single time. Tests must
    // treat Demo() as read-only and take a Copy() before changing anything.
    static void SetUpTestSuite() {
        // Held through a raw pointer because a static member has to live from SetUpTestSuite to
        // TearDownTestSuite, across all of the suite's tests.
        demo_ = new testkit::TempDir;
        testkit::WriteDemoRoot(demo_->path() / "north");
    }
    static void TearDownTestSuite() {
        // The pointer is reset after delete, so Demo() cannot reach a freed directory by mistake
        // between suites.
        delete demo_;
        demo_ = nullptr;
    }
    // The last path component, "north", is what the server shows as the station's name.
    static fs::path Demo() { return demo_->path() / "north"; }
    // A copy of the demo station at scratch/RELATIVE.
    fs::path Copy(const std::string& relative) const {
        // The last component of RELATIVE becomes the station's name. Copy("a/north") and
        // Copy("b/north") give two stations that are both named north.
        const fs::path root = scratch_.path() / relative;
        // fs::copy creates only the last directory of a recursive copy's target, so the parents
        // are made here first.
        fs::create_directories(root.parent_path());
        // The copy holds the demo's bytes, but it is a separate tree that a test may remove,
        // damage or add to.
        fs::copy(Demo(), root, fs::copy_options::recursive);
        return root;
    }
    // Inline, so the static member needs no definition outside the class.
    static inline testkit::TempDir* demo_ = nullptr;
    // gtest builds a new fixture object for each test, so each test gets a scratch directory of
    // its own.
    testkit::TempDir scratch_;
};

// One server answers a table of requests. Each answer must have the expected status and, where one
// is given, the start of the expected Content-Type. Every answer, whatever its status, must carry
// the same security headers and no cookie.
TEST_F(ToolServe, AnswersEachKindOfRequestWithItsStatusAndTheSameHeaders) {
    // --result gives the program pages a result column, so the result= query cases are checked
    // against a server that has one.
    Server server({Demo().string(), "--result", "Result=PASS"});
    const std::string tp = "/station/north/program/PSU-200";
    const std::string api = "/api" + tp;
    struct Case {
        Request request;
        int status;
        const char* type = ""; // the start of the Content-Type, where it matters
    };
    // Builds a GET request with the default Host, which the table's 200 cases show the server
    // accepts.
    auto get = [](std::string target) { return Request{"GET", std::move(target)}; };
    auto method = [](std::string m, std::string target) {
        return Request{std::move(m), std::move(target)};
    };
    // Builds a GET / request with the given Host. std::nullopt is the case the trace prints as
    // "(none)".
    auto host = [](std::optional<std::string> h) { return Request{"GET", "/", std::move(h)}; };
    // One var plus 32 more makes 33 var parameters on one URL. The table expects 400 for that,
    // while the two vars in the tp case are accepted.
    std::string manyVars = "/?var=Vout";
    for (int i = 0; i < 32; ++i)
        manyVars += "&var=Vout";
    // Grouped by outcome. 200 for pages and queries that are well formed. 404 for names that
    // decode cleanly but match nothing. 400 for malformed paths, escapes, values, repeated or
    // unknown parameters and bodies. 405 for methods other than GET and HEAD. 403 or 200 by the
    // Host header alone.
    const Case cases[] = {
        {get("/"), 200, "text/html"},
        {method("HEAD", "/"), 200},
        {get("/api"), 200, "application/json"},
        {get("/api/"), 200, "application/json"},
        {get(tp), 200, "text/html"},
        {get("/station/north/program/psu-200"), 200}, // program names ignore letter case
        {get(tp + "?since=2024-03-01&until=20240307&group=week&var=Vout=11.9:12.1&var=Iout"), 200},
        {get(tp + "?since=&until=&result=&var="), 200}, // empty: the defaults
        {get(api + "?group=month&result=Result%3DPASS"), 200, "application/json"},
        {get(api + "?format=csv"), 200, "text/csv"},
        {get("/api/station/north/program/LP-8"), 200, "application/json"},
        {get("/station/north/program/CHG-10"), 200}, // known, never run
        {get("/station/north"), 200},
        {get("/station/north/problems"), 200, "text/html"},
        {get("/api/station/north/problems"), 200, "application/json"},
        {get("/unit"), 200, "text/html"},
        {get("/unit?sn=PSU24"), 200},
        {get("/api/unit?sn=PSU2400011"), 200, "application/json"},
        {get("/api/unit?sn=NOSUCHUNIT"), 200},
        {get("/unit?sn=a+b%20c"), 200},

        {get("/nope"), 404},
        {get("/api/nope"), 404, "application/json"},
        {get("/favicon.ico"), 404},
        {get("/station/south/problems"), 404},
        {get("/station/north/program/NOPE"), 404},
        {get("/api/station/north/program/NOPE"), 404, "application/json"},
        {get("/station/north/programs"), 404},
        {get(tp + "/more"), 404},
        {get("/station/north/program/PSU-200@20240304.mdb"), 404},
        {get("/station/north/program/..%2e"), 404}, // "..." is a name, one no program has

        {get("/station/../north/problems"), 400},
        {get("/station/%2e%2e/problems"), 400},
        {get("/station/north/program/%2E"), 400},
        {get("/station/..%2Fnorth/problems"), 400},
        {get("/station/north%2Fprogram/PSU-200"), 400},
        {get("/station/north/program/PSU-200%5C..%5CLP-8"), 400},
        {get("/station/north/program/PSU-200%00"), 400},
        {get("/station/north/program/PSU-200%zz"), 400},
        {get("/station/north/program/PSU-200%2"), 400},
        {get("/station//problems"), 400},
        {get("/station/" + std::string(5000, 'a')), 400},
        {get("/station/north/program/" + std::string(600, 'P')), 400},
        {get(api + "?since=2024-02-30"), 400, "application/json"},
        {get(api + "?until=2024-13-01"), 400},
        {get(api + "?since=20240305&until=20240301"), 400},
        {get(api + "?group=year"), 400},
        {get(api + "?var=Vout=12.1:11.9"), 400},
        {get(api + "?var=Vout=a:b"), 400},
        {get(api + "?var=Vout=12"), 400},
        {get(api + "?var=Vout=nan:inf"), 400},
        {get(api + "?var==1:2"), 400},
        {get(api + "?result=Result"), 400},
        {get(api + "?result==PASS"), 400},
        {get(api + "?format=xml"), 400},
        {get(api + "?format=html"), 400}, // /api answers JSON or CSV
        {get(api + "?since=20240301&since=20240302"), 400},
        {get(api + "?group=day&group=day"), 400},
        {get("/unit?sn=a&sn=b"), 400},
        {get("/unit?sn=%00"), 400},
        {get("/unit?sn=" + std::string(513, 'S')), 400},
        {get("/api/unit"), 400},
        {get("/?bogus=1"), 400},
        {get("/?SINCE=20240301"), 400},
        {get("/?%zz=1"), 400},
        {get(manyVars), 400},
        {Request{"GET", "/", "127.0.0.1", "a body"}, 400},

        {method("POST", "/"), 405},
        {Request{"POST", "/unit", "127.0.0.1", "sn=PSU2400011"}, 405},
        {method("PUT", "/station/north/problems"), 405},
        {method("DELETE", tp), 405},
        {method("OPTIONS", "/"), 405},
        {method("PATCH", "/"), 405},

        {host("example.com"), 403},
        {host("127.0.0.1.example.com"), 403},
        {host("localhost.example.com"), 403},
        {host("10.0.0.1"), 403},
        {host("127.0.0.1:http"), 403},
        {host("[::2]"), 403},
        {host(std::nullopt), 403},
        {host(""), 403},
        {host("localhost:8080"), 200},
        {host("LOCALHOST"), 200},
        {host("127.0.0.2"), 200},
        {host("[::1]:8080"), 200},
    };
    for (const Case& c : cases) {
        // The target is cut to 120 characters because a few targets are thousands of characters
        // long. The Host is added to the trace, since the 403 cases differ only in it.
        SCOPED_TRACE(c.request.method + " " + c.request.target.substr(0, 120) +
                     " Host: " + c.request.host.value_or("(none)"));
        // One request per case. Each case is judged by its own reply only.
        const Reply r = Send(server.port(), c.request);
        EXPECT_EQ(r.status, c.status) << r.body.substr(0, 300);
        EXPECT_TRUE(Holds(r.Header("Content-Type"), c.type)) << r.Header("Content-Type");
        // The policy is checked by its start alone, so other directives may follow default-src
        // 'none'.
        EXPECT_TRUE(Holds(r.Header("Content-Security-Policy"), "default-src 'none'"));
        // Headers returns every value of the header. Comparing it to a one-element vector requires
        // the header exactly once, not repeated by the handler and by httplib.
        EXPECT_EQ(r.Headers("X-Content-Type-Options"), std::vector<std::string>{"nosniff"});
        EXPECT_EQ(r.Headers("Referrer-Policy"), std::vector<std::string>{"no-referrer"});
        EXPECT_TRUE(r.Headers("Set-Cookie").empty());
        if (c.status == 405) {
            // Each 405 answer names the only methods the server takes.
            EXPECT_EQ(r.Header("Allow"), "GET, HEAD");
        }
        if (c.request.method == "HEAD") {
            // HEAD / must answer 200, as GET / does, but with an empty body.
            EXPECT_TRUE(r.body.empty());
        }
        if (c.status != 200) {
            // Refusals must say why, so no error status comes with an empty body.
            EXPECT_FALSE(r.body.empty()); // a line that says why
        }
    }
    // Stopping only after every case also shows that no request brought the process down.
    ExpectStoppedCleanly(server);
}

// Requests httplib refuses before the server's handlers see them carry the headers too.
TEST_F(ToolServe, RequestsRefusedBeforeRoutingCarryTheHeaders) {
    // Started without --result, since only the refusal path is looked at here.
    Server server({Demo().string()});
    const Request cases[] = {
        {"GET", "/station/" + std::string(9000, 'a')}, // past the longest request line
        {"BREW", "/"},                                 // no method httplib knows
        {"GET", "/a b"},                               // not a request line
    };
    for (const Request& request : cases) {
        SCOPED_TRACE(request.method + " " + request.target.substr(0, 40));
        const Reply r = Send(server.port(), request);
        // Which 4xx code httplib picks is its own choice. Only the range and the headers are
        // required.
        EXPECT_GE(r.status, 400);
        EXPECT_LT(r.status, 500);
        EXPECT_TRUE(Holds(r.Header("Content-Security-Policy"), "default-src 'none'"));
        EXPECT_EQ(r.Headers("X-Content-Type-Options"), std::vector<std::string>{"nosniff"});
        EXPECT_EQ(r.Headers("Referrer-Policy"), std::vector<std::string>{"no-referrer"});
    }
    // After three malformed requests the server still answers a plain one.
    EXPECT_EQ(Get(server.port(), "/").status, 200);
    // SIGINT here, SIGTERM in the other tests: both must end the process with exit code 0.
    ExpectStoppedCleanly(server, SIGINT);
}

// Each request, even one refused before routing, adds exactly one line to stderr. The line holds
// the method, the target as sent, the status and then the time in ms, or "-" when the server's
// handlers never ran.
TEST_F(ToolServe, EachRequestIsOneLineOfTheLog) {
    Server server({Demo().string()});
    struct Case {
        Request request;
        std::string line; // its start, then the time it took
    };
    // The escape case expects the ESC byte to be logged as the four characters \x1b, so the raw
    // byte never reaches the log.
    const Case cases[] = {
        {{"GET", "/"}, "GET / 200 "},
        {{"GET", "/station/north/program/PSU-200?group=week"},
         "GET /station/north/program/PSU-200?group=week 200 "},
        {{"GET", "/nope"}, "GET /nope 404 "},
        {{"GET", "/station/%2e%2e/x"}, "GET /station/%2e%2e/x 400 "},
        {{"GET", "/unit?sn=\x1b[31m"},
         "GET /unit?sn=\\x1b[31m 200 "}, // no escape reaches a terminal
        {{"POST", "/", "127.0.0.1", "x"}, "POST / 405 "},
        // Refused by httplib before the server's handlers ran: no time of its own.
        {{"BREW", "/"}, "BREW / 400 -"},
    };
    for (const Case& c : cases)
        Send(server.port(), c.request);
    // The process is stopped first, so its stderr is complete before it is read.
    const testkit::ToolResult r = server.Stop();
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> lines;
    // The text is split at each '\n'. A last piece without a newline would not be counted.
    for (std::size_t at = 0, eol; (eol = r.err.find('\n', at)) != std::string::npos; at = eol + 1)
        lines.push_back(r.err.substr(at, eol - at));
    // Exactly one line per request. So in this run nothing else, neither start-up nor shut-down
    // text, is written to stderr.
    ASSERT_EQ(lines.size(), std::size(cases)) << r.err;
    // Workers log when they have answered, so the lines may come in another order.
    for (const Case& c : cases) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            // rfind(prefix, 0) == 0 is a starts-with test, and the expected lines end in a space
            // before the time.
            return l.rfind(c.line, 0) == 0;
        });
        ASSERT_NE(line, lines.end()) << c.line << "\n" << r.err;
        if (c.line.back() == '-') {
            // A refused request's line is "… 400 -" with nothing after it.
            EXPECT_EQ(*line, c.line);
            continue;
        }
        // The rest after the prefix, for example "0.42 ms".
        const std::string took = line->substr(c.line.size());
        EXPECT_TRUE(took.ends_with(" ms")) << *line;
        // The first character that is no digit or '.' must be the space before "ms". In "12.5 ms",
        // of size 7, that space is at index 4, which is 7 - 3.
        EXPECT_EQ(took.find_first_not_of("0123456789."), took.size() - 3) << *line;
    }
}

// The JSON of a program page holds the figures the report command prints for the same question,
// and its groups add up to them.
TEST_F(ToolServe, ProgramJsonHasTheReportCommandsFigures) {
    // The server is started with the same result filter that each tool run below is given, so both
    // answer the same question.
    Server server({Demo().string(), "--result", "Result=PASS"});
    // The program list gives PSU-200's last log date as YYYYMMDD, from which the page's default
    // period is worked out.
    const json programs = ToolJson(Demo(), {"programs"})["programs"];
    const auto psu = std::find_if(programs.begin(), programs.end(),
                                  [](const json& p) { return p["name"] == "PSU-200"; });
    ASSERT_NE(psu, programs.end());
    const std::string last = (*psu)["lastLogDate"];
    using namespace std::chrono;
    // Digits 0–3 are the year, 4–5 the month and 6–7 the day. For example, 20240330 becomes
    // 2024-03-30.
    const year_month_day lastDay(year(std::stoi(last.substr(0, 4))) /
                                 month(std::stoul(last.substr(4, 2))) /
                                 day(std::stoul(last.substr(6, 2))));
    // 29 days back gives a period of 30 days counting both ends. From 20240330 that is 20240301,
    // so the period runs from the 1st to the 30th of March.
    const year_month_day monthBefore(sys_days(lastDay) - days(29));
    // Packed back as YYYYMMDD: 2024·10000 + 3·100 + 1 = 20240301. month and day convert to a
    // number only through unsigned.
    const std::string monthFrom =
        std::to_string(static_cast<int>(monthBefore.year()) * 10000 +
                       static_cast<int>(static_cast<unsigned>(monthBefore.month())) * 100 +
                       static_cast<int>(static_cast<unsigned>(monthBefore.day())));

    struct Case {
        std::string query;             // "" for the page's default period
        std::string since, until;      // the tool's, YYYYMMDD
        std::string group;             // "" for the default, day
        std::vector<std::string> vars; // NAME=LO:HI or NAME, both sides
    };
    // The cases are a week with a limit, a single day with two vars, the page's default period (no
    // query) grouped by month, and a period that runs past the last log into April.
    const Case cases[] = {
        {"since=2024-03-04&until=2024-03-10", "20240304", "20240310", "week", {"Vout=11.9:12.1"}},
        {"since=20240324&until=20240324", "20240324", "20240324", "", {"Iout", "Vout"}},
        {"", monthFrom, last, "month", {}},
        {"since=2024-03-20&until=2024-04-30", "20240320", "20240430", "day", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.empty() ? "default period" : c.query);
        // The result filter is always sent, so the server's figures match those of the tool, which
        // gets --result in args.
        std::string target = "/api/station/north/program/PSU-200?result=Result%3DPASS";
        if (!c.query.empty())
            target += "&" + c.query;
        if (!c.group.empty())
            target += "&group=" + c.group;
        std::vector<std::string> args = {"report",  "PSU-200", "--since",  c.since,
                                         "--until", c.until,   "--result", "Result=PASS"};
        for (const std::string& var : c.vars) {
            // Each var goes to both sides, as a URL parameter and as a --var option, with the same
            // text.
            target += "&var=" + var;
            args.insert(args.end(), {"--var", var});
        }
        const json served = GetJson(server.port(), target);
        const json tool = ToolJson(Demo(), args);
        ASSERT_TRUE(served.is_object());
        ASSERT_TRUE(tool.is_object());
        // A question that the tool answers with zero tests would make every comparison below
        // trivially equal.
        ASSERT_GT(tool["tests"].get<int>(), 0); // a question with an answer
        // Every key of the tool's answer must be in the served JSON with the same value. The
        // served JSON may hold more keys, such as station, group and groups.
        for (auto it = tool.begin(); it != tool.end(); ++it) {
            if (it.key() != "vars") {
                EXPECT_EQ(served[it.key()], it.value()) << it.key();
                continue;
            }
            // The page has every numeric column; those the tool was asked for are the same.
            ASSERT_EQ(it.value().size(), c.vars.size());
            for (const json& var : it.value()) {
                // Matched by name, since the served list holds every numeric column and its order
                // need not follow --var's.
                const auto same =
                    std::find_if(served["vars"].begin(), served["vars"].end(),
                                 [&](const json& v) { return v["name"] == var["name"]; });
                ASSERT_NE(same, served["vars"].end()) << var["name"];
                // The whole var object must match, its limits and counts included, not only its
                // name.
                EXPECT_EQ(*same, var);
            }
        }
        EXPECT_EQ(served["station"], "north");
        // An empty group in the case means that no group parameter was sent, and the served answer
        // must then say "day".
        EXPECT_EQ(served["group"], c.group.empty() ? "day" : c.group);
        // The groups' figures are summed in 64 bits and must equal the tool's totals, so no test
        // is dropped or counted twice across groups.
        std::uint64_t tests = 0, firstTested = 0, firstPass = 0;
        for (const json& g : served["groups"]) {
            tests += g["tests"].get<std::uint64_t>();
            firstTested += g["firstTested"].get<std::uint64_t>();
            firstPass += g["firstPass"].get<std::uint64_t>();
        }
        EXPECT_EQ(tests, tool["tests"].get<std::uint64_t>());
        EXPECT_EQ(firstTested, tool["firstTested"].get<std::uint64_t>());
        EXPECT_EQ(firstPass, tool["firstPass"].get<std::uint64_t>());
        if (c.group == "week") {
            // 4 to 10 March 2024 is exactly one ISO week, so the week grouping gives a single
            // group.
            EXPECT_EQ(Names(served["groups"], "label"),
                      (std::vector<std::string>{"2024-W10"})); // Monday 4 to Sunday 10 March
        }
    }
    ExpectStoppedCleanly(server);
}

// A unit's page lists the tests the units command counts for its serial number, the first and
// the last as the unit command shows them.
TEST_F(ToolServe, UnitListsTheTestsTheToolFindsForItsSerialNumber) {
    // With the result filter, the passed and result fields agree with those of the units command,
    // which is run with the same filter.
    Server server({Demo().string(), "--result", "Result=PASS"});
    const std::vector<json> retested = RetestedUnits(Demo());
    // At least two units, so front() and back() below are two different units.
    ASSERT_GE(retested.size(), 2u);
    for (const json& unit : {retested.front(), retested.back()}) {
        const std::string sn = unit["serialNo"];
        SCOPED_TRACE(sn);
        // An exact serial number gives that unit's tests on the page.
        const json page = GetJson(server.port(), "/api/unit?sn=" + sn);
        ASSERT_TRUE(page.is_object());
        EXPECT_EQ(page["serialNo"], sn);
        const json& tests = page["tests"];
        // The page lists exactly as many tests as the units command counts for this unit.
        ASSERT_EQ(tests.size(), unit["tests"].get<std::size_t>()) << page.dump(1);
        for (const json& t : tests) {
            EXPECT_EQ(t["station"], "north");
            EXPECT_EQ(t["testProgram"], "PSU-200");
            EXPECT_EQ(t["header"]["SerialNo"], sn);
        }
        EXPECT_EQ(tests.front()["date"], unit["firstDate"]);
        // The first test's retestTimes is the attempt number that the units command reports as
        // firstAttempt.
        EXPECT_EQ(tests.front()["retestTimes"], unit["firstAttempt"]);
        EXPECT_EQ(tests.front()["result"], unit["firstResult"]);
        EXPECT_EQ(tests.front()["passed"], unit["firstPassed"]);
        EXPECT_EQ(tests.back()["date"], unit["lastDate"]);
        EXPECT_EQ(tests.back()["result"], unit["lastResult"]);
        EXPECT_EQ(tests.back()["passed"], unit["lastPassed"]);
        // Without --last the unit command shows the first test, and with --last the last one.
        // Their header and values must equal the first and last entries of the page.
        const json first = ToolJson(Demo(), {"unit", "PSU-200", sn});
        const json lastTest = ToolJson(Demo(), {"unit", "PSU-200", sn, "--last"});
        for (const char* key : {"header", "values"}) {
            EXPECT_EQ(tests.front()[key], first[key]) << key;
            EXPECT_EQ(tests.back()[key], lastTest[key]) << key;
        }

        const Reply html = Get(server.port(), "/unit?sn=" + sn);
        EXPECT_EQ(html.status, 200);
        // The HTML page states the same count in its heading, for example "<h2>3 tests</h2>".
        EXPECT_TRUE(Holds(html.body, "<h2>" + std::to_string(tests.size()) + " tests</h2>"));
    }
    // The beginning of serial numbers lists those that have it, and no tests.
    const std::string sn = retested.front()["serialNo"];
    // One character short of a full serial number is only a prefix. It must list matching serial
    // numbers, this one among them, and no tests.
    const json prefix = GetJson(server.port(), "/api/unit?sn=" + sn.substr(0, sn.size() - 1));
    ASSERT_TRUE(prefix.is_object());
    EXPECT_TRUE(prefix["tests"].empty());
    const std::vector<std::string> matches = prefix["matches"];
    EXPECT_NE(std::find(matches.begin(), matches.end(), sn), matches.end()) << prefix.dump(1);
    ExpectStoppedCleanly(server);
}

// A long list of retested units shows its first rows and folds the rest away: every unit is
// still on the page, once, in the report's order.
TEST_F(ToolServe, ProgramPageFoldsALongRetestedListAwayWhole) {
    // Thirty days of March with the result filter, the same question that the report run below
    // asks.
    Server server({Demo().string(), "--result", "Result=PASS"});
    const json report = ToolJson(Demo(), {"report", "PSU-200", "--result", "Result=PASS", "--since",
                                          "20240301", "--until", "20240330"});
    std::vector<std::string> expected;
    // Only units with cohort set are expected in the Retested units section. Other units of the
    // report's retested list are not.
    for (const json& unit : report["retested"])
        if (unit["cohort"].get<bool>())
            expected.push_back(unit["serialNo"]);
    // More than 40 means that at least 16 rows fall after the 25 shown before the fold.
    ASSERT_GT(expected.size(), 40u); // enough to fold
    const Reply page =
        Get(server.port(), "/station/north/program/PSU-200?since=20240301&until=20240330");
    ASSERT_EQ(page.status, 200);
    // The section runs from its own heading to the next one, so links from other sections are not
    // counted.
    const std::size_t start = page.body.find("<h2>Retested units</h2>");
    const std::size_t end = page.body.find("<h2>Carried-in units tested again</h2>");
    ASSERT_LT(start, end);
    const std::string section = page.body.substr(start, end - start);
    std::vector<std::string> listed;
    const std::string link = "<a href=\"/unit?sn=";
    // Each unit link's text runs from the '>' that closes the tag to "</a>". Advancing past the
    // match lets find move on to the next link.
    for (std::size_t at = 0; (at = section.find(link, at)) != std::string::npos; ++at) {
        const std::size_t text = section.find('>', at) + 1;
        listed.push_back(section.substr(text, section.find("</a>", text) - text));
    }
    // The same serial numbers in the same order, none missing and none twice, across the shown
    // rows and the folded rows alike.
    EXPECT_EQ(listed, expected);
    // The summary counts the folded rows: for 41 units, "16 more units".
    const std::size_t fold =
        section.find("<details class=\"more\"><summary>" + std::to_string(expected.size() - 25) +
                     " more units</summary>");
    ASSERT_NE(fold, std::string::npos) << section.substr(0, 400);
    // The 25 before the fold.
    std::size_t before = 0;
    // Links that start before the fold's offset are the rows that stay in view.
    for (std::size_t at = 0; (at = section.find(link, at)) != std::string::npos && at < fold; ++at)
        ++before;
    EXPECT_EQ(before, 25u);
    ExpectStoppedCleanly(server);
}

// Catalogue databases missing or damaged: the problems page names them in the words of the tool's
// warnings, line for line.
TEST_F(ToolServe, CatalogueProblemsAreTheToolsWarnings) {
    // A copy is damaged, so the suite's demo stays whole for the other tests.
    const fs::path root = Copy("north");
    const fs::path db = root / "Data" / "Db";
    // One catalogue database removed and one filled with garbage give exactly two warnings.
    fs::remove(db / "Vector.mdb");
    testkit::DamageFile(db / "UserTi_2.mdb", testkit::Damage::Garbage);
    const testkit::ToolResult tool =
        testkit::RunTool(ATSREPORT_TOOL_PATH, {"--root", root.string(), "catalogue"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    std::vector<std::string> warned;
    // The tool's warnings are taken from stderr with this prefix cut off, so they can be compared
    // with the problem texts word for word.
    const std::string prefix = "atsreport: warning: ";
    std::istringstream lines(tool.err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            warned.push_back(line.substr(prefix.size()));
    ASSERT_EQ(warned.size(), 2u) << tool.err;

    // The server runs on the same damaged copy that the catalogue command just read.
    Server server({root.string(), "--result", "Result=PASS"});
    const json problems = GetJson(server.port(), "/api/station/north/problems");
    ASSERT_TRUE(problems.is_object());
    std::vector<std::string> listed;
    for (const json& p : problems["problems"])
        if (p["text"].get<std::string>().find("; the answer lacks ") != std::string::npos)
            listed.push_back(p["text"]);
    // Same texts in the same order as the tool's warnings.
    EXPECT_EQ(listed, warned) << problems.dump(1);
    const Reply page = Get(server.port(), "/station/north/problems");
    EXPECT_EQ(page.status, 200);
    // The HTML problems page shows the damaged file by its full path.
    EXPECT_TRUE(Holds(page.body, (db / "UserTi_2.mdb").string())) << page.body;
    ExpectStoppedCleanly(server);
}

// Log databases damaged in each way a copy meets: every page still answers 200 and names them
// with what is wrong, as the report command does.
TEST_F(ToolServe, DamagedLogDatabasesAreNamedWhileThePagesAnswer) {
    using testkit::Damage;
    const fs::path root = Copy("north");
    const fs::path logs = root / "Log" / "PSU-200";
    struct Case {
        const char* date;
        Damage damage;
        const char* says;
    };
    // One log file per day from the 3rd to the 8th of March, each damaged in its own way, each
    // with a piece of the message its problem must contain.
    const Case cases[] = {
        {"20240303", Damage::ZeroedPage, "table 'HeadInfoSet': page "},
        {"20240304", Damage::Folder, "it is a directory, not a regular file"},
        {"20240305", Damage::Fifo, "it is a FIFO, not a regular file"}, // never opened to wait
        {"20240306", Damage::Truncated, "Unrecognized database format"},
        {"20240307", Damage::BrokenLink, "it is a link to nothing"},
        {"20240308", Damage::RowOutsidePage, "lies outside its page"},
    };
    std::vector<std::string> files;
    for (const Case& c : cases) {
        files.push_back((logs / ("PSU-200@" + std::string(c.date) + ".mdb")).string());
        testkit::DamageFile(files.back(), c.damage);
    }
    Server server({root.string(), "--result", "Result=PASS"});

    // The 1st to the 10th of March covers all six damaged days.
    const std::string query = "?since=20240301&until=20240310";
    const json served = GetJson(server.port(), "/api/station/north/program/PSU-200" + query);
    ASSERT_TRUE(served.is_object());
    const std::vector<std::string> unreadable = Names(served["unreadable"], "file");
    // Every damaged file is listed as unreadable, in the same order as the cases, which is by
    // date.
    ASSERT_EQ(unreadable.size(), std::size(cases)) << served["unreadable"].dump(1);
    for (std::size_t i = 0; i < unreadable.size(); ++i) {
        EXPECT_TRUE(Holds(unreadable[i], fs::path(files[i]).filename().string())) << unreadable[i];
        EXPECT_TRUE(Holds(served["unreadable"][i]["error"], cases[i].says))
            << served["unreadable"][i];
    }
    // As the report command has it.
    const testkit::ToolResult report = RunTool(
        ATSREPORT_TOOL_PATH, {"--root", root.string(), "--json", "report", "PSU-200", "--since",
                              "20240301", "--until", "20240310", "--result", "Result=PASS"});
    // The report command exits 1 when it could not read a file, but it still writes its JSON.
    EXPECT_EQ(report.exitCode, 1);
    ASSERT_TRUE(json::accept(report.out)) << report.err;
    const json tool = json::parse(report.out);
    // The served figures match the report command's for the same damaged files, so the unreadable
    // days are left out alike on both sides.
    for (const char* key : {"unreadable", "tests", "firstTested", "firstPass", "logDays"})
        EXPECT_EQ(served[key], tool[key]) << key;

    const Reply page = Get(server.port(), "/station/north/program/PSU-200" + query);
    EXPECT_EQ(page.status, 200);
    // The HTML page has a section for files it did not read, and it names each file.
    EXPECT_TRUE(Holds(page.body, "Not read"));
    for (const std::string& file : files)
        EXPECT_TRUE(Holds(page.body, fs::path(file).filename().string())) << file;

    const json problems = GetJson(server.port(), "/api/station/north/problems");
    ASSERT_TRUE(problems.is_object());
    std::map<std::string, std::string> why;
    // Problems with no file, such as station-wide ones, are skipped. A file missing from the map
    // gives an empty text, and its check below then fails.
    for (const json& p : problems["problems"])
        if (p["file"].is_string())
            why[p["file"]] = p["text"];
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(Holds(why[files[i]], cases[i].says)) << files[i] << "\n" << problems.dump(1);
    const Reply problemsPage = Get(server.port(), "/station/north/problems");
    EXPECT_EQ(problemsPage.status, 200);
    for (const std::string& file : files)
        EXPECT_TRUE(Holds(problemsPage.body, file)) << file;

    // The plant overview counts unreadable files per program row.
    const json plant = GetJson(server.port(), "/api");
    ASSERT_TRUE(plant.is_object());
    const json row = RowOf(plant, "north", "PSU-200");
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row["unreadable"], std::size(cases)); // all lie in the last 30 days
    const json lamps = RowOf(plant, "north", "LP-8");
    ASSERT_TRUE(lamps.is_object());
    // LP-8's logs were not touched, so its row counts none.
    EXPECT_EQ(lamps["unreadable"], 0);
    const Reply plantPage = Get(server.port(), "/");
    EXPECT_EQ(plantPage.status, 200);
    // Counts the flag markers on the plant page. Moving past each match lets find go on to the
    // next.
    std::size_t flags = 0;
    for (std::size_t at = 0; (at = plantPage.body.find("class=\"flag\"", at)) != std::string::npos;
         ++at)
        ++flags;
    // One flag for the one program with unreadable files.
    EXPECT_EQ(flags, 1u); // PSU-200's row, not LP-8's
    ExpectStoppedCleanly(server);
}

// Stations given as ROOTs stay listed when their folder goes, marked; a plant folder's are looked
// at anew on each request.
TEST_F(ToolServe, StationsComeAndGoWhileItRuns) {
    // Taken from the demo before any server starts. The copies below hold the same data, so this
    // unit's test count repeats once per station.
    const std::vector<json> retested = RetestedUnits(Demo());
    ASSERT_FALSE(retested.empty());
    const std::string sn = retested.front()["serialNo"];
    // The number of tests that one station holds for this unit.
    const std::size_t testsOfOne = retested.front()["tests"];

    {
        // Different parents give the two copies different names, north and south, so both can be
        // served at once.
        const fs::path north = Copy("a/north"), south = Copy("b/south");
        Server server({north.string(), south.string(), "--result", "Result=PASS"});
        json plant = GetJson(server.port(), "/api");
        EXPECT_EQ(Names(plant["stations"], "name"), (std::vector<std::string>{"north", "south"}));
        EXPECT_TRUE(RowOf(plant, "south", "PSU-200").is_object());
        // Both stations hold this unit's tests, twice as many as one station has.
        EXPECT_EQ(GetJson(server.port(), "/api/unit?sn=" + sn)["tests"].size(), 2 * testsOfOne);

        // The south station's folder is removed while the server runs.
        fs::remove_all(south);
        plant = GetJson(server.port(), "/api");
        // A station given as a ROOT stays listed when its folder goes, in its place.
        ASSERT_EQ(Names(plant["stations"], "name"), (std::vector<std::string>{"north", "south"}));
        EXPECT_TRUE(plant["stations"][0]["problem"].is_null());
        // The vanished station's problem says that it is gone.
        EXPECT_TRUE(Holds(plant["stations"][1]["problem"].dump(), "is gone")) << plant.dump(1);
        EXPECT_TRUE(RowOf(plant, "north", "PSU-200").is_object());
        // Its program rows disappear, while north's remain.
        EXPECT_TRUE(RowOf(plant, "south", "PSU-200").is_null());
        const Reply page = Get(server.port(), "/");
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(Holds(page.body, "<strong>south:</strong>")) << page.body;
        EXPECT_TRUE(Holds(page.body, "/station/north/program/PSU-200"));
        EXPECT_EQ(Get(server.port(), "/station/north/program/PSU-200").status, 200);
        // Its pages answer 404, yet its problems page still answers and names the reason.
        EXPECT_EQ(Get(server.port(), "/station/south/program/PSU-200").status, 404);
        const json problems = GetJson(server.port(), "/api/station/south/problems");
        ASSERT_TRUE(problems.is_object());
        ASSERT_EQ(problems["problems"].size(), 1u);
        EXPECT_TRUE(Holds(problems["problems"][0]["text"], "is gone"));
        // The unit's tests on the station that went are no longer listed.
        EXPECT_EQ(GetJson(server.port(), "/api/unit?sn=" + sn)["tests"].size(), testsOfOne);
        ExpectStoppedCleanly(server);
    }
    {
        // A plant folder holds station folders, and its contents are read anew on each request.
        const fs::path plantDir = scratch_.path() / "plant";
        const fs::path east = Copy("e/east");
        Copy("plant/north");
        Copy("plant/south");
        // A folder with no station's data and a plain file must not show up as stations.
        fs::create_directories(plantDir / "notes" / "2024"); // no station's folder
        std::ofstream(plantDir / "README.txt") << "stations of hall 2\n";
        // east is given as a ROOT and the plant folder as --plant, so stations come from both.
        Server server({east.string(), "--plant", plantDir.string(), "--result", "Result=PASS"});
        json plant = GetJson(server.port(), "/api");
        // The names come ROOT first, then the plant's stations: east, north, south.
        EXPECT_EQ(Names(plant["stations"], "name"),
                  (std::vector<std::string>{"east", "north", "south"}));
        // Three stations hold this unit's tests, three times one station's count.
        EXPECT_EQ(GetJson(server.port(), "/api/unit?sn=" + sn)["tests"].size(), 3 * testsOfOne);

        // While it runs, south goes, west comes, and a second east appears in the plant, clashing
        // with the ROOT of the same name.
        fs::remove_all(plantDir / "south");
        Copy("plant/west");
        Copy("plant/east"); // named as a ROOT is: left out, said on the plant page
        plant = GetJson(server.port(), "/api");
        // A plant station that is removed is not kept, unlike a ROOT. The clashing east shows as a
        // "(left out)" entry after the others.
        ASSERT_EQ(Names(plant["stations"], "name"),
                  (std::vector<std::string>{"east", "north", "west", "(left out)"}));
        EXPECT_TRUE(Holds(plant["stations"][3]["problem"].dump(), "east")) << plant.dump(1);
        EXPECT_TRUE(RowOf(plant, "west", "PSU-200").is_object());
        const Reply page = Get(server.port(), "/");
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(Holds(page.body, "(left out)"));
        EXPECT_EQ(Get(server.port(), "/station/south/problems").status, 404);
        EXPECT_EQ(Get(server.port(), "/station/west/program/PSU-200").status, 200);
        const json unit = GetJson(server.port(), "/api/unit?sn=" + sn);
        std::multiset<std::string> stations;
        for (const json& t : unit["tests"])
            stations.insert(t["station"].get<std::string>());
        // Only one station named east is read, so its tests are not counted twice.
        EXPECT_EQ(stations.count("east"), testsOfOne); // once: the ROOT's
        EXPECT_EQ(stations.count("north"), testsOfOne);
        EXPECT_EQ(stations.count("west"), testsOfOne);
        EXPECT_EQ(stations.count("south"), 0u);

        // Removing the whole plant folder leaves only the ROOT station, and the pages still
        // answer.
        fs::remove_all(plantDir); // the plant folder itself
        plant = GetJson(server.port(), "/api");
        EXPECT_EQ(Names(plant["stations"], "name"), (std::vector<std::string>{"east"}));
        EXPECT_EQ(Get(server.port(), "/").status, 200);
        EXPECT_EQ(GetJson(server.port(), "/api/unit?sn=" + sn)["tests"].size(), testsOfOne);
        ExpectStoppedCleanly(server);
    }
}

TEST_F(ToolServe, WithoutRootsItServesTheRootOption) {
    // Without a positional ROOT, the --root option's station is served. Its name comes from the
    // folder, "north".
    Server server({"--root", Demo().string()});
    const json plant = GetJson(server.port(), "/api");
    EXPECT_EQ(Names(plant["stations"], "name"), (std::vector<std::string>{"north"}));
    EXPECT_TRUE(RowOf(plant, "north", "PSU-200").is_object());
    ExpectStoppedCleanly(server);
}

// Settings from a config file: for all programs, a program and a station's program, the more
// specific winning, and the URL's over them all.
TEST_F(ToolServe, ConfigSettingsApplyPerProgramAndStation) {
    // The config file is written into the scratch directory of this test.
    const fs::path config = scratch_.path() / "serve.json";
    // fpyTarget holds for all programs. The "psu-200" key, in lower case, applies to PSU-200.
    // "north/PSU-200" is more specific, so it wins for fpyAlarm (80 over 85) and for Vout's
    // limits. Iout is given as null.
    std::ofstream(config) << R"({"fpyTarget": 97,
        "programs": {"psu-200": {"result": "Result=PASS", "fpyAlarm": 85,
                                 "vars": {"Vout": "11.9:12.1", "Iout": null}},
                     "north/PSU-200": {"fpyAlarm": 80, "vars": {"Vout": "11.95:12.05"}}}})";
    Server server({Demo().string(), "--config", config.string()});
    const std::string tp = "/api/station/north/program/PSU-200?since=20240304&until=20240310";
    const json psu = GetJson(server.port(), tp);
    ASSERT_TRUE(psu.is_object());
    EXPECT_EQ(psu["fpyTarget"], 97);
    EXPECT_EQ(psu["fpyAlarm"], 80);
    // The result column set in the file makes the first-pass figure a number.
    EXPECT_TRUE(psu["firstPass"].is_number()); // the program's result column
    // The tool is asked with explicit options equal to the file's more specific settings, so its
    // figures must match the served ones.
    const json tool =
        ToolJson(Demo(), {"report", "PSU-200", "--since", "20240304", "--until", "20240310",
                          "--result", "Result=PASS", "--var", "Vout=11.95:12.05"});
    EXPECT_EQ(psu["firstPass"], tool["firstPass"]);
    const auto vout = std::find_if(psu["vars"].begin(), psu["vars"].end(),
                                   [](const json& v) { return v["name"] == "Vout"; });
    ASSERT_NE(vout, psu["vars"].end());
    // The served Vout must equal the tool's only var, 11.95:12.05, and not the wider 11.9:12.1 of
    // the less specific key.
    EXPECT_EQ(*vout, tool["vars"][0]);

    // The URL's result and limits over the file's.
    const json asked = GetJson(server.port(), tp + "&result=&var=Vout=11:13");
    ASSERT_TRUE(asked.is_object());
    EXPECT_TRUE(asked["firstPass"].is_null());
    const auto wide = std::find_if(asked["vars"].begin(), asked["vars"].end(),
                                   [](const json& v) { return v["name"] == "Vout"; });
    ASSERT_NE(wide, asked["vars"].end());
    EXPECT_EQ((*wide)["lo"], 11);
    // With limits of 11 to 13, no Vout reading counts as out of range.
    EXPECT_EQ((*wide)["outOfRange"], 0);

    const json plant = GetJson(server.port(), "/api");
    const json psuRow = RowOf(plant, "north", "PSU-200"), lpRow = RowOf(plant, "north", "LP-8");
    ASSERT_TRUE(psuRow.is_object());
    ASSERT_TRUE(lpRow.is_object());
    // The row names only the column part of Result=PASS.
    EXPECT_EQ(psuRow["resultColumn"], "Result");
    EXPECT_EQ(psuRow["fpyAlarm"], 80);
    EXPECT_TRUE(lpRow["resultColumn"].is_null()); // no setting of its own
    EXPECT_EQ(lpRow["fpyTarget"], 97);
    // LP-8 has no program settings: the file's fpyTarget of 97 applies, and fpyAlarm is 90 though
    // the file sets no alarm for it.
    EXPECT_EQ(lpRow["fpyAlarm"], 90);
    ExpectStoppedCleanly(server);
}

TEST_F(ToolServe, StartUpErrorsAreOneLineAndNoServer) {
    // Three copies that are all named north, the third inside a plant folder, so that names can
    // clash.
    const fs::path a = Copy("a/north"), b = Copy("b/north"), c = Copy("plant/north");
    const fs::path empty = scratch_.path() / "empty";
    // A plant folder with only a non-station folder in it.
    fs::create_directories(empty / "notes");
    const fs::path badJson = scratch_.path() / "bad.json",
                   unknownKey = scratch_.path() / "key.json",
                   badLimits = scratch_.path() / "limits.json";
    // The JSON is cut off before its closing brace.
    std::ofstream(badJson) << "{\"fpyTarget\": 9";
    std::ofstream(unknownKey) << R"({"fpy": 90})";
    // Vout's low limit is above its high one.
    std::ofstream(badLimits) << R"({"programs": {"PSU-200": {"vars": {"Vout": "12:11"}}}})";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    // Exit 1 for problems with the data the arguments point at, exit 2 for bad options or a bad
    // config file. Each case gives a piece of the one line that must explain it.
    const Case cases[] = {
        {{a.string(), b.string()}, 1, "two stations are named north"},
        {{a.string(), "--plant", c.parent_path().string()}, 1, "north"},
        {{"--plant", empty.string()}, 1, "holds no station folder"},
        {{"--plant", (scratch_.path() / "none").string()}, 1, "is no folder"},
        {{empty.string()}, 1, "is no station's data root"},
        {{a.string(), "--listen", "127.0.0.1"}, 2, "HOST:PORT"},
        {{a.string(), "--listen", "127.0.0.1:65536"}, 2, "HOST:PORT"},
        {{a.string(), "--fpy-target", "90", "--fpy-alarm", "95"}, 2, "--fpy-alarm"},
        {{a.string(), "--result", "Result"}, 2, "COLUMN=VALUE"},
        {{a.string(), "--config", (scratch_.path() / "none.json").string()}, 2, "cannot read"},
        {{a.string(), "--config", badJson.string()}, 2, "is no JSON"},
        {{a.string(), "--config", unknownKey.string()}, 2, "unknown key \"fpy\""},
        {{a.string(), "--config", badLimits.string()}, 2, "programs.PSU-200.vars.Vout"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = {"serve"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        if (std::find(args.begin(), args.end(), "--listen") == args.end())
            args.insert(args.end(), {"--listen", "127.0.0.1:0"});
        SCOPED_TRACE(testing::PrintToString(args));
        const testkit::ToolResult r = RunTool(ATSREPORT_TOOL_PATH, args);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
        // Nothing on stdout and exactly one newline on stderr: a single line that starts with
        // "atsreport: ".
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("atsreport: ", 0), 0u) << r.err;
        EXPECT_TRUE(Holds(r.err, k.says)) << r.err;
    }
}

// A port another server listens on is refused, not shared: two plants on one address would
// answer requests in turn. The server that was there goes on answering alone.
TEST_F(ToolServe, APortInUseIsRefusedNotShared) {
    const fs::path a = Copy("a/north");
    // The first server holds the port.
    Server first({a.string()});
    const std::string address = "127.0.0.1:" + std::to_string(first.port());
    // The second process is pointed at the very address that the first one listens on.
    testkit::ToolProcess started(ATSREPORT_TOOL_PATH, {"serve", a.string(), "--listen", address});
    // Polls up to 200 × 50 ms, that is 10 s, until the second process has written anything to
    // either stream.
    for (int i = 0; i < 200 && started.OutSoFar().empty() && started.ErrSoFar().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!started.OutSoFar().empty())
        started.Signal(SIGTERM); // it said it serves: a twin, stopped so that the test fails
    const testkit::ToolResult second = started.Wait();
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_EQ(second.out, "");
    // The exact line, with the OS's error text, so a refusal for any other reason fails the test.
    EXPECT_EQ(second.err, "atsreport: cannot listen on " + address + ": Address already in use\n");
    // The first server answers as before.
    EXPECT_EQ(Get(first.port(), "/").status, 200);
    ExpectStoppedCleanly(first);
}

// A log database written after the start shows on the next request, and one that changes is
// read again.
TEST_F(ToolServe, NewAndChangedLogDatabasesShowOnTheNextRequest) {
    // A copy, because files are added to and overwritten in its log folder.
    const fs::path root = Copy("north");
    const fs::path logs = root / "Log" / "PSU-200";
    Server server({root.string(), "--result", "Result=PASS"});
    const std::string program = "/api/station/north/program/PSU-200?since=";
    // Asks for one day's figures: since and until are both the given date.
    auto day = [&](const std::string& date) {
        return GetJson(server.port(), program + date + "&until=" + date);
    };
    const json the30th = day("20240330"), the29th = day("20240329");
    ASSERT_EQ(the30th["logDays"], 1);
    ASSERT_NE(the30th["tests"], the29th["tests"]); // days told apart by their figures
    // No log exists for 1 April yet, so that day has no log days.
    EXPECT_EQ(day("20240401")["logDays"], 0);
    json row = RowOf(GetJson(server.port(), "/api"), "north", "PSU-200");
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row["lastLogDate"], "20240330");
    // A unit tested on the 30th and on no other day.
    const json units = ToolJson(root, {"units", "PSU-200"});
    const auto only30th =
        std::find_if(units["units"].begin(), units["units"].end(), [](const json& u) {
            return u["firstDate"] == "20240330" && u["lastDate"] == "20240330";
        });
    ASSERT_NE(only30th, units["units"].end());
    const std::string sn = (*only30th)["serialNo"];
    // The number of tests the server lists for this unit before any file changes.
    const std::size_t before = GetJson(server.port(), "/api/unit?sn=" + sn)["tests"].size();
    ASSERT_GT(before, 0u);

    const fs::path added = logs / "PSU-200@20240401.mdb";
    // The 30th's log copied under the name of 1 April: the same rows, dated by the new file's
    // name.
    fs::copy_file(logs / "PSU-200@20240330.mdb", added);
    json first = day("20240401");
    EXPECT_EQ(first["logDays"], 1);
    // The new day's figures equal those of the 30th, whose rows it holds.
    EXPECT_EQ(first["tests"], the30th["tests"]);
    ASSERT_EQ(first["days"].size(), 1u);
    EXPECT_EQ(first["days"][0]["date"], "20240401");
    // The last log date follows the new file.
    row = RowOf(GetJson(server.port(), "/api"), "north", "PSU-200");
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row["lastLogDate"], "20240401");
    const json unit = GetJson(server.port(), "/api/unit?sn=" + sn);
    // Its tests of the 30th once more, dated by the new file.
    ASSERT_EQ(unit["tests"].size(), 2 * before);
    // The unit's tests come in date order: first the `before` tests of the 30th, then their copies
    // dated the 1st.
    for (std::size_t i = 0; i < before; ++i) {
        EXPECT_EQ(unit["tests"][i]["date"], "20240330");
        EXPECT_EQ(unit["tests"][before + i]["date"], "20240401");
    }

    // The same name with another day's rows, and a time of its own.
    fs::copy_file(logs / "PSU-200@20240329.mdb", added, fs::copy_options::overwrite_existing);
    // The write time is pushed 5 s ahead, so the file's time differs from the one seen when it was
    // read before, whatever time the copy left.
    fs::last_write_time(added, fs::last_write_time(added) + std::chrono::seconds(5));
    // The 1st now gives the 29th's figures, so the changed file was read again.
    EXPECT_EQ(day("20240401")["tests"], the29th["tests"]);
    // The 29th's rows lack this unit, which was tested only on the 30th, so its count falls back
    // to `before`.
    EXPECT_EQ(GetJson(server.port(), "/api/unit?sn=" + sn)["tests"].size(), before);
    ExpectStoppedCleanly(server);
}

// The program page names the model as the program list does, and follows the program file.
TEST_F(ToolServe, ProgramPageNamesTheModelOfItsProgramFile) {
    const fs::path root = Copy("north");
    Server server({root.string()});
    // Returns the text of the page's first model span, or "(none)" when the page has no such span.
    auto model = [&](const std::string& tp) {
        const Reply page = Get(server.port(), "/station/north/program/" + tp);
        EXPECT_EQ(page.status, 200) << tp;
        const std::string open = "<span class=\"model\">";
        const std::size_t at = page.body.find(open);
        return at == std::string::npos
                   ? std::string("(none)")
                   : page.body.substr(at + open.size(),
                                      page.body.find("</span>", at) - at - open.size());
    };
    EXPECT_EQ(model("LP-8"), "LP-8 lamp panel");
    EXPECT_EQ(model("CHG-10"), "CHG-10 charger");
    // Another program's file in its place: the next request shows that file's model.
    fs::copy_file(root / "Program" / "CHG-10.prg", root / "Program" / "LP-8.prg",
                  fs::copy_options::overwrite_existing);
    // The write time is pushed ahead so that the changed file's time differs from the one it had
    // when it was read before.
    fs::last_write_time(root / "Program" / "LP-8.prg",
                        fs::last_write_time(root / "Program" / "LP-8.prg") +
                            std::chrono::seconds(5));
    // LP-8's page now shows the model named in CHG-10's file.
    EXPECT_EQ(model("LP-8"), "CHG-10 charger");
    ExpectStoppedCleanly(server);
}

// Many requests at once on a server that has read nothing yet: each gets the answer it gets
// alone.
TEST_F(ToolServe, RequestsAtOnceGetTheAnswersOfRequestsAlone) {
    const std::vector<json> retested = RetestedUnits(Demo());
    ASSERT_FALSE(retested.empty());
    // Pages of every kind, JSON, CSV and HTML, so that concurrent first reads of the same files
    // are tried from different requests.
    const std::vector<std::string> targets = {
        "/api/station/north/program/PSU-200",
        "/api/station/north/program/PSU-200?since=20240304&until=20240317&group=week&var=Vout",
        "/api/station/north/program/LP-8",
        "/api",
        "/api/unit?sn=" + retested.front()["serialNo"].get<std::string>(),
        "/api/unit?sn=PSU24000",
        "/api/station/north/problems",
        "/api/station/north/program/PSU-200?format=csv",
        "/station/north/program/PSU-200?group=month",
    };
    // The time of the read and the files still being written differ from one read to the next.
    auto settled = [](const Reply& r) {
        // JSON loses its "fresh" key and is dumped again, so the key order and spacing are the
        // same for both answers compared.
        if (json::accept(r.body)) {
            json j = json::parse(r.body);
            j.erase("fresh");
            return j.dump();
        }
        std::string page = r.body;
        // Removes the fresh paragraph up to the end of its line. Without a newline, the erase runs
        // to the end of the page.
        if (const std::size_t at = page.find("<p class=\"fresh\">"); at != std::string::npos)
            page.erase(at, page.find('\n', at) - at);
        return page;
    };
    // Each target asked once, one at a time, of a server of its own, as the answers expected.
    std::vector<std::string> alone;
    {
        // The server is stopped before the concurrent run, so the second server also starts having
        // read nothing.
        Server server({Demo().string(), "--result", "Result=PASS"});
        for (const std::string& target : targets) {
            const Reply r = Get(server.port(), target);
            ASSERT_EQ(r.status, 200) << target;
            alone.push_back(settled(r));
        }
        ExpectStoppedCleanly(server);
    }
    Server server({Demo().string(), "--result", "Result=PASS"});
    constexpr std::size_t kClients = 6;
    std::vector<std::vector<std::string>> answers(kClients,
                                                  std::vector<std::string>(targets.size()));
    std::vector<std::thread> clients;
    for (std::size_t c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            for (std::size_t k = 0; k < targets.size(); ++k) {
                // Client c starts at target c. For example, client 2 asks targets 2, 3, … and then
                // wraps round to 0 and 1.
                const std::size_t t = (k + c) % targets.size(); // each in its own order
                const Reply r = Get(server.port(), targets[t]);
                // A non-200 answer is stored as its status, which can never equal a settled page.
                answers[c][t] = r.status == 200 ? settled(r) : std::to_string(r.status);
            }
        });
    // All threads are joined before any answer is compared.
    for (std::thread& t : clients)
        t.join();
    for (std::size_t c = 0; c < kClients; ++c)
        for (std::size_t t = 0; t < targets.size(); ++t)
            EXPECT_EQ(answers[c][t], alone[t]) << "client " << c << ": " << targets[t];
    ExpectStoppedCleanly(server);
}

// Percent-encodes every byte except letters, digits and - _ . ~, with upper-case hex. For example,
// a space becomes %20, '#' becomes %23, and the bytes \xC3\xBC become %C3%BC.
std::string Encoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The byte is taken as unsigned char, so isalnum gets a value in its defined range even
        // for bytes above 0x7F.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble first, then the low one: 0x23 gives "2" and then "3".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The links of an HTML page that stay on the server, as a browser would ask for them.
std::vector<std::string> LocalLinks(const std::string& html) {
    std::vector<std::string> links;
    const std::string start = "href=\"";
    // Finds each href="..." in the page, without parsing the HTML, and takes the text up to the
    // next quote.
    for (std::size_t at = 0; (at = html.find(start, at)) != std::string::npos;) {
        at += start.size();
        std::string href = html.substr(at, html.find('"', at) - at);
        // Entities are decoded with &amp; last, so an escaped "&lt;" inside a name stays "&lt;"
        // and does not become '<'.
        for (const auto& [entity, c] : {std::pair{"&lt;", "<"},
                                        {"&gt;", ">"},
                                        {"&quot;", "\""},
                                        {"&#39;", "'"},
                                        {"&amp;", "&"}})
            for (std::size_t e; (e = href.find(entity)) != std::string::npos;)
                href.replace(e, std::string_view(entity).size(), c);
        // A local link starts with one '/'. "//" begins a link to another host. A raw '#' starts a
        // fragment, which a browser does not send, so it is cut off.
        if (href.starts_with("/") && !href.starts_with("//"))
            links.push_back(href.substr(0, href.find('#')));
    }
    return links;
}

// Names with spaces, '#', '%', '?', '&', markup and UTF-8, as a station's folder, its program and
// a serial number may have them: every link of the pages leads to a page that answers, and the
// markup in the names never reaches a page as markup.
TEST(ToolServeNames, EveryLinkOfThePagesAnswersAndNamesStayText) {
    namespace st = testkit::station;
    namespace jet = testkit::jet;
    // The names carry "&since=1" and "&sn=2", so a link built without encoding would add query
    // parameters of its own.
    const std::string station = "Hall 2 #1 50%? \xC3\xBC&<b>x"; // no '/': a folder's name
    const std::string tp = "PSU <i>200 #2 50%? \xC3\xBC&since=1";
    const std::string serial = "SN <s>1</s> #1 50%?&sn=2";
    const std::vector<jet::Column> columns = {{"Vout", jet::ColType::Double},
                                              {"Result", jet::ColType::Text, 8}};
    // A HeadRow holds the serial number, the retest count and the row's values in column order:
    // Vout, then Result.
    auto head = [](std::string sn, int times, double vout, std::string result) {
        return st::HeadRow{std::move(sn), times, {vout, std::move(result)}};
    };
    st::Program p;
    p.name = tp;
    p.released = true;
    // The model name carries markup too, so the program page's model span is checked as well.
    p.testInfo = st::TestInfo{st::TpInfoRows("Model <m>", {"L1"}, 1, false), {}};
    // On the 1st, the serial fails and B passes. On the 2nd, the serial passes at its second try.
    // So two units are first tested and two have passed by their second try.
    p.logs = {
        st::LogDb{
            "20240301", "", columns, {head(serial, 1, 11.8, "FAIL"), head("B", 1, 12.0, "PASS")}},
        st::LogDb{"20240302", "", columns, {head(serial, 2, 12.1, "PASS")}}};
    testkit::TempDir dir;
    // The station's folder is named by the station string, which is why it must hold no '/'.
    st::WriteStation(dir.path() / station, st::Station{{}, {}, {}, {p}});
    // With the result filter, the test's Result column decides pass or fail.
    Server server({(dir.path() / station).string(), "--result", "Result=PASS"});

    // Built with Encoded, so each page is found in seen only if the server's links encode these
    // names byte for byte as Encoded does.
    const std::string programPage = "/station/" + Encoded(station) + "/program/" + Encoded(tp);
    const std::string unitPage = "/unit?sn=" + Encoded(serial);
    // A breadth-first walk from the plant page. Each link the pages hold is fetched once.
    std::deque<std::string> queue = {"/"};
    std::set<std::string> seen;
    // 300 pages is the walk's ceiling. A station this small has far fewer.
    while (!queue.empty() && seen.size() < 300) {
        const std::string target = queue.front();
        queue.pop_front();
        // A target that was already fetched is skipped.
        if (!seen.insert(target).second)
            continue;
        SCOPED_TRACE(target);
        const Reply r = Get(server.port(), target);
        EXPECT_EQ(r.status, 200) << r.body.substr(0, 300);
        // Only HTML is searched for links and markup. JSON and CSV answers are just required to be
        // 200.
        if (!r.Header("Content-Type").starts_with("text/html"))
            continue;
        // The tags in the names must reach every page escaped, never as markup.
        for (const char* markup : {"<b>x", "<i>200", "<s>1", "<m>"})
            EXPECT_FALSE(Holds(r.body, markup)) << markup;
        for (const std::string& link : LocalLinks(r.body))
            queue.push_back(link);
    }
    // An empty queue means that the walk ended before the ceiling.
    EXPECT_TRUE(queue.empty()) << "more links than a small station has";
    // Each of the three pages must be reached by a link, not only by typing its address.
    for (const std::string& page :
         {programPage, unitPage, "/station/" + Encoded(station) + "/problems"})
        EXPECT_EQ(seen.count(page), 1u) << page << " is not linked";
    // Some page links to the program's JSON, possibly with a query after the path.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string& t) {
        return t.starts_with("/api" + programPage);
    }));

    const json program = GetJson(server.port(), "/api" + programPage);
    ASSERT_TRUE(program.is_object());
    // The names come back whole in JSON, with no escaping left in them.
    EXPECT_EQ(program["station"], station);
    EXPECT_EQ(program["testProgram"], tp);
    // B and the serial are the two first tested. Both have passed by the second try.
    EXPECT_EQ(program["firstTested"], 2);
    EXPECT_EQ(program["secondPass"], 2);
    const json unit = GetJson(server.port(), "/api" + unitPage);
    ASSERT_TRUE(unit.is_object());
    // The unit's two tests are found by the full serial number, '&' and '?' included, and not by
    // the "&sn=2" it contains.
    ASSERT_EQ(unit["tests"].size(), 2u);
    EXPECT_EQ(unit["tests"][0]["station"], station);
    EXPECT_EQ(unit["tests"][1]["testProgram"], tp);
    ExpectStoppedCleanly(server);
}

} // namespace
