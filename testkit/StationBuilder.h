// StationBuilder: writes a whole data root from one compact description, the fixture of the
// selection and query tests, the benchmarks, the demo and the export tests.
//
// Layout written under root (the stations' folder names):
//   Data/Db/SysTi_N.mdb, UserTi_N.mdb, Vector.mdb   catalogues, when described
//   Data/Db/UserManage.mdb                          [Test Program], password protected
//   Program/<tp>.prg                                one per program with a file
//   Log/<tp>/TestInfo.mdb                           [TPInfo] and [UUTRetest]
//   Log/<tp>/<tp>@<date>.mdb                        [HeadInfoSet] and [SPCVar], one per log day
//
// Every table and file can be left out or replaced by raw bytes, so a test can describe exactly
// the damage it needs. Texts are UTF-8; std::nullopt writes a Null.
#pragma once

#include "testkit/CatalogueWriter.h"
#include "testkit/JetWriter.h"

#include <atsreport/DocumentRecords.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TpDocument;

namespace testkit::station {

using Text = std::optional<std::string>; // Null when empty
using Int = std::optional<int>;          // Null when empty

// The password of the stations' user database; the library opens it with ";OIU=1725".
inline constexpr const char* kUserDbPassword = "1725";

// A date (and time) as the Jet writer stores it.
jet::JetDate Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// ---- Program/<tp>.prg ----

// The document fields the selection reads; anything else through `edit`.
struct ProgramFile {
    std::string modelName{};
    int loadCount = 1;
    std::vector<std::string> loadNames = {"Output 1"}; // slots 0.. (at most 32)
    int lampCount = 1;
    std::uint8_t uutMode = 0;         // 1 or 2 with uutHeaderMark 1: multi-UUT set-ups
    std::uint8_t uutHeaderMark = 157; // the default of a new document
    std::uint8_t uutCount = 1;
    std::array<std::vector<CTestItemEntity>, 3> testItemLists{}; // the three lists, in order
    std::function<void(TpDocument&)> edit{}; // last changes before writing (vectors, tables, ...)
    std::optional<std::string> bytes{};      // written instead of the document (damaged files)
};

// A test item for testItemLists: its parameters (named typed values) and whether it runs. Each
// of its stored value lists holds one entry per parameter, as a reader expects.
CTestItemEntity TestItem(const std::string& name, std::vector<CVariant> params = {},
                         bool enabled = true);

// ---- Log/<tp>/TestInfo.mdb ----

struct TpInfoRow {
    Text key{};
    Text value{};
};

struct RetestRow {
    Text serialNo{};
    std::optional<jet::JetDate> retestTime{};
    Int times{};
};

struct TestInfo {
    std::vector<TpInfoRow> tpInfo{};    // [TPInfo] ([Key], [Value]) in this order
    std::vector<RetestRow> retests{};   // [UUTRetest] ([SerialNo], [RetestTime], [Times])
    bool hasTPInfo = true;              // false: no [TPInfo] table
    bool hasUUTRetest = true;           // false: no [UUTRetest] table
    std::optional<std::string> bytes{}; // written instead of the database
};

// [TPInfo] rows as a station writes them: LoadNum, Load1..LoadN, ModelName, LampNum, MultiUUT
// ("TRUE" or "FALSE").
std::vector<TpInfoRow> TpInfoRows(const std::string& modelName,
                                  const std::vector<std::string>& loadNames, int lampCount,
                                  bool multiUUT);

// ---- Log/<tp>/<tp>@<date>.mdb ----

struct HeadRow {
    Text serialNo{};
    Int retestTimes{};
    std::vector<jet::Value> header{}; // one per LogDb::headerColumns, in that order
};

struct SpcRow {
    Int seqNo{};
    Text callName{}; // 'TestResult' rows are the sequences
    Text testItemName{};
    Text value{};
};

struct LogDb {
    std::string date{};                       // the date part, e.g. "20240105"
    std::string fileName{};                   // replaces "<tp>@<date>.mdb" when not empty
    std::vector<jet::Column> headerColumns{}; // of [HeadInfoSet] after [SerialNo], [RetestTimes]
    std::vector<HeadRow> heads{};             // [HeadInfoSet] rows
    std::vector<SpcRow> spcVars{}; // [SPCVar] ([SeqNo], [CallName], [TestItemName], [Value])
    bool hasHeadInfoSet = true;
    bool hasSPCVar = true;
    std::optional<std::string> bytes{}; // written instead of the database
};

// [SPCVar] rows for sequences: one 'TestResult' row per test item name, numbered 0, 1, ...
std::vector<SpcRow> SequenceRows(const std::vector<std::string>& testItemNames);

// ---- a test program and the station ----

struct Program {
    std::string name{};                 // the test program name ({tp})
    std::optional<ProgramFile> file{};  // Program/<name>.prg
    std::optional<bool> released{};     // its [Test Program] row; none without a value
    std::optional<TestInfo> testInfo{}; // Log/<name>/TestInfo.mdb
    std::vector<LogDb> logs{};          // Log/<name>/..., in this order
    bool logFolder = false;             // create Log/<name>/ even when it holds nothing
};

struct UserRow {
    Text tpName{};
    std::optional<jet::JetDate> tpTime{};
    bool released = false;
    Text hwcName{};
};

struct UserDatabase {
    bool write = true;                      // false: no UserManage.mdb
    std::string password = kUserDbPassword; // "" writes it without a password
    bool hasTable = true;                   // false: no [Test Program] table
    std::vector<UserRow> extraRows{};       // after the programs' own rows
    std::optional<std::string> bytes{};     // written instead of the database
};

struct Station {
    catalogue::TestItemFiles testItemFiles{};                   // absent files are not written
    std::optional<std::vector<catalogue::VectorDef>> vectors{}; // Vector.mdb when set
    UserDatabase users{};
    std::vector<Program> programs{};
};

// Writes the station under root (created when missing; files already there are replaced).
void WriteStation(const std::filesystem::path& root, const Station& station);

// Pieces of WriteStation, for tests that add to a root step by step.
void WriteProgramFile(const std::filesystem::path& path, const ProgramFile& file);
void WriteTestInfo(const std::filesystem::path& path, const TestInfo& info);
void WriteLogDb(const std::filesystem::path& path, const LogDb& log);
void WriteUserDb(const std::filesystem::path& path, const UserDatabase& users,
                 const std::vector<Program>& programs);

// The tables as written, for tests that build databases of their own.
jet::Table HeadInfoSetTable(const LogDb& log);
jet::Table SpcVarTable(const std::vector<SpcRow>& rows);
jet::Table TpInfoTable(const std::vector<TpInfoRow>& rows);
jet::Table UutRetestTable(const std::vector<RetestRow>& rows);

// Paths of a station's files under root.
std::filesystem::path ProgramPath(const std::filesystem::path& root, const std::string& tp);
std::filesystem::path LogFolder(const std::filesystem::path& root, const std::string& tp);
std::filesystem::path LogDbFile(const std::filesystem::path& root, const std::string& tp,
                                const LogDb& log);
std::filesystem::path UserDbFile(const std::filesystem::path& root);

} // namespace testkit::station
