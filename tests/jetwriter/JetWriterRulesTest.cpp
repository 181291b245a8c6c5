// What the Jet writer refuses, and the header masking it relies on, without any reader.
#include "testkit/JetWriter.h"
#include "testkit/jet/Format.h"
#include "testkit/jet/Rc4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace testkit::jet;

const Value kNull = std::monostate{};
Value I(std::int64_t v) {
    return v;
}
Value S(std::string v) {
    return v;
}

// Builds a table from a name, its columns and, when given, literal rows.
Table MakeTable(std::string name, std::vector<Column> columns, std::vector<Row> rows = {}) {
    Table t;
    t.name = std::move(name);
    t.columns = std::move(columns);
    t.rows = std::move(rows);
    return t;
}

// Copies a string's characters into the byte form that Rc4Apply works on.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Published RC4 test vectors.
struct Rc4Case {
    std::string key;
    std::string plain;
    std::vector<std::uint8_t> cipher;
};

// Applying the same key a second time must give back the plain text, because the cipher XORs the
// data with a key stream that depends only on the key.
TEST(JetWriterRc4, MatchesPublishedVectors) {
    const Rc4Case cases[] = {
        {"Key", "Plaintext", {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}},
        {"Wiki", "pedia", {0x10, 0x21, 0xBF, 0x04, 0x20}},
        {"Secret",
         "Attack at dawn",
         {0x45, 0xA0, 0x1F, 0x64, 0x5F, 0xC3, 0x5B, 0x38, 0x35, 0x52, 0x54, 0x4B, 0x9B, 0xF5}},
    };
    for (const auto& c : cases) {
        auto data = Bytes(c.plain);
        Rc4Apply(Bytes(c.key), data);
        EXPECT_EQ(data, c.cipher) << c.key;
        Rc4Apply(Bytes(c.key), data);
        EXPECT_EQ(data, Bytes(c.plain)) << c.key;
    }
}

// The password field of page 0 once the header mask is removed: "1725" as UCS-2 XORed with
// 28 B1 00 00 (the int32 of 45352), that group repeating from the field's first byte.
TEST(JetWriterHeader, PasswordFieldIsMaskedWithTheCreationDate) {
    Options options;
    options.password = "1725";
    // Half a day in the date must leave the mask unchanged, because the mask comes from the whole
    // days only.
    options.creationDate = 45352.5;
    const std::string file = BuildDatabase({MakeTable("T", {{"A", ColType::Integer}})}, options);
    ASSERT_GE(file.size(), format::kPageSize);
    // Copies the masked part of the header and removes the mask by applying RC4 again with the
    // fixed header key.
    std::vector<std::uint8_t> block(file.begin() + format::header::kMaskedStart,
                                    file.begin() + format::header::kMaskedStart +
                                        format::header::kMaskedLength);
    Rc4Apply(format::header::kMaskKey, block);
    // Header field offsets are taken relative to the start of the masked block copied above.
    const std::size_t at = format::header::kPassword - format::header::kMaskedStart;
    std::vector<std::uint8_t> field(block.begin() + at,
                                    block.begin() + at + format::header::kPasswordBytes);
    std::vector<std::uint8_t> want = {0x19, 0xB1, 0x37, 0x00, 0x1A, 0xB1, 0x35, 0x00};
    // Past the password's characters the field holds only the mask, since zero bytes XORed with
    // the mask give the mask itself.
    while (want.size() < format::header::kPasswordBytes) {
        want.insert(want.end(), {0x28, 0xB1, 0x00, 0x00});
    }
    EXPECT_EQ(field, want);
    const std::size_t key = format::header::kPageKey - format::header::kMaskedStart;
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + key, block.begin() + key + 4),
              std::vector<std::uint8_t>(4, 0))
        << "a non-zero page key makes readers decrypt every page";
}

// Each case builds its tables through a function, so they are made only when that case runs, and
// it carries the writer options the case needs.
struct RefusedCase {
    std::string label;
    std::function<std::vector<Table>()> tables;
    Options options;
};

// A one-column table with a single row holding v, where the length matters only to Text and Binary
// columns.
std::vector<Table> OneValue(ColType type, Value v, int textLength = 255) {
    return {MakeTable("T", {{"A", type, textLength}}, {{std::move(v)}})};
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// The longest_row table of the reader tests with one character more.
std::vector<Table> RowOneByteTooLong() {
    // Nine Text(255) columns hold seven values stored 2 bytes a character, 255 compressible a's
    // and 226 b's: 7 x 510 + 257 + 228 = 4055 bytes of values, plus 26 of overhead, gives 4081,
    // one byte over the 4080 a page takes.
    std::vector<Column> columns;
    for (int c = 0; c < 9; ++c) {
        columns.push_back({"C" + std::to_string(c), ColType::Text, 255});
    }
    Row row(7, S(Repeat("\xE5\xAD\x97", 255)));
    row.push_back(S(std::string(255, 'a')));
    row.push_back(S(std::string(226, 'b')));
    return {MakeTable("Full", columns, {row})};
}

// A table with the given number of Integer columns and no rows.
std::vector<Table> WideTable(int columns) {
    std::vector<Column> cols;
    for (int c = 0; c < columns; ++c) {
        cols.push_back({"C" + std::to_string(c), ColType::Integer});
    }
    return {MakeTable("Wide", cols)};
}

// A one-row table with one Numeric column of the given precision and scale.
std::vector<Table> OneNumeric(Value v, int precision, int scale) {
    return {MakeTable("T", {{"A", ColType::Numeric, 255, precision, scale}}, {{std::move(v)}})};
}

Options Jet3() {
    Options o;
    o.version = Version::Jet3;
    return o;
}

Options Password(std::string p) {
    Options o;
    o.password = std::move(p);
    return o;
}

// Each case breaks one rule, most of them one step past what AcceptsTheBoundaries accepts: Integer
// 32768 and -32769 against 32767 and -32768, Byte 256 and -1 against 255 and 0, Text length 0 and
// 256 against 1 and 255, 256 columns, 65-character names and a 21-character password. The memo of
// 0x800000 three-byte characters at 2 bytes each needs 0x1000000 bytes, one more than a 24-bit
// length holds.
const RefusedCase kRefused[] = {
    {"text_longer_than_column", [] { return OneValue(ColType::Text, S("abcdef"), 5); }, {}},
    {"cjk_longer_than_column",
     [] { return OneValue(ColType::Text, S("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"), 2); },
     {}},
    {"surrogate_pair_is_two_characters",
     [] { return OneValue(ColType::Text, S("\xF0\x9F\x98\x80"), 1); },
     {}},
    {"text_length_0", [] { return OneValue(ColType::Text, kNull, 0); }, {}},
    {"text_length_256", [] { return OneValue(ColType::Text, kNull, 256); }, {}},
    {"integer_in_memo", [] { return OneValue(ColType::Memo, I(1)); }, {}},
    {"string_in_integer", [] { return OneValue(ColType::Integer, S("1")); }, {}},
    {"integer_in_double", [] { return OneValue(ColType::Double, I(1)); }, {}},
    {"bool_in_long", [] { return OneValue(ColType::Long, true); }, {}},
    {"date_in_text", [] { return OneValue(ColType::Text, JetDate{1.0}); }, {}},
    {"double_in_date", [] { return OneValue(ColType::DateTime, 1.0); }, {}},
    {"integer_in_yesno", [] { return OneValue(ColType::YesNo, I(1)); }, {}},
    {"integer_above_16_bits", [] { return OneValue(ColType::Integer, I(32768)); }, {}},
    {"integer_below_16_bits", [] { return OneValue(ColType::Integer, I(-32769)); }, {}},
    {"long_above_32_bits", [] { return OneValue(ColType::Long, I(2147483648LL)); }, {}},
    {"byte_negative", [] { return OneValue(ColType::Byte, I(-1)); }, {}},
    {"byte_above_255", [] { return OneValue(ColType::Byte, I(256)); }, {}},
    {"binary_longer_than_column", [] { return OneValue(ColType::Binary, S("abcdef"), 5); }, {}},
    {"binary_length_256", [] { return OneValue(ColType::Binary, kNull, 256); }, {}},
    {"integer_in_ole", [] { return OneValue(ColType::Ole, I(1)); }, {}},
    {"guid_without_braces",
     [] { return OneValue(ColType::Guid, S("01234567-89AB-CDEF-0123-456789ABCDEF")); },
     {}},
    {"guid_not_hex",
     [] { return OneValue(ColType::Guid, S("{0123456G-89AB-CDEF-0123-456789ABCDEF}")); },
     {}},
    {"numeric_more_places_than_scale", [] { return OneNumeric(S("1.234"), 10, 2); }, {}},
    {"numeric_more_digits_than_precision", [] { return OneNumeric(S("123456"), 5, 0); }, {}},
    {"numeric_not_a_number", [] { return OneNumeric(S("1e5"), 10, 0); }, {}},
    {"numeric_as_double", [] { return OneNumeric(1.5, 10, 2); }, {}},
    {"numeric_precision_29", [] { return OneNumeric(kNull, 29, 0); }, {}},
    {"numeric_scale_above_precision", [] { return OneNumeric(kNull, 4, 5); }, {}},
    {"numeric_in_jet3", [] { return OneNumeric(kNull, 10, 2); }, Jet3()},
    {"no_columns", [] { return std::vector<Table>{MakeTable("T", {})}; }, {}},
    {"256_columns", [] { return WideTable(256); }, {}},
    {"duplicate_column_ignoring_case",
     [] {
         // Column names clash without regard to case, so Name and NAME cannot both exist.
         return std::vector<Table>{
             MakeTable("T", {{"Name", ColType::Long}, {"NAME", ColType::Long}})};
     },
     {}},
    {"duplicate_table_ignoring_case",
     [] {
         // Table names also clash without regard to case.
         return std::vector<Table>{MakeTable("T", {{"A", ColType::Long}}),
                                   MakeTable("t", {{"A", ColType::Long}})};
     },
     {}},
    {"table_named_like_the_catalogue",
     [] {
         // A table may not take the catalogue's name, even in this mixed case.
         return std::vector<Table>{MakeTable("msysObjects", {{"A", ColType::Long}})};
     },
     {}},
    {"empty_table_name",
     [] {
         return std::vector<Table>{MakeTable("", {{"A", ColType::Long}})};
     },
     {}},
    {"table_name_65_chars",
     [] {
         return std::vector<Table>{MakeTable(std::string(65, 'n'), {{"A", ColType::Long}})};
     },
     {}},
    {"column_name_65_chars",
     [] {
         return std::vector<Table>{MakeTable("T", {{std::string(65, 'c'), ColType::Long}})};
     },
     {}},
    {"control_character_in_name",
     [] {
         return std::vector<Table>{MakeTable("T", {{"a\tb", ColType::Long}})};
     },
     {}},
    {"row_too_short",
     [] {
         // A literal row that has fewer values than the table has columns.
         return std::vector<Table>{
             MakeTable("T", {{"A", ColType::Long}, {"B", ColType::Long}}, {{I(1)}})};
     },
     {}},
    {"row_too_wide",
     [] {
         return std::vector<Table>{MakeTable("T", {{"A", ColType::Long}}, {{I(1), I(2)}})};
     },
     {}},
    {"generated_row_too_short",
     [] {
         // Generated rows are checked too, and here each call fills only one value for a
         // two-column table.
         auto t = MakeTable("T", {{"A", ColType::Long}, {"B", ColType::Long}});
         t.rowCount = 3;
         t.generate = [](std::size_t i, Row& row) { row = {I(std::int64_t(i))}; };
         return std::vector<Table>{t};
     },
     {}},
    {"invalid_utf8_value", [] { return OneValue(ColType::Text, S("ab\xC3")); }, {}},
    {"utf8_encoded_surrogate", [] { return OneValue(ColType::Text, S("\xED\xA0\x80")); }, {}},
    {"overlong_utf8", [] { return OneValue(ColType::Text, S("\xC0\xAF")); }, {}},
    {"invalid_utf8_name",
     [] {
         return std::vector<Table>{MakeTable("T\xFF", {{"A", ColType::Long}})};
     },
     {}},
    {"row_one_byte_too_long", RowOneByteTooLong, {}},
    {"marker_then_low_byte_zero_char",
     [] {
         return OneValue(ColType::Text, S("\xEF\xBB\xBF\xC4\x80")); /* U+FEFF U+0100 */
     },
     {}},
    {"memo_longer_than_24_bit_length",
     [] { return OneValue(ColType::Memo, S(Repeat("\xE5\xAD\x97", 0x800000))); },
     {}},
    {"password_21_chars", [] { return OneValue(ColType::Long, I(1)); },
     Password(std::string(21, 'p'))},
    {"password_invalid_utf8", [] { return OneValue(ColType::Long, I(1)); }, Password("\xFF")},
};

class JetWriterRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Lets gtest print a failing case by its label instead of its raw bytes.
void PrintTo(const RefusedCase& rc, std::ostream* os) {
    *os << rc.label;
}

TEST_P(JetWriterRefuses, WithInvalidArgument) {
    // The tables are built before the throw check, so only BuildDatabase itself is expected to
    // throw.
    const auto tables = GetParam().tables();
    EXPECT_THROW(BuildDatabase(tables, GetParam().options), std::invalid_argument);
}

// Labels also serve as test names, so each one must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tables, JetWriterRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return info.param.label; });

// The limits themselves are accepted (the readers' tests check these files read back).
TEST(JetWriterLimits, AcceptsTheBoundaries) {
    // 255 columns is the most accepted, and the next table has 64-character names and a Text(1)
    // column holding one three-byte UTF-8 character, so the length counts characters and not
    // bytes.
    std::vector<Table> tables = WideTable(255);
    tables.push_back(MakeTable(std::string(64, 'n'), {{std::string(64, 'c'), ColType::Text, 1}},
                               {{S("\xE5\xAD\x97")}, {S("")}, {kNull}}));
    // The lowest and highest values of Integer and Byte.
    tables.push_back(MakeTable("Ranges", {{"I", ColType::Integer}, {"B", ColType::Byte}},
                               {{I(-32768), I(0)}, {I(32767), I(255)}}));
    // Twenty characters is the longest password accepted.
    EXPECT_NO_THROW(BuildDatabase(tables, Password(std::string(20, 'p'))));
}

} // namespace
