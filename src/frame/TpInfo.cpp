// Loads, model, lamps, multi-UUT and released flag of the test program being selected.
#include "db/CTestProgramDao.h"
#include "db/Collation.h"
#include "db/Dao.h"
#include "frame/Globals.h"
#include "frame/Paths.h"
#include "frame/Selection.h"
#include "tpfile/TpDocument.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

// [TPInfo] of one test-info database. Each key is looked up as the statement
// "Select * From [TPInfo] where [Key] = 'K'" followed by MoveFirst finds it: the first row in
// stored order whose key equals K ignoring letter case, and no row is the no-current-record
// error. The table is read once, so a long list of load keys costs one pass, not one per key.
class TpInfoValues {
public:
    explicit TpInfoValues(CDaoDatabase& database) {
        COleVariant key, value;
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, "SELECT * FROM [TPInfo]", 0);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            rs.GetFieldValue("[Key]", key);
            rs.GetFieldValue("[Value]", value);
            if (!key.IsNull()) // a Null key equals nothing
                byKey_.try_emplace(db::FoldCase(key.ToText().view()), value.ToText());
        }
        rs.Close();
    }
    const CString& Text(std::string_view key) const {
        auto it = byKey_.find(db::FoldCase(key));
        if (it == byKey_.end())
            throw CDaoException::NoCurrentRecord();
        return it->second;
    }
    int Number(std::string_view key) const { return std::atoi(Text(key).c_str()); }

private:
    std::unordered_map<std::string, CString> byKey_; // folded key -> [Value] as text
};

// The document describes several UUTs tested at once.
bool IsMultiUutSetUp(const TpDocument& doc) {
    return doc.uutMode == 1 && doc.uutHeaderMark == 1;
}

int FileLoadCount(const TpDocument& doc) {
    if (IsMultiUutSetUp(doc))
        return doc.uutCount;
    if (doc.uutMode == 2 && doc.uutHeaderMark == 1) {
        // Lamps per UUT; none (fewer lamps than UUTs, or no lamps) leaves the quotient without
        // a value, and the document's own count stands.
        const int lampsPerUut = doc.lampCount / doc.uutCount;
        if (lampsPerUut > 0)
            return doc.loadCount / lampsPerUut;
    }
    return doc.loadCount;
}

BOOL LoadLoadsFromLog(const frame::StationFiles& station, const CString& tpName, int& loadCount,
                      CStringList& loadNames) {
    return db::RunWithPolicy(db::ErrorPolicy::ReportAndFail, [&] {
        CDaoDatabase database;
        database.Open(station.paths.TestInfoDb(tpName), FALSE, FALSE, "");
        TpInfoValues info(database);
        loadCount = info.Number("LoadNum");
        for (int i = 1; i <= loadCount; ++i)
            loadNames.AddTail(info.Text("Load" + std::to_string(i)));
        database.Close();
    });
}

BOOL LoadLoadsFromFile(const frame::StationFiles& station, const CString& tpName, int& loadCount,
                       CStringList& loadNames) {
    TpDocument doc;
    doc.codePage = station.codePage;
    if (!doc.LoadTpDocument(station.paths.ProgramFile(tpName)))
        return FALSE;
    loadCount = FileLoadCount(doc);
    const int listed = std::min(loadCount, kMaxListedLoads);
    const int stored = static_cast<int>(doc.loadNames.size());
    for (int i = 0; i < listed; ++i)
        loadNames.AddTail(i < stored ? doc.loadNames[static_cast<std::size_t>(i)] : CString());
    return TRUE;
}

void LoadInfoFromLog(const frame::StationFiles& station, const CString& tpName, CString& modelName,
                     int& lampCount, int& multiUUT) {
    db::RunWithPolicy(db::ErrorPolicy::Swallow, [&] {
        CDaoDatabase database;
        database.Open(station.paths.TestInfoDb(tpName), FALSE, FALSE, "");
        TpInfoValues info(database);
        modelName = info.Text("ModelName");
        lampCount = info.Number("LampNum");
        multiUUT = info.Text("MultiUUT") == "TRUE" ? 1 : 0;
        database.Close();
    });
}

void LoadInfoFromFile(const frame::StationFiles& station, const CString& tpName, CString& modelName,
                      int& lampCount, int& multiUUT) {
    TpDocument doc;
    doc.codePage = station.codePage;
    if (!doc.LoadTpDocument(station.paths.ProgramFile(tpName)))
        return;
    modelName = doc.modelName;
    lampCount = station.atsId == 6590 && IsMultiUutSetUp(doc) ? doc.uutCount : doc.lampCount;
    multiUUT = IsMultiUutSetUp(doc) ? 1 : 0;
}

} // namespace

BOOL LoadTPLoads(const frame::StationFiles& station, const CString& tpName, int fromLog,
                 int& loadCount, CStringList& loadNames) {
    loadNames.RemoveAll();
    return fromLog ? LoadLoadsFromLog(station, tpName, loadCount, loadNames)
                   : LoadLoadsFromFile(station, tpName, loadCount, loadNames);
}

void LoadTPSourceInfo(const frame::StationFiles& station, const CString& tpName, int fromLog,
                      CString& modelName, int& lampCount, int& multiUUT) {
    if (fromLog)
        LoadInfoFromLog(station, tpName, modelName, lampCount, multiUUT);
    else
        LoadInfoFromFile(station, tpName, modelName, lampCount, multiUUT);
}

void LoadTPInfo(const frame::StationFiles& station, const CString& tpName, int fromLog,
                CString& modelName, int& lampCount, int& released, int& multiUUT) {
    LoadTPSourceInfo(station, tpName, fromLog, modelName, lampCount, multiUUT);

    CTestProgramDao programs(station.paths.UserDb());
    if (programs.SelectByName(tpName)) {
        if (!programs.IsEOF())
            released = programs.m_Released;
        programs.Close();
    }
}
