// Files opened read-only for reads at any offset: the database reader's way into a file.
#include "platform/FileBytes.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using platform::ReadOnlyFile;

// Reads up to n bytes at the offset into a buffer of n NULs, then cuts the string to the count the
// read reports, so a read that runs past the end yields a shorter string; a refused read fails the
// calling test but still returns whatever count came back.
std::string ReadAt(const ReadOnlyFile& file, std::uint64_t offset, std::size_t n) {
    std::string out(n, '\0');
    ReadOnlyFile::Read r = file.ReadAt(offset, out.data(), n);
    EXPECT_FALSE(r.refused);
    out.resize(r.bytes);
    return out;
}

TEST(ReadOnlyFile, ReadsAtAnyOffsetAndStopsAtTheEnd) {
    testkit::TempDir dir;
    auto path = dir.Write("data.bin", "0123456789");
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path.string()));
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(ReadAt(file, 0, 4), "0123");
    // With the ten-byte file, asking for 10 bytes at offset 7 returns only bytes 7 to 9; offsets
    // at or past the end, 10 and 1 MiB, give empty strings and are not refused.
    EXPECT_EQ(ReadAt(file, 7, 10), "789");
    EXPECT_EQ(ReadAt(file, 10, 4), "");
    EXPECT_EQ(ReadAt(file, 1u << 20, 4), "");
    EXPECT_EQ(ReadAt(file, 2, 3), "234") << "reads do not move a position";
}

TEST(ReadOnlyFile, SaysWhyItCannotOpen) {
    testkit::TempDir dir;
    dir.MakeDir("folder");
    // Opening a FIFO must not wait for a writer.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // Each case pairs a path with the error Open must report and a fragment FailureText must
    // contain; a missing parent folder counts as NotFound too, and the /dev/null fragment accepts
    // any wording of the file type before it.
    struct Case {
        std::string path;
        ReadOnlyFile::Error error;
        const char* text;
    } cases[] = {
        {(dir.path() / "missing.mdb").string(), ReadOnlyFile::Error::NotFound, "No such file"},
        {(dir.path() / "missing" / "x.mdb").string(), ReadOnlyFile::Error::NotFound,
         "No such file"},
        {(dir.path() / "folder").string(), ReadOnlyFile::Error::NotRegular,
         "it is a directory, not a regular file"},
        {(dir.path() / "fifo").string(), ReadOnlyFile::Error::NotRegular,
         "it is a FIFO, not a regular file"},
        {"/dev/null", ReadOnlyFile::Error::NotRegular, "not a regular file"},
    };
    // A fresh object per case, so a failure left by one path cannot be mistaken for the next
    // one's.
    for (const Case& c : cases) {
        ReadOnlyFile file;
        EXPECT_FALSE(file.Open(c.path)) << c.path;
        EXPECT_FALSE(file.IsOpen()) << c.path;
        EXPECT_EQ(file.Failure(), c.error) << c.path;
        EXPECT_NE(file.FailureText().find(c.text), std::string::npos) << file.FailureText();
    }
}

// A library that opens by name reads the file that was checked, even when another file takes
// its name in the meantime.
TEST(ReadOnlyFile, PinnedNameOpensTheCheckedFile) {
    testkit::TempDir dir;
    auto path = dir.Write("db.mdb", "checked");
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path.string()));
    // The checked file survives under another name while a new file takes the original name;
    // reading through PinnedName must still give the opened file's bytes.
    std::filesystem::rename(path, dir.path() / "moved.mdb");
    dir.Write("db.mdb", "another");
    std::ifstream in(file.PinnedName(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "checked");
}

TEST(ReadOnlyFile, OpeningAgainReleasesTheFirstFile) {
    testkit::TempDir dir;
    auto first = dir.Write("a", "first");
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(first.string()));
    // A failed second Open leaves the object closed with size 0 rather than still holding the
    // first file, and a read after it is refused instead of returning zero bytes.
    EXPECT_FALSE(file.Open((dir.path() / "none").string()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), 0u);
    char c;
    EXPECT_TRUE(file.ReadAt(0, &c, 1).refused) << "no file is open";
}

} // namespace
