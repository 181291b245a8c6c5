// atsreport export of a station with a year of daily log databases into a PostgreSQL server
// started for the run, against two yardsticks on the same rows in the same server and run:
// - what a user scripts today: mdb-export of each table of each file piped into psql's \copy;
// - the floor: the same rows written beforehand as CSV files, loaded by one psql session's
//   \copy, file by file, into tables of the export's shape (context columns and indexes alike),
//   which is what the server's ingest alone costs.
// Reports rows/s of each and the ratios, where the export's time goes (reading the databases,
// encoding the rows for COPY, both measured in this process, and the rest, which is the server's
// and the wire's), and the time of a second export of the unchanged station.
//
// Usage: bench_export [--days N] (default 365 log databases of 500 [HeadInfoSet] and 5,000
// [SPCVar] rows each). Targets: at least 3 x the scripted rows/s; at least 0.7 x the floor's
// rows/s; a second run under 1 second.
#include "BenchKit.h"
#include "db/COleVariant.h"
#include "db/JetEngine.h"
#include "export/CopyText.h"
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
#include <utility>
#include <variant>
#include <vector>

namespace {

using benchkit::ShellQuote;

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

// A generated value as a field of psql's \copy ... (FORMAT csv): empty for NULL, text quoted.
void AppendCsv(std::string& out, const jet::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) {
        out += '"';
        for (char c : *s)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
        out += std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&v)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        out += buf;
    } else if (const auto* b = std::get_if<bool>(&v)) {
        out += *b ? "t" : "f";
    } else if (const auto* date = std::get_if<jet::JetDate>(&v)) {
        cli::pg::FormatJetDate(date->days, out);
    }
}

// A table's generated rows as CSV lines, without the context columns.
std::vector<std::string> CsvLines(const jet::Table& t) {
    std::vector<std::string> lines;
    jet::Row row;
    for (std::size_t i = 0; i < t.rowCount; ++i) {
        t.generate(i, row);
        std::string line;
        for (const jet::Value& v : row) {
            line += ',';
            AppendCsv(line, v);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The export's own reading of every file (every value of every table through the database
// adaptor), and with encode also its encoding of each row into COPY text; seconds taken.
double ReadAll(const std::vector<fs::path>& files, bool encode) {
    auto start = std::chrono::steady_clock::now();
    std::string out;
    COleVariant v;
    for (const fs::path& f : files) {
        auto file = db::JetFile::OpenPath(f.string(), CString(f.filename().string()), "");
        for (const db::TableEntry& entry : file->Tables()) {
            if (entry.IsSystem())
                continue;
            db::JetTable table(file, entry);
            const int n = static_cast<int>(table.Columns().size());
            while (table.Next()) {
                for (int i = 0; i < n; ++i) {
                    table.Read(i, v);
                    if (!encode)
                        continue;
                    out += '\t';
                    if (v.IsNull())
                        cli::pg::AppendCopyNull(out);
                    else
                        cli::pg::AppendCopyValue(out, v);
                }
                if (encode && out.size() > (1u << 18))
                    out.clear();
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The export's log tables, for the floor: context columns first, the same indexes.
constexpr const char* kFloorTables =
    "CREATE SCHEMA ats_log;"
    "CREATE TABLE ats_log.\"HeadInfoSet\" (file_id bigint NOT NULL, station text NOT NULL,"
    " tp text NOT NULL, log_date date, \"SerialNo\" text, \"RetestTimes\" integer,"
    " \"ModelName\" text, \"TestTime\" timestamp, \"Operator\" text, \"Passed\" boolean,"
    " \"Temperature\" double precision);"
    "CREATE INDEX ON ats_log.\"HeadInfoSet\" (file_id);"
    "CREATE INDEX ON ats_log.\"HeadInfoSet\" (station, tp, log_date);"
    "CREATE INDEX ON ats_log.\"HeadInfoSet\" (\"SerialNo\");"
    "CREATE TABLE ats_log.\"SPCVar\" (file_id bigint NOT NULL, station text NOT NULL,"
    " tp text NOT NULL, log_date date, \"SerialNo\" text, \"SeqNo\" integer,"
    " \"CallName\" text, \"TestItemName\" text, \"Value\" text,"
    " \"LowLimit\" double precision, \"HighLimit\" double precision, \"Passed\" boolean);"
    "CREATE INDEX ON ats_log.\"SPCVar\" (file_id);"
    "CREATE INDEX ON ats_log.\"SPCVar\" (station, tp, log_date);";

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
        // The floor's CSV files: the same rows, with the context columns the export adds.
        const fs::path csvDir = dir.path() / "csv";
        fs::create_directories(csvDir);
        const std::vector<std::string> headLines = CsvLines(HeadInfoSet());
        const std::vector<std::string> spcLines = CsvLines(SpcVar());
        std::string floorScript;
        for (int d = 0; d < days; ++d) {
            char name[64];
            std::snprintf(name, sizeof name, "PSU1200@%04d%02d%02d.mdb", 2024 + d / 336,
                          1 + d / 28 % 12, 1 + d % 28);
            files.push_back(logDir / name);
            std::ofstream(files.back(), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            char context[64];
            std::snprintf(context, sizeof context, "%d,bench,PSU1200,%04d-%02d-%02d", d + 1,
                          2024 + d / 336, 1 + d / 28 % 12, 1 + d % 28);
            for (const auto& [table, lines] :
                 {std::pair{"HeadInfoSet", &headLines}, std::pair{"SPCVar", &spcLines}}) {
                const fs::path csv = csvDir / (std::to_string(d) + table + ".csv");
                std::ofstream out(csv, std::ios::binary);
                for (const std::string& line : *lines)
                    out << context << line << '\n';
                floorScript += std::string("\\copy ats_log.\"") + table + "\" FROM " +
                               ShellQuote(csv.string()) + " WITH (FORMAT csv)\n";
            }
        }
        const fs::path floorFile = dir.path() / "floor.sql";
        std::ofstream(floorFile) << floorScript;
        const double rows = static_cast<double>(days) * (kHeads + kSpcVars);
        std::printf("station: %d log databases of %zu + %zu rows (%.1f MB each)\n", days, kHeads,
                    kSpcVars, static_cast<double>(bytes.size()) / 1e6);

        testkit::PgServer server;
        {
            cli::pg::PgConnection admin(server.Conninfo());
            admin.Exec("CREATE DATABASE ours");
            admin.Exec("CREATE DATABASE scripted");
            admin.Exec("CREATE DATABASE floor");
        }
        const std::string floor = server.Conninfo("floor");
        {
            cli::pg::PgConnection c(floor);
            c.Exec(kFloorTables);
        }
        const double floorSecs = TimeShell("psql -X -q -v ON_ERROR_STOP=1 " + ShellQuote(floor) +
                                           " -f " + ShellQuote(floorFile.string()) + " >/dev/null");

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
                    s << "mdb-export -D '%Y-%m-%d %H:%M:%S' " << ShellQuote(f.string()) << " "
                      << table << " | psql -q -X " << ShellQuote(scripted) << " -c "
                      << ShellQuote(std::string("\\copy \"") + table +
                                    "\" FROM STDIN WITH (FORMAT csv, HEADER)")
                      << "\n";
        }
        const double scriptedSecs =
            TimeShell("bash " + ShellQuote(script.string()) + " >/dev/null");

        const std::string tool = ATSREPORT_TOOL_PATH;
        const std::string exportCommand = ShellQuote(tool) + " --root " +
                                          ShellQuote(dir.path().string()) +
                                          " export --station-name bench --to " +
                                          ShellQuote(server.Conninfo("ours")) + " >/dev/null";
        const double oursSecs = TimeShell(exportCommand);
        const double secondSecs = TimeShell(exportCommand);
        const double readSecs = ReadAll(files, false);
        const double encodeSecs = ReadAll(files, true);

        {
            cli::pg::PgConnection c(server.Conninfo("ours"));
            auto n = c.Query("SELECT (SELECT count(*) FROM ats_log.\"HeadInfoSet\") +"
                             " (SELECT count(*) FROM ats_log.\"SPCVar\")");
            cli::pg::PgConnection s(scripted);
            auto m = s.Query("SELECT (SELECT count(*) FROM \"HeadInfoSet\") +"
                             " (SELECT count(*) FROM \"SPCVar\")");
            cli::pg::PgConnection f(floor);
            auto k = f.Query("SELECT (SELECT count(*) FROM ats_log.\"HeadInfoSet\") +"
                             " (SELECT count(*) FROM ats_log.\"SPCVar\")");
            std::printf("rows in the server: export %s, scripted %s, floor %s (expected %.0f)\n",
                        n[0][0]->c_str(), m[0][0]->c_str(), k[0][0]->c_str(), rows);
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
        if (floorSecs < 0)
            std::printf("floor, CSV by psql \\copy:   failed (is psql installed?)\n");
        else
            std::printf("floor, CSV by psql \\copy:   %8.2f s  %10.0f rows/s\n", floorSecs,
                        rows / floorSecs);
        if (scriptedSecs > 0)
            std::printf("ratio: %.2f x the scripted rows/s (target: at least 3)\n",
                        scriptedSecs / oursSecs);
        if (floorSecs > 0)
            std::printf("ratio: %.2f x the floor's rows/s (target: at least 0.7)\n",
                        floorSecs / oursSecs);
        std::printf("where the export's time goes: reading %.2f s (%.0f%%), encoding %.2f s"
                    " (%.0f%%), the rest (server and wire) %.2f s (%.0f%%)\n",
                    readSecs, 100 * readSecs / oursSecs, encodeSecs - readSecs,
                    100 * (encodeSecs - readSecs) / oursSecs, oursSecs - encodeSecs,
                    100 * (oursSecs - encodeSecs) / oursSecs);
        std::printf("second run, nothing changed: %.3f s (target: under 1 s)\n", secondSecs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_export: %s\n", e.what());
        return 1;
    }
    return 0;
}
