// The programs of a station, their log days and what a selection builds: the union of the three
// places a program is named, the library's own log file rule, and a library left as it was.
#include "StationFixture.h"

#include "frame/Selection.h"
#include "platform/Charset.h"
#include "station/Programs.h"
#include "testkit/StringLists.h"
#include "tpfile/TpDocument.h"

#include <atsreport/Selection.h>

#include <filesystem>

namespace stationtest {
namespace {

namespace station = atsreport::station;
namespace fs = std::filesystem;

struct Day {
    std::string datePart;
    bool isDate;
    friend bool operator==(const Day&, const Day&) = default;
};

std::vector<Day> Days(const std::vector<station::LogDay>& days) {
    std::vector<Day> out;
    for (const station::LogDay& d : days)
        out.push_back({d.datePart, d.isDate});
    return out;
}

using testkit::Texts;

TEST(StationDates, IsYmdDate) {
    const std::pair<const char*, bool> cases[] = {
        {"20240102", true},   {"20240229", true},  {"20230229", false}, {"20241301", false},
        {"20240100", false},  {"00010101", false}, {"99991231", true},  {"2024010", false},
        {"202401021", false}, {"2024-01-", false}, {"", false},         {"20240105 - Copy", false},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(station::IsYmdDate(text), expected) << text;
}

using Programs = StationTest;

TEST_F(Programs, LogDaysFollowTheLibrarysRule) {
    st::Program p = LoggedProgram();
    p.logs[1].fileName = "tp@20240103.MDB"; // any letter case
    st::LogDb invalid;
    invalid.date = "20240230";
    invalid.spcVars = st::SequenceRows({"Voltage"});
    p.logs.push_back(invalid);
    Write(st::Station{.programs = {p}});
    dir.Write("Log/TP/TP@2024011.mdb", "short date part");
    dir.Write("Log/TP/TP_20240111.mdb", "no @");

    const std::vector<station::LogDay> days = station::LogDays(Here(), "TP");
    EXPECT_EQ(Days(days), (std::vector<Day>{{"20240102", true},
                                            {"20240103", true},
                                            {"20240104", true},
                                            {"20240105 - Copy", false},
                                            {"20240106", true},
                                            {"20240230", false}}));
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(days[0].path, Here().root + "/Log\\TP\\TP@20240102.mdb");

    // The same days the selection takes, in the same order.
    g_dataRoot = CString(dir.root());
    CStringList dates;
    ListLogDates("TP", dates);
    std::vector<std::string> dateParts;
    for (const Day& d : Days(days))
        dateParts.push_back(d.datePart);
    EXPECT_EQ(Texts(dates), dateParts);

    EXPECT_TRUE(station::LogDays(Here(), "..").empty());
    EXPECT_TRUE(station::LogDays(Here(), "Missing").empty());
}

// What stands where a file should (here a folder) is no log day and no program file, but a
// caller that reports such entries can ask for them.
TEST_F(Programs, EntriesThatAreNoFiles) {
    Write(st::Station{.programs = {LoggedProgram()}});
    dir.MakeDir("Log/TP/TP@20240108.mdb");
    dir.MakeDir("Program/Folder.prg");

    std::vector<std::string> files, entries;
    for (const station::LogDay& d : station::LogDays(Here(), "TP"))
        files.push_back(d.datePart + (d.regularFile ? "" : " (no file)"));
    for (const station::LogDay& d : station::LogDays(Here(), "TP", true))
        entries.push_back(d.datePart + (d.regularFile ? "" : " (no file)"));
    EXPECT_EQ(files, (std::vector<std::string>{"20240102", "20240103", "20240104",
                                               "20240105 - Copy", "20240106"}));
    EXPECT_EQ(entries,
              (std::vector<std::string>{"20240102", "20240103", "20240104", "20240105 - Copy",
                                        "20240106", "20240108 (no file)"}));

    const std::vector<station::ProgramPlace> places = station::ProgramPlaces(Here());
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].name, "Folder");
    EXPECT_TRUE(places[0].programEntry);
    EXPECT_FALSE(places[0].programFile);
    EXPECT_FALSE(places[0].logFolder);
    EXPECT_EQ(places[1].name, "TP");
    EXPECT_FALSE(places[1].programEntry);
    EXPECT_TRUE(places[1].logFolder);
}

TEST_F(Programs, ListIsTheUnionOfFilesFoldersAndRows) {
    st::Program fileOnly;
    fileOnly.name = "Alpha";
    fileOnly.file = st::ProgramFile{.modelName = "File model"};
    fileOnly.released = false;
    st::Program logged = LoggedProgram(); // released, no program file
    st::Program rowOnly;
    rowOnly.name = "Zeta";
    rowOnly.released = true;
    st::Program both;
    both.name = "Mixed";
    both.file = st::ProgramFile{.modelName = "Mixed file"};
    both.testInfo = st::TestInfo{st::TpInfoRows("Mixed log", {"L1"}, 1, false)};
    both.logFolder = true;
    Write(st::Station{.programs = {fileOnly, logged, rowOnly, both}});
    // A folder whose name differs only in letter case is the same program.
    fs::rename(dir.path() / "Log/Mixed", dir.path() / "Log/MIXED");

    g_currentTP.name = "Kept";
    const station::ProgramList list = station::ListPrograms(Here());
    EXPECT_EQ(g_currentTP.name, "Kept");
    EXPECT_TRUE(list.messages.empty()) << station::Joined(list.messages);
    ASSERT_EQ(list.programs.size(), 4u);

    const station::ProgramInfo& a = list.programs[0];
    EXPECT_EQ(a.name, "Alpha");
    EXPECT_TRUE(a.programFile);
    EXPECT_EQ(a.released, std::optional<bool>(false));
    EXPECT_EQ(a.logDays, 0);
    EXPECT_EQ(a.firstLogDate, "");
    EXPECT_EQ(a.modelName, "File model");

    const station::ProgramInfo& m = list.programs[1];
    EXPECT_EQ(m.name, "Mixed");
    EXPECT_TRUE(m.programFile);
    EXPECT_EQ(m.released, std::nullopt); // no row
    EXPECT_EQ(m.modelName, "Mixed file");

    const station::ProgramInfo& t = list.programs[2];
    EXPECT_EQ(t.name, "TP");
    EXPECT_FALSE(t.programFile);
    EXPECT_EQ(t.released, std::optional<bool>(true));
    // Neither the copy nor the other program's file is a log day; the copy is named to warn.
    EXPECT_EQ(t.logDays, 4);
    ASSERT_EQ(t.notDates.size(), 1u);
    EXPECT_NE(t.notDates[0].find("@20240105 - Copy.mdb"), std::string::npos) << t.notDates[0];
    EXPECT_EQ(t.firstLogDate, "20240102");
    EXPECT_EQ(t.lastLogDate, "20240106");
    EXPECT_EQ(t.modelName, "Log model");

    const station::ProgramInfo& z = list.programs[3];
    EXPECT_EQ(z.name, "Zeta");
    EXPECT_FALSE(z.programFile);
    EXPECT_EQ(z.released, std::optional<bool>(true));
    EXPECT_EQ(z.logDays, 0);
    EXPECT_EQ(z.modelName, "");
    for (const station::ProgramInfo& p : list.programs)
        EXPECT_TRUE(p.messages.empty() && p.error.empty()) << p.name;
    // One program's model, its own files read only, is the list's; so it is typed in any case.
    for (const station::ProgramInfo& p : list.programs)
        EXPECT_EQ(station::ProgramModelName(Here(), p.name), p.modelName) << p.name;
    EXPECT_EQ(station::ProgramModelName(Here(), "mixed"), "Mixed file");
    EXPECT_EQ(station::ProgramModelName(Here(), "Nowhere"), "");
    EXPECT_EQ(station::ProgramModelName(Here(), "../Alpha"), "");
    EXPECT_TRUE(host.host.boxes.empty());
}

// A name typed as the tool shows it finds the program whose files have it in the station's code
// page; the bytes on disk still do, and win over a name that only shows the same.
TEST_F(Programs, TypedNameIsTheBytesOnDiskElseTheNameAsShown) {
    st::Program pruef; // "Prüf" in CP1252
    pruef.name = "Pr\xFC"
                 "f";
    pruef.file = st::ProgramFile{.modelName = "M"};
    st::Program pryf; // "Prýf" in CP1252: shown as "Pr\uFFFDf" too without a code page
    pryf.name = "Pr\xFD"
                "f";
    pryf.logFolder = true;
    st::Program utf8; // "Prüf" written as UTF-8 on disk
    utf8.name = "Pr\xC3\xBC"
                "f";
    utf8.logFolder = true;
    st::Program mixe; // "Mixé" in CP1252
    mixe.name = "Mix\xE9";
    mixe.logFolder = true;
    Write(st::Station{.programs = {pruef, pryf, utf8, mixe}});

    struct Case {
        const char* codePage;
        std::string typed;
        std::string name;  // "" for an error
        std::string error; // a part of it
    };
    const Case cases[] = {
        {"",
         "Pr\xFC"
         "f",
         "Pr\xFC"
         "f",
         ""},
        {"CP1252",
         "Pr\xFC"
         "f",
         "Pr\xFC"
         "f",
         ""},
        {"",
         "PR\xFC"
         "F",
         "PR\xFC"
         "F",
         ""}, // ASCII letter case ignored: the library finds it
        {"CP1252",
         "Pr\xC3\xBD"
         "f",
         "Pr\xFD"
         "f",
         ""}, // "Prýf"
        {"CP1252",
         "Pr\xC3\xBC"
         "f",
         "Pr\xC3\xBC"
         "f",
         ""},                                         // the UTF-8 one's bytes win
        {"CP1252", "mIX\xC3\xA9", "Mix\xE9", ""},     // ASCII case ignored as shown too
        {"CP1252", "MIX\xC3\x89", "MIX\xC3\x89", ""}, // "MIXÉ": only ASCII is folded
        {"", "Mix\xEF\xBF\xBD", "Mix\xE9", ""},       // one program shows so
        {"", "Mix\xC3\xA9", "Mix\xC3\xA9", ""},       // not without the code page
        {"CP1252", "Nope", "Nope", ""},
        {"", "", "", ""},
        {"",
         "Pr\xEF\xBF\xBD"
         "f",
         "",
         "\"Pr\xEF\xBF\xBD"
         "f\" fits several programs as shown: \"Pr\\xFCf\", \"Pr\\xFDf\";"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::SetStationCodePage(c.codePage));
        const station::ProgramName got = station::ResolveProgramName(Here(), c.typed);
        EXPECT_EQ(got.name, c.name) << c.codePage << " " << c.typed;
        if (c.error.empty()) {
            EXPECT_EQ(got.error, "") << c.typed;
        } else {
            EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
        }
    }
    ASSERT_TRUE(platform::SetStationCodePage(""));
}

TEST_F(Programs, DamageStaysWithItsProgram) {
    st::Program refused;
    refused.name = "Refused";
    refused.file = st::ProgramFile{.modelName = "never read"};
    refused.file->edit = [](TpDocument& doc) { doc.recordEncoding = 1; };
    refused.testInfo = st::TestInfo{st::TpInfoRows("From the logs", {"L1"}, 1, false)};
    st::Program fine;
    fine.name = "Fine";
    fine.file = st::ProgramFile{.modelName = "Fine model"};
    Write(st::Station{.users = {.write = false}, .programs = {refused, fine}});

    const station::ProgramList list = station::ListPrograms(Here());
    // Without a user database nothing is known about releases.
    ASSERT_EQ(list.messages.size(), 1u);
    EXPECT_NE(list.messages[0].text.find("UserManage.mdb"), std::string::npos)
        << list.messages[0].text;
    ASSERT_EQ(list.programs.size(), 2u);
    EXPECT_EQ(list.programs[0].name, "Fine");
    EXPECT_EQ(list.programs[0].modelName, "Fine model");
    EXPECT_TRUE(list.programs[0].messages.empty());
    EXPECT_EQ(list.programs[1].name, "Refused");
    EXPECT_EQ(list.programs[1].modelName, "From the logs");
    ASSERT_EQ(list.programs[1].messages.size(), 1u);
    EXPECT_NE(list.programs[1].messages[0].text.find("File format illegal"), std::string::npos);
    for (const station::ProgramInfo& p : list.programs)
        EXPECT_EQ(p.released, std::nullopt) << p.name;
    // A program file that cannot be read gives way to the logs' model, as in the list.
    EXPECT_EQ(station::ProgramModelName(Here(), "Refused"), "From the logs");
    EXPECT_EQ(station::ProgramModelName(Here(), "Fine"), "Fine model");
    EXPECT_TRUE(host.host.boxes.empty());
}

TEST_F(Programs, FactsAreWhatTheSelectionBuildsAndLeaveTheCurrentProgram) {
    Write(st::Station{.programs = {LoggedProgram()}});
    g_dataRoot = CString(dir.root());
    ASSERT_EQ(DllSetCurrentTP("TP", 1), 1);
    const TpContext selected = g_currentTP;
    g_currentTP = TpContext();
    g_currentTP.name = "Kept";
    g_dataRoot = "elsewhere/";
    g_atsId = 6590;
    host.host.boxes.clear();

    const station::ProgramFacts facts = station::ReadProgramFacts(Here(), "TP", true);
    ASSERT_TRUE(facts.selected) << facts.error << station::Joined(facts.messages);
    EXPECT_EQ(facts.context.modelName, selected.modelName);
    EXPECT_EQ(Texts(facts.context.loadNames), Texts(selected.loadNames));
    EXPECT_EQ(facts.context.released, selected.released);
    ASSERT_EQ(facts.context.testDates.GetCount(), selected.testDates.GetCount());
    auto a = facts.context.testDates.begin();
    for (const TestDateEntry& e : selected.testDates) {
        EXPECT_EQ(a->date, e.date);
        EXPECT_EQ(Texts(a->serialNumbers), Texts(e.serialNumbers));
        ++a;
    }
    EXPECT_EQ(facts.context.testSeqInfos.GetCount(), 1);
    // The damaged day was shown to the call, not to the host, and is told as that day's problem.
    EXPECT_TRUE(facts.messages.empty()) << station::Joined(facts.messages);
    ASSERT_EQ(facts.dayProblems.size(), 1u);
    EXPECT_EQ(facts.dayProblems[0].datePart, "20240104");
    EXPECT_EQ(facts.dayProblems[0].osPath, dir.root() + "Log/TP/TP@20240104.mdb");
    EXPECT_NE(facts.dayProblems[0].text.find("TP@20240104.mdb"), std::string::npos);
    EXPECT_TRUE(host.host.boxes.empty());
    // Nothing of the library changed behind the caller's back.
    EXPECT_EQ(g_currentTP.name, "Kept");
    EXPECT_EQ(g_dataRoot, "elsewhere/");
    EXPECT_EQ(g_atsId, 6590);
}

TEST_F(Programs, FactsOfAProgramThatCannotBeSelected) {
    st::Program noLogs;
    noLogs.name = "NoLogs";
    noLogs.testInfo = st::TestInfo{st::TpInfoRows("m", {"L1"}, 1, false)};
    noLogs.logFolder = true;
    Write(st::Station{.programs = {noLogs}});

    const station::ProgramFacts facts = station::ReadProgramFacts(Here(), "NoLogs", true);
    EXPECT_FALSE(facts.selected);
    EXPECT_TRUE(facts.error.empty());
    ASSERT_EQ(facts.messages.size(), 1u);
    EXPECT_NE(facts.messages[0].text.find("No log data"), std::string::npos);

    // A first log database without [SPCVar] leaves the selection as a database error.
    st::Program noSpc = LoggedProgram();
    noSpc.logs[0].hasSPCVar = false;
    Write(st::Station{.programs = {noSpc}});
    const station::ProgramFacts thrown = station::ReadProgramFacts(Here(), "TP", true);
    EXPECT_FALSE(thrown.selected);
    EXPECT_NE(thrown.error.find("SPCVar"), std::string::npos) << thrown.error;

    for (const char* name : {"", "..", "a/b"}) {
        const station::ProgramFacts none = station::ReadProgramFacts(Here(), name, false);
        EXPECT_FALSE(none.selected) << name;
        EXPECT_TRUE(none.messages.empty() && none.error.empty()) << name;
    }
    EXPECT_TRUE(host.host.boxes.empty());
    EXPECT_TRUE(g_currentTP.name.IsEmpty());
}

} // namespace
} // namespace stationtest
