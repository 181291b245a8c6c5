/*
 * Runs the tool as a separate process on a temporary root and checks two things: the JSON that the
 * paths command prints, where each named path comes with whether it exists, and the exit status
 * and error text of usage errors.
 */
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testkit::RunTool;

TEST(ToolPaths, ListsEveryPathWithWhetherItExists) {
    testkit::TempDir dir;
    // The files are written in a different letter case from the expected paths, yet the test still
    // wants them reported as existing.
    dir.Write("data/db/VECTOR.mdb", "");
    dir.Write("Program/Demo.prg", "");
    auto r = RunTool(ATSREPORT_TOOL_PATH,
                     {"--root", dir.path().string(), "--json", "paths", "--tp", "Demo"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto json = nlohmann::json::parse(r.out);
    // Keying by name keeps the checks independent of listing order; a repeated name would keep
    // only its last entry and lower the size checked below.
    std::map<std::string, std::pair<std::string, bool>> byName;
    for (auto& p : json["paths"])
        byName[p["name"]] = {p["path"], p["exists"]};
    const std::string root = dir.root();
    EXPECT_EQ(byName["vector database"], std::make_pair(root + "Data\\Db\\Vector.mdb", true));
    EXPECT_EQ(byName["program file"], std::make_pair(root + "Program\\Demo.prg", true));
    EXPECT_EQ(byName["user database"], std::make_pair(root + "Data\\Db\\\\UserManage.mdb", false));
    EXPECT_EQ(byName["test-info database"],
              std::make_pair(root + "Log\\Demo\\TestInfo.mdb", false));
    EXPECT_EQ(byName.size(), 12u) << "seven catalogue paths, the user database, four for the TP";
}

TEST(ToolPaths, ExitStatusOfUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"--version"}, 0},       {{"--help"}, 0},           {{}, 2}, // a command is required
        {{"no-such-command"}, 2}, {{"paths", "--bogus"}, 2}, {{"--station", "x", "paths"}, 2},
    };
    for (const Case& c : cases) {
        auto r = RunTool(ATSREPORT_TOOL_PATH, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << (c.args.empty() ? "" : c.args[0]) << r.err;
        // Usage errors, status 2, must also explain themselves on standard error.
        if (c.exitCode == 2) {
            EXPECT_FALSE(r.err.empty());
        }
    }
}

} // namespace
