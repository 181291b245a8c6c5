// A plant's database: 8 stations x 365 days x 200 units with 20 [SPCVar] rows a unit, exported
// station by station into a PostgreSQL server started for the run; then the README's two
// dashboard queries and one unit's history, each timed with EXPLAIN ANALYZE and its plan shown.
// Target: each query under 100 ms at that size. Also reports the export's rows/s per station.
//
// Usage: bench_plant [--stations N] [--days N] [--units N] (defaults 8, 365, 200). Needs about
// 1 GB of temporary disk for the log databases and 2.5 GB for the server.
#include "BenchKit.h"
#include "export/PgConnection.h"
#include "testkit/JetWriter.h"
#include "testkit/PgServer.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchkit::ShellQuote;

namespace fs = std::filesystem;
namespace jet = testkit::jet;
namespace st = testkit::station;
using jet::ColType;

constexpr int kSpcPerUnit = 20;
constexpr int kRetestEvery = 20; // one unit in 20 fails and is tested again the same day
constexpr const char* kTp = "PSU-200";

struct Size {
    int stations = 8;
    int days = 365;
    int units = 200;
};

std::string Serial(int station, int day, int unit) {
    char s[32];
    std::snprintf(s, sizeof s, "S%d-%03d-%04d", station, day, unit);
    return s;
}

// The tests of a day: each unit once, every kRetestEvery-th twice (RetestTimes 1 and 2).
struct Test {
    int unit;
    int times;
};
std::vector<Test> Tests(int units) {
    std::vector<Test> tests;
    for (int u = 0; u < units; ++u) {
        tests.push_back({u, 1});
        if (u % kRetestEvery == 0)
            tests.push_back({u, 2});
    }
    return tests;
}

void WriteDay(const fs::path& path, int station, int day, const std::vector<Test>& tests) {
    const double date = 45292.0 + day; // 2024-01-01 + day
    jet::Table head;
    head.name = "HeadInfoSet";
    head.columns = {{"SerialNo", ColType::Text, 30}, {"RetestTimes", ColType::Integer},
                    {"TestTime", ColType::DateTime}, {"Operator", ColType::Text, 20},
                    {"Result", ColType::Text, 10},   {"Vout", ColType::Double}};
    head.rowCount = tests.size();
    head.generate = [&](std::size_t i, jet::Row& row) {
        const Test& t = tests[i];
        row = {Serial(station, day, t.unit),
               static_cast<std::int64_t>(t.times),
               jet::JetDate{date + 0.3 + static_cast<double>(i) / 2000.0},
               std::string(i % 3 ? "ann" : "bo"),
               std::string(t.unit % kRetestEvery == 0 && t.times == 1 ? "FAIL" : "PASS"),
               12.0 + static_cast<double>(i % 11 - 5) / 100.0};
    };
    jet::Table spc;
    spc.name = "SPCVar";
    spc.columns = {{"SerialNo", ColType::Text, 30},
                   {"SeqNo", ColType::Integer},
                   {"CallName", ColType::Text, 30},
                   {"TestItemName", ColType::Text, 30},
                   {"Value", ColType::Text, 40}};
    spc.rowCount = tests.size() * kSpcPerUnit;
    spc.generate = [&](std::size_t i, jet::Row& row) {
        const Test& t = tests[i / kSpcPerUnit];
        const int seq = static_cast<int>(i % kSpcPerUnit);
        row = {Serial(station, day, t.unit), static_cast<std::int64_t>(seq),
               std::string(seq == 0 ? "TestResult" : "Vout"), "Item " + std::to_string(seq),
               std::to_string(11.9 + static_cast<double>(i % 23) / 100)};
    };
    jet::WriteDatabase(path, {head, spc});
}

// A station: a small catalogue, the program's file and TestInfo.mdb, and a log database a day.
fs::path WriteStation(const fs::path& base, int station, const Size& size) {
    const fs::path root = base / ("station-" + std::to_string(station + 1));
    st::Station s;
    testkit::catalogue::TestItemFile sys;
    sys.testResults = {{"Voltage", "Vout", "Output voltage", 1, 0, 0}};
    s.testItemFiles[0] = sys;
    s.vectors = std::vector<testkit::catalogue::VectorDef>{}; // a station has one, if empty
    for (std::size_t i = 1; i < 6; ++i)
        s.testItemFiles[i] = testkit::catalogue::TestItemFile{};
    st::Program p;
    p.name = kTp;
    st::ProgramFile file;
    file.modelName = station < size.stations / 2 ? "PSU-12" : "PSU-24";
    file.testItemLists[0] = {st::TestItem("Voltage")};
    p.file = file;
    p.released = true;
    st::TestInfo info;
    info.tpInfo = st::TpInfoRows(file.modelName, {"Output 1"}, 1, false);
    p.testInfo = info;
    s.programs = {p};
    st::WriteStation(root, s);
    const std::vector<Test> tests = Tests(size.units);
    for (int d = 0; d < size.days; ++d) {
        const auto ymd = std::chrono::year_month_day(
            std::chrono::sys_days(std::chrono::year(2024) / std::chrono::January / 1) +
            std::chrono::days(d));
        char name[64];
        std::snprintf(name, sizeof name, "%s@%04d%02d%02u.mdb", kTp, static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        WriteDay(root / "Log" / kTp / name, station, d, tests);
    }
    return root;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times a query with EXPLAIN ANALYZE three times (the first reads from disk into the server's
// cache) and returns the last execution time in ms; then prints a plan with each node's times.
// The timed runs leave those per-node clocks out: on a small query they cost as much as the
// query's own work.
double Explain(cli::pg::PgConnection& c, const char* title, const std::string& query) {
    std::printf("\n== %s\n%s\n", title, query.c_str());
    auto run = [&](const char* options, std::string* plan) {
        double ms = 0;
        for (auto& row : c.Query("EXPLAIN (" + std::string(options) + ") " + query)) {
            if (plan)
                *plan += *row[0] + "\n";
            if (row[0]->rfind("Execution Time: ", 0) == 0)
                ms = std::atof(row[0]->c_str() + 16);
        }
        return ms;
    };
    double ms = 0;
    for (int i = 0; i < 3; ++i) {
        ms = run("ANALYZE, TIMING OFF", nullptr);
        std::printf("run %d: %.2f ms\n", i + 1, ms);
    }
    std::string plan;
    run("ANALYZE, BUFFERS", &plan);
    std::printf("plan, timed per node:\n%s", plan.c_str());
    // What it answers, so that a wrong count is seen beside its time.
    cli::pg::Rows rows = c.Query(query);
    for (std::size_t i = 0; i < rows.size() && i < 5; ++i) {
        std::string line;
        for (const cli::pg::Cell& cell : rows[i])
            line += (line.empty() ? "" : " | ") + cell.value_or("NULL");
        std::printf("%s\n", line.c_str());
    }
    if (rows.size() > 5)
        std::printf("... %zu rows\n", rows.size());
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    Size size;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--stations") == 0)
            size.stations = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--days") == 0)
            size.days = std::max(1, std::min(366, std::atoi(argv[i + 1])));
        else if (std::strcmp(argv[i], "--units") == 0)
            size.units = std::max(1, std::atoi(argv[i + 1]));
    }
    try {
        testkit::TempDir dir;
        auto start = std::chrono::steady_clock::now();
        std::vector<fs::path> roots;
        for (int s = 0; s < size.stations; ++s)
            roots.push_back(WriteStation(dir.path(), s, size));
        const double perDay = static_cast<double>(Tests(size.units).size());
        const double rowsPerStation = size.days * perDay * (1 + kSpcPerUnit);
        std::printf("plant: %d stations x %d days x %d units (%.0f tests a day, %d [SPCVar] rows"
                    " a test): %.0f rows; written in %.1f s\n",
                    size.stations, size.days, size.units, perDay, kSpcPerUnit,
                    rowsPerStation * size.stations, Seconds(start));

        testkit::PgServer server;
        {
            cli::pg::PgConnection admin(server.Conninfo());
            admin.Exec("CREATE DATABASE plant");
        }
        const std::string plant = server.Conninfo("plant");
        double exportSecs = 0;
        for (const fs::path& root : roots) {
            start = std::chrono::steady_clock::now();
            const std::string command = ShellQuote(ATSREPORT_TOOL_PATH) + " --root " +
                                        ShellQuote(root.string()) + " export --to " +
                                        ShellQuote(plant) + " >/dev/null";
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "bench_plant: the export of %s failed\n", root.c_str());
                return 1;
            }
            const double secs = Seconds(start);
            exportSecs += secs;
            std::printf("export %s: %.1f s, %.0f rows/s\n", root.filename().c_str(), secs,
                        rowsPerStation / secs);
        }
        std::printf("export of the plant: %.1f s, %.0f rows/s\n", exportSecs,
                    rowsPerStation * size.stations / exportSecs);

        cli::pg::PgConnection c(plant);
        c.Exec("VACUUM ANALYZE");
        for (auto& row : c.Query("SELECT (SELECT count(*) FROM ats_log.\"HeadInfoSet\"),"
                                 " (SELECT count(*) FROM ats_log.\"SPCVar\"),"
                                 " pg_size_pretty(pg_database_size(current_database()))"))
            std::printf("server: %s [HeadInfoSet] rows, %s [SPCVar] rows, %s\n", row[0]->c_str(),
                        row[1]->c_str(), row[2]->c_str());

        // The README's queries with the day after the data's last for current_date: last month
        // is the data's December, the last 30 days its last 30.
        const double yield =
            Explain(c,
                    "first-pass, second-pass and final yield of model PSU-12 per station last month"
                    " (README)",
                    "SELECT y.station, y.tp, y.first_tested, y.carried_in,\n"
                    "       round(100 * y.first_pass_yield, 1)  AS first_pass_pct,\n"
                    "       round(100 * y.second_pass_yield, 1) AS second_pass_pct,\n"
                    "       round(100 * y.final_yield, 1)       AS final_pct\n"
                    "FROM (SELECT DISTINCT station, tp FROM ats_log.\"TPInfo\"\n"
                    "       WHERE \"Key\" = 'ModelName' AND \"Value\" = 'PSU-12') i\n"
                    "CROSS JOIN LATERAL ats.yield_by_attempt(\n"
                    "       (date_trunc('month', date '2025-01-01') - interval '1 month')::date,\n"
                    "       (date_trunc('month', date '2025-01-01') - interval '1 day')::date,\n"
                    "       'Result', 'PASS', i.station, i.tp) y\n"
                    "ORDER BY y.station, y.tp");
        const double daily = Explain(
            c, "units, tests and retested units of PSU-200 per station and day, 30 days (README)",
            "SELECT station, log_date, units, tests, retested_units\n"
            "  FROM ats.daily_summary\n"
            " WHERE tp = 'PSU-200' AND log_date >= date '2025-01-01' - 30\n"
            " ORDER BY log_date, station");
        const double history = Explain(
            c, "one unit's history (README)",
            "SELECT station, tp, log_date, retest_times FROM ats.unit_test\n"
            " WHERE serial_no = '" +
                Serial(size.stations - 1, size.days / 2, 0) + "' ORDER BY log_date, retest_times");
        std::printf("\nqueries: yield %.2f ms, daily summary %.2f ms, unit history %.2f ms"
                    " (target: each under 100 ms)\n",
                    yield, daily, history);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_plant: %s\n", e.what());
        return 1;
    }
    return 0;
}
