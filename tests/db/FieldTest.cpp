// Field values: every type, Null against empty text, exact dates, long values, UTF-8 text, and
// the reading conventions of COleVariant. Fixtures are written in Jet 4 (with and without text
// compression) and in Jet 3.
#include "Support.h"

#include "db/JetEngine.h"
#include "db/TextCodec.h"
#include "testkit/jet/Format.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using dbtest::MakeTable;
using dbtest::jet::ColType;
using dbtest::jet::JetDate;
using dbtest::jet::Table;
using dbtest::jet::Value;
namespace fmt = testkit::jet::format;

// An empty monostate Value, which the fixture writer stores as a Null field.
const Value kNull = std::monostate{};

// Copies out the raw IEEE bits, so comparisons are exact and tell -0.0 from 0.0.
std::uint64_t Bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Describes one value written into column V and what reading it back must give. number is checked
// only for types that are neither text nor Null, and inCodePage false skips the Jet 3 flavour.
struct TypeCase {
    const char* name;
    ColType type;
    Value written;
    VARTYPE vt;
    double number;          // the value as ToDouble gives it (numbers)
    const char* text;       // ToText
    bool inCodePage = true; // Jet 3 can store it (text within code page 1252)
};

std::string Repeated(const char* piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}
// Each piece is 17 characters and 18 UTF-8 bytes, since Ä takes two bytes; 400 pieces give 6800
// characters and 7200 bytes.
const std::string kLongMemo = Repeated("Zeile mit Ärger; ", 400); // 6800 bytes and more
const std::string kFullText = Repeated("x", 255);                 // a Text column's limit

const TypeCase kTypes[] = {
    {"yes", ColType::YesNo, true, VT_BOOL, -1, "True"},
    {"no", ColType::YesNo, false, VT_BOOL, 0, "False"},
    {"byte_max", ColType::Byte, std::int64_t{255}, VT_UI1, 255, "255"},
    {"byte_zero", ColType::Byte, std::int64_t{0}, VT_UI1, 0, "0"},
    {"int_min", ColType::Integer, std::int64_t{-32768}, VT_I2, -32768, "-32768"},
    {"int_max", ColType::Integer, std::int64_t{32767}, VT_I2, 32767, "32767"},
    {"long_min", ColType::Long, std::int64_t{-2147483648LL}, VT_I4, -2147483648.0, "-2147483648"},
    {"long_max", ColType::Long, std::int64_t{2147483647}, VT_I4, 2147483647.0, "2147483647"},
    {"currency", ColType::Currency, std::int64_t{-12345678}, VT_CY, -1234.5678, "-1234.5678"},
    {"currency_min", ColType::Currency, std::numeric_limits<std::int64_t>::min(), VT_CY,
     -922337203685477.5808, "-922337203685477.5808"},
    {"double_tenth", ColType::Double, 0.1, VT_R8, 0.1, "0.1"},
    {"double_big", ColType::Double, -1.7976931348623157e308, VT_R8, -1.7976931348623157e308,
     "-1.7976931348623157e+308"},
    {"single", ColType::Single, 1.1, VT_R4, static_cast<double>(1.1f), "1.1"},
    {"date_time", ColType::DateTime, JetDate{45352.75}, VT_DATE, 45352.75, "2024-03-01 18:00:00"},
    {"date_before_epoch", ColType::DateTime, JetDate{-1.25}, VT_DATE, -1.25, "1899-12-29 06:00:00"},
    {"date_odd_fraction", ColType::DateTime, JetDate{36526.123456789}, VT_DATE, 36526.123456789,
     "2000-01-01 02:57:47"},
    {"text_ascii", ColType::Text, std::string("plain"), VT_BSTR, 0, "plain"},
    {"text_latin1", ColType::Text, std::string("Grüße àé"), VT_BSTR, 0, "Grüße àé"},
    {"text_wide", ColType::Text, std::string("Ωμέγα 漢字 €"), VT_BSTR, 0, "Ωμέγα 漢字 €", false},
    {"text_astral", ColType::Text, std::string("a😀b"), VT_BSTR, 0, "a😀b", false},
    {"text_euro", ColType::Text, std::string("5 € – „q“"), VT_BSTR, 0, "5 € – „q“"},
    {"text_full", ColType::Text, kFullText, VT_BSTR, 0, kFullText.c_str()},
    {"memo_short", ColType::Memo, std::string("kurz und bündig"), VT_BSTR, 0, "kurz und bündig"},
    {"memo_long", ColType::Memo, kLongMemo, VT_BSTR, 0, kLongMemo.c_str()},
    {"memo_null", ColType::Memo, kNull, VT_NULL, 0, "(null)"},
    {"text_empty", ColType::Text, std::string(""), VT_BSTR, 0, ""},
    {"text_null", ColType::Text, kNull, VT_NULL, 0, "(null)"},
    {"long_null", ColType::Long, kNull, VT_NULL, 0, "(null)"},
    {"date_null", ColType::DateTime, kNull, VT_NULL, 0, "(null)"},
};

// How a fixture is written.
struct Flavour {
    const char* name;
    dbtest::jet::Version version;
    bool compressText;
};
// Two Jet 4 layouts, with and without compressed text, plus Jet 3 without compression.
const Flavour kFlavours[] = {
    {"jet4_compressed", dbtest::jet::Version::Jet4, true},
    {"jet4_plain", dbtest::jet::Version::Jet4, false},
    {"jet3", dbtest::jet::Version::Jet3, false},
};

class FieldTypes : public ::testing::TestWithParam<std::tuple<TypeCase, Flavour>> {};

// Each value is written into a row between neighbours, in every format.
TEST_P(FieldTypes, ReadAsWritten) {
    const auto& [c, flavour] = GetParam();
    // Values outside code page 1252 cannot be written to Jet 3, so those cases are skipped there
    // only.
    if (flavour.version == dbtest::jet::Version::Jet3 && !c.inCodePage)
        GTEST_SKIP() << "Jet 3 text holds only its code page's characters";
    testkit::TempDir dir;
    // V sits between a Text and a Long column, and After is read at the end, so a value that is
    // sized wrongly shows up in its neighbour.
    Table t = MakeTable(
        "F", {{"Before", ColType::Text, 10}, {"V", c.type, 255}, {"After", ColType::Long}},
        {{std::string("x"), c.written, std::int64_t{7}}});
    dbtest::jet::Options options;
    options.version = flavour.version;
    options.compressText = flavour.compressText;
    CDaoDatabase db;
    db.Open(CString(dbtest::WriteDb(dir, {t}, options).string()));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, "SELECT * FROM [F]");
    COleVariant v;
    rs.GetFieldValue("[V]", v);
    EXPECT_EQ(v.vt, c.vt);
    EXPECT_EQ(v.ToText().str(), c.text);
    // Numbers are compared by bits, so the date fractions and 1.1f must survive exactly.
    if (c.vt != VT_BSTR && c.vt != VT_NULL) {
        EXPECT_EQ(Bits(v.ToDouble()), Bits(c.number)) << v.ToDouble() << " vs " << c.number;
    }
    // Text must also equal the written UTF-8 string byte for byte, not just its ToText rendering.
    if (c.vt == VT_BSTR) {
        EXPECT_EQ(v.strVal.str(), std::get<std::string>(c.written));
    }
    rs.GetFieldValue("After", v);
    EXPECT_EQ(v.lVal, 7);
}

INSTANTIATE_TEST_SUITE_P(Types, FieldTypes,
                         ::testing::Combine(::testing::ValuesIn(kTypes),
                                            ::testing::ValuesIn(kFlavours)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A Jet 3 database in another code page: its text and names read as that code page's
// characters, in UTF-8.
TEST(Fields, Jet3TextIsReadFromTheFilesCodePage) {
    testkit::TempDir dir;
    dbtest::jet::Options options;
    options.version = dbtest::jet::Version::Jet3;
    // Code page 1251 makes the written names and text Cyrillic bytes that must be decoded through
    // that page.
    options.codePage = 1251;
    Table t = MakeTable("Таблица", {{"Имя", ColType::Text, 20}, {"Заметка", ColType::Memo}},
                        {{std::string("Привет, мир"), kLongMemo.substr(0, 10) + "Ёж"}});
    CDaoDatabase db;
    db.Open(CString(dbtest::WriteDb(dir, {t}, options).string()));
    ASSERT_EQ(db.GetTableNames(), std::vector<CString>{"Таблица"});
    CDaoRecordset rs(&db);
    // The lowercase table name and the mixed-case literal require both lookups to be
    // case-insensitive for Cyrillic letters.
    rs.Open(dbOpenDynaset, "SELECT * FROM [таблица] WHERE [Имя] = 'привет, МИР'");
    ASSERT_FALSE(rs.IsEOF());
    COleVariant v;
    rs.GetFieldValue("[Имя]", v);
    EXPECT_EQ(v.strVal.str(), "Привет, мир");
    rs.GetFieldValue("[Заметка]", v);
    EXPECT_EQ(v.strVal.str(), kLongMemo.substr(0, 10) + "Ёж");
}

// Jet 3 rows keep one-byte offsets and add a jump byte for every 256 bytes of variable data;
// rows of every length around those boundaries read back whole.
TEST(Fields, Jet3RowsAcrossOffsetBoundaries) {
    testkit::TempDir dir;
    dbtest::jet::Options options;
    options.version = dbtest::jet::Version::Jet3;
    Table t = MakeTable("R",
                        {{"N", ColType::Long},
                         {"A", ColType::Text, 255},
                         {"B", ColType::Text, 255},
                         {"C", ColType::Text, 255},
                         {"D", ColType::Text, 5}},
                        {});
    std::vector<std::vector<std::string>> written;
    // There are 26 values of a, 4 of b and 2 of c, giving 208 rows. Their variable data runs from
    // 233 bytes (230 plus "end") up to 763 (255+255+250+3), crossing the 256 and 512 boundaries.
    for (std::size_t a = 230; a <= 255; ++a)
        for (std::size_t b : {std::size_t{0}, std::size_t{1}, std::size_t{240}, std::size_t{255}})
            for (std::size_t c : {std::size_t{0}, std::size_t{250}}) {
                written.push_back({std::string(a, 'a'), std::string(b, 'b'), std::string(c, 'c')});
                // N is the row's index, taken before the push.
                t.rows.push_back({static_cast<std::int64_t>(t.rows.size()), written.back()[0],
                                  written.back()[1], written.back()[2], std::string("end")});
            }
    CDaoDatabase db;
    db.Open(CString(dbtest::WriteDb(dir, {t}, options).string()));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, "SELECT * FROM [R]");
    std::size_t n = 0;
    COleVariant v;
    for (; !rs.IsEOF(); rs.MoveNext(), ++n) {
        ASSERT_LT(n, written.size());
        const char* names[] = {"A", "B", "C"};
        for (std::size_t k = 0; k < 3; ++k) {
            rs.GetFieldValue(names[k], v);
            ASSERT_EQ(v.strVal.str(), written[n][k]) << "row " << n << " column " << names[k];
        }
        // D follows the long columns, so "end" shows whether its offset was read correctly past
        // the jumps.
        rs.GetFieldValue("D", v);
        ASSERT_EQ(v.strVal.str(), "end") << "row " << n;
    }
    EXPECT_EQ(n, written.size());
}

class Versions : public ::testing::TestWithParam<dbtest::jet::Version> {};

// Null and empty text differ in every row of a multi-page table, and names are UTF-8 whatever
// libmdb's MDBICONV says.
TEST_P(Versions, NullAndEmptyTextAcrossPagesWithForeignNames) {
    testkit::TempDir dir;
    Table t = MakeTable("Größe", {{"Schlüssel", ColType::Long}, {"Wert", ColType::Text, 40}}, {});
    // The 3000 rows come from generate instead of literal rows. i % 3 cycles through Null, empty
    // text and "wert", so each kind appears on every page.
    t.rowCount = 3000;
    t.generate = [](std::size_t i, dbtest::jet::Row& row) {
        Value text = i % 3 == 0 ? kNull : Value(std::string(i % 3 == 1 ? "" : "wert"));
        row = {static_cast<std::int64_t>(i), text};
    };
    dbtest::jet::Options options;
    options.version = GetParam();
    auto path = dbtest::WriteDb(dir, {t}, options);
    // libmdb would decode names to ASCII, turning ü and ö into '?'.
    ::setenv("MDBICONV", "ASCII", 1);
    struct Unset {
        ~Unset() { ::unsetenv("MDBICONV"); }
    } unset;
    CDaoDatabase db;
    db.Open(CString(path.string()));
    ASSERT_EQ(db.GetTableNames(), std::vector<CString>{"Größe"});
    CDaoRecordset rs(&db);
    // The lowercase table name here and the lowercase [wert] below require name lookup to ignore
    // case for non-ASCII letters too.
    rs.Open(dbOpenDynaset, "SELECT * FROM [größe]");
    CDaoFieldInfo info;
    rs.GetFieldInfo(0, info);
    EXPECT_EQ(info.m_strName.str(), "Schlüssel");
    std::size_t n = 0;
    COleVariant key, value;
    for (; !rs.IsEOF(); rs.MoveNext(), ++n) {
        rs.GetFieldValue("[Schlüssel]", key);
        rs.GetFieldValue("[wert]", value);
        // Keys equal the row counter, so rows must arrive in written order with none skipped.
        ASSERT_EQ(key.lVal, static_cast<std::int32_t>(n));
        switch (n % 3) {
        case 0:
            ASSERT_TRUE(value.IsNull()) << n;
            break;
        case 1:
            ASSERT_EQ(value.vt, VT_BSTR) << n;
            // Empty text must stay a VT_BSTR rather than turn into Null.
            ASSERT_TRUE(value.strVal.IsEmpty());
            break;
        default:
            ASSERT_EQ(value.strVal.str(), "wert") << n;
        }
    }
    EXPECT_EQ(n, 3000u);
}

INSTANTIATE_TEST_SUITE_P(Fields, Versions, ::testing::ValuesIn(dbtest::kVersions),
                         [](const auto& info) { return dbtest::VersionName(info.param); });

// --- Memo fields, built from a writer's database: its Text column is retyped as Memo and its
// value is a long-value header, and long-value pages are appended to the file.

struct MemoFile {
    std::string bytes;
    std::uint32_t nextPage; // the page number the first appended page gets
    // The page of M's table definition. Appended data pages name it as their owner.
    std::uint32_t tdefPage;
};

// Little-endian, so 0x01020304 gives the bytes 04 03 02 01.
std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// Writes each unit low byte first, so Ω (0x03A9) gives A9 03.
std::string Ucs2(const std::u16string& text) {
    std::string out;
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// Builds the database with [M].[Body] holding fieldBytes (even length, no surrogate units).
MemoFile MemoDb(const std::string& fieldBytes) {
    // Turns the UCS-2LE field bytes into UTF-8 for the writer, using one to three bytes per unit.
    // For example, A9 03 is unit 0x3A9, which becomes CE A9. A trailing odd byte is ignored, and
    // surrogate units are flagged because this scheme cannot encode them.
    std::string utf8;
    for (std::size_t i = 0; i + 1 < fieldBytes.size(); i += 2) {
        char32_t unit = static_cast<unsigned char>(fieldBytes[i]) |
                        (static_cast<unsigned char>(fieldBytes[i + 1]) << 8);
        EXPECT_TRUE(unit < 0xD800 || unit > 0xDFFF) << "unit " << static_cast<unsigned>(unit);
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (unit >> 12));
            utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    dbtest::jet::Options options;
    // Text compression is turned off for the writer that builds the fixture.
    options.compressText = false;
    MemoFile f;
    f.bytes = dbtest::jet::BuildDatabase(
        {MakeTable("M", {{"ID", ColType::Long}, {"Body", ColType::Text, 255}},
                   {{std::int64_t{1}, utf8}})},
        options);
    // The definition page is found by opening the built bytes with the adaptor's own file reader.
    f.tdefPage = db::JetFile::OpenBytes(f.bytes, "m", "")->FindTable("M")->tdefPage;
    // The type byte of column 1 (Body) lies at the page start plus the definition header, plus one
    // column block to skip ID, plus the type's offset inside a block.
    std::size_t typeAt = f.tdefPage * fmt::kPageSize + fmt::tdef::kHeaderSize +
                         fmt::column::kBlockSize * 1 + fmt::column::kType;
    // The byte must be Text before it is patched, so a changed layout fails here instead of
    // corrupting another byte.
    EXPECT_EQ(static_cast<unsigned char>(f.bytes[typeAt]), fmt::kTypeText);
    f.bytes[typeAt] = 0x0C; // Memo
    // Pages appended to the end are numbered from the count of pages already in the file.
    f.nextPage = static_cast<std::uint32_t>(f.bytes.size() / fmt::kPageSize);
    return f;
}

// A data page of the table holding the rows (row 0 at the page's end).
std::string LongValuePage(std::uint32_t owner, const std::vector<std::string>& rows) {
    // Rows are packed downward from the page end, and each row's start is written as two
    // little-endian bytes in the offset table. The count field is a single byte.
    std::string page(fmt::kPageSize, '\0');
    page[fmt::data::kPageType] = static_cast<char>(fmt::kDataPage);
    page[fmt::data::kMarker] = static_cast<char>(fmt::data::kDataMarker);
    page.replace(fmt::data::kOwner, 4, Le32(owner));
    page[fmt::data::kRowCount] = static_cast<char>(rows.size());
    std::size_t end = fmt::kPageSize;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t start = end - rows[i].size();
        page.replace(start, rows[i].size(), rows[i]);
        page[fmt::data::kRowOffsets + 2 * i] = static_cast<char>(start & 0xFF);
        page[fmt::data::kRowOffsets + 2 * i + 1] = static_cast<char>(start >> 8);
        end = start;
    }
    return page;
}

// The twelve-byte long-value header: length with flags, pointer, and a zero word.
std::string Header(std::uint32_t lengthAndFlags, std::uint32_t pointer) {
    return Le32(lengthAndFlags) + Le32(pointer) + Le32(0);
}

// The page goes in the upper bits and the row in the low 8 bits, so page 5, row 1 gives 0x501.
std::uint32_t Pointer(std::uint32_t page, std::uint32_t row) {
    return page << 8 | row;
}

// Repeats a line carrying a digit from 0 to 9 plus the non-ASCII Ä and €, then cuts it to exactly
// n units.
std::u16string LongText(std::size_t n) {
    std::u16string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += u"Zeile " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" Ärger €; ";
    s.resize(n);
    return s;
}

// Opens the image from memory and reads Body of the single row, which must come back as text.
std::string ReadMemo(const std::string& bytes) {
    CDaoDatabase db;
    db.OpenFromBytes(bytes);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, "[M]");
    COleVariant v;
    rs.GetFieldValue("Body", v);
    EXPECT_EQ(v.vt, VT_BSTR);
    return v.strVal.str();
}

// Builds the expected UTF-8 with the adaptor's own per-unit encoder.
std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t u : s)
        db::AppendUtf8(out, u);
    return out;
}

TEST(Memo, InlineValue) {
    std::string data = Ucs2(u"kurz und bündig");
    // The 0x80000000 flag marks an inline value, whose bytes follow the header within the row; the
    // pointer is unused and zero.
    MemoFile f = MemoDb(Header(0x80000000u | static_cast<std::uint32_t>(data.size()), 0) + data);
    EXPECT_EQ(ReadMemo(f.bytes), "kurz und bündig");
}

TEST(Memo, InlineCompressedValue) {
    // FF FE marks compression; 0x00 switches to two-byte characters.
    std::string data = std::string("\xFF\xFE") + "abc" + std::string(1, '\0') + Ucs2(u"Ω");
    ASSERT_EQ(data.size() % 2, 0u); // the field must be whole UCS-2 units
    MemoFile f = MemoDb(Header(0x80000000u | static_cast<std::uint32_t>(data.size()), 0) + data);
    EXPECT_EQ(ReadMemo(f.bytes), "abcΩ");
}

TEST(Memo, ValueOnOnePage) {
    std::u16string text = LongText(1500);
    std::string data = Ucs2(text);
    // A file with an empty field is built only to learn the first free page number; the ASSERT
    // below confirms the real file agrees.
    std::uint32_t page = MemoDb("").nextPage;
    MemoFile f =
        MemoDb(Header(0x40000000u | static_cast<std::uint32_t>(data.size()), Pointer(page, 1)));
    ASSERT_EQ(f.nextPage, page);
    // The value is row 1 behind an unrelated row 0, so the row number in the pointer is honoured.
    // 1500 units fit in 3000 bytes.
    f.bytes += LongValuePage(f.tdefPage, {"unrelated row", data});
    EXPECT_EQ(ReadMemo(f.bytes), Utf8(text));
}

TEST(Memo, ValueChainedOverPages) {
    std::u16string text = LongText(5000); // 10000 bytes: three pages
    std::string data = Ucs2(text);
    std::uint32_t first = MemoDb("").nextPage;
    // Neither flag is set, which selects the chained form. The pointer names first+2, which holds
    // bytes 0..3999 and links to first+1 (4000..7999), which links to first (8000..9999), whose
    // zero link ends the chain.
    MemoFile f = MemoDb(Header(static_cast<std::uint32_t>(data.size()), Pointer(first + 2, 0)));
    ASSERT_EQ(f.nextPage, first);
    // Stored out of order on purpose: the chain, not the page order, gives the order.
    f.bytes += LongValuePage(f.tdefPage, {Le32(0) + data.substr(8000)});
    f.bytes += LongValuePage(f.tdefPage, {Le32(Pointer(first, 0)) + data.substr(4000, 4000)});
    f.bytes += LongValuePage(f.tdefPage, {Le32(Pointer(first + 1, 0)) + data.substr(0, 4000)});
    EXPECT_EQ(ReadMemo(f.bytes), Utf8(text));
}

struct DamagedMemoCase {
    const char* name;
    std::uint32_t lengthAndFlags;
    int pointerPage;            // relative to the first appended page; < -100: absolute page 0
    std::vector<int> nextPages; // per appended page: its row's next pointer (relative), -1 none
    const char* mentions;
};

class DamagedMemo : public ::testing::TestWithParam<DamagedMemoCase> {};

// Every damaged long value gives a CDaoException naming the field, never a hang or a crash.
TEST_P(DamagedMemo, IsRefused) {
    const DamagedMemoCase& c = GetParam();
    std::uint32_t first = MemoDb("").nextPage;
    std::uint32_t pointer =
        c.pointerPage < -100
            ? Pointer(0, 0)
            : Pointer(static_cast<std::uint32_t>(static_cast<int>(first) + c.pointerPage), 0);
    // Each appended page holds one row: a four-byte next link followed by 100 'x' bytes.
    MemoFile f = MemoDb(Header(c.lengthAndFlags, pointer));
    for (int next : c.nextPages) {
        std::string link =
            Le32(next < 0 ? 0 : Pointer(first + static_cast<std::uint32_t>(next), 0));
        f.bytes += LongValuePage(f.tdefPage, {link + std::string(100, 'x')});
    }
    // Raised runs the lambda and returns the CDaoException it throws.
    CDaoException e = dbtest::Raised([&] { ReadMemo(f.bytes); });
    EXPECT_EQ(e.GetKind(), CDaoException::damaged);
    EXPECT_NE(e.GetDescription().str().find("'Body'"), std::string::npos)
        << e.GetDescription().str();
    EXPECT_NE(e.GetDescription().str().find(c.mentions), std::string::npos)
        << e.GetDescription().str();
}

// The chained cases carry 100 data bytes per page. chain_ends_early has 200 bytes for a length of
// 1000, and one_page_row_too_short has a 104-byte row for 500. inline_longer_than_field claims 400
// inline bytes after a bare header, and pointer_beyond_file points 40 pages past the file's end.
const DamagedMemoCase kDamagedMemos[] = {
    {"loop_to_itself", 10000, 0, {0}, "loop"},
    {"loop_over_two_pages", 10000, 0, {1, 0}, "loop"},
    {"loop_after_a_lead_in", 10000, 0, {1, 2, 1}, "loop"},
    {"chain_ends_early", 1000, 0, {1, -1}, "ends before its length"},
    {"pointer_beyond_file", 50, 40, {}, "outside the file"},
    {"pointer_to_page_zero", 0x40000000u | 50, -1000, {}, "outside the file"},
    {"longer_than_file", 0x3FFFFFFF, 0, {-1}, "longer than the file"},
    {"inline_longer_than_field", 0x80000000u | 400, 0, {}, "outside its page"},
    {"one_page_row_too_short", 0x40000000u | 500, 0, {-1}, "outside its page"},
};

INSTANTIATE_TEST_SUITE_P(LongValues, DamagedMemo, ::testing::ValuesIn(kDamagedMemos),
                         [](const auto& info) { return std::string(info.param.name); });

// A long value pointing at the table's own definition page (not a data page).
TEST(Memo, PointerToADefinitionPageIsRefused) {
    MemoFile probe = MemoDb("");
    // The header points at row 0 of the table's definition page with an unflagged length of 100;
    // the probe only supplies that page number.
    MemoFile f = MemoDb(Header(100, Pointer(probe.tdefPage, 0)));
    CDaoException e = dbtest::Raised([&] { ReadMemo(f.bytes); });
    EXPECT_EQ(e.GetKind(), CDaoException::damaged);
    EXPECT_NE(e.GetDescription().str().find("points to no row"), std::string::npos);
}

// --- The reading conventions every reader applies to a field value.

COleVariant Make(void (*set)(COleVariant&)) {
    // Runs a setter on a default COleVariant, so a captureless lambda can build each case.
    COleVariant v;
    set(v);
    return v;
}

struct ConversionCase {
    const char* what;
    COleVariant value;
    const char* text;
    int asShort;
    BOOL asBool;
};

std::vector<ConversionCase> Conversions() {
    // The explicit length keeps embedded NUL bytes in the text passed to SetText.
    auto text = [](const char* s, std::size_t n) {
        COleVariant v;
        v.SetText(std::string(s, n));
        return v;
    };
    // 70000 keeps its low 16 bits, 4464, and -32769 wraps to 32767. Doubles round half to even, so
    // 2.5 gives 2 and 3.5 gives 4; currency -12345 is -1.2345 and rounds to -1. Text stops at a
    // NUL and converts a leading number, but "True" gives short 0 with bool TRUE. Date 2.5 is noon
    // two days after 1899-12-30. 1e10 falls back to numeric text, and its short is its low 16 bits
    // read as signed.
    return {
        {"null", Make([](COleVariant& v) { v.SetNull(); }), "(null)", 0, FALSE},
        {"empty", COleVariant(), "", 0, FALSE},
        {"text_with_nul", text("ab\0cd", 5), "ab", 0, FALSE},
        {"text_number", text(" 42abc", 6), " 42abc", 42, TRUE},
        {"text_true", text("True", 4), "True", 0, TRUE},
        {"short", Make([](COleVariant& v) { v.SetShort(-5); }), "-5", -5, TRUE},
        {"long_wraps", Make([](COleVariant& v) { v.SetLong(70000); }), "70000", 4464, TRUE},
        {"long_wraps_negative", Make([](COleVariant& v) { v.SetLong(-32769); }), "-32769", 32767,
         TRUE},
        {"byte", Make([](COleVariant& v) { v.SetByte(200); }), "200", 200, TRUE},
        {"yes", Make([](COleVariant& v) { v.SetBool(true); }), "True", -1, TRUE},
        {"no", Make([](COleVariant& v) { v.SetBool(false); }), "False", 0, FALSE},
        {"double_half_even_down", Make([](COleVariant& v) { v.SetDouble(2.5); }), "2.5", 2, TRUE},
        {"double_half_even_up", Make([](COleVariant& v) { v.SetDouble(3.5); }), "3.5", 4, TRUE},
        {"double_nan", Make([](COleVariant& v) { v.SetDouble(std::nan("")); }), "nan", 0, TRUE},
        {"currency", Make([](COleVariant& v) { v.SetCurrency(-12345); }), "-1.2345", -1, TRUE},
        {"date", Make([](COleVariant& v) { v.SetDate(2.5); }), "1900-01-01 12:00:00", 2, TRUE},
        {"date_out_of_range", Make([](COleVariant& v) { v.SetDate(1e10); }), "1e+10",
         static_cast<std::int16_t>(static_cast<std::uint16_t>(10000000000LL & 0xFFFF)), TRUE},
        {"bytes", Make([](COleVariant& v) { v.SetBytes(std::string("\x01\xAB", 2)); }), "01ab", 0,
         FALSE},
    };
}

TEST(Conversions, TextShortAndBool) {
    for (const ConversionCase& c : Conversions()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.ToText().str(), c.text);
        EXPECT_EQ(c.value.ToShort(), c.asShort);
        EXPECT_EQ(c.value.ToBool(), c.asBool);
    }
}

// The date keeps its exact stored double. Null yields null status, text is not parsed and gives
// invalid status, and Clear leaves the variant empty.
TEST(Conversions, DatesKeepTheStoredDouble) {
    COleVariant v;
    v.SetDate(45352.123456789012);
    EXPECT_EQ(Bits(v.ToDateTime().m_dt), Bits(45352.123456789012));
    EXPECT_EQ(v.ToDateTime().GetStatus(), COleDateTime::valid);
    v.SetNull();
    EXPECT_EQ(v.ToDateTime().GetStatus(), COleDateTime::null);
    v.SetText("2024-01-01");
    EXPECT_EQ(v.ToDateTime().GetStatus(), COleDateTime::invalid);
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
}

} // namespace
