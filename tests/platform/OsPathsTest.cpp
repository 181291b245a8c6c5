// What the clients ask of the file system through platform/OsPaths.h: a folder's state as the
// server words it, the folders of a plant, an entry's stamp.
#include "platform/OsPaths.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(OsPaths, AFoldersStateTellsGoneFromNoFolder) {
    testkit::TempDir dir;
    const std::string file = dir.Write("file", "x").string();
    const std::string folder = dir.MakeDir("folder").string();
    // This link points to nothing, so it must be reported as Gone, just like a path that does not
    // exist.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");

    struct Case {
        std::string path;
        platform::FolderState::Kind kind;
        bool reason; // whether the system's reason is given
    };
    const Case cases[] = {
        {folder, platform::FolderState::Readable, false},
        {file, platform::FolderState::NotAFolder, false},
        {(dir.path() / "missing").string(), platform::FolderState::Gone, true},
        {(dir.path() / "dangling").string(), platform::FolderState::Gone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const platform::FolderState s = platform::CheckOsFolder(c.path);
        EXPECT_EQ(s.kind, c.kind);
        // Only the Gone cases carry the system's reason text.
        EXPECT_EQ(!s.reason.empty(), c.reason) << s.reason;
    }
}

TEST(OsPaths, PlantFoldersAreTheFoldersLinksIncluded) {
    testkit::TempDir dir;
    dir.MakeDir("east/Data");
    dir.MakeDir("west");
    dir.Write("notes.txt", "x");
    // A link to a folder counts as a folder; the dangling link and notes.txt are left out.
    fs::create_directory_symlink(dir.path() / "west", dir.path() / "west-link");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    std::vector<std::string> names = platform::ListOsFolders(dir.path().string());
    // Sorted first so the comparison does not depend on the order in which entries are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"east", "west", "west-link"}));
    // A missing parent gives an empty list.
    EXPECT_TRUE(platform::ListOsFolders((dir.path() / "missing").string()).empty());
}

TEST(OsPaths, StampsAndNames) {
    testkit::TempDir dir;
    const std::string file = dir.Write("a/b.mdb", "12345").string();
    platform::EntryStat st;
    ASSERT_TRUE(platform::StatOsPath(file, st));
    EXPECT_FALSE(st.folder);
    EXPECT_EQ(st.size, 5u);
    // The stamp fields of a real file are filled: a positive modification time and a nonzero
    // inode.
    EXPECT_GT(st.mtimeNs, 0);
    EXPECT_NE(st.inode, 0u);
    // The same EntryStat is reused, so the folder flag must be set by this call.
    ASSERT_TRUE(platform::StatOsPath((dir.path() / "a").string(), st));
    EXPECT_TRUE(st.folder);
    EXPECT_FALSE(platform::StatOsPath((dir.path() / "none").string(), st));

    EXPECT_EQ(platform::OsFileSize(file), 5u);
    // A folder has no file size.
    EXPECT_EQ(platform::OsFileSize((dir.path() / "a").string()), std::nullopt);
    EXPECT_EQ(platform::OsFileName("/x/y/z.mdb"), "z.mdb");
    // A path ending in a separator has no file name.
    EXPECT_EQ(platform::OsFileName("/x/y/"), "");
    EXPECT_EQ(platform::JoinOsPath("/plant", "east"), "/plant/east");
    EXPECT_EQ(platform::RelativeOsPath("/r/Log/T/T@1.mdb", "/r"), "Log/T/T@1.mdb");
    // "/r" does not exist here, so the dot and dot-dot components are resolved from the text
    // alone.
    EXPECT_EQ(platform::AbsoluteOsPath("/r/a/../b/./c"), "/r/b/c");
    // Compared with std::filesystem::canonical, so any links inside the temporary path are
    // resolved the same way; a missing path gives nullopt.
    EXPECT_EQ(platform::CanonicalOsPath((dir.path() / "a/../a/b.mdb").string()),
              fs::canonical(file).string());
    EXPECT_EQ(platform::CanonicalOsPath((dir.path() / "none").string()), std::nullopt);
}

} // namespace
