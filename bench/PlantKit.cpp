/*
 * Builds the generated plant. WriteStation writes one station's catalogue and program through the
 * station builder, then a log database for each day through WriteDay. Tests gives the test list
 * every day shares, and Serial names each unit. WriteDay generates its rows by index from that
 * list through lambdas that hold references, so the list must outlive WriteDatabase.
 */
#include "PlantKit.h"

#include "testkit/JetWriter.h"
#include "testkit/StationBuilder.h"

#include <chrono>
#include <cstdio>

namespace plantkit {

namespace fs = std::filesystem;
namespace jet = testkit::jet;
namespace st = testkit::station;
using jet::ColType;

std::string Serial(int station, int day, int unit) {
    char s[32];
    // For example, station 2, day 5 and unit 17 give "S2-005-0017".
    std::snprintf(s, sizeof s, "S%d-%03d-%04d", station, day, unit);
    return s;
}

std::vector<Test> Tests(int units) {
    std::vector<Test> tests;
    for (int u = 0; u < units; ++u) {
        tests.push_back({u, 1});
        // Units 0, 20, 40 and so on are tested twice, so 200 units give 210 tests.
        if (u % kRetestEvery == 0)
            tests.push_back({u, 2});
    }
    return tests;
}

namespace {

void WriteDay(const fs::path& path, int station, int day, const std::vector<Test>& tests) {
    const double date = 45292.0 + day; // 2024-01-01 + day
    jet::Table head;
    head.name = "HeadInfoSet";
    head.columns = {{"SerialNo", ColType::Text, 30}, {"RetestTimes", ColType::Integer},
                    {"TestTime", ColType::DateTime}, {"Operator", ColType::Text, 20},
                    {"Result", ColType::Text, 10},   {"Vout", ColType::Double}};
    head.rowCount = tests.size();
    // Row i is tested at 0.3 of the day plus i/2000. Operator "bo" goes on every third row,
    // starting at 0. FAIL marks only the first test of a retested unit. Vout runs from 11.95 to
    // 12.05.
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
        // Row i belongs to test i / kSpcPerUnit with sequence i % kSpcPerUnit; for example, i = 45
        // gives test 2, sequence 5. Sequence 0 is the TestResult row.
        const Test& t = tests[i / kSpcPerUnit];
        const int seq = static_cast<int>(i % kSpcPerUnit);
        row = {Serial(station, day, t.unit), static_cast<std::int64_t>(seq),
               std::string(seq == 0 ? "TestResult" : "Vout"), "Item " + std::to_string(seq),
               std::to_string(11.9 + static_cast<double>(i % 23) / 100)};
    };
    jet::WriteDatabase(path, {head, spc});
}

} // namespace

// A station: a small catalogue, the program's file and TestInfo.mdb, and a log database a day.
fs::path WriteStation(const fs::path& base, int station, const Size& size) {
    // Station 0 is written as station-1.
    const fs::path root = base / ("station-" + std::to_string(station + 1));
    st::Station s;
    testkit::catalogue::TestItemFile sys;
    sys.testResults = {{"Voltage", "Vout", "Output voltage", 1, 0, 0}};
    s.testItemFiles[0] = sys;
    s.vectors = std::vector<testkit::catalogue::VectorDef>{}; // a station has one, if empty
    // Slots 1 to 5 get empty files, and slot 0 holds the file with the Voltage result.
    for (std::size_t i = 1; i < 6; ++i)
        s.testItemFiles[i] = testkit::catalogue::TestItemFile{};
    st::Program p;
    p.name = kTp;
    st::ProgramFile file;
    // The first half of the stations build PSU-12 and the rest PSU-24; with 8 stations, 0 to 3 are
    // PSU-12.
    file.modelName = station < size.stations / 2 ? "PSU-12" : "PSU-24";
    file.testItemLists[0] = {st::TestItem("Voltage")};
    p.file = file;
    p.released = true;
    st::TestInfo info;
    info.tpInfo = st::TpInfoRows(file.modelName, {"Output 1"}, 1, false);
    p.testInfo = info;
    s.programs = {p};
    st::WriteStation(root, s);
    // One list serves every day, so each day logs the same units and retests.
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

} // namespace plantkit
