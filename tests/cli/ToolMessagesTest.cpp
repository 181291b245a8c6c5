// What the tool says when it cannot answer, or can answer only in part: the parser's messages, a
// root that is no station, missing catalogues, damaged log databases and program files that end
// early. Each failure is one line on standard error that starts with "atsreport:", names the file
// as it is found on disk, and comes with the exit status the README promises.
#include "testkit/DamagedFile.h"
#include "testkit/DemoRoot.h"
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testkit::RunTool;
using testkit::ToolResult;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Standard error is exactly one line in the tool's voice.
void ExpectOneLine(const ToolResult& r) {
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_TRUE(StartsWith(lines[0], "atsreport: ")) << r.err;
}

ToolResult Tool(const fs::path& root, std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", root.string()});
    return RunTool(ATSREPORT_TOOL_PATH, args);
}

// The demo station, written once for the suite; tests damage copies of it.
class ToolMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo_ = new testkit::TempDir;
        testkit::WriteDemoRoot(demo_->path());
    }
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
    }
    // A copy of the demo station to damage.
    fs::path Copy() {
        const fs::path root = scratch_.path() / "station";
        fs::copy(demo_->path(), root, fs::copy_options::recursive);
        return root;
    }
    static testkit::TempDir* demo_;
    testkit::TempDir scratch_;
};
testkit::TempDir* ToolMessages::demo_ = nullptr;

TEST(ToolParser, MessagesNameTheProblemInOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string errStart; // standard error starts with this
    };
    const Case cases[] = {
        {{"programz"},
         "atsreport: unknown command 'programz'; the commands are: programs, program,"},
        {{"catalog"}, "atsreport: unknown command 'catalog'; the commands are: catalogue,"},
        {{"--json", "catalog", "--bogus"}, "atsreport: unknown command 'catalog'"},
        {{"help", "nope"}, "atsreport: unknown command 'nope'"},
        {{}, "atsreport: a command is required; the commands are: paths, programs, catalogue,"},
        {{"--root", "x", "logs"}, "atsreport: TP is required (see atsreport logs --help)"},
        {{"paths", "--bogus"}, "atsreport: The following argument was not expected: --bogus"},
        {{"--station", "x", "paths"}, "atsreport: Could not convert: --station = x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
        const ToolResult r = RunTool(ATSREPORT_TOOL_PATH, c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(StartsWith(r.err, c.errStart)) << r.err;
        ExpectOneLine(r);
        EXPECT_EQ(r.out, "");
    }
}

TEST(ToolParser, HelpIsAnAliasOfTheHelpOption) {
    const std::vector<std::vector<std::string>> pairs[] = {
        {{"help"}, {"--help"}},
        {{"help", "program"}, {"program", "--help"}},
        {{"--json", "help", "logs"}, {"logs", "--help"}},
    };
    for (const auto& pair : pairs) {
        const ToolResult alias = RunTool(ATSREPORT_TOOL_PATH, pair[0]);
        const ToolResult option = RunTool(ATSREPORT_TOOL_PATH, pair[1]);
        EXPECT_EQ(alias.exitCode, 0) << alias.err;
        EXPECT_NE(alias.out.find("Usage: atsreport"), std::string::npos);
        EXPECT_EQ(alias.out, option.out);
    }
}

// Every command that reads a root refuses one that holds none of Data, Program and Log, before
// it prints anything but paths' table.
TEST(ToolRoot, ARootWithoutStationFoldersIsOneError) {
    testkit::TempDir dir;
    dir.Write("notes.txt", "not a station");
    dir.Write("Other/Data/Db/Vector.mdb", "");
    const fs::path prg = dir.path() / "notes.txt";
    const std::vector<std::vector<std::string>> commands = {
        {"paths"},
        {"programs"},
        {"catalogue"},
        {"catalogue", "Voltage"},
        {"types"},
        {"program", "PSU-200"},
        {"program", "PSU-200", "--log"},
        {"prg", prg.string()},
        {"vars", "Voltage"},
        {"items-with", "VSet", "0"},
        {"vectors", "TempProfile"},
        {"vector", "PSU-200", "TempProfile", "0"},
        {"logs", "PSU-200"},
        {"unit", "PSU-200", "PSU2400159"},
        {"report", "PSU-200"},
    };
    const fs::path missing = dir.path() / "nothing";
    for (const fs::path& root : {dir.path(), missing}) {
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(root.filename().string() + ": " + args[0]);
            const ToolResult r = Tool(root, args);
            EXPECT_EQ(r.exitCode, 1);
            ExpectOneLine(r);
            EXPECT_NE(r.err.find(root.string()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(root == missing ? "no such folder" : "none of Data, Program, Log"),
                      std::string::npos)
                << r.err;
            if (args[0] != "paths") {
                EXPECT_EQ(r.out, "");
            }
        }
    }
}

// Any one of the three folders, in any letter case, makes a root; without --root the current
// folder is the root and the same rule holds.
TEST(ToolRoot, OneFolderInAnyCaseIsEnoughAndTheDefaultRootIsChecked) {
    testkit::TempDir dir;
    dir.Write("pROGRAM/readme.txt", "");
    EXPECT_EQ(Tool(dir.path(), {"catalogue"}).exitCode, 0);

    testkit::TempDir empty;
    empty.Write("notes.txt", "");
    const fs::path before = fs::current_path();
    for (const auto& [cwd, exitCode] : {std::pair{dir.path(), 0}, {empty.path(), 1}}) {
        fs::current_path(cwd);
        const ToolResult r = RunTool(ATSREPORT_TOOL_PATH, {"catalogue"});
        fs::current_path(before);
        EXPECT_EQ(r.exitCode, exitCode) << r.err;
        ExpectOneLine(r);
        if (exitCode == 1) {
            EXPECT_NE(r.err.find("none of Data, Program, Log"), std::string::npos) << r.err;
        }
    }
    // db reads no root.
    EXPECT_NE(RunTool(ATSREPORT_TOOL_PATH, {"--root", "/nonexistent", "db", "/nonexistent.mdb"})
                  .err.find("/nonexistent.mdb"),
              std::string::npos);
}

// Missing catalogue databases are one warning line that says what the answer lacks; the answer
// is still printed.
TEST_F(ToolMessages, MissingCataloguesAreOneLine) {
    const fs::path root = Copy();
    const fs::path db = root / "Data" / "Db";
    fs::remove(db / "Vector.mdb");
    fs::remove(db / "UserTi_2.mdb");
    const std::string folder = (db / "").string();
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case partly[] = {
        {{"catalogue"},
         "atsreport: warning: missing in " + folder +
             ": UserTi_2.mdb, Vector.mdb; the answer lacks the test items of UserTi_2.mdb and "
             "the station's vector types"},
        {{"types"}, "Vector.mdb; the answer lacks"},
        {{"prg", (root / "Program" / "PSU-200.prg").string()}, "Vector.mdb; the answer lacks"},
    };
    for (const Case& c : partly) {
        SCOPED_TRACE(c.args[0]);
        const ToolResult r = Tool(root, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ExpectOneLine(r);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.out, "");
    }
    // A station with programs only: the catalogue folder is missing whole.
    fs::remove_all(root / "Data");
    const ToolResult r = Tool(root, {"prg", (root / "Program" / "PSU-200.prg").string()});
    EXPECT_EQ(r.exitCode, 0);
    ExpectOneLine(r);
    EXPECT_NE(r.err.find("SysTi_1.mdb, SysTi_2.mdb, SysTi_3.mdb, UserTi_1.mdb, UserTi_2.mdb, "
                         "UserTi_3.mdb, Vector.mdb"),
              std::string::npos)
        << r.err;
    // Commands that do not use the catalogues do not load them; the released flag's database is
    // missing with them, which leaves the answer without it.
    const ToolResult program = Tool(root, {"program", "PSU-200"});
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_EQ(program.err, "atsreport: the user database " +
                               (root / "Data/Db/UserManage.mdb").string() +
                               " cannot be read: Could not find file '" +
                               (root / "Data/Db/UserManage.mdb").string() + "'.\n");
}

// A program the station does not have is one answer from every command that takes one, naming
// the programs it has, the nearest to what was typed first.
TEST_F(ToolMessages, UnknownProgramNamesTheNearest) {
    const fs::path root = Copy();
    const std::vector<std::vector<std::string>> commands = {
        {"program", "psu200"},           {"program", "psu200", "--log"},   {"logs", "psu200"},
        {"--json", "logs", "psu200"},    {"unit", "psu200", "PSU2400159"}, {"report", "psu200"},
        {"vector", "psu200", "20", "0"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolResult r = Tool(root, args);
        EXPECT_EQ(r.exitCode, 1);
        ExpectOneLine(r);
        EXPECT_TRUE(StartsWith(r.err, "atsreport: the station has no test program \"psu200\"; it "
                                      "has PSU-200, "))
            << r.err;
        for (const char* name : {"LP-8", "CHG-10"})
            EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A station without programs says so; paths still shows where a program would be.
    fs::remove_all(root / "Program");
    fs::remove_all(root / "Log");
    fs::create_directory(root / "Log");
    const ToolResult none = Tool(root, {"program", "NOPE"});
    EXPECT_EQ(none.err, "atsreport: the station has no test program \"NOPE\"; it has none\n");
    EXPECT_EQ(Tool(root, {"paths", "--tp", "PSU-200"}).exitCode, 0);
    fs::remove_all(root);
}

// Paths are shown as found on disk, with '/'; the composed form stays beside them in paths.
TEST(ToolPathsOnDisk, TableAndMessagesShowThePathOnDisk) {
    testkit::TempDir dir;
    dir.Write("data/db/VECTOR.mdb", "not a database");
    const std::string root = dir.path().string();
    const ToolResult paths = Tool(dir.path(), {"paths"});
    EXPECT_EQ(paths.exitCode, 0) << paths.err;
    std::map<std::string, std::vector<std::string>> rows; // WHAT: EXISTS, PATH, COMPOSED
    for (const std::string& line : Lines(paths.out)) {
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (std::size_t gap; (gap = line.find("  ", at)) != std::string::npos;) {
            cells.push_back(line.substr(at, gap - at));
            at = line.find_first_not_of(' ', gap);
        }
        cells.push_back(line.substr(at));
        rows[cells[0]] = {cells.begin() + 1, cells.end()};
    }
    using Row = std::vector<std::string>;
    EXPECT_EQ(rows["vector database"],
              (Row{"yes", root + "/data/db/VECTOR.mdb", root + "/Data\\Db\\Vector.mdb"}));
    // Missing files are shown where they would be, in the folders as found.
    EXPECT_EQ(rows["test-item catalogue 1"],
              (Row{"no", root + "/data/db/SysTi_1.mdb", root + "/Data\\Db\\SysTi_1.mdb"}));
    EXPECT_EQ(rows["user database"],
              (Row{"no", root + "/data/db/UserManage.mdb", root + "/Data\\Db\\\\UserManage.mdb"}));

    const ToolResult types = Tool(dir.path(), {"types"});
    EXPECT_NE(types.err.find("'" + root + "/data/db/VECTOR.mdb'"), std::string::npos) << types.err;
    EXPECT_EQ(types.err.find('\\'), std::string::npos) << types.err;
}

using testkit::Damage;
using testkit::DamageFile;

// A catalogue database that is there but cannot be read leaves the answer short as a missing one
// does: a warning that names it with what is wrong and says what the answer lacks.
TEST_F(ToolMessages, UnreadableCataloguesSayWhatTheAnswerLacks) {
    struct Case {
        Damage damage;
        const char* says;
    };
    const Case damages[] = {
        {Damage::Truncated, "Unrecognized database format"},
        {Damage::Garbage, "Unrecognized database format"},
        {Damage::Fifo, "it is a FIFO, not a regular file"},
        {Damage::Folder, "it is a directory, not a regular file"},
    };
    for (const Case& c : damages) {
        SCOPED_TRACE(c.says);
        const fs::path root = Copy();
        const fs::path db = root / "Data" / "Db";
        DamageFile(db / "SysTi_2.mdb", c.damage);
        DamageFile(db / "Vector.mdb", c.damage);
        for (const char* command : {"catalogue", "types"}) {
            SCOPED_TRACE(command);
            const ToolResult r = Tool(root, {command});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out, "");
            const std::vector<std::string> lines = Lines(r.err);
            ASSERT_EQ(lines.size(), 2u) << r.err;
            const std::pair<std::string, std::string> expected[] = {
                {"SysTi_2.mdb", "; the answer lacks the test items of SysTi_2.mdb"},
                {"Vector.mdb", "; the answer lacks the station's vector types"}};
            for (const auto& [file, lacks] : expected) {
                const std::string path = "'" + (db / file).string() + "'";
                auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                    return l.find(path) != std::string::npos;
                });
                ASSERT_NE(line, lines.end()) << path << " in\n" << r.err;
                EXPECT_TRUE(StartsWith(*line, "atsreport: warning: ")) << *line;
                EXPECT_NE(line->find(c.says), std::string::npos) << *line;
                EXPECT_TRUE(line->ends_with(lacks)) << *line;
            }
        }
        fs::remove_all(root);
    }
}

// A damaged day of PSU-200's logs: what could be read is printed, the file is named as found on
// disk with what is wrong with it, and the exit status is 1. (unit, which reads one day, is in
// ToolFifoTest.)
TEST_F(ToolMessages, DamagedLogDayIsNamedAndFails) {
    struct Case {
        Damage damage;
        const char* says;
    };
    const Case damages[] = {
        {Damage::Truncated, "Unrecognized database format"},
        {Damage::Garbage, "Unrecognized database format"},
        {Damage::Fifo, "it is a FIFO, not a regular file"},
        {Damage::Folder, "it is a directory, not a regular file"},
        {Damage::BrokenLink, "it is a link to nothing"},
        // Rows lost inside a database that opens: named, never dropped in silence.
        {Damage::ZeroedPage, "table 'HeadInfoSet': page "},
        {Damage::RowOutsidePage, "lies outside its page"},
    };
    struct Command {
        std::vector<std::string> args;
        const char* outHas;  // what the answer still holds ("" for nothing)
        bool oneLine = true; // report names each day it left out, then fails
    };
    const Command commands[] = {
        {{"logs", "PSU-200"}, "20240305  PSU24"},
        {{"--json", "logs", "PSU-200"}, "\"20240305\""},
        {{"logs", "PSU-200", "--date", "20240304"}, ""},
        {{"logs", "PSU-200", "--serial", "PSU2400200"}, "PSU2400200 first logged on 20240305"},
        {{"program", "PSU-200", "--log"}, "20240305  "},
        {{"--json", "program", "PSU-200", "--log"}, "\"20240305\""},
        {{"report", "PSU-200"}, "20240305  ", false},
    };
    for (const Case& c : damages) {
        const fs::path root = Copy();
        const fs::path day = root / "Log" / "PSU-200" / "PSU-200@20240304.mdb";
        DamageFile(day, c.damage);
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(c.says) + ": " + command.args[0] + " " + command.args[1]);
            const ToolResult r = Tool(root, command.args);
            EXPECT_EQ(r.exitCode, 1);
            if (command.oneLine)
                ExpectOneLine(r);
            EXPECT_NE(r.err.find(day.string()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\\'), std::string::npos) << r.err;
            EXPECT_NE(r.out.find(command.outHas), std::string::npos) << r.out;
            if (command.args[0] == "--json") {
                EXPECT_TRUE(json::accept(r.out)) << r.out;
            }
        }
        fs::remove_all(root);
    }
}

// The table lists the same days as JSON (a day without units too), --serial prints its answer
// alone, and program --log fits the serial numbers of a day into the line.
TEST(ToolLogDays, TableJsonAndFittedSerialNumbers) {
    namespace st = testkit::station;
    testkit::TempDir dir;
    st::Program p;
    p.name = "TP";
    p.testInfo = st::TestInfo{st::TpInfoRows("M", {"L1"}, 1, false), {}};
    st::LogDb busy, idle;
    busy.date = "20240305";
    for (int i = 0; i < 60; ++i)
        busy.heads.push_back({"UNIT-" + std::to_string(1000 + i), 1, {}});
    busy.spcVars = st::SequenceRows({"Voltage"});
    idle.date = "20240306";
    idle.spcVars = st::SequenceRows({"Voltage"});
    p.logs = {busy, idle};
    st::WriteStation(dir.path(), st::Station{.programs = {p}});

    const ToolResult table = Tool(dir.path(), {"logs", "TP"});
    const ToolResult asJson = Tool(dir.path(), {"--json", "logs", "TP"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
    std::set<std::string> tableDays, jsonDays;
    for (const std::string& line : Lines(table.out))
        if (!StartsWith(line, "DATE"))
            tableDays.insert(line.substr(0, 8));
    const json listed = json::parse(asJson.out);
    for (const json& d : listed["testDates"])
        jsonDays.insert(d["date"].get<std::string>());
    EXPECT_EQ(tableDays, (std::set<std::string>{"20240305", "20240306"}));
    EXPECT_EQ(tableDays, jsonDays);

    const ToolResult serial = Tool(dir.path(), {"logs", "TP", "--serial", "UNIT-1042"});
    EXPECT_EQ(serial.exitCode, 0) << serial.err;
    EXPECT_EQ(serial.out, "UNIT-1042 first logged on 20240305\n");

    const ToolResult program = Tool(dir.path(), {"program", "TP", "--log"});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    const std::vector<std::string> lines = Lines(program.out);
    const auto busyLine = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return StartsWith(l, "20240305"); });
    ASSERT_NE(busyLine, lines.end()) << program.out;
    // Standard output is a pipe here: 100 columns; "…" is one column of three bytes.
    EXPECT_LE(busyLine->size() - 2, 100u) << *busyLine;
    EXPECT_TRUE(StartsWith(*busyLine, "20240305  60     UNIT-1000, UNIT-1001, ")) << *busyLine;
    EXPECT_EQ(busyLine->substr(busyLine->size() - 5), ", \xE2\x80\xA6") << *busyLine;
    const ToolResult full = Tool(dir.path(), {"--json", "program", "TP", "--log"});
    EXPECT_EQ(json::parse(full.out)["testDates"][0]["serialNumbers"].size(), 60u);

    // As CSV nothing is fitted, the day without units is a record too, and the answer to
    // --serial is a table of its own (a line of text is no CSV).
    const ToolResult csvProgram = Tool(dir.path(), {"--csv", "program", "TP", "--log"});
    ASSERT_EQ(csvProgram.exitCode, 0) << csvProgram.err;
    EXPECT_NE(csvProgram.out.find("\r\n20240305,60,\"UNIT-1000, UNIT-1001, "), std::string::npos)
        << csvProgram.out;
    EXPECT_NE(csvProgram.out.find(", UNIT-1059\"\r\n"), std::string::npos) << csvProgram.out;
    EXPECT_EQ(csvProgram.out.find("\xE2\x80\xA6"), std::string::npos) << csvProgram.out;
    const ToolResult csvLogs = Tool(dir.path(), {"--csv", "logs", "TP"});
    ASSERT_EQ(csvLogs.exitCode, 0) << csvLogs.err;
    EXPECT_NE(csvLogs.out.find("\r\n20240306,\r\n"), std::string::npos) << csvLogs.out;
    struct SerialCase {
        const char* serial;
        const char* out;
    };
    const SerialCase serials[] = {
        {"UNIT-1042", "SERIAL NUMBER,FIRST LOG DATE\r\nUNIT-1042,20240305\r\n"},
        {"UNIT-1999", ""}, // not logged: exit 1, nothing printed
    };
    for (const SerialCase& c : serials) {
        SCOPED_TRACE(c.serial);
        const ToolResult r = Tool(dir.path(), {"--csv", "logs", "TP", "--serial", c.serial});
        EXPECT_EQ(r.exitCode, *c.out ? 0 : 1) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// A program file that ends early still loads; the tool names the byte where its data ended and
// says so in JSON. A whole one says it is complete.
TEST_F(ToolMessages, ProgramFileThatEndsEarly) {
    const fs::path root = Copy();
    const fs::path file = root / "Program" / "PSU-200.prg";
    const ToolResult whole = Tool(root, {"--json", "prg", file.string()});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(json::parse(whole.out)["complete"], true);
    EXPECT_EQ(json::parse(whole.out)["endedAt"], nullptr);
    const ToolResult selected = Tool(root, {"--json", "program", "PSU-200"});
    EXPECT_EQ(json::parse(selected.out)["complete"], true);
    EXPECT_EQ(json::parse(selected.out)["endedAt"], nullptr);

    const fs::path empty = root / "Program" / "EMPTY.prg";
    std::ofstream(empty).close();
    fs::resize_file(file, fs::file_size(file) / 2);
    for (const fs::path& cut : {empty, file}) {
        SCOPED_TRACE(cut.filename().string());
        const ToolResult prg = Tool(root, {"--json", "prg", cut.string()});
        ASSERT_EQ(prg.exitCode, 0) << prg.err;
        const json document = json::parse(prg.out);
        EXPECT_EQ(document["complete"], false);
        const auto endedAt = document["endedAt"].get<std::uint64_t>();
        EXPECT_LE(endedAt, fs::file_size(cut));
        const std::string warning = "atsreport: warning: " + cut.string() +
                                    ": the data ends at byte " + std::to_string(endedAt) +
                                    ", before the document's last field";
        EXPECT_TRUE(StartsWith(prg.err, warning)) << prg.err;
        ExpectOneLine(prg);

        const ToolResult table = Tool(root, {"prg", cut.string()});
        EXPECT_EQ(table.exitCode, 0);
        EXPECT_EQ(table.err, prg.err);

        // An answer from the file lacks what it did not hold: printed, then status 1.
        const std::string tp = cut.stem().string();
        const ToolResult program = Tool(root, {"--json", "program", tp});
        EXPECT_EQ(program.exitCode, 1);
        ExpectOneLine(program);
        if (program.out.empty())
            continue; // a file cut so short gives no loads: the selection fails, as it should
        EXPECT_EQ(json::parse(program.out)["complete"], false);
        EXPECT_EQ(json::parse(program.out)["endedAt"], endedAt);
        const std::string lacks = "atsreport: " + cut.string() + ": the data ends at byte " +
                                  std::to_string(endedAt) +
                                  ", before the document's last field; the answer lacks what the "
                                  "file did not hold\n";
        EXPECT_EQ(program.err, lacks);
        const ToolResult programTable = Tool(root, {"program", tp});
        EXPECT_EQ(programTable.exitCode, 1);
        EXPECT_NE(programTable.out.find("TEST PROGRAM"), std::string::npos) << programTable.out;
        EXPECT_EQ(programTable.err, lacks);
        // A vector the half that was read holds comes with the same failure.
        const ToolResult vector = Tool(root, {"--json", "vector", tp, "TempProfile", "0"});
        EXPECT_EQ(vector.exitCode, 1);
        if (!vector.out.empty()) {
            EXPECT_EQ(vector.err, lacks);
        }
    }
    const ToolResult wholeVector = Tool(demo_->path(), {"vector", "PSU-200", "TempProfile", "0"});
    EXPECT_EQ(wholeVector.exitCode, 0) << wholeVector.err;
}

} // namespace

namespace {

// A log folder that cannot be listed is named with the system's reason, never read as a program
// without logs.
TEST_F(ToolMessages, UnlistableLogFolderIsNamed) {
    const fs::path root = Copy();
    const fs::path folder = root / "Log" / "PSU-200";
    fs::remove_all(folder);
    fs::create_directory_symlink(folder, folder); // a link to itself
    const std::string says = "atsreport: the log folder " + folder.string() +
                             " cannot be listed: Too many levels of symbolic links\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"logs", "PSU-200"},
                                                 {"--json", "logs", "PSU-200"},
                                                 {"program", "PSU-200", "--log"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolResult r = Tool(root, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, says);
        EXPECT_EQ(r.out, "");
    }
    // programs lists what it can and fails naming the folder.
    const ToolResult r = Tool(root, {"--json", "programs"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("PSU-200: the log folder " + folder.string() + " cannot be listed"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(json::accept(r.out)) << r.out;
}

// A station's copy of a day ("PSU-200@20240305 - Copy.mdb") is no day of its own: logs and
// programs leave it out with a warning, where they listed and counted it.
TEST_F(ToolMessages, CopiesOfADayAreLeftOut) {
    const fs::path root = Copy();
    const fs::path logs = root / "Log" / "PSU-200";
    const fs::path copy = logs / "PSU-200@20240305 - Copy.mdb";
    const auto before = json::parse(Tool(root, {"--json", "programs"}).out);
    fs::copy_file(logs / "PSU-200@20240305.mdb", copy);
    const std::string warning =
        "atsreport: warning: " + copy.string() + " is left out: its date part is no date\n";

    const ToolResult programs = Tool(root, {"--json", "programs"});
    EXPECT_EQ(programs.exitCode, 0) << programs.err;
    EXPECT_EQ(programs.err, warning);
    EXPECT_EQ(json::parse(programs.out), before);

    const ToolResult logsJson = Tool(root, {"--json", "logs", "PSU-200"});
    EXPECT_EQ(logsJson.exitCode, 0) << logsJson.err;
    EXPECT_EQ(logsJson.err, warning);
    EXPECT_EQ(logsJson.out.find("Copy"), std::string::npos) << logsJson.out;
    const ToolResult table = Tool(root, {"logs", "PSU-200"});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(table.out.find("Copy"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("20240305"), std::string::npos) << table.out;
    // The selection itself takes the copy, as the library does.
    const ToolResult program = Tool(root, {"--json", "program", "PSU-200", "--log"});
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_NE(program.out.find("20240305 - Copy"), std::string::npos);
}

// Without the user database the selection's released flag is its default, no answer: "?" and
// null, one line of the tool's own naming the file, status 1.
TEST_F(ToolMessages, ReleasedIsUnknownWithoutTheUserDatabase) {
    const fs::path root = Copy();
    const fs::path users = root / "Data" / "Db" / "UserManage.mdb";
    ASSERT_TRUE(fs::remove(users));
    const ToolResult asJson = Tool(root, {"--json", "program", "PSU-200"});
    EXPECT_EQ(asJson.exitCode, 1);
    EXPECT_TRUE(json::parse(asJson.out)["released"].is_null()) << asJson.out;
    ExpectOneLine(asJson);
    EXPECT_TRUE(StartsWith(asJson.err,
                           "atsreport: the user database " + users.string() + " cannot be read: "))
        << asJson.err;
    const ToolResult table = Tool(root, {"program", "PSU-200"});
    EXPECT_EQ(table.exitCode, 1);
    EXPECT_NE(table.out.find("\nreleased      ?\n"), std::string::npos) << table.out;
    EXPECT_EQ(table.err, asJson.err);
}

} // namespace
