// Full scan of a 200,000-row table (Integer, Text of about 20 characters, Long, Yes/No,
// Date/Time) with every field read through CDaoRecordset::GetFieldValue, against mdb-export of
// the same table measured in the same run. Also reports the process's peak resident memory
// against the file's size. Then the tool's db command against mdb-export and mdb-json.
//
// Usage: bench_db [--db FILE] [benchmark options]. Without --db the database is written into a
// temporary folder by a child process (bench_db --make-db FILE), so the writer's memory does not
// count in this process's peak. Targets: at least 5 x mdb-export's rows/s; peak memory under
// 2 x the file size + 32 MB.
#include "BenchKit.h"
#include "db/Dao.h"
#include "testkit/JetWriter.h"
#include "testkit/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr std::size_t kRows = 200000;
constexpr const char* kTable = "Bench";
std::string g_dbPath;

void MakeDatabase(const std::string& path, std::size_t rows) {
    namespace jet = testkit::jet;
    jet::Table t;
    t.name = kTable;
    t.columns = {{"Seq", jet::ColType::Integer},
                 {"Serial", jet::ColType::Text, 30},
                 {"Count", jet::ColType::Long},
                 {"Passed", jet::ColType::YesNo},
                 {"Tested", jet::ColType::DateTime}};
    t.rowCount = rows;
    t.generate = [](std::size_t i, jet::Row& row) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "SN-%06zu-%c%c%c-UNIT%02zu", i,
                      'A' + static_cast<int>(i % 26), 'A' + static_cast<int>(i / 26 % 26),
                      'A' + static_cast<int>(i / 676 % 26), i % 97);
        row = {static_cast<std::int64_t>(i % 30000), std::string(serial),
               static_cast<std::int64_t>(i * 7), i % 3 == 0,
               jet::JetDate{45000.0 + static_cast<double>(i) / 1000.0}};
    };
    jet::WriteDatabase(path, {t});
}

// Runs a program with its output thrown away; returns its wall time in seconds, or -1, and
// its peak resident memory in MB when asked.
double TimeProgram(const std::vector<std::string>& args, double* peakMb = nullptr) {
    benchkit::Run run;
    const benchkit::Timing t =
        benchkit::Measure([&] { return (run = benchkit::RunQuiet(args)).ok; });
    if (peakMb && run.ok)
        *peakMb = static_cast<double>(run.maxRssKb) / 1024.0;
    return t.wall;
}

// One full scan; returns the rows read.
std::size_t Scan() {
    CDaoDatabase db;
    db.Open(CString(g_dbPath));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, "SELECT * FROM [Bench]");
    COleVariant seq, serial, count, passed, tested;
    std::size_t rows = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetFieldValue("[Seq]", seq);
        rs.GetFieldValue("[Serial]", serial);
        rs.GetFieldValue("[Count]", count);
        rs.GetFieldValue("[Passed]", passed);
        rs.GetFieldValue("[Tested]", tested);
        benchmark::DoNotOptimize(seq.iVal);
        benchmark::DoNotOptimize(serial.strVal.c_str());
        benchmark::DoNotOptimize(count.lVal);
        benchmark::DoNotOptimize(passed.boolVal);
        benchmark::DoNotOptimize(tested.date);
        ++rows;
    }
    return rows;
}

void BM_FullScan(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state)
        rows = Scan();
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double BestOf(int runs, double (*once)()) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        double t = once();
        if (t > 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

double TimeOurScan() {
    auto start = std::chrono::steady_clock::now();
    if (Scan() != kRows)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeMdbExport() {
    return TimeProgram({"mdb-export", g_dbPath, kTable});
}

// The tool's db command against the mdbtools command-line tool for the same form, side by side:
// JSON against mdb-export, the table form against mdb-json (best of 3 each). Each row is
// written as it is read, so the tool's peak memory must not grow with the table: it is compared
// with the same command on a table of a tenth of the rows. Target: at least 2 x as fast.
void ToolSummary(const std::string& smallDb) {
    const std::string tool = ATSREPORT_TOOL_PATH;
    if (tool.empty()) {
        std::printf("the atsreport tool is not built: no tool comparison\n");
        return;
    }
    struct Form {
        const char* name;
        std::vector<std::string> ours;
        std::vector<std::string> theirs;
    } forms[] = {
        {"--json db", {tool, "--json", "db", g_dbPath, kTable}, {"mdb-export", g_dbPath, kTable}},
        {"db (table)", {tool, "db", g_dbPath, kTable}, {"mdb-json", g_dbPath, kTable}},
    };
    std::printf("\natsreport db on the same %zu-row table (best of 3, output to /dev/null):\n",
                kRows);
    for (Form& f : forms) {
        double ours = -1, theirs = -1, peak = 0, smallPeak = 0;
        for (int i = 0; i < 3; ++i) {
            double p = 0;
            double t = TimeProgram(f.ours, &p);
            if (t > 0 && (ours < 0 || t < ours))
                ours = t;
            peak = std::max(peak, p);
            t = TimeProgram(f.theirs);
            if (t > 0 && (theirs < 0 || t < theirs))
                theirs = t;
        }
        std::vector<std::string> small = f.ours;
        std::replace(small.begin(), small.end(), g_dbPath, smallDb);
        TimeProgram(small, &smallPeak);
        std::printf("  atsreport %-10s %.3f s (%.0f rows/s), peak %.1f MB (%.1f MB at %zu rows)\n",
                    f.name, ours, ours > 0 ? kRows / ours : 0.0, peak, smallPeak, kRows / 10);
        if (theirs > 0 && ours > 0)
            std::printf("  %-20s %.3f s; ratio %.2f x (target: at least 2 x)\n",
                        f.theirs[0].c_str(), theirs, theirs / ours);
        else
            std::printf("  %s could not be run: no ratio\n", f.theirs[0].c_str());
    }
}

void Summary() {
    double ours = BestOf(5, TimeOurScan);
    double theirs = BestOf(3, TimeMdbExport);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    double fileMb = static_cast<double>(std::filesystem::file_size(g_dbPath)) / (1024.0 * 1024.0);
    double boundMb = 2 * fileMb + 32;
    std::printf(
        "\ndb full scan, %zu rows x 5 fields through GetFieldValue (best of 5): %.0f rows/s\n",
        kRows, ours > 0 ? kRows / ours : 0.0);
    if (theirs > 0)
        std::printf("mdb-export of the same table (best of 3):                      %.0f rows/s\n"
                    "ratio: %.1f x mdb-export (target: at least 5 x)\n",
                    kRows / theirs, theirs / ours);
    else
        std::printf("mdb-export could not be run: no ratio\n");
    std::printf(
        "peak resident memory: %.1f MB; file %.1f MB; bound 2 x file + 32 MB = %.1f MB (%s)\n",
        peakMb, fileMb, boundMb, peakMb < boundMb ? "within" : "OVER");
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    std::string makeDb;
    for (int i = 0; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--make-db") == 0)
            makeDb = argv[++i];
        else if (i + 1 < argc && std::strcmp(argv[i], "--db") == 0)
            g_dbPath = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (!makeDb.empty()) {
        MakeDatabase(makeDb, kRows);
        MakeDatabase(makeDb + ".small", kRows / 10);
        return 0;
    }
    std::unique_ptr<testkit::TempDir> dir;
    if (g_dbPath.empty()) {
        dir = std::make_unique<testkit::TempDir>();
        g_dbPath = (dir->path() / "bench.mdb").string();
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        if (TimeProgram({self, "--make-db", g_dbPath}) < 0) {
            std::fprintf(stderr, "bench_db: could not write %s\n", g_dbPath.c_str());
            return 1;
        }
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summary();
    if (dir)
        ToolSummary(g_dbPath + ".small");
    return 0;
}
