// Writes databases with testkit's Jet writer and checks that two independent readers, the npm
// package mdb-reader and libmdb, read back every table, column and value that was written.
#include "Readers.h"

#include "testkit/JetWriter.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

using namespace testkit::jet;
using jetwriter_test::LibmdbTable;
using nlohmann::json;

const Value kNull = std::monostate{};
Value I(std::int64_t v) {
    return v;
}
Value S(std::string v) {
    return v;
}
Value D(double days) {
    return JetDate{days};
}

// How each column type is reported: the name mdb-reader gives it and the numeric type code libmdb
// gives it.
struct TypeFacts {
    ColType type;
    const char* readerName; // mdb-reader's name for it
    int code;               // the type code libmdb reports
};
// Only these nine types are listed, so every table written below must use them, and FactsOf throws
// for any other type.
constexpr TypeFacts kTypeFacts[] = {
    {ColType::YesNo, "boolean", 0x01},     {ColType::Byte, "byte", 0x02},
    {ColType::Integer, "integer", 0x03},   {ColType::Long, "long", 0x04},
    {ColType::Single, "float", 0x06},      {ColType::Double, "double", 0x07},
    {ColType::DateTime, "datetime", 0x08}, {ColType::Text, "text", 0x0A},
    {ColType::Memo, "memo", 0x0C},
};

const TypeFacts& FactsOf(ColType type) {
    for (const auto& f : kTypeFacts) {
        if (f.type == type) {
            return f;
        }
    }
    throw std::logic_error("type missing from kTypeFacts");
}

// Writes the double's eight bytes as hex, lowest byte first, so 1.0 (bits 0x3FF0000000000000)
// gives 000000000000f03f. Comparing bits lets NaN and the infinities, which JSON numbers cannot
// hold, and the sign of -0.0 be checked exactly.
std::string DoubleHex(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::string hex;
    char buf[3];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
        hex += buf;
    }
    return hex;
}

// mdb-reader turns a stored date into Math.round((days - 25569) * 86400 * 1000) milliseconds.
double JsDateMillis(double days) {
    // Rounds halves upward, as Math.round does, and not away from zero as std::round does: x =
    // -2.5 floors to -3, leaves a fraction of 0.5, and so gives -2.
    const double x = (days - 25569) * 86400 * 1000;
    const double r = std::floor(x);
    return (x - r >= 0.5) ? r + 1 : r;
}

// The JSON value mdb-reader should report for a written cell: a null Yes/No reads as false, other
// nulls as null, doubles as their bit pattern, dates as the millisecond count, and the remaining
// values as themselves.
json Expected(const Value& v, ColType type) {
    if (std::holds_alternative<std::monostate>(v)) {
        return type == ColType::YesNo ? json(false) : json(nullptr);
    }
    if (const auto* b = std::get_if<bool>(&v)) {
        return *b;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        // A Single column holds a float, so the expected bits are those of the value rounded to
        // float and widened back, which makes 0.1 checked as the float nearest 0.1.
        const double stored = type == ColType::Single ? double(float(*d)) : *d;
        return json{{"f64", DoubleHex(stored)}};
    }
    if (const auto* date = std::get_if<JetDate>(&v)) {
        return json{{"ms", JsDateMillis(date->days)}};
    }
    return std::get<std::string>(v);
}

// libmdb's null flag: Yes/No keeps its value there (flag set = No).
bool ExpectedNull(const Value& v, ColType type) {
    // For Yes/No the flag is clear only for a written true, while false and null both read as set.
    if (type == ColType::YesNo) {
        return !(std::holds_alternative<bool>(v) && std::get<bool>(v));
    }
    return std::holds_alternative<std::monostate>(v);
}

// Calls f with each row's index and values. Generated tables build each row on demand into one
// reused Row, cleared before every call, so a table of 120000 rows is never held whole.
void ForEachRow(const Table& t, const std::function<void(std::size_t, const Row&)>& f) {
    if (!t.generate) {
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            f(i, t.rows[i]);
        }
        return;
    }
    Row row;
    for (std::size_t i = 0; i < t.rowCount; ++i) {
        row.clear();
        t.generate(i, row);
        f(i, row);
    }
}

Table MakeTable(std::string name, std::vector<Column> columns, std::vector<Row> rows = {}) {
    Table t;
    t.name = std::move(name);
    t.columns = std::move(columns);
    t.rows = std::move(rows);
    return t;
}

// Uses the generator's count when there is a generator, and otherwise the number of literal rows.
std::size_t RowCount(const Table& t) {
    return t.generate ? t.rowCount : t.rows.size();
}

// The bytes a column takes in the row, as both readers are expected to report it: Text stores two
// bytes per character of its length, so Text(50) gives 100, Yes/No and Memo give 0, and the
// remaining types, such as Double and DateTime, give 8.
int StoredSize(const Column& c) {
    switch (c.type) {
    case ColType::YesNo:
    case ColType::Memo:
        return 0;
    case ColType::Byte:
        return 1;
    case ColType::Integer:
        return 2;
    case ColType::Long:
    case ColType::Single:
        return 4;
    case ColType::Text:
        return 2 * c.textLength;
    default:
        return 8;
    }
}

// Long texts make unreadable failure messages: their start and length tell enough.
std::string Shown(const json& value) {
    // For example, a 300-byte dump shows its first 120 bytes followed by "... (300 bytes)".
    constexpr std::size_t kShown = 120;
    std::string text = value.dump();
    if (text.size() > kShown) {
        text = text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " bytes)";
    }
    return text;
}

// Checks mdb-reader's output for one table: names, type names and sizes of the columns in written
// order, the row count, and then every cell against Expected.
void CheckMdbReaderTable(const Table& t, const json& got) {
    SCOPED_TRACE("mdb-reader, table " + t.name);
    ASSERT_EQ(got["columns"].size(), t.columns.size());
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        EXPECT_EQ(got["columns"][c]["name"], t.columns[c].name);
        EXPECT_EQ(got["columns"][c]["type"], FactsOf(t.columns[c].type).readerName);
        EXPECT_EQ(got["columns"][c]["size"], StoredSize(t.columns[c]));
    }
    EXPECT_EQ(got["rowCount"], RowCount(t));
    ASSERT_EQ(got["rows"].size(), RowCount(t));
    // Reporting stops after ten mismatched cells so that a wrong table does not flood the log, and
    // later rows are still visited but their column loop ends at once.
    int failures = 0;
    ForEachRow(t, [&](std::size_t r, const Row& row) {
        for (std::size_t c = 0; c < t.columns.size() && failures < 10; ++c) {
            const json want = Expected(row[c], t.columns[c].type);
            if (got["rows"][r][c] != want) {
                ++failures;
                ADD_FAILURE() << "row " << r << " column " << t.columns[c].name << ": read "
                              << Shown(got["rows"][r][c]) << ", wrote " << Shown(want);
            }
        }
    });
}

// The libmdb side checks the columns and each cell's null flag only, while the values themselves
// are compared through mdb-reader.
void CheckLibmdbTable(const Table& t, const LibmdbTable& got) {
    SCOPED_TRACE("libmdb, table " + t.name);
    ASSERT_EQ(got.columns.size(), t.columns.size());
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        EXPECT_EQ(got.columns[c].name, t.columns[c].name);
        EXPECT_EQ(got.columns[c].type, FactsOf(t.columns[c].type).code);
        EXPECT_EQ(got.columns[c].size, StoredSize(t.columns[c]));
    }
    ASSERT_EQ(got.isNull.size(), RowCount(t));
    int failures = 0;
    ForEachRow(t, [&](std::size_t r, const Row& row) {
        for (std::size_t c = 0; c < t.columns.size() && failures < 10; ++c) {
            if (got.isNull[r][c] != ExpectedNull(row[c], t.columns[c].type)) {
                ++failures;
                ADD_FAILURE() << "row " << r << " column " << t.columns[c].name << ": null flag "
                              << got.isNull[r][c];
            }
        }
    });
}

// A named set of tables, built on demand, together with the writer options to write them with.
struct DatabaseCase {
    std::string label;
    std::function<std::vector<Table>()> tables;
    Options options;
};

void PrintTo(const DatabaseCase& dc, std::ostream* os) {
    *os << dc.label;
}

void CheckLibmdb(const std::filesystem::path& path, const std::vector<Table>& tables) {
    // An empty result means libmdb could not read the file at all, and the tables are then matched
    // by index, so they must come back in the order written.
    const auto viaLibmdb = jetwriter_test::ReadWithLibmdb(path);
    ASSERT_TRUE(viaLibmdb.has_value()) << "libmdb could not read the file";
    ASSERT_EQ(viaLibmdb->size(), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ((*viaLibmdb)[i].name, tables[i].name);
        CheckLibmdbTable(tables[i], (*viaLibmdb)[i]);
    }
}

void CheckMdbReader(const std::filesystem::path& path, const std::vector<Table>& tables) {
    const json viaNode = jetwriter_test::ReadWithMdbReader(path);
    ASSERT_EQ(viaNode["tables"].size(), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(viaNode["tables"][i]["name"], tables[i].name);
        CheckMdbReaderTable(tables[i], viaNode["tables"][i]);
    }
}

class JetWriterReaders : public ::testing::TestWithParam<DatabaseCase> {};

// libmdb is always there; mdb-reader only when npm could install it.
TEST_P(JetWriterReaders, ReadBackEveryValue) {
    const auto& dc = GetParam();
    testkit::TempDir dir;
    // Each case writes its own file, named after its label, inside a fresh temporary directory.
    const auto path = dir.path() / (dc.label + ".mdb");
    const auto tables = dc.tables();
    WriteDatabase(path, tables, dc.options);
    CheckLibmdb(path, tables);
    // A non-empty reason means mdb-reader is not available, and the skip comes after the libmdb
    // checks so that those still run.
    if (!jetwriter_test::MdbReaderUnavailable().empty()) {
        GTEST_SKIP() << "libmdb checked; mdb-reader skipped: "
                     << jetwriter_test::MdbReaderUnavailable();
    }
    CheckMdbReader(path, tables);
}

// ---- the databases ----

std::vector<Table> EveryType() {
    // One table covers each of the eight listed types, with rows at the edges: the Integer and
    // Long extremes, Byte 0 and 255, a float near its largest and one below its normal range,
    // negative zero, the largest double and smallest positive double, both infinities and a NaN,
    // and a last row of nulls whose Yes/No reads back as false.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Table t = MakeTable("Types",
                        {{"Flag", ColType::YesNo},
                         {"Small", ColType::Byte},
                         {"Short", ColType::Integer},
                         {"Whole", ColType::Long},
                         {"Real4", ColType::Single},
                         {"Real8", ColType::Double},
                         {"When", ColType::DateTime},
                         {"Label", ColType::Text, 50}},
                        {});
    t.rows = {
        {true, I(7), I(-12), I(100000), 1.5, 2.25, D(45352.5), S("plain")},
        {false, I(0), I(-32768), I(std::numeric_limits<std::int32_t>::min()), 0.1, -0.0, D(0.0),
         S("")},
        {true, I(255), I(32767), I(std::numeric_limits<std::int32_t>::max()), 3.4e38,
         std::numeric_limits<double>::max(), D(2958465.999988426), S("x")},
        {false, I(1), I(0), I(0), -1e-40, std::numeric_limits<double>::denorm_min(), D(-1.25),
         S("end")},
        {true, I(128), I(1), I(-1), 0.0, kInf, D(-693593.0), S("yy")},
        {false, I(2), I(2), I(2), -kInf, std::numeric_limits<double>::quiet_NaN(), D(1e-9),
         S("zzz")},
        {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull},
    };
    return {t};
}

// Texts around every boundary of the compressed form: length 2/3, U+00FF/U+0100, characters
// whose low byte is 0, surrogate pairs, U+0000, and U+FEFF (the marker's bytes) in front.
std::vector<Table> Texts() {
    Table t = MakeTable(
        "Texts", {{"Id", ColType::Long}, {"T", ColType::Text, 255}, {"One", ColType::Text, 1}});
    const std::vector<std::string> samples = {
        "",
        "a",
        "ab",
        "abc",
        std::string(255, 'x'),
        "\xC3\xBF\xC3\xBF\xC3\xBF" /* ÿÿÿ */,
        "\xC4\x80\xC4\x80\xC4\x80" /* ĀĀĀ */,
        "\xC4\x80",
        "abc\xE4\xB8\xAD" /* abc中 */,
        "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95" /* 中文测试 */,
        "\xF0\x9F\x98\x80 smile" /* U+1F600 */,
        std::string("a\0b", 3),
        std::string("a\0bcd", 5),
        "\xEF\xBB\xBF"
        "abc" /* U+FEFF abc */,
        "\xEF\xBB\xBF" /* U+FEFF */,
        "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87" /* U+FEFF 中文 */,
        "x\xEF\xBB\xBFy",
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
        " leading and trailing ",
        "tab\there",
        "line\r\nbreak"};
    // 255 three-byte characters, the most that Text(255) takes, each stored in two bytes.
    std::string cjk255;
    for (int i = 0; i < 255; ++i) {
        cjk255 += "\xE5\xAD\x97"; // 字
    }
    std::int64_t id = 0;
    for (const auto& s : samples) {
        t.rows.push_back({I(++id), S(s), S(s.empty() ? "" : "q")});
    }
    t.rows.push_back({I(++id), S(cjk255), S("\xE5\xAD\x97")});
    // A null row and an empty-string row, which must read back differently as null and "".
    t.rows.push_back({I(++id), kNull, kNull});
    t.rows.push_back({I(++id), S(""), S("")});
    return {t};
}

std::vector<Table> PagesAndShapes() {
    // Five tables of different shapes: 3000 rows with a null Note every 7th row, a null At every
    // 5th row and notes up to 199 characters; a table with no rows; one with only fixed-size
    // columns; one with only text columns; and one with only a Yes/No column, null in one row of
    // three.
    Table many = MakeTable("Many Rows", {{"Id", ColType::Long},
                                         {"Note", ColType::Text, 200},
                                         {"Done", ColType::YesNo},
                                         {"At", ColType::DateTime}});
    for (int i = 0; i < 3000; ++i) {
        many.rows.push_back({I(i), i % 7 == 0 ? kNull : S(std::string(i % 200, char('a' + i % 26))),
                             i % 3 == 0, i % 5 == 0 ? kNull : D(40000 + i / 24.0)});
    }
    Table empty = MakeTable("Nothing", {{"A", ColType::Text, 10}, {"B", ColType::Integer}});
    Table fixedOnly = MakeTable("Fixed", {{"A", ColType::Integer}, {"B", ColType::Double}});
    Table textOnly = MakeTable("Words", {{"A", ColType::Text, 20}, {"B", ColType::Text, 20}});
    for (int i = 0; i < 1000; ++i) {
        fixedOnly.rows.push_back({I(i - 500), i % 9 == 0 ? kNull : Value(i * 0.5)});
        textOnly.rows.push_back({S("w" + std::to_string(i)), i % 4 == 0 ? kNull : S("")});
    }
    Table flags = MakeTable("Flags", {{"Only", ColType::YesNo}});
    for (int i = 0; i < 600; ++i) {
        flags.rows.push_back({i % 3 == 1 ? kNull : Value(i % 2 == 0)});
    }
    return {many, empty, fixedOnly, textOnly, flags};
}

// Enough pages that the owned-pages map takes the reference form.
std::vector<Table> LargeTable() {
    Table t = MakeTable("Log", {{"Station", ColType::Integer},
                                {"Serial", ColType::Text, 30},
                                {"Seq", ColType::Long},
                                {"Pass", ColType::YesNo},
                                {"At", ColType::DateTime}});
    // 120000 rows come from the generator instead of being stored, and each has a distinct Seq and
    // Serial.
    t.rowCount = 120000;
    t.generate = [](std::size_t i, Row& row) {
        row = {I(std::int64_t(i % 97)), S("SN-" + std::to_string(1000000 + i * 7)),
               I(std::int64_t(i)), i % 11 != 0, D(44000.0 + double(i) / 1440.0)};
    };
    return {t};
}

// Pads with underscores up to chars bytes, and every name padded here is ASCII, so bytes and
// characters agree.
std::string Padded(std::string s, std::size_t chars) {
    while (s.size() < chars) {
        s += '_';
    }
    return s;
}

std::vector<Table> ManyTablesLongNames() {
    // 300 small tables of 0 to 3 rows (i % 4), a table whose name and 255 column names are 64
    // characters each, and a table whose names are 64 two-byte characters, 128 UTF-8 bytes, which
    // shows the name limit counts characters.
    std::vector<Table> tables;
    for (int i = 0; i < 300; ++i) {
        Table t = MakeTable("T" + std::to_string(i), {{"V", ColType::Integer}});
        for (int r = 0; r < i % 4; ++r) {
            t.rows.push_back({I(i * 10 + r)});
        }
        tables.push_back(std::move(t));
    }
    std::string umlauts;
    for (int i = 0; i < 64; ++i) {
        umlauts += "\xC3\x84"; // Ä
    }
    std::string cjk;
    for (int i = 0; i < 64; ++i) {
        cjk += "\xE8\xA1\xA8"; // 表
    }
    Table wide = MakeTable(Padded("Wide table with a name of sixty-four characters", 64), {});
    for (int c = 0; c < 255; ++c) {
        wide.columns.push_back({Padded("Column " + std::to_string(c) + " ", 64), ColType::Long});
    }
    for (int r = 0; r < 3; ++r) {
        Row row;
        for (int c = 0; c < 255; ++c) {
            // Every fifth cell along a row is null, and the pattern shifts by one cell from row to
            // row.
            row.push_back((c + r) % 5 == 0 ? kNull : I(c * 1000 + r));
        }
        wide.rows.push_back(row);
    }
    tables.push_back(std::move(wide));
    tables.push_back(MakeTable(umlauts, {{cjk, ColType::Text, 64}}, {{S(cjk)}, {S(umlauts)}}));
    return tables;
}

// One row of exactly the longest size a page takes: 9 Text(255) columns whose values fill
// 4054 bytes (7 x 510 plain + 257 + 227 compressed) plus 26 bytes of row overhead = 4080.
std::vector<Table> FullRow() {
    std::vector<Column> columns;
    for (int c = 0; c < 9; ++c) {
        columns.push_back({"C" + std::to_string(c), ColType::Text, 255});
    }
    std::string cjk;
    for (int i = 0; i < 255; ++i) {
        cjk += "\xE5\xAD\x97";
    }
    Row row(7, S(cjk));
    row.push_back(S(std::string(255, 'a')));
    row.push_back(S(std::string(225, 'b')));
    // The same longest row is written twice.
    return {MakeTable("Full", columns, {row, row})};
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// Memo texts around each way of storing them: in the row (up to 64 stored bytes), in one
// long-value row (up to 4080 bytes), in a chain of rows; compressed (1 byte a character) or
// not (2 bytes).
std::vector<Table> Memos() {
    // With compression, 62 i's take 62 + 2 = 64 stored bytes and stay in the row while 63 take 65.
    // 32 three-byte characters take 64 bytes and 33 take 66. 2040 take 4080 bytes, one long-value
    // row, and 2041 take 4082, a chain.
    const std::string cjk = "\xE5\xAD\x97";
    const std::vector<Value> values = {kNull,
                                       S(""),
                                       S("short"),
                                       S(std::string(62, 'i')),
                                       S(std::string(63, 'o')),
                                       S(Repeat(cjk, 32)),
                                       S(Repeat(cjk, 33)),
                                       S(std::string(2000, 'x')),
                                       S(Repeat(cjk, 2040)),
                                       S(Repeat(cjk, 2041)),
                                       S(Repeat(cjk, 10000)),
                                       S(std::string(100000, 'a')),
                                       S("\xEF\xBB\xBF" + std::string(100, 'm')),
                                       S(Repeat("ab\xE4\xB8\xAD", 3000))};
    Table t = MakeTable("Memos", {{"Id", ColType::Long},
                                  {"Body", ColType::Memo},
                                  {"Title", ColType::Text, 20},
                                  {"Extra", ColType::Memo}});
    std::int64_t id = 0;
    for (const auto& v : values) {
        // Extra repeats Body, so a row can hold two long values.
        t.rows.push_back({I(++id), v, S("t" + std::to_string(id)), v});
    }
    return {t};
}

// Long-value pages land between a table's data pages: its usage maps must skip them, inline
// (a few hundred pages) and in the reference form (more).
std::vector<Table> InterleavedLongValues() {
    // Each generated row pairs its number with a memo made of one letter repeated chars times plus
    // the row number, so every memo value differs.
    auto make = [](std::string name, std::size_t rows, std::size_t chars) {
        Table t = MakeTable(std::move(name), {{"N", ColType::Long}, {"M", ColType::Memo}});
        t.rowCount = rows;
        t.generate = [chars](std::size_t i, Row& row) {
            row = {I(std::int64_t(i)),
                   S(std::string(chars, char('a' + i % 26)) + std::to_string(i))};
        };
        return t;
    };
    return {make("Small", 800, 300), make("Large", 20000, 100)};
}

Options Uncompressed() {
    Options o;
    // Turns off the compressed text form, so every character is stored in two bytes.
    o.compressText = false;
    return o;
}

Options WithPassword(std::string password) {
    Options o;
    o.password = std::move(password);
    return o;
}

// The uncompressed runs reuse the Texts and Memos tables, and with_password writes PagesAndShapes
// under a password, so each option is checked on data also read back without it.
INSTANTIATE_TEST_SUITE_P(
    Databases, JetWriterReaders,
    ::testing::Values(DatabaseCase{"every_type", EveryType, {}},
                      DatabaseCase{"texts_compressed", Texts, {}},
                      DatabaseCase{"texts_uncompressed", Texts, Uncompressed()},
                      DatabaseCase{"pages_and_shapes", PagesAndShapes, {}},
                      DatabaseCase{"large_table", LargeTable, {}},
                      DatabaseCase{"many_tables_long_names", ManyTablesLongNames, {}},
                      DatabaseCase{"longest_row", FullRow, {}}, DatabaseCase{"memos", Memos, {}},
                      DatabaseCase{"memos_uncompressed", Memos, Uncompressed()},
                      DatabaseCase{"interleaved_long_values", InterleavedLongValues, {}},
                      DatabaseCase{"with_password", PagesAndShapes, WithPassword("1725")}),
    [](const auto& info) { return info.param.label; });

// ---- the database password, as mdb-reader reports it ----

struct PasswordCase {
    // A password together with the creation date it is written with, whose whole days mask the
    // password field, so the cases vary the date as well.
    std::string label;
    std::string password;
    double creationDate;
};

void PrintTo(const PasswordCase& pc, std::ostream* os) {
    *os << pc.label;
}

class JetWriterPassword : public ::testing::TestWithParam<PasswordCase> {
protected:
    void SetUp() override {
        // Every case needs mdb-reader, so the whole suite skips when it is not available.
        if (!jetwriter_test::MdbReaderUnavailable().empty()) {
            GTEST_SKIP() << jetwriter_test::MdbReaderUnavailable();
        }
    }
};

TEST_P(JetWriterPassword, MdbReaderUnmasksIt) {
    const auto& pc = GetParam();
    testkit::TempDir dir;
    const auto path = dir.path() / (pc.label + ".mdb");
    Options options;
    options.password = pc.password;
    options.creationDate = pc.creationDate;
    WriteDatabase(path, {MakeTable("T", {{"A", ColType::Integer}}, {{I(1)}})}, options);
    const json got = jetwriter_test::ReadWithMdbReader(path);
    // A file written with no password must report null and not an empty string.
    if (pc.password.empty()) {
        EXPECT_TRUE(got["password"].is_null()) << got["password"].dump();
    } else {
        EXPECT_EQ(got["password"], pc.password);
    }
    ASSERT_EQ(got["tables"].size(), 1u);
    // The one value written must still read back from the password-protected file.
    EXPECT_EQ(got["tables"][0]["rows"], json::parse("[[1]]"));
}

// With date 0 the date mask is all zero bytes, so that password is stored without the date mask,
// and the negative and large dates give unusual whole-day values for the mask.
INSTANTIATE_TEST_SUITE_P(
    Passwords, JetWriterPassword,
    ::testing::Values(PasswordCase{"none", "", 45352.5}, PasswordCase{"digits", "1725", 45352.5},
                      PasswordCase{"twenty_chars", "abcdefghijklmnopqrst", 45352.5},
                      PasswordCase{"non_ascii", "p\xC3\xA4ssw\xC3\xB6rd \xE5\xAF\x86", 36526.75},
                      PasswordCase{"date_zero_plain", "plain", 0.0},
                      PasswordCase{"negative_date", "before1900", -1.5},
                      PasswordCase{"date_with_high_bits", "x", 2958465.5}),
    [](const auto& info) { return info.param.label; });

} // namespace
