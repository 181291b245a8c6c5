// Record set behaviour: positions, empty results, field names, closing, several record sets at
// once, field binding and the implicit database.
#include "Support.h"
#include "testkit/CaseName.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

using dbtest::MakeTable;
using dbtest::jet::ColType;
using dbtest::jet::JetDate;
using dbtest::jet::Table;
using dbtest::jet::Value;

// Rows 1 and 3 share Kind 10, so any `Kind = 10` query yields IDs 1 and 3; row 2 alone has Kind
// 20.
Table Items() {
    return MakeTable(
        "Items", {{"ID", ColType::Long}, {"Name", ColType::Text, 30}, {"Kind", ColType::Integer}},
        {{std::int64_t{1}, std::string("one"), std::int64_t{10}},
         {std::int64_t{2}, std::string("two"), std::int64_t{20}},
         {std::int64_t{3}, std::string("three"), std::int64_t{10}}});
}

// A table with one column and no rows, used for the empty results.
Table Empty() {
    return MakeTable("Nothing", {{"ID", ColType::Long}}, {});
}

class Recordsets : public ::testing::Test {
protected:
    // The file is written anew for each test, and `db_` is already open when the test body starts.
    void SetUp() override {
        path_ = dbtest::WriteDb(dir_, {Items(), Empty()});
        db_.Open(CString(path_.string()));
    }
    testkit::TempDir dir_;
    std::filesystem::path path_;
    CDaoDatabase db_;
};

// Empty results, whether read while walking or collected first (ORDER BY).
class EmptyResult : public Recordsets, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptyResult, HasNoCurrentRecord) {
    CDaoRecordset rs(&db_);
    // With no rows, both `IsBOF` and `IsEOF` are true straight after `Open`.
    rs.Open(dbOpenDynaset, GetParam());
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());
    // `MoveFirst`, `MoveNext` and a field read are each run through the same check; every one must
    // raise `noCurrentRecord` with the same description.
    for (auto op : std::vector<std::function<void()>>{
             [&] { rs.MoveFirst(); },
             [&] { rs.MoveNext(); },
             [&] { rs.GetFieldValue("[ID]"); },
         }) {
        CDaoException e = dbtest::Raised(op);
        EXPECT_EQ(e.GetKind(), CDaoException::noCurrentRecord);
        EXPECT_EQ(e.GetDescription().str(), "No current record.");
    }
}

// The shapes are: an empty table, the same table sorted, DISTINCT, a WHERE that matches nothing,
// and a WHERE that matches nothing with ORDER BY.
INSTANTIATE_TEST_SUITE_P(Shapes, EmptyResult,
                         ::testing::Values("SELECT * FROM [Nothing]",
                                           "SELECT * FROM [Nothing] ORDER BY [ID]",
                                           "SELECT DISTINCT * FROM [Nothing]",
                                           "SELECT * FROM [Items] WHERE [Name] = 'four'",
                                           "SELECT * FROM [Items] WHERE [ID] = 9 ORDER BY [ID]"),
                         testkit::NamePrinted());

class Walk : public Recordsets, public ::testing::WithParamInterface<const char*> {};

// After the last row: EOF, MoveNext refused, MoveFirst back on the first row.
TEST_P(Walk, ToTheEndAndBackToTheFirstRow) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, GetParam());
    // A non-empty result starts on its first row, so `IsBOF` is false.
    EXPECT_FALSE(rs.IsBOF());
    std::vector<int> ids;
    COleVariant v;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetFieldValue("ID", v);
        ids.push_back(v.lVal);
    }
    // All three shapes yield IDs 1 and 3. The DISTINCT one keeps both rows because they differ in
    // ID and Name.
    EXPECT_EQ(ids, (std::vector<int>{1, 3}));
    // Once past the end, both moving and reading are refused. `MoveFirst` then returns to row 1
    // without reopening the record set.
    EXPECT_EQ(dbtest::Raised([&] { rs.MoveNext(); }).GetKind(), CDaoException::noCurrentRecord);
    EXPECT_EQ(dbtest::Raised([&] { rs.GetFieldValue("ID"); }).GetKind(),
              CDaoException::noCurrentRecord);
    rs.MoveFirst();
    EXPECT_FALSE(rs.IsEOF());
    rs.GetFieldValue("[Name]", v);
    EXPECT_EQ(v.strVal.str(), "one");
}

INSTANTIATE_TEST_SUITE_P(Shapes, Walk,
                         ::testing::Values("SELECT * FROM [Items] WHERE [Kind] = 10",
                                           "SELECT * FROM [Items] WHERE [Kind] = 10 ORDER BY [ID]",
                                           "SELECT DISTINCT * FROM [Items] WHERE [Kind] <> 20"),
                         testkit::NamePrinted());

TEST_F(Recordsets, FieldNamesWithOrWithoutBracketsIgnoringCase) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, "SELECT * FROM [Items]");
    // Brackets are optional and letter case is ignored, so all four spellings read the first row's
    // Name.
    for (const char* name : {"[Name]", "Name", "name", "[NAME]"}) {
        COleVariant v;
        rs.GetFieldValue(name, v);
        EXPECT_EQ(v.strVal.str(), "one") << name;
    }
    // A half-bracketed name, an empty name and empty brackets are all `noSuchField`. The
    // description names the table `Items`.
    for (const char* name : {"[Nope]", "", "[]", "Name]"}) {
        CDaoException e = dbtest::Raised([&] { rs.GetFieldValue(name); });
        EXPECT_EQ(e.GetKind(), CDaoException::noSuchField) << name;
        EXPECT_NE(e.GetDescription().str().find("'Items'"), std::string::npos);
    }
    COleVariant v;
    // Indexes run from 0 to 2 for the three columns, so 3 is refused. Index 2 is Kind, an Integer
    // column, which is read through `iVal`.
    EXPECT_EQ(dbtest::Raised([&] { rs.GetFieldValue(3, v); }).GetKind(),
              CDaoException::noSuchField);
    rs.GetFieldValue(2, v);
    EXPECT_EQ(v.iVal, 10);
}

TEST_F(Recordsets, ClosingTheDatabaseClosesItsRecordsets) {
    CDaoRecordset a(&db_), b(&db_);
    a.Open(dbOpenDynaset, "[Items]");
    b.Open(dbOpenDynaset, "SELECT * FROM [Items] ORDER BY [Name]");
    // Closing the database closes both record sets. A closed record set reports EOF, and reading
    // from it or moving it raises `notOpen`.
    db_.Close();
    EXPECT_FALSE(db_.IsOpen());
    EXPECT_FALSE(a.IsOpen());
    EXPECT_FALSE(b.IsOpen());
    EXPECT_TRUE(a.IsEOF());
    EXPECT_EQ(dbtest::Raised([&] { a.GetFieldValue("ID"); }).GetKind(), CDaoException::notOpen);
    EXPECT_EQ(dbtest::Raised([&] { a.MoveNext(); }).GetKind(), CDaoException::notOpen);
    a.Close();
    // A second `Close` is accepted. Reopening on the closed database raises `notOpen` with the
    // database's own description.
    a.Close();
    CDaoException e = dbtest::Raised([&] { a.Open(dbOpenDynaset, "[Items]"); });
    EXPECT_EQ(e.GetKind(), CDaoException::notOpen);
    EXPECT_EQ(e.GetDescription().str(), "The database is not open.");
}

TEST_F(Recordsets, DestroyingTheDatabaseClosesItsRecordset) {
    auto rs = std::make_unique<CDaoRecordset>(&db_);
    {
        CDaoDatabase other;
        other.Open(CString(path_.string()));
        // The handle is swapped before `Open`, so `rs` opens on `other`, not on `db_`.
        rs->m_pDatabase = &other;
        rs->Open(dbOpenDynaset, "[Items]");
    } // the database is destroyed with the record set open on it
    EXPECT_FALSE(rs->IsOpen());
    // The record set is destroyed after the database it was opened on.
    rs.reset();
}

// The vector catalogue's shape: an outer record set walks while inner ones open and walk.
TEST_F(Recordsets, SeveralRecordsetsWalkOneDatabaseAtOnce) {
    CDaoRecordset outer(&db_);
    // The outer record set walks IDs 3, 2, 1. For each of them, an inner record set on the same
    // handle counts the two Kind 10 rows. Name is read from the outer record set only after the
    // inner walk, so each entry such as `3three2` shows that the outer position was not disturbed.
    outer.Open(dbOpenDynaset, "SELECT * FROM [Items] ORDER BY [ID] DESC");
    std::vector<std::string> seen;
    COleVariant id, name;
    for (; !outer.IsEOF(); outer.MoveNext()) {
        outer.GetFieldValue("ID", id);
        CDaoRecordset inner(&db_);
        inner.Open(dbOpenDynaset, "SELECT * FROM [Items] WHERE [Kind] = 10");
        int count = 0;
        for (; !inner.IsEOF(); inner.MoveNext())
            ++count;
        outer.GetFieldValue("Name", name);
        seen.push_back(std::to_string(id.lVal) + name.strVal.str() + std::to_string(count));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"3three2", "2two2", "1one2"}));
}

// ORDER BY over a table of many pages: the order equals a stable sort of what was written.
TEST(RecordsetOrder, StableAcrossManyPages) {
    testkit::TempDir dir;
    const std::size_t n = 20000;
    Table t = MakeTable(
        "Big", {{"ID", ColType::Long}, {"Key", ColType::Text, 10}, {"Num", ColType::Double}}, {});
    // One letter per row, with case alternating by parity. For i=0, 0 gives `A`; for i=1, 7919 %
    // 26 = 15 gives `p`.
    auto key = [](std::size_t i) {
        return std::string(1, static_cast<char>((i * 7919) % 26 + (i % 2 ? 'a' : 'A')));
    };
    // The values range from 0 to 96, so many rows tie. For i=1, 104729 % 97 = 66.
    auto num = [](std::size_t i) { return static_cast<double>((i * 104729) % 97); };
    // The table is made without rows, then its row count and generator are set, so the generator
    // fills row i while the file is written.
    t.rowCount = n;
    t.generate = [&](std::size_t i, dbtest::jet::Row& row) {
        row = {static_cast<std::int64_t>(i), key(i), num(i)};
    };
    CDaoDatabase db;
    db.Open(CString(dbtest::WriteDb(dir, {t}).string()));
    for (bool byText : {true, false}) {
        // ID equals the row index, so the expected order is a list of indexes. Sorting them stably
        // with descending comparison keeps write order among ties.
        std::vector<std::size_t> expected(n);
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            if (byText)
                return std::tolower(key(a)[0]) > std::tolower(key(b)[0]);
            return num(a) > num(b);
        });
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, byText ? "SELECT * FROM Big ORDER BY [Key] DESC"
                                      : "SELECT * FROM Big ORDER BY [Num] DESC");
        std::vector<std::size_t> got;
        COleVariant v;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            rs.GetFieldValue("ID", v);
            got.push_back(static_cast<std::size_t>(v.lVal));
        }
        EXPECT_EQ(got, expected) << (byText ? "text" : "number");
    }
}

// A record set class with its own database name, default SQL and bound fields, opened without
// a database handle (the user database's record set is of this kind).
class ProgramSet : public CDaoRecordset {
public:
    // `m_nFields` is 4, matching the four DFX calls in `DoFieldExchange`. `Open` with no arguments
    // uses `GetDefaultSQL`, and with no `m_pDatabase` it opens `GetDefaultDBName` itself.
    explicit ProgramSet(CString path) : path_(std::move(path)) { m_nFields = 4; }
    CString GetDefaultDBName() override { return path_; }
    CString GetDefaultSQL() override { return "[Test Program]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Text(pFX, "[TPName]", m_TPName);
        DFX_DateTime(pFX, "[TPTime]", m_TPTime);
        DFX_Bool(pFX, "[Released]", m_Released);
        DFX_Short(pFX, "[Rev]", m_Rev);
    }
    CString m_TPName;
    COleDateTime m_TPTime;
    BOOL m_Released = FALSE;
    short m_Rev = 0;

private:
    CString path_;
};

Table TestProgram() {
    // The second row has nulls in TPName, TPTime and Rev. Released is false, because a YesNo value
    // is written here as a plain bool.
    return MakeTable("Test Program",
                     {{"TPName", ColType::Text, 255},
                      {"TPTime", ColType::DateTime},
                      {"Released", ColType::YesNo},
                      {"Rev", ColType::Integer}},
                     {{std::string("Alpha"), JetDate{45000.5}, true, std::int64_t{3}},
                      {std::monostate{}, std::monostate{}, false, std::monostate{}}});
}

TEST(BoundFields, FilledOnEveryMoveFromTheImplicitDatabase) {
    testkit::TempDir dir;
    auto path = dbtest::WriteDb(dir, {TestProgram()});
    ProgramSet rs(CString(path.string()));
    // After `Open` the bound members hold row 1, and each move refills them. A null field leaves
    // empty text, a null-status date and a Rev of 0.
    rs.Open();
    ASSERT_NE(rs.m_pDatabase, nullptr);
    EXPECT_EQ(rs.GetSQL().str(), "[Test Program]");
    EXPECT_EQ(rs.m_TPName.str(), "Alpha");
    EXPECT_EQ(rs.m_TPTime.m_dt, 45000.5);
    EXPECT_TRUE(rs.m_Released);
    EXPECT_EQ(rs.m_Rev, 3);
    rs.MoveNext();
    EXPECT_EQ(rs.m_TPName.str(), "");
    EXPECT_EQ(rs.m_TPTime.GetStatus(), COleDateTime::null);
    EXPECT_FALSE(rs.m_Released);
    EXPECT_EQ(rs.m_Rev, 0);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    // Closing releases the implicit database, so `m_pDatabase` is null again. The next `Open`
    // opens it anew.
    rs.Close();
    EXPECT_EQ(rs.m_pDatabase, nullptr);

    // `alpha` in lowercase still matches `Alpha`, as the true `m_Released` shows.
    rs.Open(dbOpenDynaset, "SELECT * FROM [Test Program] WHERE [TPName] = 'alpha'");
    EXPECT_TRUE(rs.m_Released);
}

// The implicit database is opened without a password; a password-protected file must then be
// read through a handle opened with the password and attached to the record set.
TEST(BoundFields, ImplicitDatabaseHasNoPasswordAnAttachedOneHas) {
    testkit::TempDir dir;
    dbtest::jet::Options options;
    options.password = "1725";
    auto path = dbtest::WriteDb(dir, {TestProgram()}, options);
    ProgramSet implicit(CString(path.string()));
    // The implicit open fails with `wrongPassword`, leaving the record set closed and
    // `m_pDatabase` null.
    EXPECT_EQ(dbtest::Raised([&] { implicit.Open(); }).GetKind(), CDaoException::wrongPassword);
    EXPECT_FALSE(implicit.IsOpen());
    EXPECT_EQ(implicit.m_pDatabase, nullptr);

    CDaoDatabase db;
    // This handle is opened with the `OIU` key; the record set that uses it is attached through
    // `m_pDatabase` before `Open`.
    db.Open(CString(path.string()), TRUE, FALSE, ";OIU=1725");
    ProgramSet attached(CString(path.string()));
    attached.m_pDatabase = &db;
    attached.Open(dbOpenDynaset, "SELECT * FROM [Test Program] WHERE [TPName] = 'Alpha'");
    EXPECT_TRUE(attached.m_Released);
    attached.Close();
    EXPECT_EQ(attached.m_pDatabase, &db); // a given handle stays given
}

} // namespace

namespace {

// Field names passed in one reused buffer: each call reads the field its text names.
TEST(FieldNames, AReusedBufferIsReadForItsText) {
    testkit::TempDir dir;
    auto path = dbtest::WriteDb(dir, {Items()});
    CDaoDatabase db;
    db.Open(CString(path.string()));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, "[Items]");
    // `snprintf` overwrites the one buffer before each call, so each lookup must use the text the
    // buffer holds at that moment. All four names fit in its 16 bytes.
    char buffer[16];
    std::vector<std::string> got;
    for (const char* name : {"[ID]", "[Name]", "[Kind]", "[ID]"}) {
        std::snprintf(buffer, sizeof buffer, "%s", name);
        got.push_back(rs.GetFieldValue(buffer).ToText().str());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"1", "one", "10", "1"}));
}

} // namespace
