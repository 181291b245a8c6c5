// DllGetHeaderVarValue for 1,000 units of a station whose [UUTRetest] holds 20,000 rows (20 tests
// per unit) and whose 40 log databases hold 500 [HeadInfoSet] rows each, against the floor: a bare
// libmdb open of the same two databases with a scan of the same two tables, every column bound,
// measured in the same run. Also reports a stricter floor that binds only the columns the query
// reads. Target: at most 1.5 x the floor per call.
#include "BenchKit.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "testkit/JetWriter.h"
#include "testkit/RecordingHost.h"
#include "testkit/TempDir.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/HeaderValues.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace jet = testkit::jet;

constexpr int kUnits = 1000;
constexpr int kTestsPerUnit = 20;
constexpr int kRowsPerLog = 500;
constexpr int kDays = kUnits * kTestsPerUnit / kRowsPerLog;
constexpr const char* kTp = "BenchTP";

// Test k of unit u is test number g = k * kUnits + u of the station, on day g / kRowsPerLog: a day
// holds one test of each of 500 units, and a unit's first and last tests are 38 days apart.
int DayOf(int unit, int test) {
    return (test * kUnits + unit) / kRowsPerLog;
}

std::string Serial(int unit) {
    char s[32];
    std::snprintf(s, sizeof s, "SN%06d-%c", unit * 37 % 1000000, 'A' + unit % 26);
    return s;
}

double DayDate(int day) {
    return COleDateTime(2024, 1, 1, 0, 0, 0).m_dt + day;
}

std::string DateText(int day) {
    return COleDateTime(DayDate(day)).Format("%Y%m%d").str();
}

struct Station {
    testkit::TempDir dir;

    std::string LogDir() const { return (dir.path() / "Log" / kTp).string(); }
    std::string TestInfo() const { return LogDir() + "/TestInfo.mdb"; }
    std::string LogDb(int day) const { return LogDir() + "/" + kTp + "@" + DateText(day) + ".mdb"; }

    Station() {
        jet::Table retests;
        retests.name = "UUTRetest";
        retests.columns = {{"ID", jet::ColType::Long},
                           {"SerialNo", jet::ColType::Text, 50},
                           {"RetestTime", jet::ColType::DateTime},
                           {"Times", jet::ColType::Integer}};
        retests.rowCount = kUnits * kTestsPerUnit;
        retests.generate = [](std::size_t g, jet::Row& row) {
            const int unit = static_cast<int>(g) % kUnits, test = static_cast<int>(g) / kUnits;
            row = {static_cast<std::int64_t>(g + 1), Serial(unit),
                   jet::JetDate{DayDate(DayOf(unit, test)) + 0.4},
                   static_cast<std::int64_t>(test + 1)};
        };
        jet::WriteDatabase(TestInfo(), {retests});

        for (int day = 0; day < kDays; ++day) {
            jet::Table head;
            head.name = "HeadInfoSet";
            head.columns = {{"ID", jet::ColType::Long},
                            {"SerialNo", jet::ColType::Text, 50},
                            {"RetestTimes", jet::ColType::Integer},
                            {"ModelNo", jet::ColType::Text, 50},
                            {"Operator", jet::ColType::Text, 50},
                            {"Station", jet::ColType::Long},
                            {"TestTime", jet::ColType::DateTime},
                            {"Passed", jet::ColType::YesNo},
                            {"Temperature", jet::ColType::Double}};
            head.rowCount = kRowsPerLog;
            head.generate = [day](std::size_t i, jet::Row& row) {
                const int g = day * kRowsPerLog + static_cast<int>(i);
                const int unit = g % kUnits, test = g / kUnits;
                row = {static_cast<std::int64_t>(i + 1),
                       Serial(unit),
                       static_cast<std::int64_t>(test + 1),
                       std::string("PSU-2400-REV") + static_cast<char>('A' + test % 5),
                       "operator " + std::to_string(unit % 17),
                       std::int64_t{6100},
                       jet::JetDate{DayDate(day) + 0.4},
                       unit % 9 != 0,
                       20.0 + unit % 13 * 0.25};
            };
            jet::WriteDatabase(LogDb(day), {head});
        }
    }
};

Station& Data() {
    static Station station;
    return station;
}

// ---- the library ----------------------------------------------------------------------------

void SelectProgram() {
    g_dataRoot = CString(Data().dir.root());
    g_currentTP = TpContext();
    g_currentTP.name = kTp;
}

// One call; flag alternates between the first and the last test.
bool LibraryCall(int unit) {
    CString value = DllGetHeaderVarValue(CString(Serial(unit)), "Operator", unit % 2);
    benchmark::DoNotOptimize(value.c_str());
    return value == CString("operator " + std::to_string(unit % 17));
}

// ---- the floor: libmdb alone --------------------------------------------------------------

bool FloorCall(int unit, bool onlyUsedColumns) {
    const int flag = unit % 2;
    const int day = DayOf(unit, flag ? kTestsPerUnit - 1 : 0);
    using Columns = std::vector<std::string>;
    const Columns retest = onlyUsedColumns ? Columns{"SerialNo", "RetestTime", "Times"} : Columns{};
    const Columns head =
        onlyUsedColumns ? Columns{"SerialNo", "RetestTimes", "Operator"} : Columns{};
    return benchkit::LibmdbScan(Data().TestInfo(), "UUTRetest", retest) == kUnits * kTestsPerUnit &&
           benchkit::LibmdbScan(Data().LogDb(day), "HeadInfoSet", head) == kRowsPerLog;
}

// ---- timing ----------------------------------------------------------------------------------

// Calls for every step-th unit; seconds per call.
template <class Call> double SecondsPerCall(Call call, int step) {
    auto start = std::chrono::steady_clock::now();
    int calls = 0;
    for (int unit = 0; unit < kUnits; unit += step, ++calls)
        if (!call(unit)) {
            std::fprintf(stderr, "bench_header: wrong answer for unit %d\n", unit);
            return -1;
        }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

template <class Call> double BestOf(int runs, int step, Call call) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        double t = SecondsPerCall(call, step);
        if (t < 0)
            return -1;
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

void BM_HeaderVarValue(benchmark::State& state) {
    testkit::ScopedHost host;
    SelectProgram();
    int unit = 0;
    for (auto _ : state)
        if (!LibraryCall(unit++ % kUnits))
            state.SkipWithError("wrong header value");
    if (!host.host.boxes.empty())
        state.SkipWithError(host.host.boxes.front().text.c_str());
}
BENCHMARK(BM_HeaderVarValue)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FloorLibmdbScan(benchmark::State& state) {
    int unit = 0;
    for (auto _ : state)
        if (!FloorCall(unit++ % kUnits, false))
            state.SkipWithError("libmdb scan failed");
}
BENCHMARK(BM_FloorLibmdbScan)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void Summary() {
    testkit::ScopedHost host;
    SelectProgram();
    // Every unit through the library; the floor, many times slower, on every tenth unit (its
    // cost does not depend on the unit: the same two tables are scanned whole).
    const double ours = BestOf(2, 1, LibraryCall);
    const double floor = BestOf(2, 10, [](int u) { return FloorCall(u, false); });
    const double strict = BestOf(2, 10, [](int u) { return FloorCall(u, true); });
    if (ours < 0 || floor < 0 || strict < 0 || !host.host.boxes.empty()) {
        std::printf("\nbench_header: a run failed; no ratio\n");
        return;
    }
    std::printf("\nDllGetHeaderVarValue, %d units, [UUTRetest] %d rows, %d log databases of %d "
                "[HeadInfoSet] rows (best of 2 passes; the floor over every tenth unit):\n",
                kUnits, kUnits * kTestsPerUnit, kDays, kRowsPerLog);
    std::printf("  library:                                %8.3f ms per call\n", ours * 1e3);
    std::printf("  floor, libmdb open + scan, all columns: %8.3f ms per call\n", floor * 1e3);
    std::printf("  libmdb open + scan, used columns only:  %8.3f ms per call\n", strict * 1e3);
    std::printf("ratio: %.2f x the floor (target: at most 1.5 x); %.2f x the used-columns scan\n",
                ours / floor, ours / strict);
}

} // namespace

int main(int argc, char** argv) {
    Data(); // written before anything is timed
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summary();
    return 0;
}
