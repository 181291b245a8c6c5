// atsreport export against a real PostgreSQL server that this test program starts itself.
#include "export/PgConnection.h"

#include "db/CDaoDatabase.h"
#include "db/CDaoRecordset.h"
#include "db/Catalogues.h"
#include "db/JetEngine.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "testkit/CatalogueWriter.h"
#include "testkit/JetWriter.h"
#include "testkit/PgServer.h"
#include "testkit/RecordingHost.h"
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"
#include "tpfile/TpDocument.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>
#include <atsreport/Library.h>
#include <atsreport/Selection.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace jet = testkit::jet;
namespace st = testkit::station;
using cli::pg::Cell;
using cli::pg::PgConnection;
using jet::ColType;

// One server for the whole program; each test gets a database of its own.
testkit::PgServer& Server() {
    static testkit::PgServer server;
    return server;
}

std::string FreshDatabase() {
    static int n = 0;
    const std::string name = "t" + std::to_string(++n);
    PgConnection admin(Server().Conninfo());
    admin.Exec("CREATE DATABASE " + name);
    return Server().Conninfo(name);
}

jet::Value T(const char* s) {
    return std::string(s);
}
jet::Value I(std::int64_t v) {
    return v;
}
jet::Value D(double v) {
    return v;
}
const jet::Value kNull = std::monostate{};

jet::Table Tab(std::string name, std::vector<jet::Column> columns, std::vector<jet::Row> rows) {
    jet::Table t;
    t.name = std::move(name);
    t.columns = std::move(columns);
    t.rows = std::move(rows);
    return t;
}

// [HeadInfoSet] columns after [SerialNo] and [RetestTimes]: one of each Jet type a station logs.
std::vector<jet::Column> HeaderColumns() {
    return {{"TestTime", ColType::DateTime}, {"Passed", ColType::YesNo}, {"Remark", ColType::Memo},
            {"Reading", ColType::Single},    {"Count", ColType::Long},   {"Flags", ColType::Byte},
            {"Vout", ColType::Double}};
}

st::LogDb Day(const std::string& date, std::vector<st::HeadRow> heads,
              std::vector<st::SpcRow> spcVars) {
    st::LogDb log;
    log.date = date;
    log.headerColumns = HeaderColumns();
    log.heads = std::move(heads);
    log.spcVars = std::move(spcVars);
    return log;
}

// A small station from the station builder: catalogue, user database, one test program with its
// program file, TestInfo.mdb and two daily logs.
struct Station {
    testkit::TempDir dir;

    Station() {
        using namespace testkit::catalogue;
        st::Station s;
        TestItemFile sys;
        sys.testConditions = {{"Voltage", "Vin", "Input voltage", 1, 0, 0},
                              {"Voltage", "Load", "Load current", 2, 6, 32}};
        sys.testResults = {{"Voltage", "TestResult", "Result", 3, 4, 0},
                           {"Ripple", "Vpp", "Ripple", 1, 0, 0}};
        s.testItemFiles[0] = sys;
        for (std::size_t i = 1; i < 6; ++i)
            s.testItemFiles[i] = TestItemFile{};
        s.vectors = std::vector<VectorDef>{
            {1, "Temperature profile", 20, "TempProfile", {{1, 0, "T1", "Temp 1", 0}}}};

        st::Program p;
        p.name = "PSU";
        st::ProgramFile file;
        file.modelName = "PSU-12";
        file.loadCount = 2;
        file.loadNames = {"Out A", "Out B"};
        file.lampCount = 3;
        file.testItemLists[0] = {st::TestItem("Voltage"), st::TestItem("Ripple", {}, false)};
        file.testItemLists[1] = {st::TestItem("Ripple")};
        p.file = file;
        p.released = true;
        st::TestInfo info;
        info.tpInfo = st::TpInfoRows("PSU-12", {"Out A", "Out B"}, 3, false);
        info.retests = {{"SN001", st::Date(2024, 3, 1, 12), 1}, {"SN003", st::Date(2024, 3, 2), 2}};
        p.testInfo = info;
        p.logs = {
            Day("20240301",
                {{"SN001",
                  1,
                  {st::Date(2024, 3, 1, 12, 0, 5), true, T("first\tline\nsecond \\ line"), 1.1,
                   I(70000), I(255), D(12.05)}},
                 {"SN002",
                  1,
                  {st::Date(2024, 3, 1, 18), false, kNull, kNull, kNull, I(0), D(-0.5)}}},
                st::SequenceRows({"Voltage", "Ripple"})),
            Day("20240302",
                {{"SN003",
                  2,
                  {st::Date(2024, 3, 2), true, T("\xE6\xB5\x8B"), 3.25, I(-5), I(7), D(1e300)}}},
                st::SequenceRows({"Voltage", "Ripple"}))};
        s.programs = {p};
        st::WriteStation(dir.path(), s);
    }

    fs::path LogPath(const std::string& date) const {
        return dir.path() / "Log/PSU" / ("PSU@" + date + ".mdb");
    }
    void WriteLog(const st::LogDb& log) const { st::WriteLogDb(LogPath(log.date), log); }
    std::string Root() const { return dir.path().string(); }
};

testkit::ToolResult Export(const std::string& root, const std::string& conninfo,
                           std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--root",         root,    "export", "--to", conninfo,
                                     "--station-name", "line-1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return testkit::RunTool(ATSREPORT_TOOL_PATH, args);
}

// The counts a run printed with --json.
int Count(const testkit::ToolResult& r, const char* what) {
    return nlohmann::json::parse(r.out).at(what).get<int>();
}

std::string One(PgConnection& c, const std::string& sql) {
    auto rows = c.Query(sql);
    return rows.empty() || !rows[0][0] ? "(null)" : *rows[0][0];
}

// Every row of a table as the library's database adaptor reads it: each value as text.
std::vector<std::vector<std::string>> LibraryRows(const fs::path& file, const std::string& table) {
    CDaoDatabase db;
    db.Open(CString(file.string()));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, ("[" + table + "]").c_str());
    std::vector<std::vector<std::string>> rows;
    COleVariant v;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> row;
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
            rs.GetFieldValue(i, v);
            row.push_back(v.ToText().str());
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The same rows from the server, rendered as the library renders each type.
std::vector<std::vector<std::string>> ServerRows(PgConnection& c, const std::string& table,
                                                 const std::string& path) {
    std::string select;
    for (auto& col : c.Query("SELECT column_name, data_type FROM information_schema.columns"
                             " WHERE table_schema = 'ats_log' AND table_name = $1"
                             " AND column_name NOT IN ('file_id', 'station', 'tp', 'log_date')"
                             " ORDER BY ordinal_position",
                             {table})) {
        const std::string q = c.QuoteIdent(*col[0]);
        std::string expr = q + "::text";
        if (*col[1] == "timestamp without time zone")
            expr = "to_char(" + q + ", 'YYYY-MM-DD HH24:MI:SS')";
        else if (*col[1] == "boolean")
            expr = "CASE WHEN " + q + " THEN 'True' ELSE 'False' END";
        select += (select.empty() ? "" : ", ") + ("coalesce(" + expr + ", '(null)')");
    }
    auto rows = c.Query("SELECT " + select + " FROM ats_log." + c.QuoteIdent(table) +
                            " t JOIN ats.manifest m USING (file_id) WHERE m.path = $1",
                        {path});
    std::vector<std::vector<std::string>> out;
    for (auto& r : rows) {
        std::vector<std::string> row;
        for (auto& cell : r)
            row.push_back(*cell);
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What a run changed: every manifest row with its load time.
std::string ManifestState(PgConnection& c) {
    std::string s;
    for (auto& r : c.Query("SELECT path, size, mtime::text, row_counts::text, loaded_at::text"
                           " FROM ats.manifest ORDER BY path"))
        for (auto& cell : r)
            s += cell.value_or("NULL") + "|";
    return s;
}

TEST(Export, FullLoadMatchesTheLibrary) {
    Station st;
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("12 files loaded"), std::string::npos) << r.out;

    PgConnection c(db);
    for (const char* date : {"20240301", "20240302"}) {
        const std::string path = "Log/PSU/PSU@" + std::string(date) + ".mdb";
        for (const char* table : {"HeadInfoSet", "SPCVar"})
            EXPECT_EQ(ServerRows(c, table, path), LibraryRows(st.LogPath(date), table))
                << path << " " << table;
    }
    for (const char* table : {"TPInfo", "UUTRetest"})
        EXPECT_EQ(ServerRows(c, table, "Log/PSU/TestInfo.mdb"),
                  LibraryRows(st.dir.path() / "Log/PSU/TestInfo.mdb", table))
            << table;

    // Context columns and the column types of the Jet types.
    EXPECT_EQ(One(c, "SELECT string_agg(DISTINCT station || ' ' || tp || ' ' || log_date, ',')"
                     " FROM ats_log.\"HeadInfoSet\""),
              "line-1 PSU 2024-03-01,line-1 PSU 2024-03-02");
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats_log.\"TPInfo\" WHERE log_date IS NULL"), "6");
    EXPECT_EQ(One(c, "SELECT string_agg(column_name || ':' || data_type, ',' ORDER BY"
                     " ordinal_position) FROM information_schema.columns WHERE table_schema ="
                     " 'ats_log' AND table_name = 'SPCVar'"),
              "file_id:bigint,station:text,tp:text,log_date:date,SeqNo:integer,CallName:text,"
              "TestItemName:text,Value:text");
    EXPECT_EQ(One(c, "SELECT string_agg(data_type, ',' ORDER BY ordinal_position) FROM"
                     " information_schema.columns WHERE table_schema = 'ats_log' AND table_name"
                     " = 'HeadInfoSet' AND ordinal_position > 4"),
              "text,integer,timestamp without time zone,boolean,text,double precision,integer,"
              "integer,double precision");
    EXPECT_EQ(One(c, "SELECT \"Remark\" FROM ats_log.\"HeadInfoSet\" WHERE \"SerialNo\" = 'SN001'"),
              "first\tline\nsecond \\ line");

    // Manifest: one row per file with its size and row counts.
    EXPECT_EQ(One(c, "SELECT row_counts::text FROM ats.manifest WHERE path ="
                     " 'Log/PSU/PSU@20240301.mdb'"),
              R"({"SPCVar": 2, "HeadInfoSet": 2})");
    EXPECT_EQ(One(c, "SELECT size FROM ats.manifest WHERE path = 'Log/PSU/PSU@20240301.mdb'"),
              std::to_string(fs::file_size(st.LogPath("20240301"))));

    // The catalogue as the library answers for it.
    g_testItemCatalogue.RemoveAll();
    g_vectorCatalogue.RemoveAll();
    testkit::ScopedHost host;
    DllInitDataBaseInfo(CString(st.Root() + "/"));
    for (const char* item : {"Voltage", "Ripple"}) {
        std::string expected;
        for (const CTIVar& v : *DllGetVarList(item)) {
            CString typeName;
            DllGetVarDataTypeName(v.dataType, typeName);
            expected += v.category.str() + " " + v.callName.str() + " " + v.showName.str() + " " +
                        std::to_string(v.dataType) + " " + typeName.str() + " " +
                        std::to_string(v.arraySize) + ";";
        }
        auto rows = c.Query("SELECT string_agg(category || ' ' || call_name || ' ' || show_name"
                            " || ' ' || data_type || ' ' || data_type_name || ' ' || array_size"
                            " || ';', '' ORDER BY position) FROM ats.test_item_var"
                            " WHERE item = $1",
                            {std::string(item)});
        EXPECT_EQ(rows.at(0).at(0).value_or(""), expected) << item;
    }
    EXPECT_EQ(One(c, "SELECT name FROM ats.data_type WHERE data_type = 20"), "TempProfile");
    EXPECT_EQ(One(c, "SELECT show_name || ' ' || data_type FROM ats.vector_type"),
              "Temperature profile 20");
    EXPECT_EQ(One(c, "SELECT call_name FROM ats.vector_item WHERE vector_table = 'TempProfile'"),
              "T1");

    // The test program as the selection builds it from the program file.
    g_currentTP.Reset();
    ASSERT_EQ(DllSetCurrentTP("PSU", 0), 1);
    std::string names;
    for (const CString& n : g_currentTP.loadNames)
        names += (names.empty() ? "" : ",") + n.str();
    EXPECT_EQ(
        One(c,
            "SELECT concat_ws(' ', model, load_count, array_to_string(load_names, ','),"
            " lamp_count, multi_uut::text, released::text) FROM ats.test_program WHERE tp = 'PSU'"),
        g_currentTP.modelName.str() + " " + std::to_string(g_currentTP.loadCount) + " " + names +
            " " + std::to_string(g_currentTP.lampCount) + " " +
            (g_currentTP.multiUUT ? "true" : "false") + " " +
            (g_currentTP.released ? "true" : "false"));
    std::string sequences;
    for (const CTestSeqInfo& q : g_currentTP.testSeqInfos)
        sequences += std::to_string(q.seqNo) + " " + std::to_string(q.order) + " " +
                     std::to_string(q.seqType) + " " + q.name.str() + ";";
    EXPECT_EQ(One(c, "SELECT string_agg(concat_ws(' ', seq_no, seq_order, seq_type, test_item)"
                     " || ';', '' ORDER BY seq_order) FROM ats.test_sequence WHERE tp = 'PSU'"),
              sequences);
    EXPECT_EQ(sequences, "0 0 1 Voltage;1 1 1 Ripple;"); // the disabled item is left out
    g_currentTP.Reset();
    g_testItemCatalogue.RemoveAll();
    g_vectorCatalogue.RemoveAll();
}

TEST(Export, SecondRunChangesNothing) {
    Station st;
    const std::string db = FreshDatabase();
    ASSERT_EQ(Export(st.Root(), db).exitCode, 0);
    PgConnection c(db);
    const std::string before = ManifestState(c);
    const std::string rows = One(c, "SELECT count(*) FROM ats_log.\"SPCVar\"");

    auto r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 0) << r.out;
    EXPECT_EQ(Count(r, "unchanged"), 12) << r.out;
    EXPECT_EQ(ManifestState(c), before);
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats_log.\"SPCVar\""), rows);
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats.test_item"), "2");
}

TEST(Export, ChangedFileReplacesItsRowsAndNewFileIsAdded) {
    Station st;
    const std::string db = FreshDatabase();
    ASSERT_EQ(Export(st.Root(), db).exitCode, 0);
    PgConnection c(db);
    const std::string untouched =
        One(c, "SELECT loaded_at::text FROM ats.manifest WHERE path LIKE '%20240302.mdb'");

    // The day's log is written again with other rows and a column that is new; another day
    // brings a column whose type differs from the one already stored.
    st::LogDb changed = Day(
        "20240301",
        {{"SN009", 3, {st::Date(2024, 3, 1, 9), true, kNull, 2.0, I(1), I(1), D(12), T("Ann")}}},
        {});
    changed.headerColumns.push_back({"Operator", ColType::Text, 20});
    st.WriteLog(changed);
    st::LogDb added;
    added.date = "20240303";
    added.bytes = jet::BuildDatabase(
        {Tab("SPCVar", {{"SeqNo", ColType::Text, 10}}, {{T("A-1")}})}); // SeqNo as text
    st.WriteLog(added);

    auto r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 2) << r.out;
    EXPECT_EQ(One(c, "SELECT string_agg(\"SerialNo\" || '/' || coalesce(\"Operator\", '-'), ','"
                     " ORDER BY \"SerialNo\") FROM ats_log.\"HeadInfoSet\""),
              "SN003/-,SN009/Ann");
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats_log.\"SPCVar\" WHERE log_date = '2024-03-01'"), "0");
    EXPECT_EQ(
        One(c, "SELECT string_agg(\"SeqNo\", ',' ORDER BY \"SeqNo\") FROM ats_log.\"SPCVar\""),
        "0,1,A-1");
    EXPECT_EQ(One(c, "SELECT row_counts::text FROM ats.manifest WHERE path LIKE '%20240301.mdb'"),
              R"({"SPCVar": 0, "HeadInfoSet": 1})");
    EXPECT_EQ(One(c, "SELECT loaded_at::text FROM ats.manifest WHERE path LIKE '%20240302.mdb'"),
              untouched);
}

// Damaged files: a file that is no database, a database cut short inside its rows, a program
// file that cannot be read.
TEST(Export, DamagedFilesAreReportedAndSkipped) {
    Station st;
    const std::string db = FreshDatabase();
    ASSERT_EQ(Export(st.Root(), db).exitCode, 0);
    PgConnection c(db);
    const std::string before = One(c, "SELECT count(*) FROM ats_log.\"SPCVar\"");

    std::vector<st::SpcRow> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back({i % 30000, "TestResult", "Voltage", std::to_string(i)});
    st::LogDb big = Day("20240301", {}, many);
    const std::string bytes =
        jet::BuildDatabase({st::HeadInfoSetTable(big), st::SpcVarTable(many)});
    // A changed file that is now cut short: its old rows must stay as they were.
    std::ofstream(st.LogPath("20240301"), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 2 / 3));
    std::ofstream(st.LogPath("20240304"), std::ios::binary) << "not a database at all";
    // A new file that fails after its first table was copied (its second table has two columns
    // that would be stored under one name): the rows copied from the first go with it.
    std::vector<st::HeadRow> heads(500, st::HeadRow{"SNH", 1, std::vector<jet::Value>(7, kNull)});
    st::LogDb half = Day("20240306", heads, {});
    half.bytes = jet::BuildDatabase(
        {st::HeadInfoSetTable(half),
         Tab("Zeta", {{"station", ColType::Integer}, {"station_", ColType::Integer}}, {})});
    st.WriteLog(half);
    st.WriteLog(Day("20240305", {}, st::SequenceRows({"Voltage"})));
    // A database that opens but lost the rows of one page (zeroed): skipped naming table and page.
    std::string zeroed = jet::BuildDatabase({st::HeadInfoSetTable(big), st::SpcVarTable(many)});
    const std::uint32_t spcVar =
        db::JetFile::OpenBytes(zeroed, "z", "")->FindTable("SPCVar")->tdefPage;
    std::size_t owned = 0, lost = 0;
    for (std::size_t pg = 1; lost == 0 && pg < zeroed.size() / 4096; ++pg) {
        const auto* page = reinterpret_cast<const unsigned char*>(zeroed.data() + pg * 4096);
        const std::uint32_t owner =
            page[4] | page[5] << 8 | page[6] << 16 | static_cast<std::uint32_t>(page[7]) << 24;
        if (page[0] == 1 && owner == spcVar && ++owned == 2)
            lost = pg;
    }
    ASSERT_NE(lost, 0u);
    zeroed.replace(lost * 4096, 4096, std::string(4096, '\0'));
    std::ofstream(st.LogPath("20240307"), std::ios::binary) << zeroed;
    st::ProgramFile bad;
    bad.edit = [](TpDocument& d) { d.recordEncoding = 9; }; // an encoding the reader refuses
    st::WriteProgramFile(st.dir.path() / "Program/Bad.prg", bad);

    auto r = Export(st.Root(), db, {"--json"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("skipped Log/PSU/PSU@20240301.mdb"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped Log/PSU/PSU@20240304.mdb"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped Log/PSU/PSU@20240306.mdb: table 'Zeta': two columns"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("skipped Program/Bad.prg"), std::string::npos) << r.err;
    EXPECT_NE(
        r.err.find("skipped Log/PSU/PSU@20240307.mdb: The database 'Log/PSU/PSU@20240307.mdb' "
                   "is damaged: table 'SPCVar': page " +
                   std::to_string(lost) + ", which its usage map names, is not a data page"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("5 files could not be read"), std::string::npos) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 1) << r.out;
    EXPECT_EQ(Count(r, "skipped"), 5) << r.out;
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats_log.\"HeadInfoSet\" WHERE \"SerialNo\" = 'SNH'"),
              "0");
    // The good file is in, the damaged ones left nothing behind.
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats_log.\"SPCVar\""),
              std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats.manifest WHERE path LIKE '%20240304.mdb' OR path"
                     " LIKE '%Bad.prg' OR path LIKE '%20240306.mdb' OR path LIKE '%20240307.mdb'"),
              "0");
    EXPECT_EQ(One(c, "SELECT row_counts::text FROM ats.manifest WHERE path LIKE '%20240301.mdb'"),
              R"({"SPCVar": 2, "HeadInfoSet": 2})");
    // Still damaged on the next run: reported again.
    EXPECT_EQ(Export(st.Root(), db).exitCode, 1);
}

// A log database no reader can walk (its usage map names a page again and again, found by
// fuzzing) is skipped like any damaged file: the other files load and the run ends.
TEST(Export, FileWhosePageWalkNeverEndsIsSkipped) {
    Station st;
    fs::copy_file(fs::path(ATSREPORT_SOURCE_DIR) / "tests/fixtures/usage-map-loop.mdb",
                  st.LogPath("20240303"));
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db, {"--json"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("skipped Log/PSU/PSU@20240303.mdb"), std::string::npos) << r.err;
    EXPECT_EQ(Count(r, "skipped"), 1) << r.out;
    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats.manifest WHERE kind = 'log'"), "2");
}

// What stands where a file should (a folder, a FIFO, a link to nothing) is reported and counted
// as skipped, never passed over; the run exits 1 and the other files load.
TEST(Export, EntriesThatAreNoFilesAreReportedAsSkipped) {
    Station st;
    const fs::path info = st.dir.path() / "Log/PSU/TestInfo.mdb";
    fs::remove(info);
    fs::create_symlink(st.dir.path() / "gone.mdb", info);
    fs::remove(st.LogPath("20240302"));
    ASSERT_EQ(::mkfifo(st.LogPath("20240302").c_str(), 0600), 0);
    fs::create_directory(st.LogPath("20240305"));
    fs::remove(st.dir.path() / "Data/Db/Vector.mdb");
    ASSERT_EQ(::mkfifo((st.dir.path() / "Data/Db/Vector.mdb").c_str(), 0600), 0);

    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db, {"--json"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (const char* line : {"skipped Log/PSU/TestInfo.mdb: it is a link to nothing",
                             "skipped Log/PSU/PSU@20240302.mdb: it is a FIFO, not a regular file",
                             "skipped Log/PSU/PSU@20240305.mdb: it is a directory, not a regular",
                             "skipped Data/Db/Vector.mdb: it is a FIFO, not a regular file"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_EQ(Count(r, "skipped"), 4) << r.out;
    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT string_agg(path, ',') FROM ats.manifest WHERE kind = 'log'"),
              "Log/PSU/PSU@20240301.mdb");
}

// A catalogue database the library cannot read (one that opens but has no [TestResult]) is skipped
// like a damaged file: the others load, it stays out of the manifest and the next run reads the
// catalogue again. Missing ones are one problem and no failure.
TEST(Export, CatalogueDatabasesTheLibraryCannotReadAreSkipped) {
    Station st;
    testkit::catalogue::WriteTestItemDb(st.dir.path() / "Data/Db/SysTi_2.mdb",
                                        {{}, {}, {}, true, true, false});
    fs::remove(st.dir.path() / "Data/Db/UserTi_3.mdb");
    const std::string db = FreshDatabase();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto r = Export(st.Root(), db, {"--json"});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(Count(r, "skipped"), 1) << r.out;
        const std::vector<std::string> problems =
            nlohmann::json::parse(r.out).at("problems").get<std::vector<std::string>>();
        ASSERT_EQ(problems.size(), 2u) << r.out;
        EXPECT_TRUE(problems[0].starts_with("skipped Data/Db/SysTi_2.mdb: "));
        EXPECT_TRUE(problems[0].ends_with("; the answer lacks the test items of SysTi_2.mdb"));
        EXPECT_EQ(problems[1], "catalogue: missing in " + st.Root() +
                                   "/Data/Db/: UserTi_3.mdb; the answer lacks the test items of "
                                   "UserTi_3.mdb");
    }
    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT string_agg(path, ',' ORDER BY path) FROM ats.manifest WHERE kind ="
                     " 'catalogue'"),
              "Data/Db/SysTi_1.mdb,Data/Db/SysTi_3.mdb,Data/Db/UserTi_1.mdb,Data/Db/UserTi_2.mdb,"
              "Data/Db/Vector.mdb");
    EXPECT_EQ(One(c, "SELECT string_agg(item, ',' ORDER BY item) FROM ats.test_item"),
              "Ripple,Voltage");
}

// Every log table's indexes as "table: col,col; col" lines, in order.
std::string Indexes(PgConnection& c) {
    std::string s;
    for (auto& r : c.Query("SELECT t.relname, string_agg(a.attname::text, ',' ORDER BY k.n)"
                           " FROM pg_index i JOIN pg_class t ON t.oid = i.indrelid"
                           " JOIN pg_namespace n ON n.oid = t.relnamespace"
                           " CROSS JOIN unnest(i.indkey::int2[]) WITH ORDINALITY k(attnum, n)"
                           " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum"
                           " WHERE n.nspname = 'ats_log' GROUP BY t.relname, i.indexrelid"
                           " ORDER BY 1, 2"))
        s += *r[0] + ": " + *r[1] + "\n";
    return s;
}

// The views dashboards query: a row per [HeadInfoSet] row, a row per log database with its
// units, tests and retested units; indexes that make a unit's history a lookup.
TEST(Export, ViewsAndIndexesServeTheDashboards) {
    Station st;
    // A day where SN010 fails and is retested, and SN011 passes once.
    st.WriteLog(Day("20240303",
                    {{"SN010", 1, std::vector<jet::Value>(7, kNull)},
                     {"SN010", 2, std::vector<jet::Value>(7, kNull)},
                     {"SN011", 1, std::vector<jet::Value>(7, kNull)}},
                    {}));
    // A station's copy of that day: its rows are stored without a date and left out of the
    // summary, which would otherwise count the day twice.
    fs::copy_file(st.LogPath("20240303"), st.dir.path() / "Log/PSU/PSU@20240303 - Copy.mdb");
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT count(*) || ' ' || count(u.log_date) FROM ats.unit_test u JOIN"
                     " ats.manifest m USING (file_id) WHERE m.path LIKE '%Copy.mdb'"),
              "3 0");

    const std::string summary =
        "SELECT string_agg(concat_ws(' ', station, tp, log_date, units, tests, retested_units),"
        " ',' ORDER BY log_date) FROM ats.daily_summary";
    EXPECT_EQ(One(c, summary), "line-1 PSU 2024-03-01 2 2 0,line-1 PSU 2024-03-02 1 1 1,"
                               "line-1 PSU 2024-03-03 2 3 1");
    EXPECT_EQ(One(c, "SELECT string_agg(concat_ws(' ', u.station, u.tp, u.log_date, serial_no,"
                     " retest_times, m.path), ',' ORDER BY serial_no, retest_times)"
                     " FROM ats.unit_test u JOIN ats.manifest m USING (file_id)"
                     " WHERE serial_no LIKE 'SN01%' AND u.log_date IS NOT NULL"),
              "line-1 PSU 2024-03-03 SN010 1 Log/PSU/PSU@20240303.mdb,"
              "line-1 PSU 2024-03-03 SN010 2 Log/PSU/PSU@20240303.mdb,"
              "line-1 PSU 2024-03-03 SN011 1 Log/PSU/PSU@20240303.mdb");
    EXPECT_EQ(One(c, "SELECT string_agg(column_name || ':' || data_type, ',' ORDER BY"
                     " ordinal_position) FROM information_schema.columns WHERE table_schema ="
                     " 'ats' AND table_name = 'unit_test'"),
              "station:text,tp:text,log_date:date,serial_no:text,retest_times:integer,"
              "file_id:bigint");
    EXPECT_EQ(Indexes(c), "HeadInfoSet: SerialNo\n"
                          "HeadInfoSet: file_id\n"
                          "HeadInfoSet: station,tp,log_date\n"
                          "SPCVar: file_id\n"
                          "SPCVar: station,tp,log_date\n"
                          "TPInfo: file_id\n"
                          "TPInfo: station,tp,log_date\n"
                          "UUTRetest: file_id\n"
                          "UUTRetest: station,tp,log_date\n");
    // One unit's history through the view is a lookup in the serial number's index.
    c.Exec("SET enable_seqscan = off");
    std::string plan;
    for (auto& row : c.Query("EXPLAIN SELECT * FROM ats.unit_test WHERE serial_no = 'SN010'"))
        plan += *row[0] + "\n";
    EXPECT_NE(plan.find("HeadInfoSet_SerialNo_idx"), std::string::npos) << plan;
    c.Exec("RESET enable_seqscan");

    // A database an earlier version made, without views and indexes, gets them on the next
    // run, though no file changed.
    c.Exec("DROP VIEW ats.daily_summary; DROP VIEW ats.unit_test; DROP TABLE ats.log_summary;"
           " DROP INDEX ats_log.\"HeadInfoSet_SerialNo_idx\","
           " ats_log.\"SPCVar_station_tp_log_date_idx\"");
    r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 0) << r.out;
    EXPECT_NE(Indexes(c).find("SPCVar: station,tp,log_date"), std::string::npos);
    EXPECT_NE(Indexes(c).find("HeadInfoSet: SerialNo"), std::string::npos);
    EXPECT_EQ(One(c, summary), "line-1 PSU 2024-03-01 2 2 0,line-1 PSU 2024-03-02 1 1 1,"
                               "line-1 PSU 2024-03-03 2 3 1");
    // The day's rows are read from ats.log_summary, a row per log database, the copy's too.
    const std::string summaryRows = "SELECT string_agg(concat_ws(' ', m.path, s.units, s.tests,"
                                    " s.retested_units), ',' ORDER BY m.path) FROM"
                                    " ats.log_summary s JOIN ats.manifest m USING (file_id)";
    const std::string expectedRows =
        "Log/PSU/PSU@20240301.mdb 2 2 0,Log/PSU/PSU@20240302.mdb 1 1 1,"
        "Log/PSU/PSU@20240303 - Copy.mdb 2 3 1,Log/PSU/PSU@20240303.mdb 2 3 1";
    EXPECT_EQ(One(c, summaryRows), expectedRows);

    // The version before counted each day in the view: its database keeps that view and has
    // no ats.log_summary until the next run fills it.
    c.Exec("DROP VIEW ats.daily_summary; DROP TABLE ats.log_summary;"
           " CREATE VIEW ats.daily_summary AS SELECT station, tp, log_date,"
           " count(DISTINCT serial_no) AS units, count(*) AS tests,"
           " count(DISTINCT serial_no) FILTER (WHERE retest_times > 1) AS retested_units"
           " FROM ats.unit_test WHERE log_date IS NOT NULL"
           " GROUP BY station, tp, log_date, file_id");
    r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 0) << r.out;
    EXPECT_EQ(One(c, summaryRows), expectedRows);
    EXPECT_EQ(One(c, "SELECT EXISTS (SELECT 1 FROM pg_depend d JOIN pg_rewrite w"
                     " ON w.oid = d.objid WHERE w.ev_class = 'ats.daily_summary'::regclass"
                     " AND d.refobjid = 'ats.log_summary'::regclass)"),
              "t");

    // A file whose [RetestTimes] is text widens the column under the view, which still counts.
    jet::Table head =
        Tab("HeadInfoSet", {{"SerialNo", ColType::Text, 20}, {"RetestTimes", ColType::Text, 10}},
            {{T("SN020"), T("3")}, {T("SN021"), T("1")}});
    st::LogDb textual;
    textual.date = "20240304";
    textual.bytes = jet::BuildDatabase({head});
    st.WriteLog(textual);
    r = Export(st.Root(), db);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(One(c, "SELECT data_type FROM information_schema.columns WHERE table_schema ="
                     " 'ats_log' AND table_name = 'HeadInfoSet' AND column_name = 'RetestTimes'"),
              "text");
    EXPECT_EQ(One(c, "SELECT concat_ws(' ', units, tests, retested_units) FROM"
                     " ats.daily_summary WHERE log_date = '2024-03-04'"),
              "2 2 1");
    EXPECT_EQ(One(c, "SELECT sum(retest_times) FROM ats.unit_test WHERE log_date IS NOT NULL"),
              "12");

    // A day loaded again replaces its summary row.
    st.WriteLog(Day("20240303", {{"SN012", 1, std::vector<jet::Value>(7, kNull)}}, {}));
    r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 1) << r.out;
    EXPECT_EQ(One(c, summary), "line-1 PSU 2024-03-01 2 2 0,line-1 PSU 2024-03-02 1 1 1,"
                               "line-1 PSU 2024-03-03 1 1 0,line-1 PSU 2024-03-04 2 2 1");
}

// Yield by attempt: ats.yield_by_attempt against a count made here from the rows written.
struct YieldTest {
    std::string date; // of the log database; empty for a station's copy of a day
    std::string serial;
    std::optional<int> retest;
    bool passed;
};

// The rows of each log database, in the order they are written.
const std::vector<YieldTest> kYieldTests = {
    {"20240301", "SN001", 1, true},
    {"20240301", "SN002", 1, false},
    // Two rows with RetestTimes 1: the first is attempt 1, the later one the last test.
    {"20240301", "SN009", 1, false},
    {"20240301", "SN009", 1, true},
    {"20240302", "SN003", 2, true}, // first tested before the data: carried in
    {"20240302", "SN004", 1, true},
    {"20240302", "SN005", 1, false},
    {"20240303", "SN002", 2, true},  // fails attempt 1, passes attempt 2
    {"20240303", "SN004", 2, false}, // its last test fails after a pass
    {"20240303", "SN005", 2, false},
    {"20240303", "SN006", {}, true}, // no retest count: carried in
    {"20240303", "SN003", 3, false},
    {"20240304", "SN005", 3, true}, // passes, but after attempt 2
    {"20240304", "SN010", 1, true},
    // A station's copy of a day, which must not count: it would make SN004 pass at last and
    // bring SN011 into the cohort.
    {"", "SN004", 3, true},
    {"", "SN011", 1, true},
};

std::string YieldResult(bool passed, const std::string& column) {
    if (column == "Passed")
        return passed ? "1" : "0";
    return passed ? "PASS" : "FAIL";
}

// The figures by the definition, counted over the rows above: "first_tested carried_in
// first_pass second_pass final_pass carried_in_passed" and the three yields to 4 places, or
// nothing when no unit was tested in the period.
std::string YieldByAttempt(const std::string& since, const std::string& until,
                           const std::string& column, const std::string& passValue) {
    struct Unit {
        const YieldTest* attempt1 = nullptr;
        bool retestPassed = false;
        const YieldTest* last = nullptr;
    };
    std::map<std::string, Unit> units;
    auto passes = [&](const YieldTest* t) {
        return t && YieldResult(t->passed, column) == passValue;
    };
    for (const YieldTest& t : kYieldTests) {
        if (t.date.empty() || t.date < since || t.date > until)
            continue;
        Unit& u = units[t.serial];
        if (t.retest == 1 && (!u.attempt1 || t.date < u.attempt1->date))
            u.attempt1 = &t;
        if (t.retest == 2 && passes(&t))
            u.retestPassed = true;
        // A later row of the same date and count is the later test.
        auto key = [](const YieldTest* x) {
            return std::make_pair(x->date, x->retest.value_or(-1));
        };
        if (!u.last || key(&t) >= key(u.last))
            u.last = &t;
    }
    if (units.empty())
        return "";
    int firstTested = 0, carriedIn = 0, firstPass = 0, secondPass = 0, finalPass = 0,
        carriedInPassed = 0;
    for (auto& [serial, u] : units) {
        if (!u.attempt1) {
            ++carriedIn;
            carriedInPassed += passes(u.last);
            continue;
        }
        ++firstTested;
        firstPass += passes(u.attempt1);
        secondPass += passes(u.attempt1) || u.retestPassed;
        finalPass += passes(u.last);
    }
    auto yield = [&](int n) {
        char s[16];
        std::snprintf(s, sizeof s, "%.4f", static_cast<double>(n) / firstTested);
        return firstTested ? std::string(s) : std::string("null");
    };
    return std::to_string(firstTested) + " " + std::to_string(carriedIn) + " " +
           std::to_string(firstPass) + " " + std::to_string(secondPass) + " " +
           std::to_string(finalPass) + " " + std::to_string(carriedInPassed) + " " +
           yield(firstPass) + " " + yield(secondPass) + " " + yield(finalPass);
}

// What the function gives for a period, in the form above.
std::string YieldFromServer(PgConnection& c, const std::string& since, const std::string& until,
                            const Cell& column, const Cell& passValue, const Cell& tp = {}) {
    std::string s;
    for (auto& r : c.Query("SELECT station, tp, concat_ws(' ', first_tested, carried_in,"
                           " coalesce(first_pass::text, 'null'), coalesce(second_pass::text,"
                           " 'null'), coalesce(final_pass::text, 'null'),"
                           " coalesce(carried_in_passed::text, 'null'),"
                           " coalesce(round(first_pass_yield, 4)::text, 'null'),"
                           " coalesce(round(second_pass_yield, 4)::text, 'null'),"
                           " coalesce(round(final_yield, 4)::text, 'null'))"
                           " FROM ats.yield_by_attempt($1::date, $2::date, $3, $4, tp_name => $5)",
                           {since, until, column, passValue, tp})) {
        EXPECT_EQ(*r[0] + " " + *r[1], "line-1 PSU");
        s += (s.empty() ? "" : "\n") + *r[2];
    }
    return s;
}

// A date of the form the table above uses as the server's.
std::string IsoDate(const std::string& d) {
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

TEST(Export, YieldByAttempt) {
    Station st;
    std::map<std::string, std::vector<st::HeadRow>> days;
    for (const YieldTest& t : kYieldTests)
        days[t.date].push_back(
            {t.serial,
             t.retest,
             {kNull, t.passed, T(t.passed ? "PASS" : "FAIL"), kNull, kNull, kNull, kNull}});
    for (auto& [date, heads] : days) {
        if (date.empty())
            st::WriteLogDb(st.dir.path() / "Log/PSU/PSU@20240304 - Copy.mdb",
                           Day("20240304", heads, {}));
        else
            st.WriteLog(Day(date, heads, {}));
    }
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PgConnection c(db);
    ASSERT_EQ(One(c, "SELECT count(*) FROM ats.unit_test WHERE log_date IS NULL"), "2");

    // Over the whole data, by the Yes/No column: SN001, SN002, SN004, SN005, SN009 and SN010
    // first tested; SN003 and SN006 carried in, of which SN006 passed at last.
    EXPECT_EQ(YieldByAttempt("20240301", "20240304", "Passed", "1"),
              "6 2 3 4 5 1 0.5000 0.6667 0.8333");

    struct Period {
        const char* since;
        const char* until;
    };
    const Period periods[] = {{"20240301", "20240304"}, {"20240303", "20240304"},
                              {"20240302", "20240302"}, {"20240301", "20240301"},
                              {"20240304", "20240304"}, {"20240305", "20240331"}};
    const std::pair<const char*, const char*> results[] = {
        {"Passed", "1"}, {"Passed", "0"}, {"Remark", "PASS"}, {"Remark", "FAIL"}};
    for (const Period& p : periods) {
        for (auto [column, value] : results)
            EXPECT_EQ(YieldFromServer(c, IsoDate(p.since), IsoDate(p.until), column, value),
                      YieldByAttempt(p.since, p.until, column, value))
                << p.since << "-" << p.until << " " << column << " = " << value;
        // Without a result column only the units are counted.
        const std::string units = YieldByAttempt(p.since, p.until, "Passed", "1");
        EXPECT_EQ(YieldFromServer(c, IsoDate(p.since), IsoDate(p.until), {}, {}),
                  units.empty() ? ""
                                : units.substr(0, units.find(' ', units.find(' ') + 1)) +
                                      " null null null null null null null")
            << p.since << "-" << p.until;
    }
    // Names are matched ignoring letter case; a program filter.
    EXPECT_EQ(YieldFromServer(c, "2024-03-01", "2024-03-04", "remark", "PASS", "PSU"),
              YieldByAttempt("20240301", "20240304", "Remark", "PASS"));
    EXPECT_EQ(YieldFromServer(c, "2024-03-01", "2024-03-04", "Passed", "1", "Other"), "");
    for (const char* station : {"line-1", "line-2"})
        EXPECT_EQ(One(c, std::string("SELECT coalesce(sum(first_tested), 0) FROM"
                                     " ats.yield_by_attempt('2024-03-01', '2024-03-04',"
                                     " station_name => '") +
                             station + "')"),
                  station == std::string("line-1") ? "6" : "0");

    // A result column it does not have, however named, is refused with its name.
    for (const char* column :
         {"Result", "station", "log_date", "x\"; DROP TABLE ats.manifest; --"}) {
        try {
            c.Query("SELECT * FROM ats.yield_by_attempt('2024-03-01', '2024-03-04', $1, '1')",
                    {std::string(column)});
            ADD_FAILURE() << column << " was accepted";
        } catch (const cli::pg::PgError& e) {
            EXPECT_NE(std::string(e.what()).find("[HeadInfoSet] has no column"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(One(c, "SELECT count(*) > 0 FROM ats.manifest"), "t");
    for (const char* call : {"ats.yield_by_attempt('2024-03-01', '2024-03-04', 'Passed')",
                             "ats.yield_by_attempt('2024-03-01', NULL, 'Passed', '1')"})
        EXPECT_THROW(c.Query(std::string("SELECT * FROM ") + call), cli::pg::PgError) << call;

    // A database of an earlier version, without the function or with one that counts
    // otherwise, gets this one on the next run, though no file changed.
    const std::string expected = YieldFromServer(c, "2024-03-01", "2024-03-04", "Passed", "1");
    c.Exec("DROP FUNCTION ats.yield_by_attempt");
    r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 0) << r.out;
    EXPECT_EQ(YieldFromServer(c, "2024-03-01", "2024-03-04", "Passed", "1"), expected);
    c.Exec("CREATE OR REPLACE FUNCTION ats.yield_by_attempt(since date, until date,"
           " result_column text DEFAULT NULL, pass_value text DEFAULT NULL,"
           " station_name text DEFAULT NULL, tp_name text DEFAULT NULL)"
           " RETURNS TABLE (station text, tp text, first_tested bigint, carried_in bigint,"
           " first_pass bigint, second_pass bigint, final_pass bigint, carried_in_passed bigint,"
           " first_pass_yield numeric, second_pass_yield numeric, final_yield numeric)"
           " LANGUAGE plpgsql AS $$ BEGIN RETURN; END $$");
    r = Export(st.Root(), db);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(YieldFromServer(c, "2024-03-01", "2024-03-04", "Passed", "1"), expected);
}

TEST(Export, HostileNamesStayNames) {
    testkit::TempDir dir;
    const std::string evilTable = "x\"; DROP TABLE ats.manifest; --";
    const std::string longA(70, 'a');
    const std::string longB = std::string(70, 'a') + "b";
    jet::WriteDatabase(
        dir.path() / "Log/T'P/T'P@20240101.mdb",
        {Tab(evilTable,
             {{"a\"b", ColType::Text, 20},
              {"Robert'); DROP TABLE ats.manifest;--", ColType::Integer},
              {"station", ColType::Text, 20},
              {"  spaced \xE5\x90\x8D", ColType::Text, 20}},
             {{T("q\"uote"), I(1), T("from the file"), T("\\N")}}),
         Tab("manifest", {{longA.substr(0, 64), ColType::Integer}, {"ID", ColType::Integer}},
             {{I(1), I(2)}})});
    // Names PostgreSQL would cut to the same 63 bytes stay apart.
    jet::WriteDatabase(dir.path() / "Log/T'P/T'P@20240102.mdb",
                       {Tab("manifest",
                            {{longA.substr(0, 64), ColType::Integer},
                             {longB.substr(0, 63) + "c", ColType::Integer}},
                            {{I(3), I(4)}})});
    const std::string db = FreshDatabase();
    auto r = Export(dir.path().string(), db);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats.manifest"), "2");
    auto rows = c.Query("SELECT tp, station, \"a\"\"b\", \"Robert'); DROP TABLE ats.manifest;--\","
                        " station_, \"  spaced \xE5\x90\x8D\" FROM ats_log." +
                        c.QuoteIdent(evilTable));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "T'P");
    EXPECT_EQ(*rows[0][1], "line-1");
    EXPECT_EQ(*rows[0][2], "q\"uote");
    EXPECT_EQ(*rows[0][3], "1");
    EXPECT_EQ(*rows[0][4], "from the file");
    EXPECT_EQ(*rows[0][5], "\\N");
    // The file's own [manifest] lands among the log tables, apart from ours.
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats_log.manifest"), "2");
    EXPECT_EQ(One(c, "SELECT count(*) FROM information_schema.columns WHERE table_schema ="
                     " 'ats_log' AND table_name = 'manifest'"),
              "7");
}

std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// A station writes names in its code page. They reach the server as UTF-8 (converted with
// --codepage, else with U+FFFD for each byte that is not UTF-8); the manifest keeps the name as
// found, so two names that read the same as text stay two files.
TEST(Export, NamesInTheStationsCodePage) {
    const std::string prufCp1252 = "Pr\xFC"
                                   "f";
    const std::string prxfCp1252 = "Pr\xFD"
                                   "f";             // differs only in the byte not UTF-8
    const std::string testGbk = "\xB2\xE2\xCA\xD4"; // "测试" in GBK
    const std::string fffd = "\xEF\xBF\xBD";        // U+FFFD
    struct Case {
        std::vector<std::string> codepage;
        std::vector<std::pair<std::string, std::string>> names; // as found, as the server has it
    } cases[] = {
        {{},
         {{prufCp1252, "Pr" + fffd + "f"},
          {prxfCp1252, "Pr" + fffd + "f"},
          {testGbk, fffd + fffd + fffd + fffd}}},
        {{"--codepage", "CP1252"},
         {{prufCp1252, "Pr\xC3\xBC"
                       "f"},
          {prxfCp1252, "Pr\xC3\xBD"
                       "f"}}},
        {{"--codepage", "CP936"}, {{testGbk, "\xE6\xB5\x8B\xE8\xAF\x95"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.codepage.empty() ? "no code page" : k.codepage[1]);
        Station st;
        const fs::path root = st.dir.path();
        for (const auto& [name, text] : k.names) {
            fs::copy_file(root / "Program/PSU.prg", root / "Program" / (name + ".prg"));
            fs::create_directories(root / "Log" / name);
            fs::copy_file(root / "Log/PSU/TestInfo.mdb", root / "Log" / name / "TestInfo.mdb");
            fs::copy_file(st.LogPath("20240301"), root / "Log" / name / (name + "@20240301.mdb"));
        }
        const std::string db = FreshDatabase();
        std::vector<std::string> args = k.codepage;
        args.push_back("--json");
        auto r = Export(st.Root(), db, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const int loaded = Count(r, "loaded");

        PgConnection c(db);
        std::map<std::string, int> programs; // text -> names that read so
        for (const auto& [name, text] : k.names) {
            ++programs[text];
            const std::string log = "Log/" + name + "/" + name + "@20240301.mdb";
            EXPECT_EQ(One(c, "SELECT path FROM ats.manifest WHERE path_bytes = decode('" +
                                 Hex(log) + "', 'hex')"),
                      "Log/" + text + "/" + text + "@20240301.mdb");
            EXPECT_EQ(One(c, "SELECT tp FROM ats.manifest WHERE path_bytes = decode('" +
                                 Hex("Program/" + name + ".prg") + "', 'hex')"),
                      text);
        }
        for (const auto& [text, n] : programs) {
            const std::vector<Cell> tp = {text};
            EXPECT_EQ(*c.Query("SELECT count(*) FROM ats_log.\"HeadInfoSet\" WHERE tp = $1", tp)
                           .at(0)
                           .at(0),
                      std::to_string(2 * n))
                << text;
            EXPECT_EQ(
                *c.Query("SELECT count(*) FROM ats.test_program WHERE tp = $1", tp).at(0).at(0),
                std::to_string(n))
                << text;
            EXPECT_EQ(
                *c.Query("SELECT count(*) FROM ats.test_sequence WHERE tp = $1", tp).at(0).at(0),
                std::to_string(2 * n))
                << text;
        }

        // Nothing twice: the next run finds every file as it was.
        const std::string rows = One(c, "SELECT count(*) FROM ats_log.\"HeadInfoSet\"");
        r = Export(st.Root(), db, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Count(r, "loaded"), 0) << r.out;
        EXPECT_EQ(Count(r, "unchanged"), loaded) << r.out;
        EXPECT_EQ(One(c, "SELECT count(*) FROM ats_log.\"HeadInfoSet\""), rows);
    }
}

// --tp takes a program as the export names it in its rows (converted with --codepage): the
// files its name has on disk are the ones loaded. A name shown alike for two programs is no guess.
TEST(Export, TestProgramNamedAsShown) {
    Station st;
    const fs::path root = st.dir.path();
    for (const std::string name : {"Pr\xFC"
                                   "f",
                                   "Pr\xFD"
                                   "f"}) {
        fs::copy_file(root / "Program/PSU.prg", root / "Program" / (name + ".prg"));
        fs::create_directories(root / "Log" / name);
        fs::copy_file(st.LogPath("20240301"), root / "Log" / name / (name + "@20240301.mdb"));
    }
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db,
                    {"--codepage", "CP1252", "--tp",
                     "Pr\xC3\xBC"
                     "f"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT string_agg(path, ',' ORDER BY path) FROM ats.manifest WHERE kind <>"
                     " 'catalogue'"),
              "Log/Pr\xC3\xBC"
              "f/Pr\xC3\xBC"
              "f@20240301.mdb,Program/Pr\xC3\xBC"
              "f.prg");

    r = Export(st.Root(), FreshDatabase(),
               {"--tp", "Pr\xEF\xBF\xBD"
                        "f"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("fits several programs as shown: \"Pr\\xFCf\", \"Pr\\xFDf\""),
              std::string::npos)
        << r.err;
}

// A manifest written before names were kept as bytes knew files by their (UTF-8) path: it gains
// the bytes and the next run finds every file as it was.
TEST(Export, ManifestOfAnEarlierVersionKeepsItsFiles) {
    Station st;
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int loaded = Count(r, "loaded");
    PgConnection c(db);
    c.Exec("DROP INDEX ats.manifest_station_path_bytes;"
           "ALTER TABLE ats.manifest DROP COLUMN path_bytes, ADD UNIQUE (station, path)");
    const std::string before = ManifestState(c);

    r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 0) << r.out;
    EXPECT_EQ(Count(r, "unchanged"), loaded) << r.out;
    EXPECT_EQ(ManifestState(c), before);
    EXPECT_EQ(One(c, "SELECT count(*) FROM ats.manifest WHERE path_bytes <> convert_to(path,"
                     " 'UTF8')"),
              "0");
    // Names are unique by their bytes now, no longer by their text.
    EXPECT_EQ(One(c, "SELECT count(*) FROM pg_constraint WHERE conname ="
                     " 'manifest_station_path_key'"),
              "0");
}

TEST(Export, FiltersByTestProgramAndDate) {
    Station st;
    st::WriteLogDb(st.dir.path() / "Log/Other/Other@20240310.mdb",
                   Day("20240310", {}, st::SequenceRows({"Voltage"})));
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db, {"--tp", "psu", "--since", "2024-03-02"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT string_agg(path, ',' ORDER BY path) FROM ats.manifest WHERE kind <>"
                     " 'catalogue'"),
              "Log/PSU/PSU@20240302.mdb,Log/PSU/TestInfo.mdb,Program/PSU.prg");
    // Without the filters the rest follows, and what is in stays. The user database was not
    // recorded under --tp (programs left out were not read with it), so it is read now, and the
    // programs with it.
    const std::string firstRun = One(c, "SELECT max(loaded_at)::text FROM ats.manifest");
    r = Export(st.Root(), db, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r, "loaded"), 4) << r.out;
    EXPECT_EQ(One(c, "SELECT string_agg(path, ',' ORDER BY path) FROM ats.manifest WHERE"
                     " loaded_at > '" +
                         firstRun + "'"),
              "Data/Db/UserManage.mdb,Log/Other/Other@20240310.mdb,Log/PSU/PSU@20240301.mdb,"
              "Program/PSU.prg");
}

// A file of a program whose name only starts like this one's, in this one's log folder, is not
// one of its logs: the library would never read it as one.
TEST(Export, OnlyTheProgramsOwnLogs) {
    Station st;
    for (const char* name : {"PSU2@20240305.mdb", "PSU_20240306.mdb", "PSU@2024030.mdb"})
        st::WriteLogDb(st.dir.path() / "Log/PSU" / name,
                       Day("20240305", {}, st::SequenceRows({"Voltage"})));
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PgConnection c(db);
    EXPECT_EQ(One(c, "SELECT string_agg(path, ',' ORDER BY path) FROM ats.manifest WHERE tp ="
                     " 'PSU'"),
              "Log/PSU/PSU@20240301.mdb,Log/PSU/PSU@20240302.mdb,Log/PSU/TestInfo.mdb,"
              "Program/PSU.prg");
}

// Faults: the server or the user stopping a run, and connections that fail before anything is
// written. Each run that was stopped is followed by one that must leave what a clean load leaves.

// The station of Station with many more log days, so a run takes long enough to be stopped in
// the middle of it.
struct LongStation : Station {
    static constexpr int kDays = 80;
    LongStation() {
        std::vector<st::SpcRow> rows;
        for (int i = 0; i < 2000; ++i)
            rows.push_back({i, "Vout", "Voltage", std::to_string(12.0 + i % 7 * 0.01)});
        for (int d = 0; d < kDays; ++d) {
            char date[16];
            std::snprintf(date, sizeof date, "2023%02d%02d", 1 + d / 28, 1 + d % 28);
            std::vector<st::HeadRow> heads;
            for (int u = 0; u < 20; ++u)
                heads.push_back({"L" + std::to_string(d * 100 + u), 1 + u % 2,
                                 std::vector<jet::Value>(7, kNull)});
            WriteLog(Day(date, heads, rows));
        }
    }
};

// Every file's rows in every log table, the manifest's rows and the catalogue's counts: what a
// load leaves, whenever and in whatever order it was made. Also fails the test when a manifest
// row's counts differ from the rows its file left, or a row has no manifest row.
std::string LoadState(PgConnection& c) {
    std::string s;
    for (auto& t : c.Query("SELECT table_name FROM information_schema.tables WHERE table_schema"
                           " = 'ats_log' AND table_type = 'BASE TABLE' ORDER BY 1")) {
        const std::string q = "ats_log." + c.QuoteIdent(*t[0]);
        for (auto& r : c.Query("SELECT coalesce(m.path, '(no manifest row)'), count(*) FROM " + q +
                               " x LEFT JOIN ats.manifest m USING (file_id) GROUP BY 1 ORDER BY 1"))
            s += *t[0] + " " + *r[0] + " " + *r[1] + "\n";
        auto mismatches =
            c.Query("SELECT m.path, (m.row_counts ->> $1)::bigint, count(x.file_id) FROM"
                    " ats.manifest m LEFT JOIN " +
                        q +
                        " x USING (file_id) WHERE m.row_counts ? $1 GROUP BY m.path, m.row_counts"
                        " HAVING (m.row_counts ->> $1)::bigint <> count(x.file_id)",
                    {*t[0]});
        for (auto& r : mismatches)
            ADD_FAILURE() << *r[0] << " " << *t[0] << ": the manifest says " << *r[1]
                          << " rows, the table holds " << *r[2];
    }
    for (auto& r : c.Query("SELECT path, kind, row_counts::text FROM ats.manifest ORDER BY path"))
        s += *r[0] + " " + *r[1] + " " + *r[2] + "\n";
    // A log database's summary row is there exactly when its rows are, and counts them.
    for (auto& r :
         c.Query("SELECT coalesce(m.path, '(no manifest row)'),"
                 " concat_ws(' ', s.units, s.tests, s.retested_units) FROM"
                 " ats.log_summary s LEFT JOIN ats.manifest m USING (file_id) ORDER BY 1"))
        s += "log_summary " + *r[0] + " " + *r[1] + "\n";
    for (auto& r :
         c.Query("SELECT file_id, s.units, u.units FROM (SELECT file_id, count(DISTINCT serial_no)"
                 " AS units, count(*) AS tests, count(DISTINCT serial_no) FILTER (WHERE"
                 " retest_times > 1) AS retested FROM ats.unit_test GROUP BY file_id) u"
                 " FULL JOIN ats.log_summary s USING (file_id) WHERE s.units IS DISTINCT FROM"
                 " u.units OR s.tests IS DISTINCT FROM u.tests OR s.retested_units IS DISTINCT"
                 " FROM u.retested"))
        ADD_FAILURE() << "file " << *r[0] << ": the summary counts " << r[1].value_or("no row")
                      << " units, its rows " << r[2].value_or("none");
    for (const char* t : {"test_item", "test_item_var", "data_type", "vector_type", "vector_item",
                          "test_program", "test_sequence"})
        s += std::string(t) + " " + One(c, std::string("SELECT count(*) FROM ats.") + t) + "\n";
    return s;
}

// Waits until a run in progress has committed at least n log databases.
void WaitForLogsLoaded(const std::string& conninfo, int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            PgConnection c(conninfo);
            if (std::stoi(One(c, "SELECT count(*) FROM ats.manifest WHERE kind = 'log'")) >= n)
                return;
        } catch (const cli::pg::PgError&) {
            // The run has not made the manifest yet.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the run did not load " << n << " log databases in time";
}

void WaitUntil(PgConnection& c, const std::string& condition) {
    for (int i = 0; i < 500 && One(c, condition) != "t"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(One(c, condition), "t") << condition;
}

int LogsLoaded(const std::string& conninfo) {
    PgConnection c(conninfo);
    return std::stoi(One(c, "SELECT count(*) FROM ats.manifest WHERE kind = 'log'"));
}

// Log databases and TestInfo.mdb files committed.
int ProgramFilesLoaded(const std::string& conninfo) {
    PgConnection c(conninfo);
    return std::stoi(
        One(c, "SELECT count(*) FROM ats.manifest WHERE kind IN ('log', 'test_info')"));
}

std::vector<std::string> ExportArgs(const std::string& root, const std::string& conninfo) {
    return {"--root", root, "export", "--to", conninfo, "--station-name", "line-1"};
}

// The state a clean load of the station leaves, loaded into a database of its own.
std::string CleanLoad(testkit::PgServer& server, const std::string& root, const std::string& db) {
    {
        PgConnection admin(server.Conninfo());
        admin.Exec("CREATE DATABASE " + db);
    }
    auto r = Export(root, server.Conninfo(db));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    PgConnection c(server.Conninfo(db));
    return LoadState(c);
}

TEST(ExportFaults, ServerStopMidRunThenTheNextRunLoadsTheRest) {
    LongStation st;
    testkit::PgServer server; // its own: this test stops it
    const std::string expected = CleanLoad(server, st.Root(), "clean");
    {
        PgConnection admin(server.Conninfo());
        admin.Exec("CREATE DATABASE plant");
    }
    const std::string plant = server.Conninfo("plant");

    testkit::ToolProcess run(ATSREPORT_TOOL_PATH, ExportArgs(st.Root(), plant));
    WaitForLogsLoaded(plant, 3);
    server.Stop("immediate");
    auto r = run.Wait();
    server.Start();
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("atsreport: lost the connection to PostgreSQL"), std::string::npos)
        << r.err;
    EXPECT_LT(LogsLoaded(plant), LongStation::kDays + 1)
        << "the run ended before the server stopped";
    // The program's TestInfo.mdb may have been loaded before its logs or not at all.
    const int before = ProgramFilesLoaded(plant);
    {
        PgConnection c(plant);
        LoadState(c); // the manifest matches the tables after the crash
    }

    r = Export(st.Root(), plant, {"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The long program's days and TestInfo.mdb, and the other program's two days.
    EXPECT_EQ(Count(r, "loaded"), LongStation::kDays + 3 - before) << r.out;
    PgConnection c(plant);
    EXPECT_EQ(LoadState(c), expected);
}

TEST(ExportFaults, SignalRollsBackAndTheNextRunLoadsTheRest) {
    LongStation st;
    const std::string expected = CleanLoad(Server(), st.Root(), "signal_clean");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        const std::string db = FreshDatabase();
        testkit::ToolProcess run(ATSREPORT_TOOL_PATH, ExportArgs(st.Root(), db));
        WaitForLogsLoaded(db, 3);
        run.Signal(signal);
        auto r = run.Wait();
        EXPECT_EQ(r.signal, 0) << "the tool did not handle the signal";
        EXPECT_EQ(r.exitCode, 128 + signal) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(signal == SIGINT ? "interrupted by SIGINT" : "interrupted by SIGTERM"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("rolled back"), std::string::npos) << r.err;
        EXPECT_LT(LogsLoaded(db), LongStation::kDays + 1) << "the run ended before the signal";
        PgConnection c(db);
        LoadState(c); // the manifest matches the tables
        // The server ends the tool's session a moment after the tool has gone.
        WaitUntil(c, "SELECT count(*) = 0 FROM pg_stat_activity WHERE datname ="
                     " current_database() AND pid <> pg_backend_pid()");

        r = Export(st.Root(), db);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(LoadState(c), expected);
    }
}

// A connection that fails, a database that is not there, a role that may not create schemas:
// one line, exit 1, nothing written.
TEST(ExportFaults, RefusedConnectionsWriteNothing) {
    Station st;
    const std::string db = FreshDatabase();
    {
        PgConnection admin(db);
        admin.Exec("DROP ROLE IF EXISTS visitor; CREATE ROLE visitor LOGIN");
    }
    struct Case {
        std::string conninfo;
        std::string err;
    } cases[] = {
        {"host=/nonexistent-folder dbname=x", "cannot connect to PostgreSQL"},
        {Server().Conninfo("no_such_database"), "database \"no_such_database\" does not exist"},
        {db + " user=visitor", "cannot create the export's schemas and tables: permission denied"},
    };
    for (const Case& c : cases) {
        auto r = Export(st.Root(), c.conninfo);
        EXPECT_EQ(r.exitCode, 1) << c.conninfo;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("atsreport: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    PgConnection admin(db);
    EXPECT_EQ(One(admin, "SELECT count(*) FROM pg_namespace WHERE nspname IN ('ats', 'ats_log')"),
              "0");
    EXPECT_EQ(One(admin, "SELECT count(*) FROM pg_database WHERE datname = 'no_such_database'"),
              "0");

    // Schemas an administrator made for the role: the role needs no right to create schemas.
    admin.Exec("CREATE SCHEMA ats AUTHORIZATION visitor; CREATE SCHEMA ats_log AUTHORIZATION"
               " visitor");
    auto r = Export(st.Root(), db + " user=visitor");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(One(admin, "SELECT count(*) FROM ats_log.\"HeadInfoSet\""), "3");
}

TEST(Export, ToolErrors) {
    Station st;
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int exitCode;
    } cases[] = {
        {{"--root", st.Root(), "export", "--to", "host=/nonexistent-folder dbname=x"},
         "cannot connect to PostgreSQL",
         1},
        {{"--root", st.Root() + "/missing", "export", "--to", Server().Conninfo()},
         "no such folder",
         1},
        // Arguments the command cannot work with are usage errors, as the parser's own.
        {{"--root", st.Root(), "export", "--to", Server().Conninfo(), "--since", "2024-13-01"},
         "2024-13-01 is not a calendar date",
         2},
        // Without --root the current folder is the root: the tests' is no station.
        {{"export", "--to", Server().Conninfo()},
         "the current folder is no station's data root",
         1},
        {{"--root", st.Root(), "export", "--to", Server().Conninfo(), "--tp", "PSU", "--tp",
          "NOPE"},
         "the station has no test program \"NOPE\" (--tp)",
         1},
        {{"--root", st.Root(), "export", "--to", Server().Conninfo(), "--tp", "NOPE", "--since",
          "2024-03-02"},
         "no test program \"NOPE\"",
         1},
    };
    for (const Case& c : cases) {
        auto r = testkit::RunTool(ATSREPORT_TOOL_PATH, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // A program the station has, though none of its log databases is that recent, is no error.
    const std::string db = FreshDatabase();
    auto r = Export(st.Root(), db, {"--tp", "psu", "--since", "2030-01-01"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("psu logged nothing since 20300101; its logs run from 20240301 to "),
              std::string::npos)
        << r.err;
}

} // namespace
