// The Python module against its yardsticks, each measured in the same run (bench_python.py does
// the timing inside one interpreter with pandas imported: medians of 5, and the growth of the
// process's peak resident memory during each call).
//
// 1. read_mdb of bench_db's 200,000-row table (Integer, Text, Long, Yes/No, Date/Time) against
//    pandas.read_csv of mdb-export's output and pandas.read_sql over pyodbc with the mdbtools
//    ODBC driver. Target: at least 5 x faster than both, with a peak memory growth at most that
//    of read_csv.
// 2. Station.headers of a program with 365 log databases x 500 [HeadInfoSet] rows (12 columns)
//    against the floor: a bare libmdb scan of the same tables with every column bound (open,
//    catalogue, table definition, every row fetched), median of 5. Target: at most 2 x.
//
// Usage: bench_python [--keep DIR]. Needs the module built (build/python/site) and Debian's
// python3; a yardstick whose tools are missing is reported and left out.
#include "BenchKit.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <atsreport/COleDateTime.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace st = testkit::station;
namespace jet = testkit::jet;
using Json = nlohmann::json;

constexpr int kDays = 365;
constexpr int kRowsPerDay = 500;
constexpr const char* kTp = "BENCH-1";

fs::path OwnFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Runs the command and returns its standard output; empty on failure.
std::string Output(const std::vector<std::string>& args) {
    std::string command;
    for (const std::string& a : args)
        command += "'" + a + "' ";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    return pclose(pipe) == 0 ? out : std::string();
}

Json RunPython(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"env", "PYTHONPATH=" ATSREPORT_PYTHON_DIR, ATSREPORT_PYTHON,
                                        ATSREPORT_SOURCE_DIR "/bench/bench_python.py"};
    command.insert(command.end(), args.begin(), args.end());
    std::string out = Output(command);
    return out.empty() ? Json() : Json::parse(out, nullptr, false);
}

void ReportReadMdb(const fs::path& dir) {
    const fs::path db = dir / "bench.mdb";
    if (Output({(OwnFolder() / "bench_db").string(), "--make-db", db.string()}).empty() &&
        !fs::exists(db)) {
        std::printf("bench_python: bench_db --make-db failed; no read_mdb ratios\n");
        return;
    }
    Json r = RunPython({"read_mdb", db.string(), "Bench"});
    if (!r.is_object() || !r.contains("read_mdb")) {
        std::printf("bench_python: the Python run failed; no read_mdb ratios\n");
        return;
    }
    auto line = [](const char* what, const Json& m) {
        std::printf("  %-44s %8.3f s   peak +%6.1f MB\n", what, m["seconds"].get<double>(),
                    m["peakGrowthMB"].get<double>());
    };
    const Json& ours = r["read_mdb"];
    std::printf("read_mdb, %d rows (median of 5 in one interpreter):\n", ours["rows"].get<int>());
    line("atsreport.read_mdb", ours);
    const double t = ours["seconds"].get<double>();
    if (r.contains("read_csv_mdb_export")) {
        const Json& csv = r["read_csv_mdb_export"];
        line("pandas.read_csv of mdb-export", csv);
        std::printf("  ratio: %.1f x faster than read_csv (target: at least 5 x); peak growth "
                    "%.2f x read_csv's (target: at most 1 x)\n",
                    csv["seconds"].get<double>() / t,
                    ours["peakGrowthMB"].get<double>() / csv["peakGrowthMB"].get<double>());
    } else {
        std::printf("  (mdb-export is not installed: no read_csv ratio)\n");
    }
    if (r.contains("read_sql_odbc")) {
        const Json& odbc = r["read_sql_odbc"];
        line("pandas.read_sql over pyodbc + mdbtools ODBC", odbc);
        std::printf("  ratio: %.1f x faster than read_sql (target: at least 5 x)\n",
                    odbc["seconds"].get<double>() / t);
    } else {
        std::printf("  (pyodbc or the MDBTools ODBC driver is missing: no read_sql ratio)\n");
    }
}

// ---- Station.headers -------------------------------------------------------------------------

st::LogDb Day(int day) {
    st::LogDb log;
    const double d = st::Date(2023, 1, 1).days + day;
    log.date = COleDateTime(d).Format("%Y%m%d").str();
    log.headerColumns = {{"TestTime", jet::ColType::DateTime}, {"Operator", jet::ColType::Text, 20},
                         {"Result", jet::ColType::Text, 10},   {"Passed", jet::ColType::YesNo},
                         {"Vout", jet::ColType::Double},       {"Iout", jet::ColType::Double},
                         {"Ripple", jet::ColType::Single},     {"Temp", jet::ColType::Integer},
                         {"Cycles", jet::ColType::Long},       {"Note", jet::ColType::Text, 50}};
    for (int r = 0; r < kRowsPerDay; ++r) {
        const bool pass = (r * 7 + day) % 13 != 0;
        st::HeadRow row;
        row.serialNo = "SN" + std::to_string(day * kRowsPerDay + r);
        row.retestTimes = r % 5 == 0 ? 1 : 0;
        row.header = {jet::JetDate{d + r / 600.0},
                      "op" + std::to_string(r % 7),
                      std::string(pass ? "PASS" : "FAIL"),
                      pass,
                      12.0 + (r % 100) / 1000.0,
                      2.5 + (r % 37) / 100.0,
                      static_cast<double>(r % 11) / 10.0,
                      std::int64_t{25 + r % 10},
                      std::int64_t{r * 3},
                      r % 3 == 0 ? jet::Value{} : jet::Value{std::string("checked")}};
        log.heads.push_back(std::move(row));
    }
    return log;
}

double FloorSeconds(const std::vector<std::string>& files) {
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& f : files)
            if (benchkit::LibmdbScan(f, "HeadInfoSet") != kRowsPerDay)
                return -1;
        runs.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void ReportHeaders(const fs::path& dir) {
    const fs::path root = dir / "station";
    st::Station station;
    st::Program program;
    program.name = kTp;
    program.testInfo = st::TestInfo{};
    std::vector<std::string> files;
    for (int day = 0; day < kDays; ++day) {
        program.logs.push_back(Day(day));
        files.push_back(st::LogDbFile(root, kTp, program.logs.back()).string());
    }
    station.programs.push_back(std::move(program));
    st::WriteStation(root, station);
    const double floor = FloorSeconds(files);
    Json r = RunPython({"headers", root.string(), kTp});
    if (floor < 0 || !r.is_object() || !r.contains("headers")) {
        std::printf("bench_python: %s failed; no headers ratio\n",
                    floor < 0 ? "the libmdb scan" : "the Python run");
        return;
    }
    const Json& h = r["headers"];
    const double t = h["seconds"].get<double>();
    std::printf("\nStation.headers, %d log databases x %d rows = %d rows (median of 5):\n", kDays,
                kRowsPerDay, h["rows"].get<int>());
    std::printf("  Station.headers                              %8.3f s   peak +%6.1f MB\n", t,
                h["peakGrowthMB"].get<double>());
    std::printf("  floor, libmdb open + scan, every column bound %7.3f s\n", floor);
    std::printf("  ratio: %.2f x the floor (target: at most 2 x)\n", t / floor);

    // Four stations read by four threads at once, against reading them one after another.
    std::vector<std::string> args = {"threads", kTp};
    for (int s = 0; s < 4; ++s) {
        const fs::path copy = dir / ("station" + std::to_string(s));
        fs::remove_all(copy);
        fs::copy(root, copy, fs::copy_options::recursive);
        args.push_back(copy.string());
    }
    Json threads = RunPython(args);
    if (!threads.is_object() || !threads.contains("threads")) {
        std::printf("bench_python: the threads run failed; no ratio\n");
        return;
    }
    const Json& th = threads["threads"];
    const double serial = th["serial"].get<double>(), together = th["threads"].get<double>();
    std::printf("\nStation.headers of 4 stations (median of 3):\n");
    std::printf("  one after another                            %8.3f s\n", serial);
    std::printf("  4 threads at once                            %8.3f s\n", together);
    std::printf("  ratio: %.2f x (target: at most 0.6 x on 2 cores)\n", together / serial);
}

} // namespace

int main(int argc, char** argv) {
    testkit::TempDir temp;
    fs::path dir = temp.path();
    if (argc == 3 && std::string(argv[1]) == "--keep") {
        dir = argv[2];
        fs::create_directories(dir);
    }
    ReportReadMdb(dir);
    ReportHeaders(dir);
    return 0;
}
