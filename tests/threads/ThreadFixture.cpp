/*
 * Builds the station the thread tests share and turns station-layer and database answers into
 * plain text, so that a thread's answer can be compared with a lone thread's by string equality.
 * LoggedStation describes program TP with one log database per day, and LogFiles names the files
 * that station leaves on disk. CorpusFiles and DamagedCopy supply real database files, and
 * ReadAllTables walks any of them through the DAO-style classes. Each remaining helper calls one
 * station function and prints the fields of its result in a fixed order.
 */
#include "ThreadFixture.h"

#include "db/Dao.h"
#include "station/Headers.h"
#include "station/Programs.h"
#include "station/Report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace threadtest {

namespace station = atsreport::station;
namespace jet = testkit::jet;

namespace {

// Dates in January 2024 as yyyymmdd with the day zero-padded: 5 gives 20240105 and 12 gives
// 20240112.
std::string Date(int day) {
    return "202401" + std::string(day < 10 ? "0" : "") + std::to_string(day);
}

} // namespace

st::Station LoggedStation(int days) {
    st::Program p;
    p.name = "TP";
    p.released = true;
    p.file = st::ProgramFile{};
    p.file->modelName = "Threaded";
    st::TestInfo info{st::TpInfoRows("Threaded", {"L1", "L2"}, 1, false)};
    for (int d = 1; d <= days; ++d) {
        // Each day adds a retest record for SN1, with d as its last field.
        info.retests.push_back({"SN1", st::Date(2024, 1, d, 9), d});
        st::LogDb log;
        log.date = Date(d);
        log.headerColumns = {{"Vout", jet::ColType::Double},
                             {"Operator", jet::ColType::Text, 20},
                             {"Remark", jet::ColType::Memo}};
        // Vout is d plus unit/4, so day 2 unit 3 gives 2.75. Operator is op plus the day, so only
        // day 1 reads op1, the passing text used by Report and Units. Remark repeats one letter
        // 300 times the unit number, so on day 1 SN3 carries 900 copies of b.
        for (int unit = 1; unit <= 3; ++unit)
            log.heads.push_back({"SN" + std::to_string(unit),
                                 d,
                                 {d + unit / 4.0, std::string("op") + std::to_string(d),
                                  std::string(300 * unit, static_cast<char>('a' + d % 26))}});
        log.spcVars = st::SequenceRows({"Voltage", "Current"});
        p.logs.push_back(log);
    }
    p.testInfo = info;
    st::Station s;
    s.programs = {p};
    return s;
}

// TestInfo.mdb comes first, then days 1 to days in order. Each LogDb gets only the date that
// LoggedStation gives that day.
std::vector<fs::path> LogFiles(const fs::path& root, int days) {
    std::vector<fs::path> files = {st::LogFolder(root, "TP") / "TestInfo.mdb"};
    for (int d = 1; d <= days; ++d) {
        st::LogDb log;
        log.date = Date(d);
        files.push_back(st::LogDbFile(root, "TP", log));
    }
    return files;
}

std::vector<fs::path> CorpusFiles() {
    const fs::path dir = fs::path(ATSREPORT_SOURCE_DIR) / "fuzz/corpus/fuzz_db";
    return {dir / "writer_mixed.mdb", dir / "access_memo_ole.mdb", dir / "access_jet3.mdb"};
}

fs::path DamagedCopy(const testkit::TempDir& dir) {
    // Reads the first corpus file whole, in binary. The expectations fail the test, rather than
    // stop it, when the file differs from the one the changed offset assumes.
    std::ifstream in(CorpusFiles()[0], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), 32768u);
    EXPECT_EQ(bytes[12288], 2) << "page 3 is a table definition";
    // Byte 12372 falls in page 3, which starts at 12288 and is checked above to be a table
    // definition. Only the copy in the temp dir carries the change.
    bytes[12372] = 0x20;
    return dir.Write("damaged.mdb", bytes);
}

std::string ReadAllTables(const fs::path& path) {
    std::string all;
    // Any CDaoException ends the walk. The text read so far is kept and the description is
    // appended, so even a damaged file yields a comparable answer.
    try {
        CDaoDatabase db;
        db.Open(CString(path.string()));
        for (const CString& table : db.GetTableNames()) {
            all += "[" + table.str() + "]\n";
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, ("[" + table.str() + "]").c_str());
            CDaoFieldInfo info;
            for (int i = 0; i < rs.GetFieldCount(); ++i) {
                rs.GetFieldInfo(i, info);
                all += info.m_strName.str() + "\n";
            }
            COleVariant v;
            // Values are written row by row, each field in column order, with NULL for a null
            // field.
            for (; !rs.IsEOF(); rs.MoveNext())
                for (int i = 0; i < rs.GetFieldCount(); ++i) {
                    rs.GetFieldValue(i, v);
                    all += v.IsNull() ? "NULL\n" : v.ToText().str() + "\n";
                }
        }
    } catch (const CDaoException& e) {
        all += "error: " + e.GetDescription().str() + "\n";
    }
    return all;
}

std::string Selection(const station::Station& where, bool fromLog) {
    const station::ProgramFacts facts = station::ReadProgramFacts(where, "TP", fromLog);
    const TpContext& c = facts.context;
    // The first lines hold the selection flag and the error, then the context's scalar fields
    // joined with |. Loads, test days with their serials, sequences, day problems and messages
    // follow.
    std::string text = std::string(facts.selected ? "selected" : "not selected") + "\n" +
                       facts.error + "\n" + c.name.str() + "|" + c.modelName.str() + "|" +
                       std::to_string(c.loadCount) + "|" + std::to_string(c.lampCount) + "|" +
                       std::to_string(c.released) + "|" + std::to_string(c.multiUUT) + "\n";
    for (const CString& load : c.loadNames)
        text += "load " + load.str() + "\n";
    for (const TestDateEntry& day : c.testDates) {
        text += "day " + day.date.str() + ":";
        for (const CString& serial : day.serialNumbers)
            text += " " + serial.str();
        text += "\n";
    }
    for (const CTestSeqInfo& seq : c.testSeqInfos)
        text += "seq " + std::to_string(seq.seqNo) + " " + seq.name.str() + "\n";
    for (const station::LogDayProblem& problem : facts.dayProblems)
        text += "problem " + problem.text + "\n";
    return text + "messages " + station::Joined(facts.messages) + "\n";
}

std::string Programs(const station::Station& where) {
    const station::ProgramList list = station::ListPrograms(where);
    std::string text = "messages " + station::Joined(list.messages) + "\n";
    for (const station::ProgramInfo& p : list.programs)
        text += p.name + "|" + std::to_string(p.programFile) + "|" +
                (p.released ? std::to_string(*p.released) : "?") + "|" + std::to_string(p.logDays) +
                "|" + p.firstLogDate + "|" + p.lastLogDate + "|" + p.modelName + "|" +
                station::Joined(p.messages) + "|" + p.error + "\n";
    return text;
}

std::string Unit(const station::Station& where, const std::string& serialNo) {
    const station::UnitHeader unit = station::ReadUnitHeader(where, "TP", serialNo, true);
    std::string text = std::to_string(static_cast<int>(unit.status)) + "|" + unit.error + "|" +
                       unit.date + "|" + std::to_string(unit.times) + "|" + unit.modelName + "\n";
    for (const station::HeaderField& f : unit.fields)
        text += f.name + "=" + f.text + "\n";
    return text;
}

std::string Names(const station::Station& where) {
    std::string text;
    // Exact, other-case and unknown names. The last column holds what is said when a name isn't
    // found.
    for (const char* typed : {"TP", "tp", "NOPE"}) {
        const station::ProgramName name = station::ResolveProgramName(where, typed);
        text += std::string(typed) + " -> " + name.name + "|" + std::to_string(name.onDisk) + "|" +
                name.error + "|" + station::NoSuchProgram(where, typed, name) + "\n";
    }
    return text + "model " + station::ProgramModelName(where, "TP") + "\n";
}

std::string Report(const station::Station& where, unsigned jobs, station::HeaderDayCache* cache) {
    station::ReportQuery query;
    query.cache = cache;
    query.spec.resultColumn = "Operator";
    query.spec.passText = "op1";
    query.jobs = jobs;
    const station::Report report = station::ComputeReport(where, "TP", query);
    const station::ReportFigures& f = report.figures;
    // An absent first or final pass prints as 99, so it still yields fixed text.
    std::string text = std::to_string(f.units) + " units, " + std::to_string(f.tests) + " tests, " +
                       std::to_string(f.firstTested) + " first tested, " +
                       std::to_string(f.firstPass.value_or(99)) + " first pass, " +
                       std::to_string(f.finalPass.value_or(99)) + " final pass\n";
    for (const station::DayFigures& d : f.days)
        text +=
            d.date + ": " + std::to_string(d.tests) + " " + std::to_string(d.firstTested) + "\n";
    for (const station::UnreadableLog& u : report.unreadable)
        text += "unreadable " + u.day.datePart + "\n";
    return text;
}

std::string Headers(const station::Station& where, unsigned jobs) {
    station::HeaderQuery query;
    query.jobs = jobs;
    const station::HeaderTable table = station::ReadHeaderRows(where, "TP", query);
    std::string text;
    for (std::size_t row = 0; row < table.logDate.size(); ++row) {
        text += table.logDate[row];
        for (const station::HeaderColumn& column : table.columns)
            text += " " + column.Text(row);
        text += "\n";
    }
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each '\n' ends a line, and text after the last one is kept as a final line. So a\nb and
    // a\nb\n both give a and b, and empty text gives no lines.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace threadtest
