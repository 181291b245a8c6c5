// The log databases a long-running client keeps: a day is read once while its file stays the
// same, again as soon as its size or modification time changes, never kept when it could not be
// read, and the least recently used go first when the bytes kept pass the limit.
#include "station/DayCache.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace st = atsreport::station;

st::LogDay DayAt(const fs::path& file) {
    st::LogDay day;
    day.datePart = "20240301";
    day.isDate = true;
    day.path = file.string();
    return day;
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A read that counts itself and gives the day `rows` rows of one column of `width` bytes each.
struct Reader {
    int reads = 0;
    std::size_t rows = 1;
    std::size_t width = 8;
    std::string error;
    void operator()(st::CachedDay& out) {
        ++reads;
        out.day.error = error;
        out.day.rows = error.empty() ? rows : 0;
        st::HeaderColumn column;
        column.name = "SerialNo";
        column.kind = st::ValueKind::Text;
        for (std::size_t i = 0; error.empty() && i < rows; ++i) {
            column.null.push_back(0);
            column.str.push_back(std::string(width, 'x'));
        }
        out.day.columns = {column};
    }
};

TEST(DayCache, ReadsADayAgainOnlyWhenItsFileChanged) {
    testkit::TempDir dir;
    const fs::path file = dir.path() / "T@20240301.mdb";
    Write(file, "one");
    st::HeaderDayCache cache(1 << 20);
    Reader reader;
    const auto read = [&](st::CachedDay& out) { reader(out); };

    const auto first = cache.Get(DayAt(file), read);
    EXPECT_EQ(cache.Get(DayAt(file), read), first); // the same day, not read again
    EXPECT_EQ(reader.reads, 1);

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"size", [&] { Write(file, "longer"); }},
        {"modification time",
         [&] {
             Write(file, "sixsix"); // same size as before
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const int before = reader.reads;
        change.make();
        const auto again = cache.Get(DayAt(file), read);
        EXPECT_EQ(reader.reads, before + 1);
        EXPECT_EQ(cache.Get(DayAt(file), read), again);
    }
    EXPECT_EQ(cache.Stats().entries, 1u);
}

TEST(DayCache, KeepsNoFailureAndNoFileWithoutAStamp) {
    testkit::TempDir dir;
    const fs::path file = dir.path() / "T@20240301.mdb";
    Write(file, "damaged");
    st::HeaderDayCache cache(1 << 20);
    Reader reader;
    reader.error = "the file is damaged";
    const auto read = [&](st::CachedDay& out) { reader(out); };
    EXPECT_EQ(cache.Get(DayAt(file), read)->day.error, "the file is damaged");
    cache.Get(DayAt(file), read);
    EXPECT_EQ(reader.reads, 2); // tried again: a file being written may be whole next time

    reader.error.clear();
    const fs::path gone = dir.path() / "T@20240302.mdb";
    cache.Get(DayAt(gone), read);
    cache.Get(DayAt(gone), read);
    EXPECT_EQ(reader.reads, 4);
    EXPECT_EQ(cache.Stats().entries, 0u);
}

TEST(DayCache, DropsTheLeastRecentlyUsedBeyondItsLimit) {
    testkit::TempDir dir;
    Reader reader;
    reader.rows = 100;
    reader.width = 100; // about 12 KB a day
    const auto read = [&](st::CachedDay& out) { reader(out); };
    std::vector<fs::path> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(dir.path() / ("T@2024030" + std::to_string(i + 1) + ".mdb"));
        Write(files.back(), "x");
    }
    st::CachedDay probe;
    reader(probe);
    const std::size_t day = st::BytesOf(probe.day);
    st::HeaderDayCache cache(day * 2 + day / 2); // room for two days
    reader.reads = 0;
    cache.Get(DayAt(files[0]), read);
    cache.Get(DayAt(files[1]), read);
    cache.Get(DayAt(files[0]), read); // files[1] is now the least recently used
    cache.Get(DayAt(files[2]), read);
    EXPECT_EQ(reader.reads, 3);
    EXPECT_LE(cache.Stats().bytes, cache.MaxBytes());
    cache.Get(DayAt(files[0]), read);
    EXPECT_EQ(reader.reads, 3); // kept
    cache.Get(DayAt(files[1]), read);
    EXPECT_EQ(reader.reads, 4); // dropped, read again

    st::HeaderDayCache tiny(day / 2); // a day bigger than the whole limit is handed out, not kept
    EXPECT_EQ(tiny.Get(DayAt(files[0]), read)->day.rows, 100u);
    EXPECT_EQ(tiny.Stats().entries, 0u);
}

} // namespace
