// atsreport export of a station with a year of daily log databases into a PostgreSQL server
// started for the run, against what a user scripts today: mdb-export of each table of each file
// piped into psql's \copy, on the same files into the same server in the same run. Reports
// rows/s of both, their ratio, and the time of a second export of the unchanged station.
//
// Usage: bench_export [--days N] (default 365 log databases of 500 [HeadInfoSet] and 5,000
// [SPCVar] rows each). Targets: at least 3 x the scripted rows/s; a second run under 1 second.
#include "export/PgConnection.h"
#include "testkit/JetWriter.h"
#include "testkit/PgServer.h"
#include "testkit/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace jet = testkit::jet;
using jet::ColType;

constexpr std::size_t kHeads = 500;
constexpr std::size_t kSpcVars = 5000;

jet::Table HeadInfoSet() {
    jet::Table t;
    t.name = "HeadInfoSet";
    t.columns = {{"SerialNo", ColType::Text, 30},  {"RetestTimes", ColType::Integer},
                 {"ModelName", ColType::Text, 30}, {"TestTime", ColType::DateTime},
                 {"Operator", ColType::Text, 20},  {"Passed", ColType::YesNo},
                 {"Temperature", ColType::Double}};
    t.rowCount = kHeads;
    t.generate = [](std::size_t i, jet::Row& row) {
        row = {"SN-" + std::to_string(100000 + i),
               static_cast<std::int64_t>(1 + i % 3),
               std::string("PSU-1200-A"),
               jet::JetDate{45292.0 + static_cast<double>(i) / 600.0},
               std::string(i % 2 ? "Ann" : "Bo"),
               i % 17 != 0,
               21.5 + static_cast<double>(i % 40) / 10};
    };
    return t;
}

jet::Table SpcVar() {
    jet::Table t;
    t.name = "SPCVar";
    t.columns = {{"SerialNo", ColType::Text, 30}, {"SeqNo", ColType::Integer},
                 {"CallName", ColType::Text, 30}, {"TestItemName", ColType::Text, 30},
                 {"Value", ColType::Text, 40},    {"LowLimit", ColType::Double},
                 {"HighLimit", ColType::Double},  {"Passed", ColType::YesNo}};
    t.rowCount = kSpcVars;
    t.generate = [](std::size_t i, jet::Row& row) {
        const std::size_t unit = i / 10;
        row = {"SN-" + std::to_string(100000 + unit),
               static_cast<std::int64_t>(i % 10),
               std::string(i % 10 == 0 ? "TestResult" : "Vout"),
               "Item " + std::to_string(i % 10),
               std::to_string(11.9 + static_cast<double>(i % 23) / 100),
               11.5,
               12.5,
               i % 29 != 0};
    };
    return t;
}

// Runs a shell command line; returns its wall time in seconds, or -1 when it failed.
double TimeShell(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    if (status != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char** argv) {
    int days = 365;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--days") == 0)
            days = std::max(1, std::atoi(argv[i + 1]));
    try {
        testkit::TempDir dir;
        // One day's log database, copied under every date: the export reads each file anyway.
        const std::string bytes = jet::BuildDatabase({HeadInfoSet(), SpcVar()});
        const fs::path logDir = dir.path() / "Log" / "PSU1200";
        fs::create_directories(logDir);
        std::vector<fs::path> files;
        for (int d = 0; d < days; ++d) {
            char name[64];
            std::snprintf(name, sizeof name, "PSU1200@%04d%02d%02d.mdb", 2024 + d / 336,
                          1 + d / 28 % 12, 1 + d % 28);
            files.push_back(logDir / name);
            std::ofstream(files.back(), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const double rows = static_cast<double>(days) * (kHeads + kSpcVars);
        std::printf("station: %d log databases of %zu + %zu rows (%.1f MB each)\n", days, kHeads,
                    kSpcVars, static_cast<double>(bytes.size()) / 1e6);

        testkit::PgServer server;
        {
            cli::pg::PgConnection admin(server.Conninfo());
            admin.Exec("CREATE DATABASE ours");
            admin.Exec("CREATE DATABASE scripted");
        }

        // What a user scripts today: the tables made once, then per file and table
        // mdb-export | psql \copy.
        const std::string scripted = server.Conninfo("scripted");
        {
            cli::pg::PgConnection c(scripted);
            c.Exec("CREATE TABLE \"HeadInfoSet\" (\"SerialNo\" text, \"RetestTimes\" integer,"
                   " \"ModelName\" text, \"TestTime\" timestamp, \"Operator\" text,"
                   " \"Passed\" boolean, \"Temperature\" double precision);"
                   "CREATE TABLE \"SPCVar\" (\"SerialNo\" text, \"SeqNo\" integer, \"CallName\""
                   " text, \"TestItemName\" text, \"Value\" text, \"LowLimit\" double precision,"
                   " \"HighLimit\" double precision, \"Passed\" boolean)");
        }
        const fs::path script = dir.path() / "scripted.sh";
        {
            std::ofstream s(script);
            s << "set -e\n";
            for (const fs::path& f : files)
                for (const char* table : {"HeadInfoSet", "SPCVar"})
                    s << "mdb-export -D '%Y-%m-%d %H:%M:%S' " << Quote(f.string()) << " " << table
                      << " | psql -q -X " << Quote(scripted) << " -c "
                      << Quote(std::string("\\copy \"") + table +
                               "\" FROM STDIN WITH (FORMAT csv, HEADER)")
                      << "\n";
        }
        const double scriptedSecs = TimeShell("bash " + Quote(script.string()) + " >/dev/null");

        const std::string tool = ATSREPORT_TOOL_PATH;
        const std::string exportCommand = Quote(tool) + " --root " + Quote(dir.path().string()) +
                                          " export --station-name bench --to " +
                                          Quote(server.Conninfo("ours")) + " >/dev/null";
        const double oursSecs = TimeShell(exportCommand);
        const double secondSecs = TimeShell(exportCommand);

        {
            cli::pg::PgConnection c(server.Conninfo("ours"));
            auto n = c.Query("SELECT (SELECT count(*) FROM ats_log.\"HeadInfoSet\") +"
                             " (SELECT count(*) FROM ats_log.\"SPCVar\")");
            cli::pg::PgConnection s(scripted);
            auto m = s.Query("SELECT (SELECT count(*) FROM \"HeadInfoSet\") +"
                             " (SELECT count(*) FROM \"SPCVar\")");
            std::printf("rows in the server: export %s, scripted %s (expected %.0f)\n",
                        n[0][0]->c_str(), m[0][0]->c_str(), rows);
        }
        if (oursSecs < 0) {
            std::printf("atsreport export failed\n");
            return 1;
        }
        std::printf("atsreport export:            %8.2f s  %10.0f rows/s\n", oursSecs,
                    rows / oursSecs);
        if (scriptedSecs < 0)
            std::printf(
                "mdb-export | psql \\copy:     failed (are mdb-export and psql installed?)\n");
        else
            std::printf("mdb-export | psql \\copy:     %8.2f s  %10.0f rows/s\n", scriptedSecs,
                        rows / scriptedSecs);
        if (scriptedSecs > 0)
            std::printf("ratio: %.2f x the scripted rows/s (target: at least 3)\n",
                        scriptedSecs / oursSecs);
        std::printf("second run, nothing changed: %.3f s (target: under 1 s)\n", secondSecs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_export: %s\n", e.what());
        return 1;
    }
    return 0;
}
