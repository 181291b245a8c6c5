// The statement dialect and its semantics, over databases written with the Jet writer in each
// format.
#include "Support.h"
#include "testkit/CaseName.h"

#include <limits>

namespace {

using dbtest::MakeTable;
using dbtest::jet::ColType;
using dbtest::jet::JetDate;
using dbtest::jet::Table;
using dbtest::jet::Value;
using std::int64_t;

// The monostate alternative of Value; the rows below use it wherever a field is meant to be Null.
const Value kNull = std::monostate{};

// Wraps an integer so the row lists below pick the int64_t alternative of Value explicitly.
Value I(int64_t v) {
    return Value(v);
}
// Builds a std::string Value, so text in the row lists does not depend on how a bare const char*
// would convert to a Value.
Value S(const char* s) {
    return Value(std::string(s));
}

// [T]: stored order is the ID order. Null text (ID 4) and empty text (ID 5) differ; names
// repeat in other letter cases; Num has ties and a Null.
Table TableT() {
    // Many expected lists in kSelects are traced from these exact rows, so changing any value
    // changes them. For example, Num = 1 holds only at IDs 2 and 4, Num is Null only at 6, and
    // Score is Null only at 2.
    return MakeTable("T",
                     {{"ID", ColType::Long},
                      {"Name", ColType::Text, 50},
                      {"Num", ColType::Integer},
                      {"Flag", ColType::YesNo},
                      {"Score", ColType::Double}},
                     {{I(1), S("alpha"), I(3), true, 1.5},
                      {I(2), S("Beta"), I(1), false, kNull},
                      {I(3), S("ALPHA"), I(2), true, 2.5},
                      {I(4), kNull, I(1), false, 0.5},
                      {I(5), S(""), I(3), true, 1.5},
                      {I(6), S("O'Brien"), kNull, false, -1.0},
                      {I(7), S("beta"), I(2), false, 0.5}});
}

// [Dup]: rows equal ignoring letter case, and Null rows.
Table TableDup() {
    // DISTINCT keeps "a",1 and drops "A",1 as equal ignoring case. It keeps "b",1 and drops "B",1,
    // keeps "a",2 because V differs, and keeps one of the two Null rows. That yields K = a, b, a,
    // (null).
    return MakeTable("Dup", {{"K", ColType::Text, 10}, {"V", ColType::Integer}},
                     {{S("a"), I(1)},
                      {S("A"), I(1)},
                      {S("b"), I(1)},
                      {S("a"), I(2)},
                      {kNull, I(1)},
                      {kNull, I(1)},
                      {S("B"), I(1)}});
}

// [Sorts]: texts that sort by class (space, punctuation, digits, letters) ignoring case.
Table TableSorts() {
    // The expected ORDER BY [Word] is " sp", "_x", "{z", "1a", "A", "Ab", "b". Space sorts first,
    // then punctuation, then digits, then letters ignoring case, with the shorter "A" before "Ab".
    return MakeTable("Sorts", {{"ID", ColType::Long}, {"Word", ColType::Text, 20}},
                     {{I(1), S("b")},
                      {I(2), S("_x")},
                      {I(3), S("1a")},
                      {I(4), S("A")},
                      {I(5), S(" sp")},
                      {I(6), S("{z")},
                      {I(7), S("Ab")}});
}

// [Big]: numbers at the ends of the literals' range. A currency holds ten-thousandths, so its
// smallest value is not a whole number and row 4 holds the smallest whole one; a double holds
// -2^63 exactly, and 2^53 + 1 rounds to 2^53 as a double.
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
// Cash values are given in ten-thousandths: I(50000) is 5, which is why [Cash] = 5 finds row 2.
// Row 4 is -922337203685477 exactly, and row 1 is -922337203685477.5808, so [Cash] <
// -922337203685477 finds only row 1.
Table TableBig() {
    // Real holds -2^63 in row 1 and 2^53 in row 2. Because comparison is exact, the literal
    // 9007199254740993 matches no row even though it rounds to 2^53 as a double.
    return MakeTable(
        "Big", {{"ID", ColType::Long}, {"Cash", ColType::Currency}, {"Real", ColType::Double}},
        {{I(1), I(kInt64Min), -9223372036854775808.0},
         {I(2), I(50000), 9007199254740992.0},
         {I(3), kNull, kNull},
         {I(4), I(-9223372036854770000), 5.0}});
}

using dbtest::jet::Version;

// The three tables in a database of the given format.
class Statements {
protected:
    // Writes all four tables in the given format to a new file under dir_ and opens it into db_.
    // It must run before any statement, which is why each fixture calls it from SetUp.
    void Open(Version version) {
        dbtest::jet::Options options;
        options.version = version;
        path_ = dbtest::WriteDb(dir_, {TableT(), TableDup(), TableSorts(), TableBig()}, options);
        db_.Open(CString(path_.string()));
    }
    // Members are destroyed in reverse order, so db_ goes before path_ and dir_.
    testkit::TempDir dir_;
    std::filesystem::path path_;
    CDaoDatabase db_;
};

// A case of a table run over every format.
template <class Case>
class OverVersions : public Statements, public ::testing::TestWithParam<std::tuple<Case, Version>> {
protected:
    // The second element of the parameter is the format to open; the first is the case.
    void SetUp() override { Open(std::get<1>(this->GetParam())); }
    // The case part of the (case, format) parameter.
    const Case& TheCase() const { return std::get<0>(this->GetParam()); }
};

struct SelectCase {
    const char* sql;
    const char* field;
    // Compared in full and in order, so a case checks both which rows come back and their order. A
    // Null field shows as "(null)".
    std::vector<std::string> expected; // the field of every row, in order, as ToText gives it
};

// gtest prints a parameter through this, showing the statement and the field it reads.
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.sql << " [" << c.field << "]";
}

class Selects : public OverVersions<SelectCase> {};

TEST_P(Selects, ReturnRowsInOrder) {
    const SelectCase& c = TheCase();
    // Column runs the statement on db_ and collects the named field's text for each returned row.
    EXPECT_EQ(dbtest::Column(db_, c.sql, c.field), c.expected) << c.sql;
}

// Worked examples. For [Num] = 1 OR [Num] = 3 AND [Flag] = -1, AND binds first, giving {2,4} plus
// {1,5}, so 1, 2, 4, 5 in stored order. ORDER BY [Num] DESC gives 1,5,3,7,2,4,6: ties keep stored
// order rather than reversing, and the Null goes last. ORDER BY [Name] DESC does reverse
// alpha/ALPHA, because letter case is part of the sort key.
const SelectCase kSelects[] = {
    // forms
    {"SELECT * FROM [T]", "ID", {"1", "2", "3", "4", "5", "6", "7"}},
    {"select * from T", "ID", {"1", "2", "3", "4", "5", "6", "7"}},
    {"[T]", "ID", {"1", "2", "3", "4", "5", "6", "7"}},
    {"t", "ID", {"1", "2", "3", "4", "5", "6", "7"}},
    {"  SELECT\t*\nFROM [T] ;  ", "ID", {"1", "2", "3", "4", "5", "6", "7"}},
    {"Select * From [T] where [Num] = 3 Order By [ID] Desc", "ID", {"5", "1"}},
    {"SELECT * FROM T WHERE Num = 3", "ID", {"1", "5"}},
    // text comparison ignores letter case; Null never matches, empty text is a value
    {"SELECT * FROM [T] WHERE [Name] = 'alpha'", "ID", {"1", "3"}},
    {"SELECT * FROM [T] WHERE [Name] = 'BETA'", "ID", {"2", "7"}},
    {"SELECT * FROM [T] WHERE [Name] <> 'alpha'", "ID", {"2", "5", "6", "7"}},
    {"SELECT * FROM [T] WHERE [Name] = ''", "ID", {"5"}},
    {"SELECT * FROM [T] WHERE [Name] <> ''", "ID", {"1", "2", "3", "6", "7"}},
    {"SELECT * FROM [T] WHERE [Name] = 'O''Brien'", "ID", {"6"}},
    {"SELECT * FROM [T] WHERE [Name] = 'alph'", "ID", {}},
    // numbers: integer literals, signs, Null not matched by <>
    {"SELECT * FROM [T] WHERE [Num] = 1", "ID", {"2", "4"}},
    {"SELECT * FROM [T] WHERE [Num] <> 1", "ID", {"1", "3", "5", "7"}},
    {"SELECT * FROM [T] WHERE [Score] = -1", "ID", {"6"}},
    {"SELECT * FROM [T] WHERE [Score] <> +0", "ID", {"1", "3", "4", "5", "6", "7"}},
    {"SELECT * FROM [T] WHERE [ID] = 2147483648", "ID", {}},
    // the most negative literal compares without overflow; doubles compare exactly
    {"SELECT * FROM [Big] WHERE [Cash] = -9223372036854775808", "ID", {}},
    {"SELECT * FROM [Big] WHERE [Cash] <> -9223372036854775808", "ID", {"1", "2", "4"}},
    {"SELECT * FROM [Big] WHERE [Cash] = 9223372036854775807", "ID", {}},
    {"SELECT * FROM [Big] WHERE [Cash] = -922337203685477", "ID", {"4"}},
    {"SELECT * FROM [Big] WHERE [Cash] = 5", "ID", {"2"}},
    {"SELECT * FROM [Big] WHERE [Real] = -9223372036854775808", "ID", {"1"}},
    {"SELECT * FROM [Big] WHERE [Real] = 9007199254740992", "ID", {"2"}},
    {"SELECT * FROM [Big] WHERE [Real] = 9007199254740993", "ID", {}},
    {"SELECT * FROM [Big] WHERE [ID] <> -9223372036854775808", "ID", {"1", "2", "3", "4"}},
    // Yes/No is -1 or 0
    {"SELECT * FROM [T] WHERE [Flag] = -1", "ID", {"1", "3", "5"}},
    {"SELECT * FROM [T] WHERE [Flag] <> -1", "ID", {"2", "4", "6", "7"}},
    // comparisons of order: numbers exactly, Null in no order
    {"SELECT * FROM [T] WHERE [Num] > 1", "ID", {"1", "3", "5", "7"}},
    {"SELECT * FROM [T] WHERE [Num] >= 2", "ID", {"1", "3", "5", "7"}},
    {"SELECT * FROM [T] WHERE [Num] < 2", "ID", {"2", "4"}},
    {"SELECT * FROM [T] WHERE [Num] <= 2", "ID", {"2", "3", "4", "7"}},
    {"SELECT * FROM [T] WHERE [Score] > 1", "ID", {"1", "3", "5"}},
    {"SELECT * FROM [T] WHERE [Score] >= 2", "ID", {"3"}},
    {"SELECT * FROM [T] WHERE [Score] <= 0", "ID", {"6"}},
    {"SELECT * FROM [T] WHERE [Score]<1", "ID", {"4", "6", "7"}},
    {"SELECT * FROM [Big] WHERE [Cash] > 9223372036854775807", "ID", {}},
    {"SELECT * FROM [Big] WHERE [Cash] > -9223372036854775808", "ID", {"1", "2", "4"}},
    {"SELECT * FROM [Big] WHERE [Cash] < -922337203685477", "ID", {"1"}},
    {"SELECT * FROM [Big] WHERE [Real] > 9007199254740991", "ID", {"2"}},
    {"SELECT * FROM [Big] WHERE [Real] < 9007199254740993", "ID", {"1", "2", "4"}},
    {"SELECT * FROM [Big] WHERE [Real] >= -9223372036854775808", "ID", {"1", "2", "4"}},
    // text in the order ORDER BY sorts it, equal ignoring letter case
    {"SELECT * FROM [T] WHERE [Name] < 'B'", "ID", {"1", "3", "5"}},
    {"SELECT * FROM [T] WHERE [Name] >= 'beta'", "ID", {"2", "6", "7"}},
    {"SELECT * FROM [T] WHERE [Name] <= 'BETA'", "ID", {"1", "2", "3", "5", "7"}},
    {"SELECT * FROM [T] WHERE [Name] > 'Alpha'", "ID", {"2", "6", "7"}},
    // NOT, AND, OR bind in that order; parentheses first
    {"SELECT * FROM [T] WHERE [Num] = 1 OR [Num] = 3 AND [Flag] = -1", "ID", {"1", "2", "4", "5"}},
    {"SELECT * FROM [T] WHERE ([Num] = 1 OR [Num] = 3) AND [Flag] = -1", "ID", {"1", "5"}},
    {"SELECT * FROM [T] WHERE NOT [Num] = 1 AND [Flag] = 0", "ID", {"7"}},
    {"SELECT * FROM [T] WHERE NOT ([Num] = 1 AND [Flag] = 0)", "ID", {"1", "3", "5", "7"}},
    {"SELECT * FROM [T] WHERE [ID] = 1 OR [ID] = 2 OR [ID] = 7 OR [ID] = 99",
     "ID",
     {"1", "2", "7"}},
    {"SELECT * FROM [T] WHERE (([ID] >= 2) AND (([ID] <= 3)))", "ID", {"2", "3"}},
    {"select * from T where not num < 2 and name like 'A%'", "ID", {"1", "3"}},
    {"SELECT * FROM [T] WHERE [Num] >= 2 ORDER BY [Num] DESC", "ID", {"1", "5", "3", "7"}},
    // Null: a comparison with it is unknown; NOT unknown is unknown, unknown AND false is false,
    // unknown OR true is true; only true keeps a row
    {"SELECT * FROM [T] WHERE NOT [Num] = 1", "ID", {"1", "3", "5", "7"}},
    {"SELECT * FROM [T] WHERE NOT ([Name] = 'alpha')", "ID", {"2", "5", "6", "7"}},
    {"SELECT * FROM [T] WHERE NOT ([Num] > 2 AND [Name] = 'alpha')",
     "ID",
     {"2", "3", "4", "5", "6", "7"}},
    {"SELECT * FROM [T] WHERE NOT ([Num] > 2 OR [Name] = 'alpha')", "ID", {"2", "7"}},
    {"SELECT * FROM [T] WHERE [Num] IS NULL OR [Num] > 2", "ID", {"1", "5", "6"}},
    {"SELECT * FROM [T] WHERE [Name] IS NULL", "ID", {"4"}},
    {"SELECT * FROM [T] WHERE [Name] is not null", "ID", {"1", "2", "3", "5", "6", "7"}},
    {"SELECT * FROM [T] WHERE [Num] IS NOT NULL AND [Score] IS NULL", "ID", {"2"}},
    {"SELECT * FROM [T] WHERE NOT [Score] IS NULL AND [Score] < 1", "ID", {"4", "6", "7"}},
    // LIKE: % any run, _ one character, ignoring letter case; Null matches no pattern
    {"SELECT * FROM [T] WHERE [Name] LIKE 'a%'", "ID", {"1", "3"}},
    {"SELECT * FROM [T] WHERE [Name] LIKE '%ETA'", "ID", {"2", "7"}},
    {"SELECT * FROM [T] WHERE [Name] LIKE 'b_ta'", "ID", {"2", "7"}},
    {"SELECT * FROM [T] WHERE [Name] LIKE 'b_a'", "ID", {}},
    {"SELECT * FROM [T] WHERE [Name] LIKE '%'", "ID", {"1", "2", "3", "5", "6", "7"}},
    {"SELECT * FROM [T] WHERE [Name] LIKE ''", "ID", {"5"}},
    {"SELECT * FROM [T] WHERE [Name] LIKE '%''%'", "ID", {"6"}},
    {"SELECT * FROM [T] WHERE [Name] LIKE '%%l%%a'", "ID", {"1", "3"}},
    {"SELECT * FROM [T] WHERE [Name] NOT LIKE '%a'", "ID", {"5", "6"}},
    // ORDER BY: letter case decides last (small first), stable, Nulls first ascending and
    // last descending
    {"SELECT * FROM [T] ORDER BY [Name]", "ID", {"4", "5", "1", "3", "7", "2", "6"}},
    {"SELECT * FROM [T] ORDER BY [Name] ASC", "ID", {"4", "5", "1", "3", "7", "2", "6"}},
    {"SELECT * FROM [T] ORDER BY [Name] DESC", "ID", {"6", "2", "7", "3", "1", "5", "4"}},
    {"SELECT * FROM [T] ORDER BY [Num]", "ID", {"6", "2", "4", "3", "7", "1", "5"}},
    {"SELECT * FROM [T] ORDER BY [Num] DESC", "ID", {"1", "5", "3", "7", "2", "4", "6"}},
    {"SELECT * FROM [T] ORDER BY [Score]", "ID", {"2", "6", "4", "7", "1", "5", "3"}},
    {"SELECT * FROM [T] ORDER BY [Flag]", "ID", {"1", "3", "5", "2", "4", "6", "7"}},
    {"SELECT * FROM [T] WHERE [Flag] = 0 ORDER BY [ID] DESC", "ID", {"7", "6", "4", "2"}},
    {"SELECT * FROM [Sorts] ORDER BY [Word]", "Word", {" sp", "_x", "{z", "1a", "A", "Ab", "b"}},
    // DISTINCT keeps the first of rows equal ignoring letter case, Null equal to Null
    {"SELECT DISTINCT * FROM [Dup]", "K", {"a", "b", "a", "(null)"}},
    {"SELECT DISTINCT * FROM [Dup]", "V", {"1", "1", "2", "1"}},
    {"SELECT DISTINCT * FROM [Dup] WHERE [V] = 1", "K", {"a", "b", "(null)"}},
    {"SELECT DISTINCT * FROM [Dup] ORDER BY [K] DESC", "V", {"1", "1", "2", "1"}},
    {"SELECT DISTINCT * FROM [Dup] ORDER BY [K] DESC", "K", {"b", "a", "a", "(null)"}},
};

// Every select case runs on every format in dbtest::kVersions, so each expected list must hold in
// all of them.
INSTANTIATE_TEST_SUITE_P(Dialect, Selects,
                         ::testing::Combine(::testing::ValuesIn(kSelects),
                                            ::testing::ValuesIn(dbtest::kVersions)),
                         testkit::NamePrinted());

struct ErrorCase {
    const char* sql;
    CDaoException::Kind kind;
    // A substring, not the whole text, so the wording around it may change.
    const char* mentions; // a piece the description must contain
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.sql;
}

class Refused : public OverVersions<ErrorCase> {};

// Opening the recordset must fail with the listed kind and a description containing the listed
// piece. Afterwards the recordset must stay closed.
TEST_P(Refused, WithADescription) {
    const ErrorCase& c = TheCase();
    CDaoRecordset rs(&db_);
    CDaoException e = dbtest::Raised([&] { rs.Open(dbOpenDynaset, c.sql); });
    EXPECT_EQ(e.GetKind(), c.kind) << e.GetDescription().str();
    EXPECT_NE(e.GetDescription().str().find(c.mentions), std::string::npos)
        << e.GetDescription().str();
    EXPECT_FALSE(rs.IsOpen());
}

constexpr auto kSyntax = CDaoException::syntaxError;
// Some descriptions here follow from the tokenising. In "=>", "=" is taken as the operator,
// leaving '>' where an integer literal was expected. In 'O'Brien', the literal ends after O. Order
// is a keyword, so it is not a table name without brackets. [Nope] inside an OR branch is still
// refused, so names are checked over the whole condition.
const ErrorCase kErrors[] = {
    // a syntax error quotes the whole statement
    {"SELECT Name FROM [T]", kSyntax, "\"SELECT Name FROM [T]\""},
    {"SELECT * FORM [T]", kSyntax, "\"SELECT * FORM [T]\""},
    {"SELECT * FROM", kSyntax, "expected a table name"},
    {"SELECT * FROM [T] WHERE [Name] = 'O'Brien'", kSyntax, "'O'Brien'"},
    {"SELECT * FROM [T] WHERE [Name] ! 'a'", kSyntax, "unexpected character '!'"},
    {"SELECT * FROM [T] WHERE [Name] 'a'", kSyntax, "expected a comparison"},
    {"SELECT * FROM [T] WHERE [Name] => 'a'", kSyntax, "integer literal but found '>'"},
    {"SELECT * FROM [T] WHERE ([Num] = 1", kSyntax, "expected ')'"},
    {"SELECT * FROM [T] WHERE [Num] = 1)", kSyntax, "the end of the statement"},
    {"SELECT * FROM [T] WHERE [Num] = 1 AND", kSyntax, "expected a field name"},
    {"SELECT * FROM [T] WHERE [Num] = 1 OR ORDER BY [ID]", kSyntax, "expected a field name"},
    {"SELECT * FROM [T] WHERE NOT", kSyntax, "expected a field name"},
    {"SELECT * FROM [T] WHERE [Name] LIKE 5", kSyntax, "a 'text' pattern"},
    {"SELECT * FROM [T] WHERE [Name] NOT 'a'", kSyntax, "expected LIKE"},
    {"SELECT * FROM [T] WHERE [Name] IS 'a'", kSyntax, "expected NULL"},
    {"SELECT * FROM [T] WHERE [Name] IS NOT", kSyntax, "expected NULL"},
    {"SELECT * FROM [T] WHERE Null IS NULL", kSyntax, "expected a field name"},
    {"SELECT * FROM [T] WHERE [Num] = 1.5", kSyntax, "whole numbers"},
    {"SELECT * FROM [T] WHERE [Num] = 99999999999999999999", kSyntax, "too large"},
    {"SELECT * FROM [T] WHERE [Name] = 'abc", kSyntax, "not closed"},
    {"SELECT * FROM [T", kSyntax, "not closed"},
    {"SELECT * FROM []", kSyntax, "empty name"},
    {"SELECT * FROM [T] ORDER [ID]", kSyntax, "expected BY"},
    {"SELECT * FROM [T] WHERE [Num] = 1 [ID] = 2", kSyntax, "the end of the statement"},
    {"SELECT * FROM [T] GROUP BY [ID]", kSyntax, "'GROUP'"},
    {"SELECT * FROM Order", kSyntax, "expected a table name"},
    {"DELETE FROM [T]", kSyntax, "\"DELETE FROM [T]\""},
    {"SELECT * FROM [T] ORDER BY [ID] ASC DESC", kSyntax, "'DESC'"},
    // names that do not exist
    {"SELECT * FROM [Nope]", CDaoException::noSuchTable, "'Nope'"},
    {"SELECT * FROM [T] WHERE [Nope] = 1", CDaoException::noSuchField, "'Nope'"},
    {"SELECT * FROM [T] WHERE [ID] = 1 OR NOT ([Nope] IS NULL)", CDaoException::noSuchField,
     "'Nope'"},
    {"SELECT * FROM [T] WHERE [Nope] LIKE 'a'", CDaoException::noSuchField, "'Nope'"},
    {"SELECT * FROM [T] ORDER BY [Nope]", CDaoException::noSuchField, "'Nope'"},
    // a literal of the other kind than the field
    {"SELECT * FROM [T] WHERE [Name] = 5", CDaoException::typeMismatch, "'Name'"},
    {"SELECT * FROM [T] WHERE [Num] = '5'", CDaoException::typeMismatch, "'Num'"},
    {"SELECT * FROM [T] WHERE [Num] > '5'", CDaoException::typeMismatch, "'Num'"},
    {"SELECT * FROM [T] WHERE [Num] LIKE '5%'", CDaoException::typeMismatch, "'Num'"},
    {"SELECT * FROM [T] WHERE [ID] = 1 AND [Name] < 2", CDaoException::typeMismatch, "'Name'"},
};

// As with the selects, each refused statement is tried in every format.
INSTANTIATE_TEST_SUITE_P(Dialect, Refused,
                         ::testing::Combine(::testing::ValuesIn(kErrors),
                                            ::testing::ValuesIn(dbtest::kVersions)),
                         testkit::NamePrinted());

// Parameterised only by format; the cases are written inside the test.
class Conditions : public Statements, public ::testing::TestWithParam<Version> {
protected:
    void SetUp() override { Open(GetParam()); }
};

// Nesting is bounded, so a statement cannot exhaust the stack; a chain is not nesting, however
// long.
TEST_P(Conditions, NestingIsBoundedButChainsAreNot) {
    // Both inputs are refused as nested too deeply. One uses 200 nested parentheses; the other
    // uses 100000 NOTs, where each NOT nests the condition after it. The description is cut to 200
    // characters, because it may quote the whole statement.
    for (const std::string& deep : {std::string(200, '(') + "[ID] = 1" + std::string(200, ')'), [] {
                                        std::string nots;
                                        for (int i = 0; i < 100000; ++i)
                                            nots += "NOT ";
                                        return nots + "[ID] = 1";
                                    }()}) {
        CDaoRecordset rs(&db_);
        const std::string sql = "SELECT * FROM [T] WHERE " + deep;
        CDaoException e = dbtest::Raised([&] { rs.Open(dbOpenDynaset, CString(sql)); });
        EXPECT_EQ(e.GetKind(), CDaoException::syntaxError);
        EXPECT_NE(e.GetDescription().str().find("nested too deeply"), std::string::npos)
            << e.GetDescription().str().substr(0, 200);
    }
    // 20000 further AND terms form a chain, not nesting, so the statement is accepted. None of the
    // excluded values (0 and 100 to 20099) is an ID, so only IDs 2 and 6 remain, in stored order.
    std::string chain = "SELECT * FROM [T] WHERE ([ID] = 6 OR ([ID] = 2)) AND [ID] <> 0";
    for (int i = 0; i < 20000; ++i)
        chain += " AND [ID] <> " + std::to_string(100 + i);
    EXPECT_EQ(dbtest::Column(db_, chain.c_str(), "ID"), (std::vector<std::string>{"2", "6"}));
}

// Each format's test is named by dbtest::VersionName.
INSTANTIATE_TEST_SUITE_P(Dialect, Conditions, ::testing::ValuesIn(dbtest::kVersions),
                         [](const auto& info) { return dbtest::VersionName(info.param); });

class EmptyStatement : public Statements, public ::testing::TestWithParam<Version> {
protected:
    void SetUp() override { Open(GetParam()); }
};

// Opening with an empty statement on a plain recordset must fail as a syntax error whose
// description mentions "empty".
TEST_P(EmptyStatement, UsesTheDefaultSqlAndAnEmptyDefaultIsAnError) {
    CDaoRecordset rs(&db_);
    CDaoException e = dbtest::Raised([&] { rs.Open(dbOpenDynaset, ""); });
    EXPECT_EQ(e.GetKind(), CDaoException::syntaxError);
    EXPECT_NE(e.GetDescription().str().find("empty"), std::string::npos);
}

// The same check runs in every format.
INSTANTIATE_TEST_SUITE_P(Dialect, EmptyStatement, ::testing::ValuesIn(dbtest::kVersions),
                         [](const auto& info) { return dbtest::VersionName(info.param); });

} // namespace
