// atsreport report over a year of logs: 365 log databases of 500 [HeadInfoSet] rows each, with
// --result and two --var, run as a whole process (start, read, compute, print JSON). Measured in
// the same run against the floor: a bare libmdb scan of [HeadInfoSet] of the same files binding
// the columns the report reads ([SerialNo], [RetestTimes], [Result], [Vout], [Iout]).
// Target: at most 1.5 x the floor. Also printed: the tool's peak resident memory, and the heap
// the figures take per distinct unit (one million units fed in-process), the only memory that
// grows with the data.
#include "BenchKit.h"
#include "station/ReportFigures.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
const char* const kBound[] = {"SerialNo", "RetestTimes", "Result", "Vout", "Iout"};

struct Fixture {
    testkit::TempDir dir;
    std::vector<std::string> logFiles;

    Fixture() {
        st::Program p;
        p.name = kTp;
        p.released = true;
        p.testInfo = st::TestInfo{st::TpInfoRows("PSU-1200", {"Out1"}, 1, false)};
        st::WriteStation(dir.path(), st::Station{.programs = {p}});
        for (int d = 0; d < kDays; ++d) {
            st::LogDb log;
            const std::chrono::year_month_day day{
                std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + std::chrono::days{d}};
            char date[16];
            std::snprintf(date, sizeof date, "%04d%02u%02u", static_cast<int>(day.year()),
                          static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
            log.date = date;
            log.headerColumns = {{"Operator", jet::ColType::Text, 20},
                                 {"TestTime", jet::ColType::DateTime},
                                 {"Vout", jet::ColType::Double},
                                 {"Iout", jet::ColType::Double},
                                 {"Result", jet::ColType::Text, 10}};
            for (int r = 0; r < kRowsPerDay; ++r) {
                // Every fifth test is a retest of the unit before it.
                const int unit = d * kRowsPerDay + r - (r % 5 == 4 ? 1 : 0);
                char serial[24];
                std::snprintf(serial, sizeof serial, "SN-%07d", unit);
                log.heads.push_back(
                    {std::string(serial),
                     r % 5 == 4 ? 2 : 1,
                     {std::string(r % 3 ? "Ann" : "Bo"), jet::JetDate{45292.0 + d + r / 1000.0},
                      12.0 + (r % 41 - 20) / 1000.0, 2.0 + (r % 13) / 100.0,
                      std::string(r % 17 ? "PASS" : "FAIL")}});
            }
            const auto path = st::LogDbFile(dir.path(), kTp, log);
            st::WriteLogDb(path, log);
            logFiles.push_back(path.string());
        }
    }
};

Fixture* g_fixture = nullptr;

// The floor: libmdb reading the same rows and columns with nothing of ours around it.
std::size_t BareScan() {
    static const std::vector<std::string> bound(std::begin(kBound), std::end(kBound));
    std::size_t rows = 0;
    for (const std::string& file : g_fixture->logFiles) {
        const long n = benchkit::LibmdbScan(file, "HeadInfoSet", bound);
        if (n < 0)
            return 0;
        rows += static_cast<std::size_t>(n);
    }
    return rows;
}

long g_toolRssKb = 0;

// The report as a user runs it: log databases read one per core (--jobs default), or `jobs`.
bool Report(const char* jobs = "0") {
    const benchkit::Run run = benchkit::RunQuiet(
        {ATSREPORT_TOOL_PATH, "--root", g_fixture->dir.root(), "--json", "report", kTp, "--result",
         "Result=PASS", "--var", "Vout=11.9:12.1", "--var", "Iout", "--jobs", jobs});
    g_toolRssKb = run.maxRssKb;
    return run.ok;
}

// Heap taken by the figures per distinct unit: a million units of 10-character serial numbers,
// one test each.
double HeapBytesPerUnit() {
    constexpr int kUnits = 1000000;
    // Large vectors come from mmap, which uordblks leaves out: count both.
    auto held = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = held();
    auto acc = std::make_unique<atsreport::station::ReportAccumulator>(
        atsreport::station::ReportSpec{"Result", "PASS", {}});
    acc->BeginDay(20240101);
    char serial[24];
    for (int u = 0; u < kUnits; ++u) {
        std::snprintf(serial, sizeof serial, "SN-%07d", u);
        acc->AddTest(serial, 1, "PASS", {});
    }
    const std::size_t after = held();
    return static_cast<double>(after - before) / kUnits;
}

void BM_ReportProcess(benchmark::State& state) {
    for (auto _ : state)
        if (!Report())
            state.SkipWithError("the report failed");
}
BENCHMARK(BM_ReportProcess)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BareLibmdbScan(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BareScan());
}
BENCHMARK(BM_BareLibmdbScan)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void Summary() {
    const std::size_t expectedRows = static_cast<std::size_t>(kDays) * kRowsPerDay;
    const Timing serial = BestOf(5, [] { return Report("1"); });
    const Timing ours = BestOf(5, [] { return Report(); });
    const Timing floor = BestOf(5, [&] { return BareScan() == expectedRows; });
    std::printf("\nreport --result, two --var, %d log databases x %d [HeadInfoSet] rows, best of "
                "5:\n",
                kDays, kRowsPerDay);
    std::printf("%-52s wall %7.1f ms  cpu %7.1f ms\n", "atsreport report --jobs 1 (whole process)",
                serial.wall * 1e3, serial.cpu * 1e3);
    std::printf("%-52s wall %7.1f ms  cpu %7.1f ms\n",
                "atsreport report, one job per core (whole process)", ours.wall * 1e3,
                ours.cpu * 1e3);
    std::printf("%-52s wall %7.1f ms  cpu %7.1f ms\n", "floor: bare libmdb scan, 5 columns bound",
                floor.wall * 1e3, floor.cpu * 1e3);
    if (ours.wall > 0 && floor.wall > 0)
        std::printf("ratio report / single-threaded floor: wall %.2f (--jobs 1: %.2f)  cpu %.2f "
                    "(target: wall at most 0.7 on 2 cores)\n",
                    ours.wall / floor.wall, serial.wall / floor.wall, ours.cpu / floor.cpu);
    std::printf("tool's peak resident memory: %.1f MB\n", static_cast<double>(g_toolRssKb) / 1024);
    std::printf(
        "heap per distinct unit (1,000,000 units fed): %.0f bytes (map entry estimate %zu)\n",
        HeapBytesPerUnit(), atsreport::station::ReportAccumulator::BytesPerUnit());
}

} // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    if (argc == 3 && std::string(argv[1]) == "--keep") {
        // The station stays for a profiler: copied where asked.
        std::filesystem::copy(fixture.dir.path(), argv[2],
                              std::filesystem::copy_options::recursive);
        return 0;
    }
    g_fixture = &fixture;
    if (!Report()) {
        std::fprintf(stderr, "bench_report: the report failed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summary();
    return 0;
}
