// atsreport --help and COMMAND --help: each command's help lists the global options it takes,
// beside its own, and the shape of its JSON; the general remarks are the top-level help's alone.
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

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
        {"unit", query, "\"header\": {VAR: text}}"},
        {"report", withCodePage, "\"firstPassYield\""},
        {"export", {"--root", "--codepage", "--json"}, "{\"station\", \"loaded\""},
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
