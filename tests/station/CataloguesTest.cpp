// A station's catalogues: read once for the value and its copies and again when a database
// changes, in the library for a scope with the host's put back after, what they lack typed and
// worded once; and one stored vector read for a station, leaving nothing selected.
#include "StationFixture.h"

#include "station/Programs.h"
#include "station/StationCatalogues.h"
#include "testkit/CatalogueWriter.h"
#include "testkit/NamedValues.h"
#include "tpfile/TpDocument.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>
#include <atsreport/Library.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace stationtest {
namespace {

namespace station = atsreport::station;
namespace cat = testkit::catalogue;
namespace fs = std::filesystem;

constexpr std::uint64_t kDatabases = 7;

// Test item `item` with one result variable in SysTi_1.mdb, the five other test-item databases
// empty, and vector type 21 with table `vector`.
st::Station WithCatalogues(const std::string& item, const std::string& vector) {
    st::Station s;
    s.testItemFiles[0] = cat::TestItemFile{{}, {}, {cat::VarRow{item, "V", "Value", 1, 0, 0}}};
    for (std::size_t i = 1; i < s.testItemFiles.size(); ++i)
        s.testItemFiles[i] = cat::TestItemFile{};
    s.vectors = std::vector<cat::VectorDef>{{1, vector, 21, vector, {{1, 0, "X", "Position", 0}}}};
    return s;
}

// What the library's catalogues answer now: the test items and vector type 21's name.
std::string Answers() {
    CStringList names;
    DllGetAllTINames(names);
    std::string out;
    for (const CString& n : names)
        out += n.str() + " ";
    CString vector;
    DllGetVarDataTypeName(21, vector);
    return out + "| " + vector.str();
}

std::string AnswersAt(const station::Station& s) {
    const station::CatalogueScope scope(s);
    return Answers();
}

class StationCatalogues : public StationTest {
protected:
    void TearDown() override {
        g_testItemCatalogue.RemoveAll();
        g_vectorCatalogue.RemoveAll();
        StationTest::TearDown();
    }
    fs::path Db(const char* name) const { return dir.path() / "Data" / "Db" / name; }
};

TEST_F(StationCatalogues, ReadOnceForAStationAndAgainWhenADatabaseChanges) {
    Write(WithCatalogues("Alpha", "Curve"));
    const station::Station here = Here();
    std::uint64_t opens = station::CatalogueDatabaseOpens();
    auto read = [&] {
        const std::uint64_t now = station::CatalogueDatabaseOpens();
        const std::uint64_t n = now - opens;
        opens = now;
        return n;
    };
    EXPECT_EQ(AnswersAt(here), "Alpha | Curve");
    EXPECT_EQ(read(), kDatabases);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::uint64_t reads; // databases read at the next use
        const char* answers; // then
    };
    const Step steps[] = {
        {"nothing changed", [] {}, 0, "Alpha | Curve"},
        {"another item in SysTi_1.mdb",
         [&] {
             cat::WriteTestItemDb(
                 Db("SysTi_1.mdb"),
                 {{}, {}, {{"Beta", "W", "W", 1, 0, 0}, {"Gamma", "W", "W", 2, 0, 0}}});
         },
         kDatabases, "Beta Gamma | Curve"},
        {"only the time of Vector.mdb",
         [&] {
             fs::last_write_time(Db("Vector.mdb"),
                                 fs::last_write_time(Db("Vector.mdb")) + std::chrono::seconds(5));
         },
         kDatabases, "Beta Gamma | Curve"},
        {"Vector.mdb removed", [&] { fs::remove(Db("Vector.mdb")); }, kDatabases - 1,
         "Beta Gamma | *"},
        {"Vector.mdb back with another table",
         [&] {
             cat::WriteVectorDb(Db("Vector.mdb"), {{1, "Wave", 21, "Wave", {}}});
         },
         kDatabases, "Beta Gamma | Wave"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // A copy shares the value's catalogues: what one reads, the other does not read again.
        const station::Station copy = here;
        EXPECT_EQ(AnswersAt(copy), step.answers);
        EXPECT_EQ(read(), step.reads);
        EXPECT_EQ(AnswersAt(here), step.answers);
        EXPECT_EQ(read(), 0u);
    }
    // Another value for the same root is another station: it reads for itself.
    EXPECT_EQ(AnswersAt(Here()), "Beta Gamma | Wave");
    EXPECT_EQ(read(), kDatabases);
}

// The host's catalogues are back after a scope, at the same addresses, and the data root stays
// the host's; scopes nest.
TEST_F(StationCatalogues, TheHostsCataloguesStayTheHosts) {
    testkit::TempDir hostRoot;
    st::WriteStation(hostRoot.path(), WithCatalogues("HostItem", "HostVector"));
    Write(WithCatalogues("Alpha", "Curve"));
    testkit::TempDir otherRoot;
    st::WriteStation(otherRoot.path(), WithCatalogues("Other", "Wave"));
    const station::Station other{otherRoot.path().string(), 6100};

    DllInitDataBaseInfo(CString(hostRoot.path().string() + "/"));
    const CString hostDataRoot = g_dataRoot;
    const CTIVarList* hostVars = DllGetVarList("HostItem");
    ASSERT_NE(hostVars, nullptr);
    {
        const station::CatalogueScope scope(Here());
        EXPECT_EQ(Answers(), "Alpha | Curve");
        EXPECT_EQ(scope.TestItems().GetCount(), 1);
        {
            const station::CatalogueScope sameStation(Here());
            const station::CatalogueScope otherStation(other);
            EXPECT_EQ(Answers(), "Other | Wave");
        }
        EXPECT_EQ(Answers(), "Alpha | Curve");
        EXPECT_EQ(DllGetVarList("HostItem"), nullptr);
    }
    EXPECT_EQ(Answers(), "HostItem | HostVector");
    EXPECT_EQ(DllGetVarList("HostItem"), hostVars);
    EXPECT_EQ(g_dataRoot, hostDataRoot);
    EXPECT_TRUE(host.host.boxes.empty());
}

// A station's catalogues are in the library once: nested beneath another station's they cannot
// be put there again, and the outer scopes still answer for their own stations after the refusal.
TEST_F(StationCatalogues, AStationBeneathAnotherCannotBeNestedAgain) {
    Write(WithCatalogues("Alpha", "Curve"));
    testkit::TempDir otherRoot;
    st::WriteStation(otherRoot.path(), WithCatalogues("Other", "Wave"));
    const station::Station here = Here();
    const station::CatalogueScope outer(here);
    {
        const station::CatalogueScope inner(station::Station{otherRoot.path().string(), 6100});
        EXPECT_THROW(station::CatalogueScope again(here), std::logic_error);
        EXPECT_EQ(Answers(), "Other | Wave");
    }
    EXPECT_EQ(Answers(), "Alpha | Curve");
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a station's catalogue databases lack is one problem per unreadable database, naming it as
// found on disk, and one for all the missing ones; what the others hold still answers.
TEST_F(StationCatalogues, ProblemsAreTypedAndNameTheDatabase) {
    st::Station s = WithCatalogues("Alpha", "Curve");
    s.testItemFiles[1] = cat::TestItemFile{{}, {}, {}, true, true, false}; // no [TestResult]
    s.testItemFiles[4].reset();                                            // UserTi_2.mdb
    Write(s);
    WriteBytes(Db("SysTi_3.mdb"), std::string(8192, 'x'));
    fs::remove(Db("UserTi_3.mdb"));
    fs::create_directory(Db("UserTi_3.mdb"));
    fs::remove(Db("Vector.mdb"));

    const station::CatalogueScope scope(Here());
    EXPECT_EQ(Answers(), "Alpha | *");
    struct Expected {
        station::CatalogueFailure kind;
        std::vector<std::string> files;
        std::string lacks;
    };
    const std::string db = (dir.path() / "Data" / "Db").string();
    const Expected expected[] = {
        {station::CatalogueFailure::Unreadable, {"SysTi_2.mdb"}, "the test items of SysTi_2.mdb"},
        {station::CatalogueFailure::Unreadable, {"SysTi_3.mdb"}, "the test items of SysTi_3.mdb"},
        {station::CatalogueFailure::Unreadable, {"UserTi_3.mdb"}, "the test items of UserTi_3.mdb"},
        {station::CatalogueFailure::Missing,
         {"UserTi_2.mdb", "Vector.mdb"},
         "the test items of UserTi_2.mdb and the station's vector types"},
    };
    const std::vector<station::CatalogueProblem>& problems = scope.Problems();
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const station::CatalogueProblem& p = problems[i];
        SCOPED_TRACE(p.text);
        EXPECT_EQ(p.kind, expected[i].kind);
        ASSERT_EQ(p.files.size(), expected[i].files.size());
        for (std::size_t f = 0; f < p.files.size(); ++f)
            EXPECT_TRUE(p.files[f].ends_with("Data\\Db\\" + expected[i].files[f]));
        EXPECT_TRUE(p.text.ends_with("; the answer lacks " + expected[i].lacks));
        EXPECT_EQ(p.text.find('\\'), std::string::npos);
        EXPECT_EQ(p.text.find('\n'), std::string::npos);
        if (p.kind == station::CatalogueFailure::Unreadable) {
            EXPECT_NE(p.text.find(db + "/" + expected[i].files[0]), std::string::npos);
        }
    }
    EXPECT_EQ(problems[3].text,
              "missing in " + db +
                  "/: UserTi_2.mdb, Vector.mdb; the answer lacks "
                  "the test items of UserTi_2.mdb and the station's vector types");
    EXPECT_TRUE(host.host.boxes.empty());
}

// Program TP stores two vectors of type 21 ("Curve" in the catalogue); the host's selection and
// catalogues are as they were after each read.
TEST_F(StationCatalogues, OneStoredVector) {
    st::Station s = WithCatalogues("Alpha", "Curve");
    st::Program tp;
    tp.name = "TP";
    tp.released = true;
    tp.file = st::ProgramFile{};
    tp.file->edit = [](TpDocument& doc) {
        doc.vectorCounts[1] = 2;
        doc.vectors[1].Reset(2);
        for (const char* name : {"first", "second"}) {
            CVector v;
            v.name = name;
            v.values = {testkit::NamedValue("X", 0, 5)};
            v.valueCount = 1;
            doc.vectors[1].Append(std::move(v));
        }
    };
    s.programs = {tp};
    Write(s);
    g_currentTP.name = "HostsProgram";

    struct Case {
        const char* tp;
        int type;
        int index;
        station::VectorStatus status;
        std::string error;
    };
    const Case cases[] = {
        {"TP", 21, 1, station::VectorStatus::Found, ""},
        {"TP", 21, 2, station::VectorStatus::NoVector,
         "TP stores no vector of type Curve (21) at "
         "index 2"},
        {"TP", 22, 0, station::VectorStatus::NoSuchType,
         "no vector type 22 in the vector "
         "catalogue"},
        {"TP", 1, 0, station::VectorStatus::NoSuchType, "no vector type 1 in the vector catalogue"},
        {"NOPE", 21, 0, station::VectorStatus::NotSelected,
         "test program \"NOPE\" cannot be "
         "selected from its program file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tp) + " " + std::to_string(c.type) + " " +
                     std::to_string(c.index));
        const station::VectorRead read = station::ReadVector(Here(), c.tp, c.type, c.index);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.error, c.error);
        if (c.status == station::VectorStatus::Found) {
            EXPECT_EQ(read.vector.name, "second");
            ASSERT_EQ(read.items.GetCount(), 1);
            EXPECT_EQ(read.items.GetHead().callName, "X");
        }
        EXPECT_EQ(g_currentTP.name, "HostsProgram");
        EXPECT_TRUE(g_vectorCatalogue.IsEmpty());
    }
}

} // namespace
} // namespace stationtest
