// Log-mode selection of a test program with a year of logs: 365 log databases of 500
// [HeadInfoSet] rows (8 columns) each, the program file absent so the sequences come from the
// first log database. Measured in the same run against
//   - the floor: a bare libmdb scan of the same rows binding [SerialNo], the one column the
//     selection needs (a scan binding every column, what SELECT DISTINCT * would have to look
//     at, is printed too), and
//   - what a user does today: a loop of mdb-export over the same tables.
// Targets: at most 1.5 x the floor; at least 10 x faster than the mdb-export loop.
#include "BenchKit.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "testkit/RecordingHost.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <atsreport/Selection.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using benchkit::BestOf;
using benchkit::Timing;

namespace st = testkit::station;
namespace jet = testkit::jet;

constexpr int kDays = 365;
constexpr int kRowsPerDay = 500;
constexpr const char* kTp = "PSU1200";

struct Fixture {
    testkit::TempDir dir;
    std::vector<std::string> logFiles;

    Fixture() {
        st::Program p;
        p.name = kTp;
        p.released = true;
        p.testInfo = st::TestInfo{st::TpInfoRows("PSU-1200", {"Out1", "Out2", "Out3"}, 4, false)};
        st::WriteStation(dir.path(), st::Station{.programs = {p}});

        std::vector<std::string> items;
        for (int i = 0; i < 20; ++i)
            items.push_back("Item" + std::to_string(i));
        for (int d = 0; d < kDays; ++d) {
            st::LogDb log;
            char date[16];
            std::snprintf(date, sizeof date, "2024%02d%02d", 1 + d / 31, 1 + d % 31);
            log.date = date;
            log.headerColumns = {
                {"Operator", jet::ColType::Text, 20},  {"ModelName", jet::ColType::Text, 30},
                {"TestTime", jet::ColType::DateTime},  {"Result", jet::ColType::Text, 10},
                {"Temperature", jet::ColType::Double}, {"Fixture", jet::ColType::Long}};
            for (int r = 0; r < kRowsPerDay; ++r) {
                // Every fifth test is a retest of the unit before it.
                const int unit = d * kRowsPerDay + r - (r % 5 == 4 ? 1 : 0);
                char serial[24];
                std::snprintf(serial, sizeof serial, "SN-%07d", unit);
                log.heads.push_back(
                    {std::string(serial),
                     r % 5 == 4 ? 2 : 1,
                     {std::string(r % 3 ? "Ann" : "Bo"), std::string("PSU-1200"),
                      jet::JetDate{45292.0 + d + r / 1000.0}, std::string(r % 17 ? "PASS" : "FAIL"),
                      21.5 + (r % 10) / 10.0, static_cast<std::int64_t>(r % 4)}});
            }
            log.spcVars = st::SequenceRows(items);
            const auto path = st::LogDbFile(dir.path(), kTp, log);
            st::WriteLogDb(path, log);
            logFiles.push_back(path.string());
        }
    }
};

Fixture* g_fixture = nullptr;

// One selection from scratch; returns the serial numbers collected.
std::size_t Select() {
    g_currentTP = TpContext();
    if (DllSetCurrentTP(kTp, 1) != 1)
        return 0;
    std::size_t serials = 0;
    for (const TestDateEntry& e : g_currentTP.testDates)
        serials += static_cast<std::size_t>(e.serialNumbers.GetCount());
    return serials;
}

// The floor: libmdb reading the same rows with nothing of ours around it.
std::size_t BareScan(bool allColumns) {
    static const std::vector<std::string> serialOnly{"SerialNo"};
    std::size_t rows = 0;
    for (const std::string& file : g_fixture->logFiles) {
        const long n = benchkit::LibmdbScan(file, "HeadInfoSet",
                                            allColumns ? std::vector<std::string>{} : serialOnly);
        if (n < 0)
            return 0;
        rows += static_cast<std::size_t>(n);
    }
    return rows;
}

bool ExportLoop() {
    for (const std::string& file : g_fixture->logFiles)
        if (!benchkit::RunQuiet({"mdb-export", file, "HeadInfoSet"}).ok)
            return false;
    return true;
}

void BM_LogModeSelection(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Select());
}
BENCHMARK(BM_LogModeSelection)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BareLibmdbScan(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BareScan(false));
}
BENCHMARK(BM_BareLibmdbScan)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void Line(const char* what, const Timing& t, const Timing& ours, const char* target) {
    std::printf("%-50s wall %7.1f ms  cpu %7.1f ms   ratio wall %5.2f  cpu %5.2f%s\n", what,
                t.wall * 1e3, t.cpu * 1e3, ours.wall / t.wall, ours.cpu / t.cpu, target);
}

void Summary() {
    const std::size_t expectedRows = static_cast<std::size_t>(kDays) * kRowsPerDay;
    const Timing ours = BestOf(5, [] { return Select() > 0; });
    const Timing floorSerial = BestOf(5, [&] { return BareScan(false) == expectedRows; });
    const Timing floorAll = BestOf(5, [&] { return BareScan(true) == expectedRows; });
    const Timing loop = BestOf(2, ExportLoop);
    std::printf("\nlog-mode selection, %d log databases x %d [HeadInfoSet] rows, best of 5:\n"
                "%-50s wall %7.1f ms  cpu %7.1f ms\n"
                "ratios are the selection's time over the yardstick's:\n",
                kDays, kRowsPerDay, "selection", ours.wall * 1e3, ours.cpu * 1e3);
    if (floorSerial.wall > 0)
        Line("floor: bare libmdb scan, [SerialNo] bound", floorSerial, ours,
             "  (target: at most 1.5)");
    if (floorAll.wall > 0)
        Line("bare libmdb scan, every column bound", floorAll, ours, "");
    if (loop.wall > 0)
        Line("mdb-export loop over the files (best of 2)", loop, ours,
             "  (target: at most 0.1, 10 x faster)");
    else
        std::printf("mdb-export could not be run: no ratio\n");
}

} // namespace

int main(int argc, char** argv) {
    testkit::ScopedHost quiet; // no message boxes are expected; none reach the terminal
    Fixture fixture;
    g_fixture = &fixture;
    g_dataRoot = CString(fixture.dir.root());
    if (Select() == 0) {
        std::fprintf(stderr, "bench_select: the selection failed\n");
        return 1;
    }
    // --profile: selections only, for a profiler (no benchmark framework, no mdb-export).
    if (argc > 1 && std::string(argv[1]) == "--profile") {
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(Select());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summary();
    if (!quiet.host.boxes.empty())
        std::fprintf(stderr, "bench_select: %zu message boxes were shown\n",
                     quiet.host.boxes.size());
    return 0;
}
