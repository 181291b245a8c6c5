// Files that are missing, not databases, truncated, random or corrupt: always a CDaoException
// with a description, never a crash or a hang.
#include "Support.h"

#include "db/JetEngine.h"
#include "db/JetFormat.h"
#include "db/JetHeader.h"

#include <fstream>
#include <random>
#include <sys/stat.h>

namespace {

using dbtest::MakeTable;
using dbtest::jet::ColType;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small database with a bit of everything, to damage.
std::string Sample() {
    auto t = MakeTable(
        "T", {{"ID", ColType::Long}, {"Name", ColType::Text, 40}, {"When", ColType::DateTime}});
    t.rowCount = 600;
    t.generate = [](std::size_t i, dbtest::jet::Row& row) {
        row = {static_cast<std::int64_t>(i), std::string("name ") + std::to_string(i),
               dbtest::jet::JetDate{40000.0 + static_cast<double>(i)}};
    };
    return dbtest::jet::BuildDatabase(
        {t, MakeTable("U", {{"X", ColType::Integer}}, {{std::int64_t{1}}})});
}

// Opens the bytes and reads every value of every table; returns the exception's kind, or -1
// when everything was read.
int ScanAll(const std::string& bytes) {
    try {
        CDaoDatabase db;
        db.OpenFromBytes(bytes);
        COleVariant v;
        for (const CString& name : db.GetTableNames()) {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, ("SELECT * FROM [" + name.str() + "]").c_str());
            for (; !rs.IsEOF(); rs.MoveNext())
                for (int i = 0; i < rs.GetFieldCount(); ++i)
                    rs.GetFieldValue(i, v);
        }
        return -1;
    } catch (const CDaoException& e) {
        EXPECT_FALSE(e.GetDescription().IsEmpty());
        return e.GetKind();
    }
}

TEST(OpenErrors, MissingFileIsNotSearchedForElsewhere) {
    testkit::TempDir dir;
    dir.Write("elsewhere/x.mdb", Sample());
    // libmdb would look for a missing name in the folders of MDBPATH.
    ::setenv("MDBPATH", (dir.path() / "elsewhere").c_str(), 1);
    CDaoDatabase db;
    CDaoException e = dbtest::Raised([&] { db.Open("x.mdb"); });
    ::unsetenv("MDBPATH");
    EXPECT_EQ(e.GetKind(), CDaoException::fileNotFound);
    EXPECT_EQ(e.GetDescription().str(), "Could not find file 'x.mdb'.");
    EXPECT_FALSE(db.IsOpen());
}

// The station's path form is mapped to the OS: backslashes and any letter case.
TEST(OpenErrors, StationPathsAreMapped) {
    testkit::TempDir dir;
    dir.Write("Data/Db/Vector.mdb", Sample());
    CDaoDatabase db;
    db.Open(CString(dir.path().string() + "\\DATA\\db\\vector.MDB"));
    EXPECT_EQ(db.GetTableNames(), (std::vector<CString>{"T", "U"}));
    CString missing(dir.path().string() + "\\Data\\Db\\Nope.mdb");
    CDaoException e = dbtest::Raised([&] { db.Open(missing); });
    EXPECT_EQ(e.GetDescription().str(), "Could not find file '" + missing.str() + "'.");
    EXPECT_FALSE(db.IsOpen()); // a failed Open leaves the handle closed
}

TEST(OpenErrors, FolderIsNotADatabaseFile) {
    testkit::TempDir dir;
    dir.MakeDir("folder.mdb");
    CDaoDatabase db;
    CDaoException e =
        dbtest::Raised([&] { db.Open(CString((dir.path() / "folder.mdb").string())); });
    EXPECT_EQ(e.GetKind(), CDaoException::cannotOpen);
    EXPECT_NE(e.GetDescription().str().find("not a regular file"), std::string::npos);
}

TEST(OpenErrors, TheFileIsOpenedReadOnly) {
    testkit::TempDir dir;
    auto path = dir.Write("ro.mdb", Sample());
    ::chmod(path.c_str(), 0444);
    std::string before = Slurp(path);
    {
        CDaoDatabase db;
        db.Open(CString(path.string()), TRUE, FALSE); // read-only FALSE is asked for
        dbtest::ReadAll(db, "SELECT * FROM T ORDER BY [Name] DESC");
    }
    EXPECT_EQ(Slurp(path), before);
}

struct NotADatabaseCase {
    const char* name;
    std::string bytes;
    const char* mentions;
};

std::vector<NotADatabaseCase> NotDatabases() {
    std::string sample = Sample();
    std::string wrongType = sample;
    wrongType[0] = 0x01;
    std::string accdb = sample;
    accdb[db::jet::kVersionOffset] = 0x03;
    std::mt19937 rng(7);
    std::string random(20000, '\0');
    for (char& c : random)
        c = static_cast<char>(rng());
    std::string zeros(3 * 4096, '\0');
    zeros[db::jet::kVersionOffset] = 1;
    return {
        {"empty", "", "too short for a database header"},
        {"text", "hello, this is not a database\n", "too short for a database header"},
        {"header_only", sample.substr(0, 4096), "too short to hold a catalogue"},
        {"two_pages", sample.substr(0, 8192), "too short to hold a catalogue"},
        {"first_page_not_a_header", wrongType, "not a database header"},
        {"other_format_version", accdb, "unknown format version 3"},
        {"random", random, "Unrecognized database format"},
        {"zeros_after_header", zeros, "Unrecognized database format"},
    };
}

TEST(OpenErrors, NotADatabase) {
    for (const NotADatabaseCase& c : NotDatabases()) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        auto path = dir.Write("x.mdb", c.bytes);
        CDaoDatabase db;
        CDaoException e = dbtest::Raised([&] { db.Open(CString(path.string())); });
        EXPECT_TRUE(e.GetKind() == CDaoException::notADatabase ||
                    e.GetKind() == CDaoException::damaged)
            << e.GetDescription().str();
        EXPECT_NE(e.GetDescription().str().find(c.mentions), std::string::npos)
            << e.GetDescription().str();
        EXPECT_NE(e.GetDescription().str().find(path.string()), std::string::npos);
    }
}

// Every prefix length (at page and odd boundaries) opens or fails with a database error.
TEST(Damage, TruncatedFiles) {
    std::string sample = Sample();
    int opened = 0, refused = 0;
    for (std::size_t n = 0; n <= sample.size(); n += (n < 3 * 4096 ? 509 : 1531)) {
        int kind = ScanAll(sample.substr(0, n));
        if (n < 3 * 4096)
            EXPECT_EQ(kind, CDaoException::notADatabase) << n;
        else
            EXPECT_TRUE(kind == -1 || kind == CDaoException::damaged ||
                        kind == CDaoException::notADatabase)
                << n << " gave " << kind;
        (kind == -1 ? opened : refused)++;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(ScanAll(sample), -1);
}

// A file cut at a page boundary inside a table's rows is damage, never a shorter table.
TEST(Damage, CutAtAPageBoundaryInsideTheRows) {
    std::string sample = Sample();
    for (std::size_t n = 3 * 4096; n < sample.size(); n += 4096) {
        int kind = ScanAll(sample.substr(0, n));
        EXPECT_TRUE(kind == CDaoException::damaged || kind == CDaoException::notADatabase)
            << n << " gave " << kind;
    }
}

// Bytes overwritten at random places, thousands of times: a database error or a result.
TEST(Damage, CorruptedBytes) {
    std::vector<std::string> bases = {Sample()};
    if (dbtest::HaveCorpus())
        for (const char* f :
             {"jet3_testV1997.mdb", "jet4_test2V2000.mdb", "jet4_overflowTestV2000.mdb"})
            bases.push_back(Slurp(dbtest::CorpusDir() / f));
    std::mt19937 rng(1234);
    for (const std::string& base : bases) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = base;
            int edits = 1 + static_cast<int>(rng() % 16);
            for (int k = 0; k < edits; ++k) {
                // Mostly within the structural pages, where damage matters most.
                std::size_t at = rng() % 2 ? rng() % std::min<std::size_t>(bytes.size(), 6 * 4096)
                                           : rng() % bytes.size();
                bytes[at] = static_cast<char>(rng());
            }
            // Damage in the header's password bytes reads as a password; a damaged table
            // name may not fit between brackets.
            int kind = ScanAll(bytes);
            EXPECT_TRUE(kind == -1 || kind == CDaoException::damaged ||
                        kind == CDaoException::notADatabase ||
                        kind == CDaoException::wrongPassword || kind == CDaoException::syntaxError)
                << "round " << round << " gave " << kind;
        }
    }
}

// A property record of length 0 in the catalogue makes libmdb's catalogue reader loop forever
// (mdb-tables never returns on such a file). The adaptor never lets libmdb parse properties:
// the file reads as the undamaged one.
TEST(Damage, CatalogueWithAZeroLengthPropertyRecord) {
    if (!dbtest::HaveCorpus())
        GTEST_SKIP() << "no corpus";
    for (const char* f :
         {"jet4_V2000_no-password.mdb", "jet4_testV2000.mdb", "jet3_testV1997.mdb"}) {
        SCOPED_TRACE(f);
        std::string original = Slurp(dbtest::CorpusDir() / f);
        std::string damaged = original;
        int patched = 0;
        for (std::size_t at = 0; at + 8 <= damaged.size(); ++at) {
            std::string_view sig(damaged.data() + at, 4);
            if (sig == std::string_view("MR2\0", 4) || sig == std::string_view("KKD\0", 4)) {
                damaged.replace(at + 4, 4, std::string(4, '\0')); // first record: length 0
                ++patched;
            }
        }
        ASSERT_GT(patched, 0);
        auto readEverything = [](const std::string& bytes) {
            CDaoDatabase db;
            db.OpenFromBytes(bytes);
            std::string all;
            for (const CString& t : db.GetTableNames())
                for (auto& row : dbtest::ReadAll(db, "[" + t.str() + "]"))
                    for (auto& v : row)
                        all += v.ToText().str() + "|";
            return all;
        };
        EXPECT_EQ(readEverything(damaged), readEverything(original));
    }
}

// Table definitions whose counts would make libmdb allocate far beyond the file.
TEST(Damage, AbsurdCountsInATableDefinition) {
    std::string sample = Sample();
    std::uint32_t tdef = db::JetFile::OpenBytes(sample, "s", "")->FindTable("T")->tdefPage;
    struct Patch {
        std::size_t offset;
        std::string bytes;
    };
    for (const Patch& p :
         {Patch{db::jet::kJet4.tdef.numColumns, std::string("\xFF\xFF", 2)},
          Patch{db::jet::kJet4.tdef.numRealIndexes, std::string("\xFF\xFF\xFF\x7F", 4)},
          Patch{db::jet::kJet4.tdef.numRealIndexes, std::string("\xFF\xFF\xFF\xFF", 4)}}) {
        std::string bytes = sample;
        bytes.replace(tdef * 4096 + p.offset, p.bytes.size(), p.bytes);
        CDaoDatabase db;
        db.OpenFromBytes(bytes);
        CDaoRecordset rs(&db);
        CDaoException e = dbtest::Raised([&] { rs.Open(dbOpenDynaset, "[T]"); });
        EXPECT_EQ(e.GetKind(), CDaoException::damaged);
        EXPECT_NE(e.GetDescription().str().find("table 'T'"), std::string::npos)
            << e.GetDescription().str();
        // The other table still reads.
        EXPECT_EQ(dbtest::Column(db, "[U]", "X"), std::vector<std::string>{"1"});
    }
}

} // namespace

namespace {

// A table whose usage map row is empty: libmdb keeps a null map and dereferences it when it
// walks the table's pages (a crash found by fuzzing). The table is refused, the others read.
TEST(Damage, EmptyUsageMap) {
    std::string bytes = Sample();
    std::uint32_t tdef = db::JetFile::OpenBytes(bytes, "s", "")->FindTable("T")->tdefPage;
    db::ByteView view(bytes);
    std::uint32_t map = view.U32(tdef * 4096 + 55); // the owned-pages map's row pointer
    std::size_t page = map >> 8, row = map & 0xFF;
    std::size_t offsets = page * 4096 + db::jet::kJet4.rowCountOffset + db::jet::kRowCountWidth;
    std::uint16_t end = row == 0 ? 4096 : view.U16(offsets + 2 * (row - 1)) & 0x1FFF;
    bytes[offsets + 2 * row] = static_cast<char>(end & 0xFF); // the row now starts where it ends
    bytes[offsets + 2 * row + 1] = static_cast<char>(end >> 8);

    CDaoDatabase db;
    db.OpenFromBytes(bytes);
    CDaoRecordset rs(&db);
    CDaoException e = dbtest::Raised([&] { rs.Open(dbOpenDynaset, "[T]"); });
    EXPECT_EQ(e.GetKind(), CDaoException::damaged);
    EXPECT_NE(e.GetDescription().str().find("usage map is empty"), std::string::npos)
        << e.GetDescription().str();
    // [U]'s map row, stored before [T]'s, now runs on over [T]'s old map bytes and names pages
    // past the end of the file: damage, not a result.
    CDaoException u = dbtest::Raised([&] { dbtest::Column(db, "[U]", "X"); });
    EXPECT_EQ(u.GetKind(), CDaoException::damaged) << u.GetDescription().str();
}

} // namespace

namespace {

// The usage map of [T] as it lies in the file: where its row starts and ends.
struct MapRow {
    std::size_t start = 0, end = 0;
};
MapRow UsageMapRow(const std::string& bytes, const char* table) {
    std::uint32_t tdef = db::JetFile::OpenBytes(bytes, "s", "")->FindTable(table)->tdefPage;
    db::ByteView view(bytes);
    std::uint32_t map = view.U32(tdef * 4096 + 55); // the owned-pages map's row pointer
    std::size_t page = map >> 8, row = map & 0xFF;
    std::size_t offsets = page * 4096 + db::jet::kJet4.rowCountOffset + db::jet::kRowCountWidth;
    std::size_t end = row == 0 ? 4096 : view.U16(offsets + 2 * (row - 1)) & 0x1FFF;
    return {page * 4096 + (view.U16(offsets + 2 * row) & 0x1FFF), page * 4096 + end};
}

// A map whose first page number lies near 2^32 wraps around: libmdb, asked for the page after
// one it named, names the same page again, and its walk never ends (a file found by fuzzing). The
// table is refused by name; the other table still reads.
TEST(Damage, UsageMapThatNamesAPageAgain) {
    std::string bytes = Sample();
    MapRow map = UsageMapRow(bytes, "T");
    ASSERT_EQ(bytes[map.start], 0) << "an inline map";
    // First page 2^32 - 1 and bit 2 as the first one set: the page 2^32 + 1, which wraps to 1.
    bytes[map.start + 5] = static_cast<char>((bytes[map.start + 5] & ~3) | 4);
    for (int i = 0; i < 4; ++i)
        bytes[map.start + 1 + i] = '\xFF';

    CDaoDatabase db;
    db.OpenFromBytes(bytes);
    CDaoRecordset rs(&db);
    CDaoException e = dbtest::Raised([&] { rs.Open(dbOpenDynaset, "[T]"); });
    EXPECT_EQ(e.GetKind(), CDaoException::damaged);
    EXPECT_NE(e.GetDescription().str().find("table 'T': its usage map names page 1 after page 1"),
              std::string::npos)
        << e.GetDescription().str();
    EXPECT_EQ(dbtest::Column(db, "[U]", "X"), std::vector<std::string>{"1"});
}

// Inputs found by fuzzing: each opens or fails with a database error, never hangs.
TEST(Damage, FoundByFuzzing) {
    const fs::path file = fs::path(ATSREPORT_SOURCE_DIR) / "tests/fixtures/usage-map-loop.mdb";
    ASSERT_TRUE(fs::exists(file));
    CDaoDatabase db;
    CDaoException e = dbtest::Raised([&] { db.Open(CString(file.string())); });
    EXPECT_EQ(e.GetKind(), CDaoException::notADatabase) << e.GetDescription().str();
    EXPECT_NE(e.GetDescription().str().find(file.string()), std::string::npos);
    EXPECT_EQ(ScanAll(Slurp(file)), CDaoException::notADatabase);
}

} // namespace
