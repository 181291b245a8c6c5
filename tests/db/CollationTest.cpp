// The General text order: pairs that show each rule, a whole list sorted, and ORDER BY on a text
// column of a database in each format.
#include "Support.h"

#include "db/Collation.h"
#include "testkit/CaseName.h"

#include <algorithm>
#include <random>

namespace {

struct PairCase {
    const char* a;
    const char* b;
    int order; // sign of CompareGeneral(a, b)
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << '"' << c.a << "\" vs \"" << c.b << '"';
}

class GeneralPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(GeneralPairs, CompareAndKeysAgree) {
    const PairCase& c = GetParam();
    EXPECT_EQ(db::CompareGeneral(c.a, c.b), c.order);
    EXPECT_EQ(db::CompareGeneral(c.b, c.a), -c.order);
    int keys = db::GeneralSortKey(c.a).compare(db::GeneralSortKey(c.b));
    EXPECT_EQ((keys > 0) - (keys < 0), c.order);
}

const PairCase kPairs[] = {
    // letters ignore case at first
    {"a", "B", -1},
    {"Zeta", "zebra", 1},
    {"ABC", "abd", -1},
    // '-' and '\'' do not weigh among the letters; a text without them goes first
    {"coop", "co-op", -1},
    {"co-op", "cop", -1},
    {"cob", "co-op", -1},
    {"Obrien", "O'Brien", -1},
    {"co-op", "coo-p", -1}, // the earlier mark first
    {"co-op", "co\u00F6p", -1},
    {"", "-", -1},
    {"-", "a", -1},
    // control characters likewise
    {"ab",
     "a\x01"
     "b",
     -1},
    {"a\x01"
     "b",
     "a-b", -1},
    // space, punctuation, digits, letters
    {" z", "!a", -1},
    {"a b", "ab", -1},
    {"_", "0", -1},
    {"Co_b", "cob", -1},
    {"{z", "1", -1},
    {"e.b", "e+b", -1},
    {"10", "9", -1},
    {"9", "a", -1},
    {"\u00A0", "!", -1}, // no-break space after space, before punctuation
    {" ", "\u00A0", -1},
    // accents come second: plain first, the first accented character decides
    {"e", "\u00E9", -1},
    {"\u00E9", "f", -1},
    {"\u00E9cole", "ecole", 1},
    {"\u00E9cole", "ecoles", -1},
    {"e\u00E9", "\u00E9e", -1},
    {"\u00E8", "\u00E9", 1},  // grave after acute
    {"e\u0301", "\u00E9", 0}, // a combining acute weighs as the composed letter
    {"\u00E9", "\u00C9", -1}, // then letter case
    {"\u00DF"
     "a",
     "ssb", -1}, // sharp s weighs as "ss"
    {"\u00DF"
     "z",
     "ssa", 1},
    {"\u00E6"
     "c",
     "aeb", 1}, // and æ as "ae"
    {"\u00E6"
     "b",
     "aec", -1},
    // letter case last: small letters first, at the first letter that differs
    {"abc", "ABC", -1},
    {"aBc", "Abc", -1},
    {"Ab", "aB", 1},
    {"beta", "Beta", -1},
    {"same", "same", 0},
    // beyond Latin-1: Greek and Cyrillic fold case and sort after Latin letters; other scripts
    // after them by code point; bytes that are not UTF-8 last
    {"\u0392", "\u03B2", 1},
    {"\u03A9x", "\u03C9y", -1},
    {"z", "\u03B1", -1},
    {"\u03C9", "\u0430", -1},
    {"\u0416", "\u0436", 1},
    {"\u0436", "\u4E00", -1},
    {"\u4E00", "\u4E2D", -1},
    {"\u4E2D", "\xFF", -1},
    {"\xFF", "\xFF", 0},
    {"\xFE", "\xFF", -1},
    // general punctuation: dashes weigh like '-', quotes as punctuation
    {"co\u2013op", "coop", 1},
    {"co\u2013op", "cop", -1},
    {"O\u2019Brien", "OBrien", -1},
};

INSTANTIATE_TEST_SUITE_P(Collation, GeneralPairs, ::testing::ValuesIn(kPairs),
                         testkit::NamePrinted());

const std::vector<std::string> kSorted = {
    "",      "-",    " sp",    "_x",     "Co_b",       "cob",        "coop",        "co-op",
    "cop",   "e.b",  "e+b",    "ecole",  "\u00E9cole", "\u00C9cole", "\u00E9coles", "\u00DFz",
    "zebra", "Zeta", "\u03B1", "\u4E2D",
};

TEST(GeneralOrder, SortsAWholeListFromEveryStart) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> words = kSorted;
        std::shuffle(words.begin(), words.end(), random);
        std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
            return db::CompareGeneral(a, b) < 0;
        });
        ASSERT_EQ(words, kSorted) << "round " << round;
    }
}

TEST(GeneralOrder, NulWeighsNothing) {
    EXPECT_EQ(db::CompareGeneral(std::string("a\0b", 3), "ab"), 0);
    EXPECT_EQ(db::CompareGeneral(std::string(1, '\0'), ""), 0);
}

struct LikeCase {
    std::string text;
    std::string pattern;
    bool matches;
};

TEST(Like, WildcardsTakeCharactersNotBytesAndIgnoreCase) {
    const LikeCase cases[] = {
        {"", "", true},
        {"", "%", true},
        {"", "_", false},
        {"abc", "ABC", true},
        {"abc", "ab", false},
        {"abc", "abcd", false},
        {"abc", "a%", true},
        {"abc", "%c", true},
        {"abc", "%b%", true},
        {"abc", "a_c", true},
        {"abc", "a__c", false},
        {"abc", "%%%", true},
        {"aXbXc", "a%b%c", true},
        {"aXbXd", "a%b%c", false},
        {"mississippi", "%iss%ipp_", true},
        {"mississippi", "%iss%isp%", false},
        // one '_' is one character however many bytes it takes; letters fold beyond ASCII
        {"\xC3\x84rger", "_rger", true},
        {"\xC3\x84rger", "__rger", false},
        {"\xC3\xA4RGER", "\xC3\x84rger", true},
        {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\xBF%", true},
        // a byte that is no UTF-8 is a character of its own, equal only to itself
        {"a\xFF", "a_", true},
        {"a\xFF", "a\xFE", false},
        {"a\xFF", "a\xFF", true},
    };
    for (const LikeCase& c : cases)
        EXPECT_EQ(db::LikeNoCase(c.text, c.pattern), c.matches) << c.text << " LIKE " << c.pattern;
}

// Many '%' against a long text that almost matches is where naive backtracking explodes.
TEST(Like, ManyWildcardsStayLinearInPractice) {
    const std::string text(20000, 'a');
    std::string pattern;
    for (int i = 0; i < 2000; ++i)
        pattern += "%a";
    EXPECT_TRUE(db::LikeNoCase(text, pattern));
    EXPECT_FALSE(db::LikeNoCase(text, pattern + "b"));
}

TEST(GeneralOrder, EqualityStaysCaseInsensitiveAndAccentSensitive) {
    EXPECT_TRUE(db::EqualNoCase("Zeta", "zETA"));
    EXPECT_TRUE(db::EqualNoCase("\u00C9cole", "\u00E9cole"));
    EXPECT_FALSE(db::EqualNoCase("\u00E9cole", "ecole"));
    EXPECT_FALSE(db::EqualNoCase("co-op", "coop"));
}

// ORDER BY over a text column of a database in each format: stored in an order unlike the
// expected one, with a Null, an empty text and rows that tie.
using dbtest::jet::ColType;
using dbtest::jet::Value;
using dbtest::jet::Version;

class OrderByGeneral : public ::testing::TestWithParam<Version> {
protected:
    void SetUp() override {
        auto s = [](const char* v) { return Value(std::string(v)); };
        auto n = [](std::int64_t v) { return Value(v); };
        dbtest::jet::Table names =
            dbtest::MakeTable("Names", {{"ID", ColType::Long}, {"Name", ColType::Text, 30}},
                              {{n(1), s("co-op")},
                               {n(2), s("Co_b")},
                               {n(3), s("cob")},
                               {n(4), s("coop")},
                               {n(5), s("e+b")},
                               {n(6), s("e.b")},
                               {n(7), s("zebra")},
                               {n(8), s("Zeta")},
                               {n(9), s("\u00E9cole")},
                               {n(10), Value(std::monostate{})},
                               {n(11), s("COOP")},
                               {n(12), s("")},
                               {n(13), s("coop")},
                               {n(14), s("O'Brien")}});
        dbtest::jet::Options options;
        options.version = GetParam();
        path_ = dbtest::WriteDb(dir_, {names}, options);
        db_.Open(CString(path_.string()));
    }
    testkit::TempDir dir_;
    std::filesystem::path path_;
    CDaoDatabase db_;
};

TEST_P(OrderByGeneral, AscendingAndDescending) {
    // Null first, then empty text; the two "coop" rows keep their stored order.
    const std::vector<std::string> ascending = {"10", "12", "2", "3", "4",  "13", "11",
                                                "1",  "6",  "5", "9", "14", "7",  "8"};
    EXPECT_EQ(dbtest::Column(db_, "SELECT * FROM [Names] ORDER BY [Name]", "ID"), ascending);
    EXPECT_EQ(dbtest::Column(db_, "SELECT * FROM [Names] ORDER BY [Name] DESC", "ID"),
              (std::vector<std::string>{"8", "7", "14", "9", "5", "6", "1", "11", "4", "13", "3",
                                        "2", "12", "10"}));
    // = and <> still ignore letter case only.
    EXPECT_EQ(dbtest::Column(db_, "SELECT * FROM [Names] WHERE [Name] = 'CoOp'", "ID"),
              (std::vector<std::string>{"4", "11", "13"}));
    EXPECT_EQ(dbtest::Column(db_, "SELECT * FROM [Names] WHERE [Name] = '\u00C9COLE'", "ID"),
              (std::vector<std::string>{"9"}));
}

INSTANTIATE_TEST_SUITE_P(Collation, OrderByGeneral, ::testing::ValuesIn(dbtest::kVersions),
                         [](const auto& info) { return dbtest::VersionName(info.param); });

} // namespace
