// Selecting the current test program: both sources, the order of reads, what a failure leaves,
// and the names and files that are not a test program's.
#include "frame/Selection.h"
#include "db/CDaoException.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "testkit/NamedValues.h"
#include "testkit/RecordingHost.h"
#include "testkit/StationBuilder.h"
#include "testkit/StringLists.h"
#include "testkit/TempDir.h"
#include "tpfile/TpDocument.h"

#include <atsreport/LogQueries.h>
#include <atsreport/Selection.h>
#include <atsreport/SequenceQueries.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace st = testkit::station;
namespace jet = testkit::jet;
namespace fs = std::filesystem;

using testkit::Texts;

// Comparable copy of one sequence's number, position and name; the defaulted equality lets whole
// lists be compared in one EXPECT_EQ.
struct Seq {
    int seqNo;
    int order;
    std::string name;
    friend bool operator==(const Seq&, const Seq&) = default;
};

// Also expects every loaded sequence to have type 1.
std::vector<Seq> Sequences(const TpContext& c) {
    std::vector<Seq> out;
    for (const CTestSeqInfo& s : c.testSeqInfos) {
        EXPECT_EQ(s.seqType, 1);
        out.push_back({s.seqNo, s.order, s.name.str()});
    }
    return out;
}

// Each test date with its serial numbers, in list order, so both order and duplicates show up in a
// failure.
std::vector<std::pair<std::string, std::vector<std::string>>> Dates(const TpContext& c) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const TestDateEntry& e : c.testDates)
        out.emplace_back(e.date.str(), Texts(e.serialNumbers));
    return out;
}

// A program file with five items over the three lists, the second disabled.
st::ProgramFile FileOf(const std::string& model) {
    // A load count of 3 with four names checks that only the counted names are taken. The disabled
    // Burn-in is left out, so the four enabled items are numbered 0 to 3 and Voltage gets number
    // 1.
    st::ProgramFile f;
    f.modelName = model;
    f.loadCount = 3;
    f.loadNames = {"P1", "P2", "P3", "P4"};
    f.lampCount = 6;
    f.testItemLists[0] = {st::TestItem("Insulation", {testkit::NamedValue("Duration", 1, 5)})};
    f.testItemLists[1] = {st::TestItem("Burn-in", {}, false), st::TestItem("Voltage")};
    f.testItemLists[2] = {st::TestItem("Current"), st::TestItem("Label")};
    return f;
}

st::LogDb Log(const std::string& date, std::vector<std::string> serials,
              std::vector<std::string> sequences = {"Voltage", "Current"}) {
    // Each serial becomes one head row with the value 1 and no extra header values, duplicates
    // included; the sequence names become the [SPCVar] rows.
    st::LogDb log;
    log.date = date;
    for (const std::string& s : serials)
        log.heads.push_back({s, 1, {}});
    log.spcVars = st::SequenceRows(sequences);
    return log;
}

// A logged program: test info with two loads, logs of three days.
st::Program Logged(const std::string& name) {
    // The logs are listed newest first, and their file-name order differs from list order, so the
    // tests can tell sorting from insertion. The program is marked unreleased in the user
    // database.
    st::Program p;
    p.name = name;
    p.released = false;
    p.testInfo = st::TestInfo{st::TpInfoRows("Log model", {"LA", "LB"}, 4, true)};
    p.logs = {Log("20240110", {"SN3"}), Log("20240102", {"SN1", "SN2", "SN1"}),
              Log("20240105", {})};
    return p;
}

class Selection : public ::testing::Test {
protected:
    // Each test starts with its own temporary folder as the data root and an empty current
    // program. TearDown also resets the station number, which ProgramFileLoadCounts changes.
    void SetUp() override {
        g_dataRoot = CString(dir.root());
        g_currentTP = TpContext();
    }
    void TearDown() override {
        g_currentTP = TpContext();
        g_dataRoot = "";
        g_atsId = 6100;
    }
    void Write(const st::Station& s) const { st::WriteStation(dir.path(), s); }
    // A single program is written as a station that holds only that program.
    void Write(const st::Program& p) const { Write(st::Station{.programs = {p}}); }
    // Makes a known context current, for tests that a failed selection keeps it.
    void MakeCurrent(const char* name) {
        // Name, model and one load are set so that ExpectPreviousCurrent can tell whether a failed
        // selection wrote any of them.
        g_currentTP = TpContext();
        g_currentTP.name = name;
        g_currentTP.modelName = "previous";
        g_currentTP.loadNames.AddTail("kept");
    }
    void ExpectPreviousCurrent(const char* name) const {
        EXPECT_EQ(g_currentTP.name, name);
        EXPECT_EQ(g_currentTP.modelName, "previous");
        EXPECT_EQ(Texts(g_currentTP.loadNames), std::vector<std::string>{"kept"});
    }
    // Texts of every box shown since the last clear, used in failure messages.
    std::vector<std::string> Boxes() const { return host.host.Texts(); }

    testkit::TempDir dir;
    testkit::ScopedHost host;
};

TEST_F(Selection, FileModeTakesEverythingFromTheProgramFile) {
    st::Program p;
    p.name = "PWR";
    p.file = FileOf("File model");
    p.released = false;
    p.testInfo = st::TestInfo{st::TpInfoRows("Log model", {"LA"}, 9, true)};
    p.logs = {Log("20240101", {"SN1"})};
    Write(p);

    // The file's model, three loads and six lamps win over the test info's values. Released 0
    // comes from the user database, and file mode lists no test dates.
    ASSERT_EQ(DllSetCurrentTP("PWR", 0), 1) << testing::PrintToString(Boxes());
    const TpContext& c = g_currentTP;
    EXPECT_EQ(c.name, "PWR");
    EXPECT_EQ(c.fromLog, 0);
    EXPECT_EQ(c.modelName, "File model");
    EXPECT_EQ(c.loadCount, 3);
    EXPECT_EQ(Texts(c.loadNames), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(c.lampCount, 6);
    EXPECT_EQ(c.multiUUT, 0);
    EXPECT_EQ(c.released, 0);
    EXPECT_TRUE(c.testDates.IsEmpty());
    EXPECT_EQ(Sequences(c),
              (std::vector<Seq>{
                  {0, 0, "Insulation"}, {1, 1, "Voltage"}, {2, 2, "Current"}, {3, 3, "Label"}}));
    ASSERT_EQ(c.testItemEntities.GetCount(), 4);
    EXPECT_EQ(c.testItemEntities.GetHead().name, "Insulation");
    EXPECT_EQ(c.testItemEntities.GetHead().params.size(), 1u);
    EXPECT_EQ(c.testItemEntities.GetTail().name, "Label");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Selection, LogModeWithoutProgramFileReadsTheLogs) {
    st::Program p = Logged("PWR");
    // The first log by name holds the sequences, stored out of order.
    p.logs[1].spcVars = {{3, "TestResult", "Third", ""},
                         {1, "TestResult", "First", ""},
                         {7, "Limit", "NotASequence", ""},
                         {2, "TestResult", "Second", ""}};
    // The mixed-case file name still counts as this program's log, so all three dates are found.
    p.logs[0].fileName = "pwr@20240110.MDB"; // any letter case
    Write(p);

    ASSERT_EQ(DllSetCurrentTP("PWR", 1), 1) << testing::PrintToString(Boxes());
    const TpContext& c = g_currentTP;
    EXPECT_EQ(c.fromLog, 1);
    EXPECT_EQ(c.modelName, "Log model");
    EXPECT_EQ(c.loadCount, 2);
    EXPECT_EQ(Texts(c.loadNames), (std::vector<std::string>{"LA", "LB"}));
    EXPECT_EQ(c.lampCount, 4);
    EXPECT_EQ(c.multiUUT, 1);
    EXPECT_EQ(c.released, 0);
    // Oldest first, serial numbers distinct in first-seen order.
    using D = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Dates come out oldest first whatever the file order. The repeated SN1 appears once, and a
    // log without heads still lists its date.
    EXPECT_EQ(Dates(c), (D{{"20240102", {"SN1", "SN2"}}, {"20240105", {}}, {"20240110", {"SN3"}}}));
    EXPECT_EQ(Sequences(c), (std::vector<Seq>{{1, 0, "First"}, {2, 1, "Second"}, {3, 2, "Third"}}));
    // With no program file, there are no test item entities.
    EXPECT_TRUE(c.testItemEntities.IsEmpty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Selection, LogModeTakesSequencesFromAProgramFileWhenThereIsOne) {
    st::Program p = Logged("PWR");
    p.file = FileOf("File model");
    Write(p);
    // In log mode the model and dates still come from the test info and the logs, while sequences
    // and items come from the program file.
    ASSERT_EQ(DllSetCurrentTP("PWR", 1), 1);
    EXPECT_EQ(g_currentTP.modelName, "Log model");
    EXPECT_EQ(g_currentTP.testDates.GetCount(), 3);
    EXPECT_EQ(Sequences(g_currentTP).size(), 4u);
    EXPECT_EQ(g_currentTP.testItemEntities.GetCount(), 4);
}

TEST_F(Selection, RepeatedSelectionReadsNothing) {
    Write(Logged("PWR"));
    ASSERT_EQ(DllSetCurrentTP("PWR", 1), 1);
    const TpContext first = g_currentTP;
    // With both folders deleted, a second call that read anything would fail.
    fs::remove_all(dir.path() / "Log");
    fs::remove_all(dir.path() / "Data");

    // The same name and mode as the current program return 1 at once, with the context unchanged
    // and no box.
    EXPECT_EQ(DllSetCurrentTP("PWR", 1), 1);
    EXPECT_EQ(Dates(g_currentTP), Dates(first));
    EXPECT_EQ(Sequences(g_currentTP), Sequences(first));
    EXPECT_TRUE(Boxes().empty());

    // Another mode, another letter case or another nonzero value rebuilds, and now fails.
    for (auto [name, mode] : {std::pair{"PWR", 0}, {"pwr", 1}, {"PWR", 2}}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
        EXPECT_EQ(DllSetCurrentTP(name, mode), 0);
        EXPECT_EQ(g_currentTP.name, "PWR");
        EXPECT_EQ(Dates(g_currentTP), Dates(first));
    }
}

TEST_F(Selection, AnyNonzeroModeIsLogModeAndIsStored) {
    Write(Logged("PWR"));
    ASSERT_EQ(DllSetCurrentTP("PWR", 1), 1);
    // Mode 2 differs from the stored 1, so the call rebuilds and succeeds; the mode is kept as
    // given, not reduced to 1.
    ASSERT_EQ(DllSetCurrentTP("PWR", 2), 1);
    EXPECT_EQ(g_currentTP.fromLog, 2);
    EXPECT_EQ(g_currentTP.testDates.GetCount(), 3);
}

TEST_F(Selection, FailuresKeepThePreviousProgram) {
    st::Program noLogs = Logged("NoLogs");
    noLogs.logs.clear();
    st::Program noSequences = Logged("NoSeq");
    noSequences.logs = {Log("20240101", {"SN1"}, {})};
    st::Program noInfo = Logged("NoInfo");
    noInfo.testInfo.reset();
    st::Program missingLoad = Logged("MissingLoad");
    // Removes the third test info row, the one the trailing comment names.
    missingLoad.testInfo->tpInfo.erase(missingLoad.testInfo->tpInfo.begin() + 2); // 'Load2'
    st::Program damagedFile;
    damagedFile.name = "Damaged";
    damagedFile.file = st::ProgramFile{.bytes = std::string("\x01", 1)};
    Write(st::Station{.programs = {noLogs, noSequences, noInfo, missingLoad, damagedFile}});

    struct Case {
        const char* name;
        int mode;
        std::vector<std::string> shown; // "*" stands for one database error description
    };
    // Each case must return 0 and leave the previous context. An empty name and an absent program
    // fail silently. NoSeq fails without a box in both modes: it has no sequences for log mode and
    // no program file for file mode. A program without logs shows one box naming it, and a missing
    // or incomplete test info shows one database error box.
    const Case cases[] = {
        {"", 0, {}},
        {"", 1, {}},
        {"Absent", 0, {}},
        {"NoLogs",
         1,
         {"No log data of test program : NoLogs exist\nPlease select another test program"}},
        {"NoSeq", 1, {}},
        {"NoInfo", 1, {"*"}},
        {"MissingLoad", 1, {"*"}},
        {"NoSeq", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.mode));
        // The context and the boxes are reset before every case, so each failure is checked
        // against a fresh context and box count.
        MakeCurrent("Before");
        host.host.boxes.clear();
        EXPECT_EQ(DllSetCurrentTP(c.name, c.mode), 0);
        ExpectPreviousCurrent("Before");
        std::vector<std::string> shown = Boxes();
        ASSERT_EQ(shown.size(), c.shown.size()) << testing::PrintToString(shown);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // "*" accepts any text; for it only the number of boxes is checked.
            if (c.shown[i] != "*") {
                EXPECT_EQ(shown[i], c.shown[i]);
            }
        }
    }
}

TEST_F(Selection, DatabaseErrorOfTheFirstLogLeavesToTheHost) {
    st::Program noTable = Logged("NoTable");
    for (st::LogDb& log : noTable.logs)
        log.hasSPCVar = false;
    st::Program damaged = Logged("Broken");
    damaged.logs = {{.date = "20240101", .bytes = std::string(3000, '\x7f')}};
    Write(st::Station{.programs = {noTable, damaged}});

    // When the first log by name lacks the [SPCVar] table or is not a database, the error is not
    // turned into a box. It leaves DllSetCurrentTP as a CDaoException, which the catch proves
    // derives from std::runtime_error, with a non-empty message, and the current program stays
    // unchanged.
    for (const char* name : {"NoTable", "Broken"}) {
        SCOPED_TRACE(name);
        MakeCurrent("Before");
        try {
            DllSetCurrentTP(name, 1);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(dynamic_cast<const CDaoException*>(&e), nullptr);
            EXPECT_STRNE(e.what(), "");
        }
        ExpectPreviousCurrent("Before");
    }
}

TEST_F(Selection, ReadsInTheFixedOrder) {
    // Every source shows something when it fails: the user database (a box with caption) is
    // read after the test info and before the log databases (application boxes, by date).
    st::Program p = Logged("PWR");
    // Two logs lose their head info and the user database is not written, so three sources fail,
    // yet the selection still succeeds.
    p.logs[2].hasHeadInfoSet = false; // 20240105
    p.logs[0].hasHeadInfoSet = false; // 20240110
    st::Station s{.programs = {p}};
    s.users.write = false;
    Write(s);
    ASSERT_EQ(DllSetCurrentTP("PWR", 1), 1);
    const auto& boxes = host.host.boxes;
    // The caption box from the user database comes first, then one application box for each
    // failing log in date order. The failing logs keep their dates but have no serial numbers, and
    // released keeps its default of 1.
    ASSERT_EQ(boxes.size(), 3u) << testing::PrintToString(Boxes());
    EXPECT_EQ(boxes[0].caption, "ZA Zizive");
    EXPECT_TRUE(boxes[1].app);
    EXPECT_TRUE(boxes[2].app);
    EXPECT_EQ(g_currentTP.released, 1); // the default stands
    using D = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(Dates(g_currentTP),
              (D{{"20240102", {"SN1", "SN2"}}, {"20240105", {}}, {"20240110", {}}}));
}

TEST_F(Selection, LogFilesOfOtherProgramsAreNotTaken) {
    st::Program ab = Logged("AB");
    ab.logs = {Log("20240102", {"A1"}),
               {.date = "x", .fileName = "ABC@20240101.mdb"},    // the logs of ABC
               {.date = "x", .fileName = "ab@20240103.Mdb"},     // AB in other letter case
               {.date = "x", .fileName = "AB@2024010.mdb"},      // date part of 7 characters
               {.date = "x", .fileName = "AB_20240104.mdb"},     // no separator
               {.date = "x", .fileName = "AB@20240106.mdb.bak"}, // not a database
               {.date = "x", .fileName = "ABTestInfo.mdb"}};
    Write(ab);
    fs::create_directories(st::LogFolder(dir.path(), "AB") / "AB@20240105.mdb"); // a folder

    // ListLogDates takes a file only when its name is the program name in any letter case, then
    // '@', an eight-character date, and a .mdb ending in any case. A longer program name, a
    // shorter date, another separator, an extra ending, the test info and a folder are all
    // skipped, so two sorted dates remain.
    CStringList dates;
    ListLogDates("AB", dates);
    EXPECT_EQ(Texts(dates), (std::vector<std::string>{"20240102", "20240103"}));
    // Selection sees the same logs and shows no box.
    ASSERT_EQ(DllSetCurrentTP("AB", 1), 1);
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
}

TEST_F(Selection, MissingLogFolderHasNoLogsAndTheWorkingDirectoryStays) {
    testkit::TempDir elsewhere;
    st::WriteLogDb(elsewhere.path() / "TP@20240101.mdb", Log("20240101", {"SN"}));
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.path());
    // The data root has no Log folder here, so a matching file in the working directory is not
    // found; the listing does not fall back to relative paths.
    CStringList dates;
    ListLogDates("TP", dates);
    EXPECT_TRUE(dates.IsEmpty());
    fs::current_path(before);

    Write(Logged("PWR"));
    ASSERT_EQ(DllSetCurrentTP("PWR", 1), 1);
    // A successful selection leaves the working directory as it found it.
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(Selection, NamesThatLeaveTheDataRootSelectNothing) {
    // Each name would select a program from files outside its own folders.
    const std::string root = dir.path().string();
    st::WriteProgramFile(dir.path() / "Outside.prg", FileOf("outside")); // Program/../Outside
    st::WriteTestInfo(dir.path() / "TestInfo.mdb", {st::TpInfoRows("m", {"L"}, 1, false)});
    st::WriteLogDb(dir.path() / "..@20240101.mdb", Log("20240101", {"S"})); // Log/../
    st::WriteTestInfo(dir.path() / "Log" / "TestInfo.mdb", {st::TpInfoRows("m", {}, 1, false)});
    st::WriteLogDb(dir.path() / "Log" / ".@20240101.mdb", Log("20240101", {"S"})); // Log/./
    st::WriteProgramFile(dir.path() / "Program" / "NUL", FileOf("cut at NUL"));

    struct Case {
        std::string name;
        int mode;
    };
    // Names that climb out of their folder with / or \, that are . or .., or that hold a NUL are
    // refused without a box, even though files exist where such names would lead. The NUL name is
    // six characters long, so it must not be cut short to "NUL", whose program file exists.
    const Case cases[] = {
        {"../Outside", 0}, {"..\\Outside", 0}, {"..", 1}, {".", 1}, {std::string("NUL\0.x", 6), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCurrent("Before");
        host.host.boxes.clear();
        EXPECT_EQ(DllSetCurrentTP(CString(c.name), c.mode), 0);
        ExpectPreviousCurrent("Before");
        EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
    }
}

TEST_F(Selection, NameWithQuotesIsLookedUp) {
    st::Program p = Logged("O'Neil");
    p.released = false;
    Write(p);
    // The apostrophe must not break the user database lookup: released 0 can only come from this
    // program's row, since the default is 1.
    ASSERT_EQ(DllSetCurrentTP("O'Neil", 1), 1);
    EXPECT_EQ(g_currentTP.released, 0);
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
}

// ---- the information steps on their own ----

TEST_F(Selection, SerialNumbersAsDistinctRowsListThem) {
    using H = std::vector<st::HeadRow>;
    using L = std::vector<std::string>;
    struct Case {
        const char* what;
        H heads;
        L afterHeld; // appended to a list that holds "HELD" already
        L fromEmpty; // appended to an empty list
    };
    // ListSerialNumbers takes head rows as distinct ignoring letter case across all columns, so
    // sn1/x and SN1/X collapse while rows that differ in another column stay. Each serial is then
    // appended only if the list lacks that exact text, so "held" is added beside "HELD" and the
    // repeated B appears once. A Null serial reads as "(null)" and merges with that literal text.
    const Case cases[] = {
        {"repeats", H{{"B", 1, {"x"}}, {"A", 1, {"x"}}, {"B", 2, {"y"}}, {"HELD", 1, {"x"}}},
         L{"B", "A"}, L{"B", "A", "HELD"}},
        {"letter case in rows that differ", H{{"sn1", 1, {"x"}}, {"SN1", 2, {"x"}}},
         L{"sn1", "SN1"}, L{"sn1", "SN1"}},
        {"letter case in rows equal ignoring case",
         H{{"C", 1, {"a"}}, {"sn1", 1, {"x"}}, {"SN1", 1, {"X"}}, {"held", 1, {"x"}}},
         L{"C", "sn1", "held"}, L{"C", "sn1", "held"}},
        {"a case variant of a held one only", H{{"held", 1, {"x"}}}, L{"held"}, L{"held"}},
        {"Null", H{{std::nullopt, 1, {"x"}}, {std::nullopt, 2, {"x"}}, {"(null)", 1, {"x"}}},
         L{"(null)"}, L{"(null)"}},
        {"empty", H{}, L{}, L{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st::LogDb log{.date = "20240101",
                      .headerColumns = {{"Operator", jet::ColType::Text, 20}},
                      .heads = c.heads};
        // Each case overwrites the same log database.
        st::WriteLogDb(st::LogDbFile(dir.path(), "TP", log), log);
        CStringList held;
        held.AddTail("HELD");
        ListSerialNumbers("TP", "20240101", held);
        L want = {"HELD"};
        want.insert(want.end(), c.afterHeld.begin(), c.afterHeld.end());
        EXPECT_EQ(Texts(held), want);
        CStringList empty;
        ListSerialNumbers("TP", "20240101", empty);
        EXPECT_EQ(Texts(empty), c.fromEmpty);
    }
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
}

TEST_F(Selection, TestInfoValues) {
    struct Case {
        const char* what;
        std::vector<st::TpInfoRow> rows;
        BOOL loads;
        int loadCount;
        std::vector<std::string> names;
        const char* model;
        int lamps;
        int multi;
    };
    using R = std::vector<st::TpInfoRow>;
    // Test info keys are found ignoring letter case, the first of two equal keys wins, and a Null
    // value reads as "(null)". LoadTPLoads replaces the list, sets the count from LoadNum and then
    // needs Load1 to LoadN; a missing one returns FALSE with one box and the count already set.
    // LoadTPInfo reads ModelName, LampNum and MultiUUT in turn and stops at the first absent key,
    // leaving the rest as passed. A non-numeric LampNum gives 0, and MultiUUT text of true or 1
    // gives 0 here.
    const Case cases[] = {
        {"all keys", st::TpInfoRows("M", {"A", "B"}, 3, true), TRUE, 2, {"A", "B"}, "M", 3, 1},
        {"no loads", st::TpInfoRows("M", {}, 3, false), TRUE, 0, {}, "M", 3, 0},
        {"keys in other case and Null value",
         R{{"loadnum", "1"},
           {"LOAD1", std::nullopt},
           {"modelname", "m"},
           {"LampNum", "x"},
           {"MultiUUT", "true"}},
         TRUE,
         1,
         {"(null)"},
         "m",
         0,
         0},
        {"first of equal keys",
         R{{"LoadNum", "1"},
           {"Load1", "first"},
           {"load1", "second"},
           {"ModelName", "M"},
           {"LampNum", "2"},
           {"MultiUUT", "1"}},
         TRUE,
         1,
         {"first"},
         "M",
         2,
         0},
        {"LampNum missing: later keys not read",
         R{{"LoadNum", "0"}, {"ModelName", "M"}, {"MultiUUT", "TRUE"}},
         TRUE,
         0,
         {},
         "M",
         -5,
         -5},
        {"Load2 missing",
         R{{"LoadNum", "2"}, {"Load1", "A"}, {"ModelName", "M"}},
         FALSE,
         2,
         {},
         "M",
         -5,
         -5},
        {"huge LoadNum",
         R{{"LoadNum", "2000000000"}, {"Load1", "A"}},
         FALSE,
         2000000000,
         {},
         "unset",
         -5,
         -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test info sits in the program's log folder, which mode 1 reads.
        st::WriteTestInfo(st::LogFolder(dir.path(), "TP") / "TestInfo.mdb", {c.rows});
        host.host.boxes.clear();
        int loadCount = -1;
        CStringList names;
        names.AddTail("stale");
        EXPECT_EQ(LoadTPLoads("TP", 1, loadCount, names), c.loads);
        EXPECT_EQ(loadCount, c.loadCount);
        if (c.loads) {
            EXPECT_EQ(Texts(names), c.names);
            EXPECT_TRUE(Boxes().empty());
        } else {
            EXPECT_EQ(Boxes().size(), 1u);
        }
        host.host.boxes.clear();
        CString model = "unset";
        int lamps = -5, multi = -5, released = 7;
        LoadTPInfo("TP", 1, model, lamps, released, multi);
        EXPECT_EQ(model, c.model);
        EXPECT_EQ(lamps, c.lamps);
        EXPECT_EQ(multi, c.multi);
        // No user database: shown under the caption; released keeps the caller's value.
        EXPECT_EQ(released, 7);
        ASSERT_EQ(host.host.boxes.size(), 1u);
        EXPECT_EQ(host.host.boxes[0].caption, "ZA Zizive");
    }
}

TEST_F(Selection, ProgramFileLoadCounts) {
    struct Case {
        const char* what;
        std::uint8_t uutMode, mark, uutCount;
        int loadCount, lampCount;
        int wantLoads;
        int wantLamps;     // station 6100
        int wantLamps6590; // station 6590
        int wantMulti;
    };
    // Mode 0, and mode 1 with the default header mark, use the file's load count. Mode 1 with mark
    // 1 uses the UUT count and sets multi to 1. In mode 2 the lamp count becomes the load count
    // when it reaches the UUT count (4 lamps with 2 UUTs gives 4); otherwise the file's 8 stands.
    // Station 6590 reports the UUT count as lamps for multi-UUT files, for example 4 instead of 6.
    const Case cases[] = {
        {"single UUT", 0, 157, 1, 3, 6, 3, 6, 6, 0},
        {"default header mark", 1, 157, 4, 3, 6, 3, 6, 6, 0},
        {"multi-UUT", 1, 1, 4, 3, 6, 4, 6, 4, 1},
        {"lamps per UUT", 2, 1, 2, 8, 4, 4, 4, 4, 0},
        {"fewer lamps than UUTs", 2, 1, 4, 8, 3, 8, 3, 3, 0},
        {"no lamps", 2, 1, 2, 8, 0, 8, 0, 0, 0},
        {"negative lamps", 2, 1, 1, 8, -3, 8, -3, -3, 0},
        {"more UUTs than load names", 1, 1, 40, 3, 6, 40, 6, 40, 1},
        {"huge load count", 0, 157, 1, 1000000000, 1, 1000000000, 1, 1, 0},
        {"negative load count", 0, 157, 1, -2, 1, -2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st::ProgramFile f;
        f.uutMode = c.uutMode;
        f.uutHeaderMark = c.mark;
        f.uutCount = c.uutCount;
        f.loadCount = c.loadCount;
        f.lampCount = c.lampCount;
        f.loadNames.clear();
        // Thirty-two names are written, so counts above 32 show what fills the names that are
        // missing.
        for (int i = 0; i < 32; ++i)
            f.loadNames.push_back("N" + std::to_string(i + 1));
        f.modelName = "M";
        st::WriteProgramFile(st::ProgramPath(dir.path(), "TP"), f);

        int loadCount = 0;
        CStringList names;
        ASSERT_EQ(LoadTPLoads("TP", 0, loadCount, names), TRUE);
        EXPECT_EQ(loadCount, c.wantLoads);
        // The number of listed names is the load count clamped to 0..kMaxListedLoads, so a
        // negative count lists none; every entry past the 32 written names is empty.
        const int listed = std::clamp(c.wantLoads, 0, kMaxListedLoads);
        ASSERT_EQ(names.GetCount(), listed);
        int i = 0;
        for (const CString& n : names) {
            EXPECT_EQ(n, i < 32 ? "N" + std::to_string(i + 1) : std::string()) << i;
            ++i;
        }
        // Lamps and multi are read under both station numbers; in these cases the two differ only
        // for multi-UUT files.
        for (int station : {6100, 6590}) {
            g_atsId = station;
            CString model;
            int lamps = -1, multi = -1, released = 1;
            LoadTPInfo("TP", 0, model, lamps, released, multi);
            EXPECT_EQ(model, "M");
            EXPECT_EQ(lamps, station == 6590 ? c.wantLamps6590 : c.wantLamps);
            EXPECT_EQ(multi, c.wantMulti);
        }
        // The default is put back so later cases and tests read as station 6100.
        g_atsId = 6100;
    }
}

} // namespace

namespace {

// A name ending in ".prg" is used as it stands for the program file and the log folder; only the
// user database's lookup takes the ending off.
TEST_F(Selection, NameEndingInPrgIsUsedAsItStands) {
    st::Program p = Logged("PWR");
    p.file = FileOf("Plain");
    p.released = false;
    Write(p);
    // The file named with the doubled ending has its own model, so the model shows which file was
    // read.
    st::WriteProgramFile(dir.path() / "Program" / "PWR.prg.prg", FileOf("Doubled"));

    ASSERT_EQ(DllSetCurrentTP("PWR.prg", 0), 1) << testing::PrintToString(Boxes());
    EXPECT_EQ(g_currentTP.modelName, "Doubled");
    EXPECT_EQ(g_currentTP.released, 0) << "the row of PWR";
    // Log mode looks in Log/PWR.prg/, which does not exist.
    MakeCurrent("Before");
    EXPECT_EQ(DllSetCurrentTP("PWR.prg", 1), 0);
    ExpectPreviousCurrent("Before");
    // The failure box names the program as given, with its ending.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("PWR.prg"), std::string::npos) << Boxes().back();
}

// Cases that keep or fall back on what the selection had: a refused program file fails the
// selection and every query still answers for the previous program; a missing [Test Program]
// row keeps released 1; in log mode a loadable program file spares the [SPCVar] query, so logs
// without that table do not matter; file mode collects no dates.
TEST_F(Selection, RefusedFileMissingRowAndLogsWithoutSequences) {
    st::Program good = Logged("Good");
    good.file = FileOf("Good model");
    good.released = false;
    for (st::LogDb& log : good.logs)
        log.hasSPCVar = false;
    st::Program refused;
    refused.name = "Refused";
    refused.file = FileOf("Refused model");
    // The changed record encoding makes the program file refused on load.
    refused.file->edit = [](TpDocument& d) { d.recordEncoding = 9; };
    st::Program noRow;
    noRow.name = "NoRow";
    noRow.file = FileOf("No row");
    Write(st::Station{.programs = {good, refused, noRow}});

    // No log holds an [SPCVar] table, yet log mode succeeds because the sequences come from the
    // program file.
    ASSERT_EQ(DllSetCurrentTP("Good", 1), 1) << testing::PrintToString(Boxes());
    EXPECT_EQ(Sequences(g_currentTP).size(), 4u);
    EXPECT_EQ(g_currentTP.testDates.GetCount(), 3);
    EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());

    // The refusal shows one box naming the file and fails before the current program is touched,
    // so the queries below still answer for Good in log mode.
    EXPECT_EQ(DllSetCurrentTP("Refused", 0), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "File format illegal - Refused.prg\nYou cannot open this test program"});
    CStringList dates, serials, seqs;
    DllGetAllTestDates(dates);
    DllGetAllUUTSNs(serials);
    DllGetTestSeqsByTP(seqs);
    EXPECT_EQ(Texts(dates), (std::vector<std::string>{"20240102", "20240105", "20240110"}));
    // Serial numbers of all dates, each once, in date order.
    EXPECT_EQ(Texts(serials), (std::vector<std::string>{"SN1", "SN2", "SN3"}));
    EXPECT_EQ(Texts(seqs), (std::vector<std::string>{"Insulation", "Voltage", "Current", "Label"}));
    EXPECT_EQ(DllGetTestSeqCount(), 4);
    EXPECT_EQ(g_currentTP.modelName, "Log model");

    // Without a user row, released stays at its default of 1.
    ASSERT_EQ(DllSetCurrentTP("NoRow", 0), 1);
    EXPECT_EQ(g_currentTP.released, 1);

    // File mode: no dates, so the log queries add nothing and name no date.
    ASSERT_EQ(DllSetCurrentTP("Good", 0), 1);
    CStringList none;
    // The pre-filled entry shows that the queries leave the list as it was rather than clearing
    // it.
    none.AddTail("kept");
    DllGetAllTestDates(none);
    DllGetAllUUTSNs(none);
    DllGetUUTSNsByDate("20240102", none);
    EXPECT_EQ(Texts(none), std::vector<std::string>{"kept"});
    EXPECT_EQ(DllGetTestDateBySN("SN1"), "");
}

} // namespace
