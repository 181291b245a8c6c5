// The test dates of a test program's log databases and its test sequences.
#include "db/Collation.h"
#include "db/Dao.h"
#include "frame/Paths.h"
#include "frame/Selection.h"
#include "platform/FileSystem.h"
#include "tpfile/TpDocument.h"

#include <atsreport/HostServices.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::size_t kMinDatePart = 8;
constexpr std::string_view kLogEnding = ".mdb";

void ShowNoLogData(const CString& tpName) {
    GetHostServices().AppMessageBox("No log data of test program : " + tpName +
                                        " exist\nPlease select another test program",
                                    MB_OK);
}

BOOL SequencesFromProgramFile(TpContext& ctx, TpDocument& doc) {
    int counter = 0;
    for (const auto& list : doc.testItemLists)
        for (const CTestItemEntity& item : list) {
            if (!item.enabled)
                continue;
            CTestSeqInfo seq;
            seq.seqNo = counter;
            seq.seqType = 1;
            seq.order = counter;
            seq.name = item.name;
            ctx.testSeqInfos.AddTail(std::move(seq));
            ctx.testItemEntities.AddTail(item);
            ++counter;
        }
    return TRUE;
}

// Database errors here are the caller's: they leave the selection to the host.
BOOL SequencesFromLog(const frame::StationFiles& station, TpContext& ctx,
                      const CString& firstDate) {
    COleVariant seqNo, itemName;
    CDaoDatabase database;
    database.Open(station.paths.LogDb(ctx.name, firstDate), FALSE, FALSE, "");
    CDaoRecordset rs(&database);
    rs.Open(dbOpenDynaset,
            "SELECT * FROM [SPCVar] WHERE [CallName] = 'TestResult' ORDER BY [SeqNo]", 0);
    if (rs.IsBOF() || rs.IsEOF())
        return FALSE;
    int counter = 0;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        rs.GetFieldValue("[SeqNo]", seqNo);
        rs.GetFieldValue("[TestItemName]", itemName);
        CTestSeqInfo seq;
        seq.seqNo = seqNo.ToShort();
        seq.seqType = 1;
        seq.order = counter++;
        seq.name = itemName.ToText();
        ctx.testSeqInfos.AddTail(std::move(seq));
    }
    return TRUE;
}

// Serial numbers of one log database, appended as "SELECT DISTINCT * FROM [HeadInfoSet]" lists
// them. DISTINCT drops a row only when an earlier row equals it in every field ignoring letter
// case, so the serial numbers it lists differ from those of all rows only when two of them
// differ in letter case alone. The plain statement is walked first, reading [SerialNo] alone;
// DISTINCT, which reads and compares every field of every row, runs only for such a table.
class SerialNumberList {
public:
    explicit SerialNumberList(CStringList& list) : list_(list), checkHeld_(!list.IsEmpty()) {
        for (const CString& s : list_)
            held_.insert(s.view());
    }

    // False when a case variant was met: nothing of this table stays appended then.
    bool FromAllRows(CDaoDatabase& database) {
        const int before = list_.GetCount();
        // This table's serial numbers by their folded text, each with its exact text (a view of
        // the list element that holds it).
        std::unordered_map<std::string, std::string_view> byFolded;
        byFolded.reserve(512);
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, "SELECT * FROM [HeadInfoSet]", 0);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            rs.GetFieldValue("[SerialNo]", value_);
            CString text = value_.ToText();
            auto [it, added] = byFolded.try_emplace(Folded(text.view()));
            if (!added) {
                if (it->second == text.view())
                    continue;
                while (list_.GetCount() > before) {
                    held_.erase(list_.GetTail().view());
                    list_.RemoveTail();
                }
                return false;
            }
            it->second = Append(std::move(text));
        }
        return true;
    }

    void FromDistinctRows(CDaoDatabase& database) {
        checkHeld_ = true; // DISTINCT rows may repeat a serial number
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, "SELECT DISTINCT * FROM [HeadInfoSet]", 0);
        if (rs.IsBOF() || rs.IsEOF())
            return;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            rs.GetFieldValue("[SerialNo]", value_);
            Append(value_.ToText());
        }
    }

private:
    // Appends the text unless the list holds it exactly (also from before the call). Returns
    // the list's own copy of the text.
    std::string_view Append(CString text) {
        if (!checkHeld_) // a new serial number of this table, and the list held none before
            return list_.GetAt(list_.AddTail(std::move(text))).view();
        if (auto it = held_.find(text.view()); it != held_.end())
            return *it;
        const CString& stored = list_.GetAt(list_.AddTail(std::move(text)));
        held_.insert(stored.view());
        return stored.view();
    }

    // The text with letter case folded as text comparisons fold it; ASCII text without the
    // general decoder, since serial numbers nearly always are.
    static std::string Folded(std::string_view text) {
        std::string folded(text);
        for (char& c : folded) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return db::FoldCase(text);
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }

    CStringList& list_;
    bool checkHeld_;                            // whether Append compares with held_
    std::unordered_set<std::string_view> held_; // views of the list's elements, when checked
    COleVariant value_;
};

} // namespace

bool LogDatePart(std::string_view fileName, std::string_view tpName, std::string_view& date) {
    const std::size_t fixed = tpName.size() + 1 + kLogEnding.size();
    if (fileName.size() < fixed + kMinDatePart)
        return false;
    if (!platform::EqualAsciiNoCase(fileName.substr(0, tpName.size()), tpName) ||
        fileName[tpName.size()] != '@' ||
        !platform::EqualAsciiNoCase(fileName.substr(fileName.size() - kLogEnding.size()),
                                    kLogEnding))
        return false;
    date = fileName.substr(tpName.size() + 1, fileName.size() - fixed);
    return true;
}

void ListLogDates(const frame::StationFiles& station, const CString& tpName, CStringList& dates) {
    for (const std::string& file :
         platform::ListFiles(station.paths.LogFolder(tpName).view(), "*.mdb")) {
        std::string_view date;
        if (LogDatePart(file, tpName.view(), date))
            dates.AddTail(CString(date));
    }
}

void ListSerialNumbers(const frame::StationFiles& station, const CString& tpName,
                       const CString& date, CStringList& serialNumbers) {
    SerialNumberList serials(serialNumbers);
    db::RunWithPolicy(db::ErrorPolicy::ReportAndFail, [&] {
        CDaoDatabase database;
        database.Open(station.paths.LogDb(tpName, date), FALSE, FALSE, "");
        if (!serials.FromAllRows(database))
            serials.FromDistinctRows(database);
    });
}

void CollectTestDates(const frame::StationFiles& station, TpContext& ctx) {
    ctx.testDates.RemoveAll();
    CStringList dates;
    ListLogDates(station, ctx.name, dates);
    for (const CString& date : dates) {
        TestDateEntry entry;
        entry.date = date;
        ListSerialNumbers(station, ctx.name, date, entry.serialNumbers);
        ctx.testDates.AddTail(std::move(entry));
    }
}

BOOL CollectTestSequences(const frame::StationFiles& station, TpContext& ctx) {
    ctx.testSeqInfos.RemoveAll();
    ctx.testItemEntities.RemoveAll();
    {
        TpDocument doc;
        doc.codePage = station.codePage;
        if (doc.LoadTpDocument(station.paths.ProgramFile(ctx.name)))
            return SequencesFromProgramFile(ctx, doc);
    }
    if (!ctx.fromLog)
        return FALSE;
    CStringList dates;
    ListLogDates(station, ctx.name, dates);
    if (dates.IsEmpty()) {
        ShowNoLogData(ctx.name);
        return FALSE;
    }
    return SequencesFromLog(station, ctx, dates.GetHead());
}
