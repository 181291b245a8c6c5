// Rows lost to damage in a table's data pages: each loss is a CDaoException naming the table,
// the page and how many rows were read, never a shorter table. Stray usage-map entries that real
// files have are skipped without one.
#include "Support.h"

#include "db/ByteView.h"
#include "db/JetEngine.h"
#include "db/JetFormat.h"

#include <fstream>
#include <functional>
#include <map>

namespace {

using dbtest::MakeTable;
using dbtest::jet::ColType;
namespace fs = std::filesystem;

constexpr std::size_t kPage = 4096;
constexpr std::size_t kRows = 300;

// [T] of kRows rows over several data pages, and [U] of one row.
std::string Sample() {
    auto t = MakeTable("T", {{"ID", ColType::Long}, {"Name", ColType::Text, 40}});
    t.rowCount = kRows;
    t.generate = [](std::size_t i, dbtest::jet::Row& row) {
        row = {static_cast<std::int64_t>(i), "name " + std::to_string(i)};
    };
    return dbtest::jet::BuildDatabase(
        {t, MakeTable("U", {{"X", ColType::Integer}}, {{std::int64_t{1}}})});
}

std::uint32_t TdefOf(const std::string& bytes, const char* table) {
    return db::JetFile::OpenBytes(bytes, "s", "")->FindTable(table)->tdefPage;
}

// The data pages that belong to a table, in file order.
std::vector<std::uint32_t> DataPagesOf(const std::string& bytes, std::uint32_t tdef) {
    db::ByteView view(bytes);
    std::vector<std::uint32_t> pages;
    for (std::uint32_t pg = 1; pg < bytes.size() / kPage; ++pg)
        if (view.U8(pg * kPage) == db::jet::kDataPageType && view.U32(pg * kPage + 4) == tdef)
            pages.push_back(pg);
    return pages;
}

std::size_t RowCountAt(std::uint32_t page) {
    return page * kPage + db::jet::kJet4.rowCountOffset;
}
std::size_t RowOffsetAt(std::uint32_t page, std::size_t row) {
    return RowCountAt(page) + db::jet::kRowCountWidth + db::jet::kRowOffsetWidth * row;
}
void PutU16(std::string& bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Walks the whole table; the rows delivered, and the exception that ended the walk early.
struct Walk {
    std::size_t rows = 0;
    std::optional<CDaoException> error;
    std::vector<std::uint32_t> stray;
    std::map<std::uint32_t, std::size_t> rowsOnPage;
};
Walk WalkTable(const std::string& bytes, const char* name, const std::string& password = "") {
    Walk w;
    auto file = db::JetFile::OpenBytes(bytes, "s", password);
    db::JetTable table(file, *file->FindTable(name));
    COleVariant v;
    try {
        while (table.Next()) {
            for (int i = 0; i < static_cast<int>(table.Columns().size()); ++i)
                table.Read(i, v);
            ++w.rows;
            ++w.rowsOnPage[table.Current().page];
        }
    } catch (const CDaoException& e) {
        w.error = e;
    }
    for (const db::JetFile::StrayPage& s : file->StrayPages()) {
        EXPECT_EQ(s.table, name);
        w.stray.push_back(s.page);
    }
    return w;
}

TEST(RowDamage, LostRowsNameTheTableThePageAndWhatWasRead) {
    const std::string sample = Sample();
    const std::vector<std::uint32_t> pages = DataPagesOf(sample, TdefOf(sample, "T"));
    ASSERT_GE(pages.size(), 2u);
    const std::uint32_t first = pages[0], second = pages[1];
    db::ByteView view(sample);
    const Walk whole = WalkTable(sample, "T");
    ASSERT_EQ(whole.rows, kRows);
    const std::size_t onFirst = whole.rowsOnPage.at(first);
    const std::size_t onSecond = whole.rowsOnPage.at(second);
    ASSERT_GT(onFirst, 3u);
    const std::uint16_t row1 = view.U16(RowOffsetAt(first, 1));
    const std::string p1 = std::to_string(first), p2 = std::to_string(second);
    const std::string readFirst = "; " + std::to_string(onFirst) + " of its 300 rows were read";

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::size_t rowsBefore; // delivered before the error
        std::string says;
    };
    const Case cases[] = {
        {"a zeroed data page",
         [&](std::string& b) { b.replace(second * kPage, kPage, std::string(kPage, '\0')); },
         onFirst,
         "table 'T': page " + p2 +
             ", which its usage map names, is not a data page: the rows it held are lost" +
             readFirst},
        {"a row offset past the page's end",
         [&](std::string& b) { PutU16(b, RowOffsetAt(first, 2), 0x1F00); }, 2,
         "table 'T': row 2 of page " + p1 + " lies outside its page; 2 of its 300 rows"},
        {"a row offset into the row table",
         [&](std::string& b) { PutU16(b, RowOffsetAt(first, 2), 16); }, 2,
         "table 'T': row 2 of page " + p1 + " lies outside its page"},
        {"a row that starts where the row before it starts",
         [&](std::string& b) { PutU16(b, RowOffsetAt(first, 2), row1); }, 2,
         "table 'T': row 2 of page " + p1 + " overlaps the row before it"},
        {"a row that starts inside the row before it",
         [&](std::string& b) { PutU16(b, RowOffsetAt(first, 2), row1 + 1); }, 2,
         "table 'T': row 2 of page " + p1 + " overlaps the row before it"},
        {"a row count beyond what the page holds",
         [&](std::string& b) { PutU16(b, RowCountAt(first), 0x0FFF); }, 0,
         "table 'T': page " + p1 + " claims 4095 rows, more than it can hold; 0 of its 300"},
        // Nothing on the page itself is wrong any more: only the definition's count tells.
        {"a page's row count cleared", [&](std::string& b) { PutU16(b, RowCountAt(second), 0); },
         kRows - onSecond,
         "table 'T': " + std::to_string(onSecond) +
             " of its 300 rows are missing from its pages (" + std::to_string(kRows - onSecond) +
             " read)"},
        {"a page given to the other table",
         [&](std::string& b) { PutU32(b, second * kPage + 4, TdefOf(sample, "U")); },
         kRows - onSecond,
         "table 'T': " + std::to_string(onSecond) + " of its 300 rows are missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sample;
        c.damage(bytes);
        const Walk w = WalkTable(bytes, "T");
        ASSERT_TRUE(w.error.has_value()) << w.rows << " rows read without an error";
        EXPECT_EQ(w.error->GetKind(), CDaoException::damaged);
        const std::string text = w.error->GetDescription().str();
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(w.rows, c.rowsBefore);
        // The other table is untouched and still reads whole.
        const Walk u = WalkTable(bytes, "U");
        EXPECT_FALSE(u.error.has_value()) << u.error->GetDescription().str();
        EXPECT_EQ(u.rows, 1u);
    }
    // The same through a statement: ordering reads every row first, so nothing comes back.
    std::string bytes = sample;
    PutU16(bytes, RowCountAt(second), 0);
    CDaoDatabase database;
    database.OpenFromBytes(bytes);
    CDaoException e =
        dbtest::Raised([&] { dbtest::ReadAll(database, "SELECT * FROM [T] ORDER BY [ID] DESC"); });
    EXPECT_EQ(e.GetKind(), CDaoException::damaged);
    EXPECT_NE(e.GetDescription().str().find("rows are missing"), std::string::npos);
    EXPECT_EQ(WalkTable(sample, "T").rows, kRows);
}

// A usage map that also names a data page of another table: real files have such entries and
// libmdb skips them, so the table reads whole and the page is reported for a warning.
TEST(RowDamage, StrayUsageMapEntryIsSkipped) {
    std::string bytes = Sample();
    const std::vector<std::uint32_t> uPages = DataPagesOf(bytes, TdefOf(bytes, "U"));
    ASSERT_EQ(uPages.size(), 1u);
    const std::uint32_t stray = uPages[0];
    // T's inline map: 0x00, its first page, then a bitmap; U's page goes in it.
    db::ByteView view(bytes);
    const std::uint32_t map = view.U32(TdefOf(bytes, "T") * kPage + 55);
    const std::uint32_t mapPage = map >> 8, mapRow = map & 0xFF;
    const std::size_t start = view.U16(RowOffsetAt(mapPage, mapRow)) & 0x1FFF;
    const std::size_t end =
        mapRow == 0 ? kPage : view.U16(RowOffsetAt(mapPage, mapRow - 1)) & 0x1FFF;
    const std::size_t at = mapPage * kPage + start;
    ASSERT_EQ(bytes[at], 0) << "an inline map";
    const std::uint32_t firstPage = view.U32(at + 1);
    ASSERT_GE(stray, firstPage);
    ASSERT_LT(stray - firstPage, (end - start - 5) * 8) << "U's page lies beyond T's bitmap";
    bytes[at + 5 + (stray - firstPage) / 8] |= static_cast<char>(1 << ((stray - firstPage) % 8));

    const Walk t = WalkTable(bytes, "T");
    EXPECT_FALSE(t.error.has_value()) << t.error->GetDescription().str();
    EXPECT_EQ(t.rows, kRows);
    EXPECT_EQ(t.stray, std::vector<std::uint32_t>{stray});
    const Walk u = WalkTable(bytes, "U");
    EXPECT_FALSE(u.error.has_value());
    EXPECT_EQ(u.rows, 1u);
    EXPECT_TRUE(u.stray.empty());
}

// Access keeps a definition's row count exact (one system table of jet4_testV2000.mdb holds 3
// rows beyond its count, never fewer): every table of the real files, system tables too, reads
// to its end with no damage found and no stray map entries.
TEST(RowDamage, RealFilesReadWhole) {
    if (!dbtest::HaveCorpus())
        GTEST_SKIP() << "no corpus";
    for (const auto& entry : fs::directory_iterator(dbtest::CorpusDir())) {
        if (entry.path().extension() != ".mdb")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const std::string password =
            entry.path().filename().string().find("with-password") != std::string::npos ? "password"
                                                                                        : "";
        auto file = db::JetFile::OpenBytes(bytes, "s", password);
        int tables = 0;
        for (const db::TableEntry& t : file->Tables()) {
            SCOPED_TRACE(t.name);
            const Walk w = WalkTable(bytes, t.name.c_str(), password);
            EXPECT_FALSE(w.error.has_value()) << w.error->GetDescription().str();
            EXPECT_TRUE(w.stray.empty());
            ++tables;
        }
        EXPECT_GT(tables, 0);
    }
}

} // namespace
