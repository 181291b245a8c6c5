// A plant's database: 8 stations x 365 days x 200 units with 20 [SPCVar] rows a unit, exported
// station by station into a PostgreSQL server started for the run; then the README's two
// dashboard queries and one unit's history, each timed with EXPLAIN ANALYZE and its plan shown.
// Target: each query under 100 ms at that size. Also reports the export's rows/s per station.
//
// Usage: bench_plant [--stations N] [--days N] [--units N] (defaults 8, 365, 200). Needs about
// 1 GB of temporary disk for the log databases and 2.5 GB for the server.
#include "BenchKit.h"
#include "PlantKit.h"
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
using namespace plantkit;

namespace fs = std::filesystem;
namespace jet = testkit::jet;
namespace st = testkit::station;
using jet::ColType;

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
