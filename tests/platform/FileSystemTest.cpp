/*
 * Tests path mapping and listing in the platform layer. The fixture builds a temporary tree whose
 * names differ in letter case from the backslash paths the library composes. MapToOsPath turns
 * such a composed path into the real one, and IsRegularFile and PathExists accept the composed
 * form. ListFiles and MatchesPattern select names by wildcard, ignoring case. SetUp runs again for
 * each test, so each one gets a fresh tree.
 */
#include "platform/FileSystem.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::ListFiles;
using platform::MapToOsPath;

class FileSystemTest : public ::testing::Test {
protected:
    // Names as a station's data might arrive after copying: letter case differs from what the
    // library composes.
    void SetUp() override {
        dir.Write("Data/DB/vector.MDB", "v");
        dir.Write("Data/DB/SysTi_1.mdb", "s");
        dir.Write("Log/Demo/TestInfo.mdb", "t");
        dir.Write("Log/Demo/Demo@2024-03-01.MDB", "a");
        dir.Write("Log/Demo/Demo@2024-02-28.mdb", "b");
        dir.Write("Log/Demo/notes.txt", "n");
        // A directory whose name matches "*.mdb", so the listing test can check that directories
        // are left out.
        dir.MakeDir("Log/Demo/folder.mdb");
        // Two files whose names differ only in case, so an exact match can be told apart from a
        // case-folded one.
        dir.Write("Program/Demo.prg", "p");
        dir.Write("Program/demo.PRG", "q");
    }
    testkit::TempDir dir;
};

TEST_F(FileSystemTest, MapsBackslashesAndLetterCase) {
    const std::string r = dir.root();
    struct Case {
        std::string composed, want;
    };
    const Case cases[] = {
        {r + "Data\\Db\\Vector.mdb", r + "Data/DB/vector.MDB"},
        {r + "data\\db\\SYSTI_1.MDB", r + "Data/DB/SysTi_1.mdb"},
        // Exact names win over case-folded ones.
        {r + "Program\\Demo.prg", r + "Program/Demo.prg"},
        {r + "Program\\demo.PRG", r + "Program/demo.PRG"},
        // Several match ignoring case: the first in byte order ("Demo.prg" < "demo.PRG").
        {r + "Program\\DEMO.prg", r + "Program/Demo.prg"},
        // The doubled backslash of the user database path keeps working.
        {r + "Data\\Db\\\\SysTi_1.mdb", r + "Data/DB//SysTi_1.mdb"},
        // A missing component stays as composed, and so does everything after it.
        {r + "Data\\Db\\Missing\\vector.mdb", r + "Data/DB/Missing/vector.mdb"},
        {r + "Log\\Demo\\", r + "Log/Demo/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapToOsPath(c.composed), c.want) << c.composed;
    }
    // Lookups accept any letter case, but a directory is not a regular file even though the path
    // exists.
    EXPECT_TRUE(platform::IsRegularFile(r + "DATA\\db\\VECTOR.mdb"));
    EXPECT_FALSE(platform::IsRegularFile(r + "Data\\Db"));
    EXPECT_TRUE(platform::PathExists(r + "data\\DB"));
}

TEST_F(FileSystemTest, RelativePathsResolveAgainstTheWorkingDirectory) {
    const auto cwd = std::filesystem::current_path();
    // The working directory is restored before the check, so a failed expectation cannot leave
    // later tests running in the temporary tree.
    std::filesystem::current_path(dir.path());
    const std::string mapped = MapToOsPath("Data\\Db\\Vector.mdb");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(mapped, "Data/DB/vector.MDB");
}

TEST_F(FileSystemTest, ListsMatchingFilesIgnoringCase) {
    const std::string logDir = dir.root() + "LOG\\demo\\";
    // The result is sorted ignoring case: "Demo@..." comes before "notes.txt", which comes before
    // "TestInfo.mdb", although a byte-order sort would put 'T' before 'n'.
    EXPECT_EQ(
        ListFiles(logDir, "*.mdb"),
        (std::vector<std::string>{"Demo@2024-02-28.mdb", "Demo@2024-03-01.MDB", "TestInfo.mdb"}))
        << "directories are skipped, the extension matches in any case";
    EXPECT_EQ(ListFiles(logDir, "demo@*.MDB").size(), 2u);
    EXPECT_EQ(ListFiles(logDir, "*"),
              (std::vector<std::string>{"Demo@2024-02-28.mdb", "Demo@2024-03-01.MDB", "notes.txt",
                                        "TestInfo.mdb"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(ListFiles(dir.root() + "Log\\Nothing\\", "*.mdb").empty());
}

TEST(Pattern, WildcardsIgnoringCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // "abcabd" against "*abd" needs the star to give up its first match and try again; "*" matches
    // the empty name but "?" needs exactly one character.
    const Case cases[] = {
        {"a.mdb", "*.mdb", true}, {"A.MDB", "*.mdb", true}, {"a.mdbx", "*.mdb", false},
        {".mdb", "*.mdb", true},  {"a.md", "*.mdb", false}, {"x@1.mdb", "x@*.mdb", true},
        {"abc", "a?c", true},     {"ac", "a?c", false},     {"aXbXc", "a*b*c", true},
        {"abcabd", "*abd", true}, {"", "*", true},          {"", "?", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchesPattern(c.name, c.pattern), c.match)
            << c.name << " ~ " << c.pattern;
}

} // namespace
