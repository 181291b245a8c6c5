/*
 * Turns a Station description into files under a data root. Program files go through PrgWriter,
 * catalogues through catalogue::WriteCatalogues, and the log, test-information and user databases
 * through jet::WriteDatabase as tables. Each Write function first checks its bytes member; when it
 * is set, those raw bytes are written instead of anything being built. The table builders share
 * NewTable and the V overloads, which turn an empty optional into a Null cell. WriteStation writes
 * the catalogues and the user database, then walks the programs in order, creating each Log folder
 * before the databases inside it.
 */
#include "testkit/StationBuilder.h"

#include "testkit/PrgWriter.h"
#include "tpfile/TpDocument.h"

#include <atsreport/COleDateTime.h>

#include <fstream>
#include <stdexcept>

namespace testkit::station {
namespace {

namespace fs = std::filesystem;
using jet::ColType;

// An empty optional becomes std::monostate, the Null cell.
jet::Value V(const Text& t) {
    return t ? jet::Value(*t) : jet::Value(std::monostate{});
}
// Integer cells are handed over as std::int64_t.
jet::Value V(const Int& i) {
    return i ? jet::Value(static_cast<std::int64_t>(*i)) : jet::Value(std::monostate{});
}
jet::Value V(const std::optional<jet::JetDate>& d) {
    return d ? jet::Value(*d) : jet::Value(std::monostate{});
}

jet::Table NewTable(std::string name, std::vector<jet::Column> columns,
                    std::vector<jet::Row> rows = {}) {
    jet::Table t;
    t.name = std::move(name);
    t.columns = std::move(columns);
    t.rows = std::move(rows);
    return t;
}

// Creates the parent folders and truncates any existing file. The stream is checked once, after
// writing, so a failed open and a failed write both throw.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// Converts through COleDateTime and keeps its m_dt. The header defaults hour, minute and second to
// 0.
jet::JetDate Date(int year, int month, int day, int hour, int minute, int second) {
    return {COleDateTime(year, month, day, hour, minute, second).m_dt};
}

// Each parameter becomes a TpItemParam with only its value set. Every list in paramLists receives
// the same values in the same order, so two params give two entries in each stored list.
CTestItemEntity TestItem(const std::string& name, std::vector<CVariant> params, bool enabled) {
    CTestItemEntity item;
    item.name = name;
    item.enabled = enabled ? 1 : 0;
    for (const CVariant& v : params) {
        TpItemParam p;
        p.value = v;
        item.params.push_back(p);
    }
    for (auto& list : item.paramLists)
        for (const CVariant& v : params)
            list.AddTail(v);
    return item;
}

std::vector<TpInfoRow> TpInfoRows(const std::string& modelName,
                                  const std::vector<std::string>& loadNames, int lampCount,
                                  bool multiUUT) {
    std::vector<TpInfoRow> rows;
    // LoadNum counts loadNames. With names {"A","B"} the rows are LoadNum=2, Load1=A, Load2=B,
    // then ModelName, LampNum and MultiUUT.
    rows.push_back({"LoadNum", std::to_string(loadNames.size())});
    for (std::size_t i = 0; i < loadNames.size(); ++i)
        rows.push_back({"Load" + std::to_string(i + 1), loadNames[i]});
    rows.push_back({"ModelName", modelName});
    rows.push_back({"LampNum", std::to_string(lampCount)});
    rows.push_back({"MultiUUT", multiUUT ? "TRUE" : "FALSE"});
    return rows;
}

std::vector<SpcRow> SequenceRows(const std::vector<std::string>& testItemNames) {
    std::vector<SpcRow> rows;
    // Numbers follow the order of the names, so duplicate names get distinct numbers.
    int seqNo = 0;
    for (const std::string& name : testItemNames)
        rows.push_back({seqNo++, "TestResult", name, "PASS"});
    return rows;
}

jet::Table TpInfoTable(const std::vector<TpInfoRow>& rows) {
    jet::Table t = NewTable("TPInfo", {{"Key", ColType::Text, 50}, {"Value", ColType::Text, 255}});
    for (const TpInfoRow& r : rows)
        t.rows.push_back({V(r.key), V(r.value)});
    return t;
}

jet::Table UutRetestTable(const std::vector<RetestRow>& rows) {
    jet::Table t = NewTable("UUTRetest", {{"SerialNo", ColType::Text, 50},
                                          {"RetestTime", ColType::DateTime},
                                          {"Times", ColType::Integer}});
    for (const RetestRow& r : rows)
        t.rows.push_back({V(r.serialNo), V(r.retestTime), V(r.times)});
    return t;
}

jet::Table HeadInfoSetTable(const LogDb& log) {
    jet::Table t = NewTable("HeadInfoSet",
                            {{"SerialNo", ColType::Text, 50}, {"RetestTimes", ColType::Integer}});
    // The caller's columns follow SerialNo and RetestTimes, so header value i lands in column i+2.
    t.columns.insert(t.columns.end(), log.headerColumns.begin(), log.headerColumns.end());
    for (const HeadRow& h : log.heads) {
        // Fewer values are padded with Null below; more would fall past the last column, so they
        // are refused.
        if (h.header.size() > log.headerColumns.size())
            throw std::invalid_argument("HeadRow has more header values than header columns");
        jet::Row row{V(h.serialNo), V(h.retestTimes)};
        row.insert(row.end(), h.header.begin(), h.header.end());
        row.resize(t.columns.size()); // missing header values are Null
        t.rows.push_back(std::move(row));
    }
    return t;
}

jet::Table SpcVarTable(const std::vector<SpcRow>& rows) {
    jet::Table t = NewTable("SPCVar", {{"SeqNo", ColType::Integer},
                                       {"CallName", ColType::Text, 64},
                                       {"TestItemName", ColType::Text, 64},
                                       {"Value", ColType::Text, 255}});
    for (const SpcRow& r : rows)
        t.rows.push_back({V(r.seqNo), V(r.callName), V(r.testItemName), V(r.value)});
    return t;
}

void WriteProgramFile(const fs::path& path, const ProgramFile& file) {
    if (file.bytes) {
        WriteBytes(path, *file.bytes);
        return;
    }
    // Names beyond the document's load slots could not be stored, so such a file is refused before
    // anything is written.
    if (file.loadNames.size() > static_cast<std::size_t>(tplayout::kLoadSlots))
        throw std::invalid_argument("a program file holds at most 32 load names");
    TpDocument doc;
    // The construction time is fixed first, so the same ProgramFile gives identical bytes.
    MakeReproducible(doc);
    doc.modelName = file.modelName;
    doc.loadCount = file.loadCount;
    // Every slot is assigned; slots past the given names are reset to empty CStrings.
    for (std::size_t i = 0; i < doc.loadNames.size(); ++i)
        doc.loadNames[i] = i < file.loadNames.size() ? CString(file.loadNames[i]) : CString();
    doc.lampCount = file.lampCount;
    doc.uutMode = file.uutMode;
    doc.uutHeaderMark = file.uutHeaderMark;
    doc.uutCount = file.uutCount;
    for (std::size_t i = 0; i < file.testItemLists.size(); ++i)
        doc.testItemLists[i] = file.testItemLists[i];
    // edit runs last, so it can override anything set above, including the fixed time.
    if (file.edit)
        file.edit(doc);
    PrgWriter().WriteFile(doc, path);
}

void WriteTestInfo(const fs::path& path, const TestInfo& info) {
    if (info.bytes) {
        WriteBytes(path, *info.bytes);
        return;
    }
    std::vector<jet::Table> tables;
    // With both flags false, an empty table list is still passed to jet::WriteDatabase.
    if (info.hasTPInfo)
        tables.push_back(TpInfoTable(info.tpInfo));
    if (info.hasUUTRetest)
        tables.push_back(UutRetestTable(info.retests));
    jet::WriteDatabase(path, tables);
}

void WriteLogDb(const fs::path& path, const LogDb& log) {
    if (log.bytes) {
        WriteBytes(path, *log.bytes);
        return;
    }
    std::vector<jet::Table> tables;
    if (log.hasHeadInfoSet)
        tables.push_back(HeadInfoSetTable(log));
    if (log.hasSPCVar)
        tables.push_back(SpcVarTable(log.spcVars));
    jet::WriteDatabase(path, tables);
}

void WriteUserDb(const fs::path& path, const UserDatabase& users,
                 const std::vector<Program>& programs) {
    if (users.bytes) {
        WriteBytes(path, *users.bytes);
        return;
    }
    std::vector<jet::Table> tables;
    if (users.hasTable) {
        jet::Table t = NewTable("Test Program", {{"TPName", ColType::Text, 255},
                                                 {"TPTime", ColType::DateTime},
                                                 {"Released", ColType::YesNo},
                                                 {"HWCName", ColType::Text, 255}});
        // Only programs with a released value get a row, all sharing the same TPTime and HWCName.
        // extraRows follow in their given order.
        for (const Program& p : programs)
            if (p.released)
                t.rows.push_back({p.name, Date(2024, 1, 2, 8, 30), *p.released, "HWC-1"});
        for (const UserRow& r : users.extraRows)
            t.rows.push_back({V(r.tpName), V(r.tpTime), r.released, V(r.hwcName)});
        tables.push_back(std::move(t));
    } else {
        // A database without [Test Program] still holds a table.
        tables.push_back(
            NewTable("Users", {{"Name", ColType::Text, 50}}, {{std::string("admin")}}));
    }
    // users.password is passed unchanged, even when it is empty.
    jet::Options options;
    options.password = users.password;
    jet::WriteDatabase(path, tables, options);
}

fs::path ProgramPath(const fs::path& root, const std::string& tp) {
    return root / "Program" / (tp + ".prg");
}

fs::path LogFolder(const fs::path& root, const std::string& tp) {
    return root / "Log" / tp;
}

fs::path LogDbFile(const fs::path& root, const std::string& tp, const LogDb& log) {
    return LogFolder(root, tp) /
           (log.fileName.empty() ? tp + "@" + log.date + ".mdb" : log.fileName);
}

fs::path UserDbFile(const fs::path& root) {
    return root / "Data" / "Db" / "UserManage.mdb";
}

void WriteStation(const fs::path& root, const Station& station) {
    fs::create_directories(root);
    // Catalogues are written only when Vector.mdb or at least one test item file is described, and
    // then all in one call.
    bool anyCatalogue = station.vectors.has_value();
    for (const auto& f : station.testItemFiles)
        anyCatalogue = anyCatalogue || f.has_value();
    if (anyCatalogue)
        catalogue::WriteCatalogues(root, station.testItemFiles, station.vectors);
    // The user database needs the whole program list, since each released program gets a row.
    if (station.users.write)
        WriteUserDb(UserDbFile(root), station.users, station.programs);
    for (const Program& p : station.programs) {
        if (p.file)
            WriteProgramFile(ProgramPath(root, p.name), *p.file);
        // Created when asked for or when something will go in it, so logFolder alone yields an
        // empty folder.
        if (p.logFolder || p.testInfo || !p.logs.empty())
            fs::create_directories(LogFolder(root, p.name));
        if (p.testInfo)
            WriteTestInfo(LogFolder(root, p.name) / "TestInfo.mdb", *p.testInfo);
        // Log databases are written in the given order; two with the same path leave only the
        // last.
        for (const LogDb& log : p.logs)
            WriteLogDb(LogDbFile(root, p.name, log), log);
    }
}

} // namespace testkit::station
