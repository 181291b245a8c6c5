// The COPY text encoders and the naming rules of the export, without a server.
#include "export/CopyText.h"
#include "export/Schema.h"

#include "db/JetFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace cli::pg;
using cli::exporter::PgName;
using cli::exporter::PgType;
using cli::exporter::Widen;

// Days count from 1899-12-30, and the fraction is the time of day. So 45352.5 is noon on
// 2024-03-01, and 1.5/86400 of a day adds 1.5 s, shown with milliseconds. For -1.25 the whole part
// gives 1899-12-29 and the .25 is added forward, giving 06:00. The accepted range runs from
// -657434 to just below 2958466.
TEST(CopyText, JetDates) {
    struct Case {
        double days;
        const char* text; // nullptr: outside what a Jet date can show
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {45352.5, "2024-03-01 12:00:00"},
        {45352.0 + 5.0 / 86400, "2024-03-01 00:00:05"},
        {45352.0 + 1.5 / 86400, "2024-03-01 00:00:01.500"},
        {45352.99999999999, "2024-03-02 00:00:00"}, // rounds into the next day
        {-1.25, "1899-12-29 06:00:00"},             // below zero the fraction still counts forward
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.99, "9999-12-31 23:45:36"},
        {-657435.0, nullptr},
        {2958466.0, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {std::numeric_limits<double>::infinity(), nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        // The return value says whether the number is a date that can be shown, and the text is
        // only checked when it is.
        EXPECT_EQ(FormatJetDate(c.days, out), c.text != nullptr) << c.days;
        if (c.text) {
            EXPECT_EQ(out, c.text) << c.days;
        }
    }
}

TEST(CopyText, Values) {
    // The lambda applies a setter to a fresh variant and returns what AppendCopyValue appends to
    // an empty string.
    auto encode = [](auto set) {
        COleVariant v;
        set(v);
        std::string out;
        AppendCopyValue(out, v);
        return out;
    };
    // Backslash, tab, newline and CR each become a backslash sequence of the COPY text format.
    EXPECT_EQ(encode([](COleVariant& v) { v.SetText("a\\b\tc\nd\re"); }), "a\\\\b\\tc\\nd\\re");
    // Text ends at an embedded NUL byte.
    EXPECT_EQ(encode([](COleVariant& v) { v.SetText(std::string("cut\0here", 8)); }), "cut");
    // A byte that is not valid UTF-8 is replaced by the three bytes of U+FFFD.
    EXPECT_EQ(encode([](COleVariant& v) { v.SetText("bad \xFF byte"); }), "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetText("\\N"); }), "\\\\N"); // text, not NULL
    EXPECT_EQ(encode([](COleVariant& v) { v.SetBool(true); }), "true");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetShort(-32768); }), "-32768");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetLong(2147483647); }), "2147483647");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetByte(255); }), "255");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetSingle(1.1f); }), "1.1");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetDouble(0.1); }), "0.1");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetDouble(-std::numeric_limits<double>::infinity()); }),
              "-Infinity");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetDouble(std::nan("")); }), "NaN");
    // Currency is an integer scaled by 10000, so -15000 is shown as -1.5000, always with four
    // decimals.
    EXPECT_EQ(encode([](COleVariant& v) { v.SetCurrency(-15000); }), "-1.5000");
    EXPECT_EQ(
        encode([](COleVariant& v) { v.SetCurrency(std::numeric_limits<std::int64_t>::min()); }),
        "-922337203685477.5808");
    // A date outside the range FormatJetDate accepts is written as NULL.
    EXPECT_EQ(encode([](COleVariant& v) { v.SetDate(1e300); }), "\\N");
    // Bytes use the bytea hex form, with the backslash doubled for COPY.
    EXPECT_EQ(encode([](COleVariant& v) { v.SetBytes(std::string("\x00\xAB", 2)); }), "\\\\x00ab");
    EXPECT_EQ(encode([](COleVariant& v) { v.SetNull(); }), "\\N");
}

// Names up to 63 bytes are kept as they are. Longer ones are cut to 63 bytes with a hash, so names
// that differ only past the cut still differ.
TEST(ExportNames, LongNamesAreCutWithAHash) {
    const std::string a(70, 'a');
    EXPECT_EQ(PgName("HeadInfoSet"), "HeadInfoSet");
    EXPECT_EQ(PgName(std::string(63, 'x')), std::string(63, 'x'));
    EXPECT_EQ(PgName(a).size(), 63u);
    EXPECT_NE(PgName(a), PgName(a + "b"));
    EXPECT_EQ(PgName(a), PgName(a)); // the same name always maps the same way
    // A cut never splits a UTF-8 sequence.
    std::string wide;
    // 30 characters of three bytes make 90 bytes. The part before '~' must be a multiple of 3
    // bytes long.
    for (int i = 0; i < 30; ++i)
        wide += "\xE5\x90\x8D";
    const std::string cut = PgName(wide);
    EXPECT_LE(cut.size(), 63u);
    EXPECT_EQ(cut.substr(0, cut.find('~')).size() % 3, 0u);
}

TEST(ExportNames, TypesWiden) {
    using db::jet::ColumnType;
    struct Case {
        PgType a, b, widened;
    } cases[] = {
        {PgType::Integer, PgType::Integer, PgType::Integer},
        {PgType::Integer, PgType::Double, PgType::Double},
        {PgType::Numeric, PgType::Integer, PgType::Double},
        {PgType::Integer, PgType::Text, PgType::Text},
        {PgType::Boolean, PgType::Integer, PgType::Text},
        {PgType::Timestamp, PgType::Text, PgType::Text},
        {PgType::Bytea, PgType::Double, PgType::Text},
    };
    // Widen must give the same result in either order.
    for (const Case& c : cases) {
        EXPECT_EQ(Widen(c.a, c.b), c.widened);
        EXPECT_EQ(Widen(c.b, c.a), c.widened);
    }
    EXPECT_EQ(cli::exporter::PgTypeOfJet(static_cast<int>(ColumnType::Memo)), PgType::Text);
    EXPECT_EQ(cli::exporter::PgTypeOfJet(static_cast<int>(ColumnType::Currency)), PgType::Numeric);
    // A type code with no mapping is stored as its bytes.
    EXPECT_EQ(cli::exporter::PgTypeOfJet(0x7F), PgType::Bytea); // unknown: its bytes
}

} // namespace
