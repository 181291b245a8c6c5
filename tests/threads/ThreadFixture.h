// What the thread tests share: a small logged station, answers of the station layer and of the
// database adaptor turned into text (so a thread's answer compares with a lone thread's), and
// lines printed by a host thread while the library works.
#pragma once

#include "station/DayCache.h"
#include "station/Session.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace threadtest {

namespace fs = std::filesystem;
namespace st = testkit::station;

// A program "TP" with a program file and `days` log databases from 20240101 on, each with units
// SN1..SN3 in [HeadInfoSet] and two sequences in [SPCVar]; SN1 is in every day's retest records.
st::Station LoggedStation(int days);

// The log databases and TestInfo.mdb that LoggedStation wrote under root.
std::vector<fs::path> LogFiles(const fs::path& root, int days);

// Real Access-made and writer-made files of the repository's fuzz corpus (Jet 3, Memo and OLE on
// long value pages).
std::vector<fs::path> CorpusFiles();

// writer_mixed.mdb from the corpus with one byte of the Items table's definition changed, so
// libmdb prints LibmdbWarning() once each time the table's first row is read.
fs::path DamagedCopy(const testkit::TempDir& dir);
inline const char* LibmdbWarning() {
    return "warning: Invalid data location detected in mdb_crack_row. Table:Items Column:0";
}

// Every table of the file through CDaoDatabase and CDaoRecordset: names, columns and values as
// text; the failure's description where reading fails.
std::string ReadAllTables(const fs::path& path);

// Station layer answers as text.
std::string Selection(const atsreport::station::Station& station, bool fromLog);
std::string Programs(const atsreport::station::Station& station);
std::string Unit(const atsreport::station::Station& station, const std::string& serialNo);
// Names looked up as typed: "TP", "tp" and an unknown one, with what is said of the last, and
// the model name of TP.
std::string Names(const atsreport::station::Station& station);
// The report of "TP" (passing when Operator is op1) and every header row, read `jobs` log
// databases at once.
// With a cache, the days come from it where it holds them.
std::string Report(const atsreport::station::Station& station, unsigned jobs,
                   atsreport::station::HeaderDayCache* cache = nullptr);
std::string Headers(const atsreport::station::Station& station, unsigned jobs);

// The lines of text, each without its '\n'.
std::vector<std::string> Lines(const std::string& text);

} // namespace threadtest
