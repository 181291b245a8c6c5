// Real Access-made files: every value the adaptor reads equals what mdb-reader reads.
#include "Support.h"

#include "db/JetFormat.h"

#include <cmath>
#include <cstring>
#include <map>

namespace {

using dbtest::CorpusDir;
namespace fs = std::filesystem;
using nlohmann::json;

struct CorpusCase {
    const char* file;
    const char* password; // what the connect string gives, "" none
    int version;          // 3 or 4
};

const CorpusCase kCorpus[] = {
    {"jet3_testV1997.mdb", "", 3},         {"jet4_testV2000.mdb", "", 4},
    {"jet4_test2V2000.mdb", "", 4},        {"jet4_testUnicodeCompV2003.mdb", "", 4},
    {"jet4_overflowTestV2000.mdb", "", 4}, {"jet4_V2000_with-password.mdb", "password", 4},
    {"jet4_V2000_no-password.mdb", "", 4},
};

// mdb-reader's name for each stored type.
const std::map<int, std::string> kReaderType = {
    {0x01, "boolean"}, {0x02, "byte"},   {0x03, "integer"},  {0x04, "long"},    {0x05, "currency"},
    {0x06, "float"},   {0x07, "double"}, {0x08, "datetime"}, {0x09, "binary"},  {0x0A, "text"},
    {0x0B, "ole"},     {0x0C, "memo"},   {0x0F, "repid"},    {0x10, "numeric"},
};

// Writes each byte as two lowercase hex digits in memory order, so bytes 0x01 0xAB give "01ab";
// buf holds two digits plus the terminator. A double passed here yields its bytes in host order,
// and the result is compared with mdb-reader's "f64" string exactly as it stands.
std::string Hex(const void* data, std::size_t n) {
    std::string out;
    char buf[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<const unsigned char*>(data)[i]);
        out += buf;
    }
    return out;
}

// cy counts ten-thousandths. The magnitude is taken in unsigned arithmetic, so the int64 minimum
// negates without overflow. For example, -12345678 gives mag 12345678 and the text "-1234.5678",
// and 35000 gives "3.5000". The output always has four decimals, which matches the exact decimal
// string mdb-reader gives for currency.
std::string CurrencyText(std::int64_t cy) {
    char buf[40];
    unsigned long long mag =
        cy < 0 ? 0ULL - static_cast<unsigned long long>(cy) : static_cast<unsigned long long>(cy);
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", cy < 0 ? "-" : "", mag / 10000, mag % 10000);
    return buf;
}

// Whether our value equals mdb-reader's (tagged as read_with_mdb_reader.mjs writes it).
::testing::AssertionResult Same(const COleVariant& ours, const json& theirs) {
    // Every mismatch message shows our value as text next to mdb-reader's JSON. A failure deep
    // inside a large table therefore names both sides.
    auto fail = [&](const std::string& what) {
        return ::testing::AssertionFailure() << "ours " << what << " (\"" << ours.ToText().str()
                                             << "\"), mdb-reader " << theirs.dump();
    };
    // Null is settled before any type is examined, so a Null on either side decides the result on
    // its own.
    if (theirs.is_null())
        return ours.IsNull() ? ::testing::AssertionSuccess() : fail("is not Null");
    if (ours.IsNull())
        return fail("is Null");
    // A boolean must be VT_BOOL and is compared by nonzero-ness, so a stored -1 matches true.
    if (theirs.is_boolean())
        return ours.vt == VT_BOOL && (ours.boolVal != 0) == theirs.get<bool>()
                   ? ::testing::AssertionSuccess()
                   : fail("differs");
    if (theirs.is_number())
        return ours.ToDouble() == theirs.get<double>() ? ::testing::AssertionSuccess()
                                                       : fail("differs");
    // Currency is rendered by CurrencyText so that it matches mdb-reader's decimal string. Every
    // other type is compared through strVal as it stands.
    if (theirs.is_string()) {
        std::string mine = ours.vt == VT_CY ? CurrencyText(ours.cyVal) : ours.strVal.str();
        return mine == theirs.get<std::string>() ? ::testing::AssertionSuccess() : fail("differs");
    }
    // The "f64" tag compares bit patterns instead of values, so NaN and negative zero are told
    // apart. A single is widened to double first, which is exact.
    if (theirs.contains("f64")) {
        double d = ours.vt == VT_R4 ? static_cast<double>(ours.fltVal) : ours.dblVal;
        return Hex(&d, 8) == theirs["f64"].get<std::string>() ? ::testing::AssertionSuccess()
                                                              : fail("has other bits");
    }
    if (theirs.contains("ms")) {
        // OLE dates count days from 1899-12-30; subtracting 25569 days moves the origin to the
        // Unix epoch, then the value is scaled to milliseconds and rounded. For example, date
        // 25570.5 is 1.5 days, or 129600000 ms.
        double ms = std::round((ours.date - 25569.0) * 86400.0 * 1000.0);
        return ours.vt == VT_DATE && ms == theirs["ms"].get<double>()
                   ? ::testing::AssertionSuccess()
                   : fail("is another instant");
    }
    if (theirs.contains("hex"))
        return Hex(ours.bytes.data(), ours.bytes.size()) == theirs["hex"].get<std::string>()
                   ? ::testing::AssertionSuccess()
                   : fail("has other bytes");
    // A tag of any other shape fails rather than passing silently.
    return fail("cannot be compared");
}

class CorpusFile : public ::testing::TestWithParam<CorpusCase> {
protected:
    // Skips every parameterised case before its body runs when the corpus directory is absent.
    void SetUp() override {
        if (!dbtest::HaveCorpus())
            GTEST_SKIP() << "no corpus at " << CorpusDir();
    }
};

// Reads the file with mdb-reader first and then with the adaptor. It compares the table list, then
// each table's column names and types, then every cell in row order.
TEST_P(CorpusFile, EveryValueAsMdbReaderReadsIt) {
    // This is a second skip, for when mdb-reader cannot run; the returned string is the reason.
    if (!dbtest::MdbReaderUnavailable().empty())
        GTEST_SKIP() << dbtest::MdbReaderUnavailable();
    const CorpusCase& c = GetParam();
    fs::path path = CorpusDir() / c.file;
    json theirs = dbtest::ReadWithMdbReader(path, c.password);

    CDaoDatabase db;
    // The password goes into a ";PWD=" connect string, the same value mdb-reader was given.
    db.Open(CString(path.string()), FALSE, FALSE, CString(std::string(";PWD=") + c.password));
    std::vector<std::string> ourTables;
    for (const CString& n : db.GetTableNames())
        ourTables.push_back(n.str());
    std::vector<std::string> theirTables;
    for (const json& t : theirs["tables"])
        theirTables.push_back(t["name"]);
    // Table names must match in the same order, not merely as a set.
    ASSERT_EQ(ourTables, theirTables);

    for (const json& table : theirs["tables"]) {
        std::string name = table["name"];
        SCOPED_TRACE("table " + name);
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, ("SELECT * FROM [" + name + "]").c_str());
        // Field counts are checked first, so the name search below cannot pass while we have extra
        // fields.
        ASSERT_EQ(rs.GetFieldCount(), static_cast<int>(table["columns"].size()));
        std::vector<std::string> fieldNames;
        // Fields are matched by name, not position. The matched type code is then mapped to
        // mdb-reader's word, and at() throws for a code missing from kReaderType.
        for (const json& col : table["columns"]) {
            fieldNames.push_back(col["name"]);
            CDaoFieldInfo info;
            bool found = false;
            // The loop stops at the first match, leaving info holding that field's description.
            for (int i = 0; i < rs.GetFieldCount() && !found; ++i) {
                rs.GetFieldInfo(i, info);
                found = info.m_strName.str() == col["name"].get<std::string>();
            }
            ASSERT_TRUE(found) << "no field " << col["name"];
            EXPECT_EQ(kReaderType.at(info.m_nType), col["type"].get<std::string>()) << col["name"];
        }
        std::size_t row = 0;
        COleVariant v;
        // Both sides are walked in step. The ASSERT_LT stops before indexing past mdb-reader's
        // rows, and the check after the loop catches too few rows.
        for (; !rs.IsEOF(); rs.MoveNext(), ++row) {
            ASSERT_LT(row, table["rows"].size()) << "we read more rows than mdb-reader";
            for (std::size_t f = 0; f < fieldNames.size(); ++f) {
                // Values are fetched in mdb-reader's column order, so f also indexes their row
                // array.
                rs.GetFieldValue(fieldNames[f].c_str(), v);
                EXPECT_TRUE(Same(v, table["rows"][row][f]))
                    << "row " << row << " field " << fieldNames[f];
            }
        }
        EXPECT_EQ(row, table["rows"].size()) << "we read fewer rows than mdb-reader";
    }
}

// Both versions decode to UTF-8 whatever libmdb's environment variables name.
TEST_P(CorpusFile, TextIgnoresLibmdbCharsetVariables) {
    const CorpusCase& c = GetParam();
    fs::path path = CorpusDir() / c.file;
    // Gathers table names, field names and the text of every value into one string, so any change
    // in decoding shows up as a difference between the two reads.
    auto readAll = [&] {
        CDaoDatabase db;
        db.Open(CString(path.string()), FALSE, FALSE, CString(std::string(";PWD=") + c.password));
        std::string everything;
        for (const CString& t : db.GetTableNames()) {
            everything += t.str() + "\n";
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, ("[" + t.str() + "]").c_str());
            CDaoFieldInfo info;
            for (int i = 0; i < rs.GetFieldCount(); ++i) {
                rs.GetFieldInfo(i, info);
                everything += info.m_strName.str() + "\n";
            }
            for (auto& row : dbtest::ReadAll(db, "[" + t.str() + "]"))
                for (auto& v : row)
                    everything += v.ToText().str() + "\n";
        }
        return everything;
    };
    // Reads once without the variables and once with both set. Both are unset before the
    // comparison so later tests see the environment unchanged.
    std::string plain = readAll();
    ::setenv("MDBICONV", "ISO-8859-1", 1);
    ::setenv("MDB_JET3_CHARSET", "CP437", 1);
    std::string withVariables = readAll();
    ::unsetenv("MDBICONV");
    ::unsetenv("MDB_JET3_CHARSET");
    EXPECT_EQ(plain, withVariables);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "jet4_V2000_with-password.mdb" becomes "jet4_V2000_with_password_mdb".
std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
    std::string name = info.param.file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// Each kCorpus entry runs both parameterised tests above.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(kCorpus), CaseName);

// What the corpus README states, as the adaptor must read it (independent of mdb-reader).
TEST(CorpusFacts, UnicodeCompressedTextAndJet3CodePage) {
    if (!dbtest::HaveCorpus())
        GTEST_SKIP() << "no corpus";
    CDaoDatabase db;
    db.Open(CString((CorpusDir() / "jet4_testUnicodeCompV2003.mdb").string()));
    // Column returns the named column's text for the query's rows; rows 3 and 5 hold Cyrillic and
    // CJK text in the compressed-Unicode file.
    auto texts = dbtest::Column(db, "SELECT * FROM [Table] WHERE [ID] = 3", "Unicode");
    EXPECT_EQ(texts, std::vector<std::string>{"Мир"});
    texts = dbtest::Column(db, "SELECT * FROM [Table] WHERE [ID] = 5", "Unicode");
    EXPECT_EQ(texts, std::vector<std::string>{"漢字仮名交じり文"});

    CDaoDatabase jet3;
    jet3.Open(CString((CorpusDir() / "jet3_testV1997.mdb").string()));
    // Sorting by E descending fixes which row is rows[0]; the indices below are column positions
    // in Table1.
    auto rows = dbtest::ReadAll(jet3, "SELECT * FROM Table1 ORDER BY [E] DESC");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].strVal.str(), "abcdefg");
    EXPECT_EQ(rows[0][2].vt, VT_UI1);
    EXPECT_EQ(rows[0][2].bVal, 2);
    EXPECT_EQ(rows[0][3].iVal, 222);
    EXPECT_EQ(rows[0][4].lVal, 333333333);
    EXPECT_EQ(rows[0][7].vt, VT_CY);
    // 35000 ten-thousandths is a currency value of 3.5.
    EXPECT_EQ(rows[0][7].cyVal, 35000);
    // The date is formatted so that only its calendar day is compared.
    EXPECT_EQ(COleDateTime(rows[0][6].date).Format("%Y-%m-%d").str(), "1974-09-21");
}

// Rows written before a column was deleted, and shorter than the column list, are Null where
// they hold nothing; the file has 51 Nulls in 7 rows of 9 columns.
TEST(CorpusFacts, OverflowFileNullCount) {
    if (!dbtest::HaveCorpus())
        GTEST_SKIP() << "no corpus";
    CDaoDatabase db;
    db.Open(CString((CorpusDir() / "jet4_overflowTestV2000.mdb").string()));
    auto rows = dbtest::ReadAll(db, "[Table1]");
    ASSERT_EQ(rows.size(), 7u);
    int nulls = 0;
    for (auto& row : rows)
        for (auto& v : row)
            nulls += v.IsNull();
    EXPECT_EQ(nulls, 51);
}

} // namespace
