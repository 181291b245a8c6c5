// atsreport --help and COMMAND --help: each command's help lists the global options it takes,
// beside its own, and the shape of its JSON; the general remarks are the top-level help's alone.
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testkit::RunTool;

// The long options a help text lists under "Options:" (the names opening each entry).
std::set<std::string> ListedOptions(const std::string& help) {
    std::set<std::string> options;
    std::istringstream lines(help);
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Options:") {
            in = true;
            continue;
        }
        if (line.empty() || line[0] != ' ')
            in = false;
        if (!in || line.rfind("  -", 0) != 0)
            continue;
        std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
        for (std::string name; std::getline(names, name, ',');)
            if (name.rfind("--", 0) == 0)
                options.insert(name);
    }
    return options;
}

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

TEST(ToolHelp, EachCommandListsItsGlobalOptionsAndItsJson) {
    struct Case {
        const char* command;
        std::set<std::string> globals; // the global options it takes
        const char* json;              // a piece of the JSON shape its help gives
    };
    const std::set<std::string> query = {"--root", "--json", "--csv"};
    const std::set<std::string> withCodePage = {"--root", "--codepage", "--json", "--csv"};
    const Case cases[] = {
        {"paths", query, "{\"root\", \"paths\": [{\"name\""},
        {"programs", withCodePage, "{\"programs\": [{\"name\""},
        {"catalogue", query, "{\"testItems\": [{\"name\", \"sourceFile\""},
        {"types", query, "{\"types\": [{\"index\""},
        {"program", {"--root", "--station", "--codepage", "--json", "--csv"}, "\"testSeqInfos\""},
        {"prg", withCodePage, "{\"name\", \"type\""},
        {"vars", query, "{\"vars\": [...]}"},
        {"items-with", query, "{\"testItems\": [...]}"},
        {"vectors", query, "\"items\": [{\"id\""},
        {"vector", withCodePage, "\"values\": [{\"item\""},
        {"db", {"--json", "--csv"}, "{\"columns\": [{\"name\", \"type\"}]"},
        {"logs", query, "{\"testDates\": [{\"date\", \"serialNumbers\"}]}"},
        {"unit", query, "\"values\": {VAR: value}}"},
        {"report", withCodePage, "\"firstPassYield\""},
        {"units", withCodePage, "{\"units\": [{\"serialNo\""},
        {"export", {"--root", "--codepage", "--json"}, "{\"station\", \"loaded\""},
        {"serve", {"--root", "--station", "--codepage"}, "/api/... gives the same as JSON"},
    };
    const std::set<std::string> allGlobals = {"--root", "--station", "--codepage", "--json",
                                              "--csv"};
    const auto top = RunTool(ATSREPORT_TOOL_PATH, {"--help"});
    ASSERT_EQ(top.exitCode, 0) << top.err;
    EXPECT_EQ(Count(top.out, "Exit status:"), 1u) << top.out;
    for (const std::string& o : allGlobals)
        EXPECT_EQ(ListedOptions(top.out).count(o), 1u) << o;

    std::set<std::string> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        covered.insert(c.command);
        const auto r = RunTool(ATSREPORT_TOOL_PATH, {c.command, "--help"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::set<std::string> listed = ListedOptions(r.out);
        for (const std::string& o : allGlobals)
            EXPECT_EQ(listed.count(o), c.globals.count(o)) << o << "\n" << r.out;
        EXPECT_NE(r.out.find(c.json), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Exit status:"), std::string::npos) << "the top-level footer";
    }
    // Every command the top-level help lists is in the table above.
    std::istringstream lines(top.out.substr(top.out.find("Subcommands:\n") + 13));
    for (std::string line; std::getline(lines, line) && !line.empty();)
        if (line.size() > 2 && line[2] != ' ') {
            EXPECT_EQ(covered.count(line.substr(2, line.find(' ', 2) - 2)), 1u) << line;
        }
}

// What the tool prints on standard output when that is a terminal of the given width (standard
// error is dropped). The terminal's CR LF line ends come back as LF.
std::string OnTerminal(unsigned short columns, const std::vector<std::string>& args) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = columns;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return "forkpty failed";
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        std::vector<char*> argv = {const_cast<char*>(ATSREPORT_TOOL_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ATSREPORT_TOOL_PATH, argv.data());
        _exit(127);
    }
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) // EIO once the tool has ended
        out.append(buf, static_cast<std::size_t>(n));
    close(master);
    waitpid(pid, nullptr, 0);
    std::string lf;
    for (char c : out)
        if (c != '\r')
            lf += c;
    return lf;
}

// Columns of UTF-8 text: one per character.
std::size_t Columns(const std::string& line) {
    std::size_t n = 0;
    for (char c : line)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Help and the paths table fit a terminal of 80 columns, and help speaks of the tool, not of the
// library's functions or of a source tree the installed tool does not have.
TEST(ToolHelp, FitsATerminalOfEightyColumnsAndNamesNoInternals) {
    testkit::TempDir root;
    std::filesystem::create_directory(root.path() / "Data");
    std::vector<std::vector<std::string>> runs = {
        {"--help"},
        {"--root", root.path().string(), "paths"},
        {"--root", root.path().string(), "paths", "--tp", "PSU-200"}};
    for (const char* command :
         {"paths", "programs", "catalogue", "types", "program", "prg", "vars", "items-with",
          "vectors", "vector", "db", "logs", "unit", "report", "export"})
        runs.push_back({command, "--help"});
    for (const std::vector<std::string>& args : runs) {
        const std::string out = OnTerminal(80, args);
        SCOPED_TRACE(args[0] + " " + args.back());
        EXPECT_GT(Count(out, "\n"), 2u) << out;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(Columns(line), 80u) << line;
        if (args.back() == "--help") {
            EXPECT_EQ(out.find("Dll"), std::string::npos) << out;
            EXPECT_EQ(out.find("make demo"), std::string::npos) << out;
        }
    }
}

// A global option a command does not use is refused where it would change nothing silently.
TEST(ToolHelp, CsvIsRefusedWhereNoTableIsPrinted) {
    testkit::TempDir root;
    const auto r = RunTool(ATSREPORT_TOOL_PATH, {"--root", root.path().string(), "--csv", "export",
                                                 "--to", "host=/nonexistent dbname=none"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "atsreport: export prints no table: --csv does not apply\n");
    EXPECT_EQ(r.out, "");
}

} // namespace
