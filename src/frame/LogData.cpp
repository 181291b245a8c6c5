// The test dates of a test program's log databases and its test sequences.
#include "db/Dao.h"
#include "frame/Paths.h"
#include "frame/Selection.h"
#include "platform/FileSystem.h"
#include "tpfile/TpDocument.h"

#include <atsreport/HostServices.h>

#include <string>
#include <string_view>
#include <unordered_set>

namespace {

constexpr std::size_t kMinDatePart = 8;
constexpr std::string_view kLogEnding = ".mdb";

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letter case ignored for ASCII letters only, as the stations' file system compares names.
bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The date part of a log database of tpName: the file name is tpName (any letter case), "@",
// at least eight characters, ".mdb" (any letter case). Anything else, such as the log of a
// program whose name merely starts with tpName, is not one of its logs.
bool DatePart(std::string_view fileName, std::string_view tpName, std::string_view& date) {
    const std::size_t fixed = tpName.size() + 1 + kLogEnding.size();
    if (fileName.size() < fixed + kMinDatePart)
        return false;
    if (!EqualAsciiNoCase(fileName.substr(0, tpName.size()), tpName) ||
        fileName[tpName.size()] != '@' ||
        !EqualAsciiNoCase(fileName.substr(fileName.size() - kLogEnding.size()), kLogEnding))
        return false;
    date = fileName.substr(tpName.size() + 1, fileName.size() - fixed);
    return true;
}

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
BOOL SequencesFromLog(TpContext& ctx, const CString& firstDate) {
    COleVariant seqNo, itemName;
    CDaoDatabase database;
    database.Open(frame::LogDbPath(ctx.name, firstDate), FALSE, FALSE, "");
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

} // namespace

void ListLogDates(const CString& tpName, CStringList& dates) {
    for (const std::string& file :
         platform::ListFiles(frame::LogFolderPath(tpName).view(), "*.mdb")) {
        std::string_view date;
        if (DatePart(file, tpName.view(), date))
            dates.AddTail(CString(date));
    }
}

void ListSerialNumbers(const CString& tpName, const CString& date, CStringList& serialNumbers) {
    // What the list holds already, for the exact duplicate test without a walk per row.
    std::unordered_set<std::string> held;
    for (const CString& s : serialNumbers)
        held.insert(s.str());
    db::RunWithPolicy(db::ErrorPolicy::ReportAndFail, [&] {
        COleVariant serial;
        CDaoDatabase database;
        database.Open(frame::LogDbPath(tpName, date), FALSE, FALSE, "");
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, "SELECT DISTINCT * FROM [HeadInfoSet]", 0);
        if (rs.IsBOF() || rs.IsEOF())
            return;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            rs.GetFieldValue("[SerialNo]", serial);
            CString text = serial.ToText();
            if (held.insert(text.str()).second)
                serialNumbers.AddTail(std::move(text));
        }
    });
}

void CollectTestDates(TpContext& ctx) {
    ctx.testDates.RemoveAll();
    CStringList dates;
    ListLogDates(ctx.name, dates);
    for (const CString& date : dates) {
        TestDateEntry entry;
        entry.date = date;
        ListSerialNumbers(ctx.name, date, entry.serialNumbers);
        ctx.testDates.AddTail(std::move(entry));
    }
}

BOOL CollectTestSequences(TpContext& ctx) {
    ctx.testSeqInfos.RemoveAll();
    ctx.testItemEntities.RemoveAll();
    {
        TpDocument doc;
        if (doc.LoadTpDocument(frame::ProgramFilePath(ctx.name)))
            return SequencesFromProgramFile(ctx, doc);
    }
    if (!ctx.fromLog)
        return FALSE;
    CStringList dates;
    ListLogDates(ctx.name, dates);
    if (dates.IsEmpty()) {
        ShowNoLogData(ctx.name);
        return FALSE;
    }
    return SequencesFromLog(ctx, dates.GetHead());
}
