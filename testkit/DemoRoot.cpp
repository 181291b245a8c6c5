/*
 * Builds a demonstration data root and writes it through WriteStation. It fills a catalogue with
 * system and user test items and two vectors, and defines three programs with their test item
 * lists. The two released programs also get generated days of logs with retest records. All
 * generated numbers come from a seeded generator, so every run writes the same root. The enum
 * values are the data type indexes written into the catalogue's DataType columns and used to pick
 * document vector slots.
 */
#include "testkit/DemoRoot.h"

#include "testkit/NamedValues.h"
#include "testkit/StationBuilder.h"
#include "tpfile/TpDocument.h"

#include <cstdio>

namespace testkit {
namespace {

namespace st = station;
using catalogue::TestItemFile;
using catalogue::VarRow;
using catalogue::VectorDef;

// Data type indexes the catalogue uses.
enum : int {
    kFloat = 0,
    kInteger = 1,
    kString = 4,
    kFloatLoads = 6,
    kHexString = 9,
    kFloatGrowable = 10,
    kTimeSpan = 14,
    kLoadNames = 18,
    kTempProfile = 21,
    kLoadMap = 22,
    kChart = 100,
    kFloatLamps = 110,
    kIntegerLamps = 111,
};

// One variable of a test item: call name, display name and data type index.
struct VarDef {
    const char* callName;
    const char* showName;
    int type;
};

// A test item by name, with the variables written to TestCondition and to TestResult.
struct ItemDef {
    const char* name;
    std::vector<VarDef> conditions;
    std::vector<VarDef> results;
};

int ArraySize(int type) {
    // Lamp arrays get 64 entries and per-load arrays 32; every other type gets 0 in ArraySize.
    return type == kFloatLamps || type == kIntegerLamps ? 64
           : type == kFloatLoads || type == kLoadNames  ? 32
                                                        : 0;
}

void AddItems(TestItemFile& f, const std::vector<ItemDef>& items) {
    for (const ItemDef& item : items) {
        // IDs restart at 1 for each item and run on from conditions into results: Voltage gets
        // VSet 1, VLimit 2, VOut 3.
        int id = 1;
        for (const VarDef& v : item.conditions)
            f.testConditions.push_back(
                VarRow{item.name, v.callName, v.showName, id++, v.type, ArraySize(v.type)});
        for (const VarDef& v : item.results)
            f.testResults.push_back(
                VarRow{item.name, v.callName, v.showName, id++, v.type, ArraySize(v.type)});
    }
}

// 28 system-defined test items of a power supply and lamp panel station.
TestItemFile SystemItems() {
    TestItemFile f;
    // Global parameters have no test-item name; GlobalParameterTable does not write that column.
    f.globalParameters = {{std::nullopt, "LoadCount", "Number of loads", 1, kInteger, 0},
                          {std::nullopt, "Operator", "Operator", 2, kString, 0},
                          {std::nullopt, "LoadNames", "Load names", 3, kLoadNames, 32}};
    // Rows are appended in this order, each item's conditions to TestCondition and its results to
    // TestResult.
    AddItems(
        f,
        {
            {"Insulation",
             {{"Duration", "Duration", kTimeSpan}},
             {{"Resistance", "Resistance (MOhm)", kFloat}}},
            {"Hipot",
             {{"VTest", "Test voltage (V)", kFloat}},
             {{"Leakage", "Leakage (mA)", kFloat}}},
            {"Ground bond",
             {{"ITest", "Test current (A)", kFloat}},
             {{"RGround", "Resistance (mOhm)", kFloat}}},
            {"Leakage current", {}, {{"ILeak", "Leakage (uA)", kFloat}}},
            {"Voltage",
             {{"VSet", "Set voltage (V)", kFloat}, {"VLimit", "Limits per load", kFloatLoads}},
             {{"VOut", "Output voltage", kFloatLoads}}},
            {"Current",
             {{"ISet", "Set current (A)", kFloat}},
             {{"IOut", "Output current", kFloatLoads}}},
            {"Ripple",
             {},
             {{"Vpp", "Ripple (mVpp)", kFloatLoads}, {"Trace", "Ripple trace", kChart}}},
            {"Efficiency",
             {{"PIn", "Input power (W)", kFloat}},
             {{"Eta", "Efficiency (%)", kFloat}}},
            {"Power factor", {}, {{"PF", "Power factor", kFloat}}},
            {"Load regulation",
             {{"Steps", "Load steps", kFloatGrowable}},
             {{"Dev", "Deviation per load", kFloatLoads}}},
            {"Line regulation",
             {{"VIn", "Input voltages", kFloatGrowable}},
             {{"Dev", "Deviation (%)", kFloat}}},
            {"Short circuit", {}, {{"IShort", "Short-circuit current", kFloatLoads}}},
            {"Over-voltage protection", {}, {{"VTrip", "Trip voltage (V)", kFloat}}},
            {"Over-current protection", {}, {{"ITrip", "Trip current per load", kFloatLoads}}},
            {"Over-temperature",
             {{"Profile", "Temperature profile", kTempProfile}},
             {{"TTrip", "Trip temperature", kFloat}}},
            {"Start-up time", {}, {{"TStart", "Start-up time (ms)", kFloat}}},
            {"Hold-up time", {}, {{"THold", "Hold-up time (ms)", kFloat}}},
            {"Rise time", {}, {{"TRise", "Rise time (ms)", kFloatLoads}}},
            {"Fall time", {}, {{"TFall", "Fall time (ms)", kFloatLoads}}},
            {"Overshoot", {}, {{"VPeak", "Overshoot (%)", kFloatLoads}}},
            {"Inrush current", {}, {{"IPeak", "Inrush peak (A)", kFloat}}},
            {"No-load power", {}, {{"PIdle", "No-load power (W)", kFloat}}},
            {"Fan speed", {}, {{"Rpm", "Fan speed (rpm)", kInteger}}},
            {"Temperature", {}, {{"TCase", "Case temperature", kFloat}}},
            {"Lamps",
             {{"Brightness", "Brightness per lamp", kFloatLamps}},
             {{"LampOk", "Lamp passed", kIntegerLamps}, {"Lux", "Light per lamp", kFloatLamps}}},
            {"Buzzer", {}, {{"Level", "Sound level (dB)", kFloat}}},
            {"Relay", {{"Map", "Relay map", kLoadMap}}, {{"Cycles", "Switching cycles", kInteger}}},
            {"Waveform", {}, {{"Trace", "Output waveform", kChart}}},
        });
    return f;
}

// 12 user-defined test items.
TestItemFile UserItems() {
    // The user file has no global parameters, only item rows.
    TestItemFile f;
    AddItems(f,
             {
                 {"Burn-in",
                  {{"Hours", "Hours", kInteger}, {"Profile", "Temperature profile", kTempProfile}},
                  {{"Samples", "Samples", kFloatGrowable}}},
                 {"Label", {}, {{"SerialCode", "Serial code", kHexString}}},
                 {"Barcode scan", {}, {{"Code", "Scanned code", kString}}},
                 {"Firmware version", {}, {{"Version", "Firmware version", kString}}},
                 {"Calibration",
                  {{"Points", "Calibration points", kFloatGrowable}},
                  {{"Gain", "Gain", kFloat}}},
                 {"Visual check", {}, {{"Ok", "Passed", kInteger}}},
                 {"Packaging", {}, {{"Weight", "Weight (g)", kFloat}}},
                 {"Serial code write", {}, {{"Written", "Written code", kHexString}}},
                 {"EEPROM check", {}, {{"Crc", "Checksum", kInteger}}},
                 {"LED colour", {}, {{"Hue", "Hue per lamp", kFloatLamps}}},
                 {"Display check", {}, {{"Ok", "Passed", kInteger}}},
                 {"Final audit", {{"Operator", "Auditor", kString}}, {{"Ok", "Passed", kInteger}}},
             });
    return f;
}

// Each vector's data type is one that items use as a condition type, and its own table lists the
// fields a value of it holds.
std::vector<VectorDef> Vectors() {
    return {
        {1,
         "Temperature profile",
         kTempProfile,
         "TempProfile",
         {{1, kFloat, "Temp", "Temperature", 0}, {2, kTimeSpan, "Hold", "Hold time", 0}}},
        {2,
         "Load map",
         kLoadMap,
         "LoadMap",
         {{1, kLoadNames, "Name", "Load name", 32}, {2, kInteger, "Slot", "Slot", 0}}},
    };
}

// A named time-span value of the given number of seconds.
CVariant Span(const char* name, int seconds) {
    CVariant v;
    v.SetName(name);
    v.SetDateTimeSpan(seconds);
    return v;
}

CVector Profile(const char* name, int temperature, int holdSeconds) {
    CVector v;
    v.name = name;
    // Values in the order of the TempProfile table's rows: Temp, then Hold.
    v.values = {NamedValue("Temp", kFloat, temperature), Span("Hold", holdSeconds)};
    // valueCount is kept equal to the number of values set above.
    v.valueCount = static_cast<int>(v.values.size());
    return v;
}

// A small deterministic generator, so the demo is the same on every machine.
struct Random {
    unsigned state;
    int Below(int n) {
        // One linear congruential step, wrapping modulo 2^32 through unsigned arithmetic; the
        // result is taken from the upper bits, since the low bits of such a generator repeat
        // quickly.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    }
};

std::string DateText(int year, int month, int day) {
    char buf[40];
    // Eight digits with zero padding: (1, 2, 3) gives "00010203".
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
    return buf;
}

const char* const kOperators[] = {"ann", "bo", "chen", "dara", "eli"};

// Days of logs: `unitsPerDay` units a day (give or take a few), about one in eight retested,
// most on the same day and some on the next. Header columns: Operator, TestTime, the program's
// measured values and Result.
void AddLogs(st::Program& p, const std::string& serialPrefix, int days, int unitsPerDay,
             const std::vector<std::string>& sequences, unsigned seed) {
    // Each program has its own seed, so programs differ from each other yet are the same on every
    // run.
    Random rnd{seed};
    const std::vector<jet::Column> columns = {{"Operator", jet::ColType::Text, 20},
                                              {"TestTime", jet::ColType::DateTime},
                                              {"Vout", jet::ColType::Double},
                                              {"Iout", jet::ColType::Double},
                                              {"Result", jet::ColType::Text, 8}};
    st::TestInfo info;
    // Keeps the program's tpInfo rows; retests are gathered fresh over all days.
    info.tpInfo = p.testInfo ? p.testInfo->tpInfo : std::vector<st::TpInfoRow>{};
    std::vector<st::HeadRow> carried; // failed units retested the next morning
    int serial = 0;
    for (int d = 0; d < days; ++d) {
        st::LogDb log;
        log.date = DateText(2024, 3, 1 + d);
        log.headerColumns = columns;
        log.spcVars = st::SequenceRows(sequences);
        int minute = 0;
        auto test = [&](const std::string& sn, int times) {
            // The hour and minute are taken before the clock advances. Tests start at 8:00 and
            // each takes 7 to 11 minutes.
            const int hour = 8 + minute / 60, min = minute % 60;
            minute += 7 + rnd.Below(5);
            // A test passes unless Below(8) returns 0, so about seven in eight pass.
            const bool pass = rnd.Below(8) != 0;
            // Below(200) - 100 spans -100 to 99, so Vout lies between 11.9 and 12.099; Iout lies
            // between 2.0 and 2.099.
            const double vout = 12.0 + (rnd.Below(200) - 100) / 1000.0;
            const double iout = 2.0 + rnd.Below(100) / 1000.0;
            log.heads.push_back({sn,
                                 times,
                                 {std::string(kOperators[(d + minute / 120) % 5]),
                                  st::Date(2024, 3, 1 + d, hour, min), vout, iout,
                                  std::string(pass ? "PASS" : "FAIL")}});
            // Every test is also recorded as a retest row with the same serial, time and count.
            info.retests.push_back({sn, st::Date(2024, 3, 1 + d, hour, min), times});
            return pass;
        };
        // Units carried from the day before are tested first, with their retest count raised by
        // one.
        for (const st::HeadRow& h : carried)
            test(*h.serialNo, *h.retestTimes + 1);
        carried.clear();
        // The day's new units run from unitsPerDay - 3 to unitsPerDay + 3: 50 gives 47 to 53.
        const int units = unitsPerDay - 3 + rnd.Below(7);
        for (int u = 0; u < units; ++u) {
            char sn[32];
            // Serials run on across days: prefix "PSU24" and serial 1 give "PSU2400001".
            std::snprintf(sn, sizeof sn, "%s%05d", serialPrefix.c_str(), ++serial);
            if (test(sn, 1))
                continue;
            // One failed unit in three moves to the next morning, unless this is the last day; the
            // rest are retested at once with count 2, whatever that retest's result.
            if (rnd.Below(3) == 0 && d + 1 < days)
                carried.push_back({std::string(sn), 1, {}});
            else
                test(sn, 2);
        }
        // Each day becomes one log database of the program.
        p.logs.push_back(std::move(log));
    }
    // Replaces the program's test info with the kept tpInfo rows and every generated retest.
    p.testInfo = std::move(info);
}

st::Program PowerSupply() {
    st::Program p;
    p.name = "PSU-200";
    p.released = true;
    st::ProgramFile f;
    f.modelName = "PSU-200";
    f.loadCount = 3;
    f.loadNames = {"Output 1", "Output 2", "Aux"};
    f.lampCount = 2;
    // Item names come from SystemItems and UserItems; Burn-in, Label and Final audit are user
    // items.
    f.testItemLists[0] = {st::TestItem("Insulation", {Span("Duration", 60)}),
                          st::TestItem("Hipot", {NamedValue("VTest", kFloat, 1500)})};
    f.testItemLists[1] = {st::TestItem("Voltage", {NamedValue("VSet", kFloat, 12)}),
                          st::TestItem("Current", {NamedValue("ISet", kFloat, 2)}),
                          st::TestItem("Ripple"),
                          st::TestItem("Load regulation"),
                          st::TestItem("Efficiency", {NamedValue("PIn", kFloat, 30)}),
                          st::TestItem("Over-current protection"),
                          st::TestItem("Burn-in", {NamedValue("Hours", kInteger, 8)}, false)};
    f.testItemLists[2] = {st::TestItem("Label"), st::TestItem("Final audit")};
    f.edit = [](TpDocument& doc) {
        // Document vector slots are indexed by data type minus 20: kTempProfile gives slot 1.
        const int type = kTempProfile - 20;
        doc.vectorCounts[type] = 2;
        // The count and the reserved size are both 2, matching the two profiles appended next.
        doc.vectors[type].Reset(2);
        doc.vectors[type].Append(Profile("Warm start", 45, 600));
        doc.vectors[type].Append(Profile("Hot soak", 70, 3600));
    };
    p.file = f;
    p.testInfo = st::TestInfo{st::TpInfoRows(f.modelName, f.loadNames, f.lampCount, false), {}};
    // Thirty days of about 50 units a day, with the sequences in test order and seed 200.
    AddLogs(p, "PSU24", 30, 50,
            {"Insulation", "Hipot", "Voltage", "Current", "Ripple", "Load regulation", "Efficiency",
             "Over-current protection", "Label", "Final audit"},
            200);
    return p;
}

st::Program LampPanel() {
    st::Program p;
    p.name = "LP-8";
    p.released = true;
    st::ProgramFile f;
    f.modelName = "LP-8 lamp panel";
    f.loadCount = 1;
    f.loadNames = {"Supply"};
    f.lampCount = 8;
    f.uutMode = 1; // eight panels tested side by side
    f.uutHeaderMark = 1;
    f.uutCount = 8;
    f.testItemLists[1] = {st::TestItem("Lamps", {NamedValue("Brightness", kFloatLamps, 80)}),
                          st::TestItem("LED colour"), st::TestItem("Buzzer")};
    p.file = f;
    p.testInfo = st::TestInfo{st::TpInfoRows(f.modelName, f.loadNames, f.lampCount, true), {}};
    // Seven days of 13 to 19 units a day, seed 8.
    AddLogs(p, "LP24", 7, 16, {"Lamps", "LED colour", "Buzzer"}, 8);
    return p;
}

st::Program Charger() {
    st::Program p;
    p.name = "CHG-10";
    p.released = false; // still being written: never run on the line
    st::ProgramFile f;
    f.modelName = "CHG-10 charger";
    f.loadCount = 2;
    f.loadNames = {"Battery", "USB"};
    f.testItemLists[1] = {st::TestItem("Voltage", {NamedValue("VSet", kFloat, 5)}),
                          st::TestItem("Current", {NamedValue("ISet", kFloat, 1)}),
                          st::TestItem("Firmware version")};
    // No test info and no logs are set, so only the program file is written.
    p.file = f;
    return p;
}

} // namespace

void WriteDemoRoot(const std::filesystem::path& root) {
    st::Station station;
    // Slots 0 to 5 are files 1 to 6; the empty files are still written, each with its three tables
    // and no rows.
    station.testItemFiles[0] = SystemItems();
    station.testItemFiles[1] = TestItemFile{};
    station.testItemFiles[2] = TestItemFile{};
    station.testItemFiles[3] = UserItems();
    station.testItemFiles[4] = TestItemFile{};
    station.testItemFiles[5] = TestItemFile{};
    station.vectors = Vectors();
    station.programs = {PowerSupply(), LampPanel(), Charger()};
    // Programs go in this order: power supply, lamp panel, charger.
    st::WriteStation(root, station);
}

} // namespace testkit
