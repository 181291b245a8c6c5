// The station builder writes what its description says, where the library looks for it.
#include "testkit/StationBuilder.h"
#include "db/Dao.h"
#include "testkit/NamedValues.h"
#include "testkit/TempDir.h"
#include "tpfile/TpDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace st = testkit::station;
namespace jet = testkit::jet;
namespace fs = std::filesystem;

// Opens the database at db through DAO, passing connect as the fourth argument to Open, runs sql
// as a dynaset and returns the named field of each row as text, in the order the recordset gives
// them.
std::vector<std::string> Texts(const fs::path& db, const std::string& sql, const char* field,
                               const CString& connect = "") {
    CDaoDatabase database;
    database.Open(CString(db.string()), FALSE, FALSE, connect);
    CDaoRecordset rs(&database);
    rs.Open(dbOpenDynaset, sql.c_str());
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext())
        out.push_back(rs.GetFieldValue(field).ToText().str());
    return out;
}

// One unreleased program with a two-load program file, test info, one log day and a second user
// row, so that every file the builder writes has something to check.
st::Station SmallStation() {
    st::Station s;
    st::Program p;
    p.name = "PWR-100";
    p.released = false;
    st::ProgramFile file;
    file.modelName = "Model X";
    file.loadCount = 2;
    file.loadNames = {"L1", "L2"};
    // The third argument false on "Current" comes back as enabled 0 at index 1 of list 1, as
    // checked below.
    file.testItemLists[1] = {st::TestItem("Voltage", {testkit::NamedValue("VSet", 1, 12)}),
                             st::TestItem("Current", {}, false)};
    p.file = file;
    // These rows come back keyed LoadNum, Load1, Load2, ModelName, LampNum, MultiUUT, in that
    // order.
    p.testInfo = st::TestInfo{st::TpInfoRows("Model X", {"L1", "L2"}, 3, true),
                              {{"SN1", st::Date(2024, 3, 5), 1}}};
    st::LogDb log;
    log.date = "20240305";
    log.headerColumns = {{"Operator", jet::ColType::Text, 40}};
    // SN1 carries "Ann" in the Operator column; SN2 carries no value, which reads back as
    // "(null)".
    log.heads = {{"SN1", 1, {std::string("Ann")}}, {"SN2", 1, {}}};
    log.spcVars = st::SequenceRows({"Voltage", "Current"});
    p.logs = {log};
    s.programs = {p};
    // This row follows the program's own row in [Test Program], which is why TPName reads
    // "PWR-100" then "Other" and Released reads "False" then "True".
    s.users.extraRows = {{"Other", std::nullopt, true, std::nullopt}};
    return s;
}

TEST(StationBuilder, WritesEveryFileWhereTheStationsKeepIt) {
    testkit::TempDir dir;
    st::WriteStation(dir.path(), SmallStation());
    // Each program's logs sit under Log/<program name> in the station root.
    const fs::path log = dir.path() / "Log" / "PWR-100";

    EXPECT_EQ(
        Texts(st::UserDbFile(dir.path()), "SELECT * FROM [Test Program]", "[TPName]", ";OIU=1725"),
        (std::vector<std::string>{"PWR-100", "Other"}));
    EXPECT_EQ(Texts(st::UserDbFile(dir.path()), "SELECT * FROM [Test Program]", "[Released]",
                    ";OIU=1725"),
              (std::vector<std::string>{"False", "True"}));
    EXPECT_EQ(Texts(log / "TestInfo.mdb", "SELECT * FROM [TPInfo]", "[Key]"),
              (std::vector<std::string>{"LoadNum", "Load1", "Load2", "ModelName", "LampNum",
                                        "MultiUUT"}));
    // Date(2024, 3, 5) reads back as a date with a midnight time.
    EXPECT_EQ(Texts(log / "TestInfo.mdb", "SELECT * FROM [UUTRetest]", "[RetestTime]"),
              std::vector<std::string>{"2024-03-05 00:00:00"});
    EXPECT_EQ(Texts(log / "PWR-100@20240305.mdb", "SELECT * FROM [HeadInfoSet]", "[Operator]"),
              (std::vector<std::string>{"Ann", "(null)"}));
    EXPECT_EQ(Texts(log / "PWR-100@20240305.mdb",
                    "SELECT * FROM [SPCVar] WHERE [CallName] = 'TestResult' ORDER BY [SeqNo]",
                    "[TestItemName]"),
              (std::vector<std::string>{"Voltage", "Current"}));

    TpDocument doc;
    ASSERT_TRUE(doc.LoadTpDocument(CString(st::ProgramPath(dir.path(), "PWR-100").string())));
    EXPECT_EQ(doc.modelName, "Model X");
    EXPECT_EQ(doc.loadCount, 2);
    // loadNames is zero-based here, so index 1 is the second load, "L2".
    EXPECT_EQ(doc.loadNames[1], "L2");
    ASSERT_EQ(doc.testItemLists[1].size(), 2u);
    EXPECT_EQ(doc.testItemLists[1][1].enabled, 0);
    EXPECT_EQ(doc.testItemLists[1][0].params.size(), 1u);
}

TEST(StationBuilder, UserDatabaseNeedsItsPassword) {
    testkit::TempDir dir;
    st::WriteStation(dir.path(), SmallStation());
    CDaoDatabase database;
    try {
        database.Open(CString(st::UserDbFile(dir.path()).string()));
        // Reached only if Open succeeded without the connect string.
        ADD_FAILURE() << "opened without the password";
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.GetKind(), CDaoException::wrongPassword);
    }
}

TEST(StationBuilder, LeavesOutWhatTheDescriptionLeavesOut) {
    testkit::TempDir dir;
    st::Station s = SmallStation();
    // Each switch below removes exactly one file or table, and each is checked after the write.
    s.users.write = false;
    s.programs[0].file.reset();
    s.programs[0].testInfo->hasUUTRetest = false;
    s.programs[0].logs[0].hasSPCVar = false;
    // A log given raw bytes is written as they are: "not a db" is 8 bytes, which is the size
    // checked at the end.
    s.programs[0].logs.push_back({.date = "x", .fileName = "broken.mdb", .bytes = "not a db"});
    st::WriteStation(dir.path(), s);

    EXPECT_FALSE(fs::exists(st::UserDbFile(dir.path())));
    EXPECT_FALSE(fs::exists(st::ProgramPath(dir.path(), "PWR-100")));
    const fs::path log = dir.path() / "Log" / "PWR-100";
    CDaoDatabase info;
    info.Open(CString((log / "TestInfo.mdb").string()));
    // With hasUUTRetest false, TPInfo is the only table left.
    EXPECT_EQ(info.GetTableNames(), std::vector<CString>{"TPInfo"});
    CDaoDatabase day;
    day.Open(CString((log / "PWR-100@20240305.mdb").string()));
    // With hasSPCVar false, only HeadInfoSet remains in the day file.
    EXPECT_EQ(day.GetTableNames(), std::vector<CString>{"HeadInfoSet"});
    EXPECT_EQ(fs::file_size(log / "broken.mdb"), 8u);
}

} // namespace
