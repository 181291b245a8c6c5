// The steps of selecting a test program (DllSetCurrentTP, include/atsreport/Selection.h). Each
// reads the program file or the databases for one name and mode; DllSetCurrentTP runs them in a
// fixed order on a new context and makes it current only when all succeeded.
//
// Each step reads the station it is given (frame::StationFiles); the forms without one read the
// process-default station (frame::DefaultStation), as DllSetCurrentTP does. Database errors are
// handled as each step says; errors of the program file's typed values and cipher are not caught
// here.
#pragma once

#include "frame/Paths.h"
#include "frame/TpContext.h"

#include <atsreport/CList.h>
#include <atsreport/CString.h>

#include <string_view>

// At most this many load names are listed for a program file, whatever load count it yields:
// the document holds 32, a multi-UUT station up to 255 (one per UUT); beyond that a count can
// only come from a damaged file and must not decide how much is allocated.
inline constexpr int kMaxListedLoads = 255;

// The tpName is not empty.
BOOL IsTPNameGiven(const CString& tpName);
// The name can name a file below the data root: no '/', '\', NUL, and not "." or "..".
BOOL IsTPNameSafe(const CString& tpName);

// Loads: from [TPInfo] of TestInfo.mdb (fromLog nonzero) or from the program file. loadNames is
// emptied first. FALSE when the load information could not be read (a database error has been
// shown; the program file's own messages are all the user sees in file mode).
BOOL LoadTPLoads(const frame::StationFiles& station, const CString& tpName, int fromLog,
                 int& loadCount, CStringList& loadNames);
inline BOOL LoadTPLoads(const CString& tpName, int fromLog, int& loadCount,
                        CStringList& loadNames) {
    return LoadTPLoads(frame::DefaultStation(), tpName, fromLog, loadCount, loadNames);
}

// Model name, lamp count and multi-UUT flag from the same source as the loads, then the released
// flag from the user database. Each output is written only when its source was read.
void LoadTPInfo(const frame::StationFiles& station, const CString& tpName, int fromLog,
                CString& modelName, int& lampCount, int& released, int& multiUUT);
inline void LoadTPInfo(const CString& tpName, int fromLog, CString& modelName, int& lampCount,
                       int& released, int& multiUUT) {
    LoadTPInfo(frame::DefaultStation(), tpName, fromLog, modelName, lampCount, released, multiUUT);
}
// The first half of LoadTPInfo: model name, lamp count and multi-UUT flag only, nothing from the
// user database.
void LoadTPSourceInfo(const frame::StationFiles& station, const CString& tpName, int fromLog,
                      CString& modelName, int& lampCount, int& multiUUT);

// The rule that makes a file a log database of tpName: the file name is tpName (any letter
// case), "@", a date part of at least eight characters, ".mdb" (any letter case). Anything else,
// such as the log of a program whose name merely starts with tpName, is not one of its logs.
// `date` receives the date part (a view into fileName) when it is one.
bool LogDatePart(std::string_view fileName, std::string_view tpName, std::string_view& date);

// Appends the date part of every log database of tpName in its log folder, in ascending order of
// the file names ignoring letter case. A missing folder has none.
void ListLogDates(const frame::StationFiles& station, const CString& tpName, CStringList& dates);
inline void ListLogDates(const CString& tpName, CStringList& dates) {
    ListLogDates(frame::DefaultStation(), tpName, dates);
}

// Appends the serial numbers of [HeadInfoSet] of one log database that the list does not hold
// yet (exact comparison). A database error is shown; what was appended before it stays.
void ListSerialNumbers(const frame::StationFiles& station, const CString& tpName,
                       const CString& date, CStringList& serialNumbers);
inline void ListSerialNumbers(const CString& tpName, const CString& date,
                              CStringList& serialNumbers) {
    ListSerialNumbers(frame::DefaultStation(), tpName, date, serialNumbers);
}

// ctx.testDates: one entry per log database of ctx.name with its serial numbers.
void CollectTestDates(const frame::StationFiles& station, TpContext& ctx);

// Runs every step of a selection into ctx (a new context), as DllSetCurrentTP does, without
// making it current: TRUE when all succeeded. Throws what DllSetCurrentTP lets through. The
// name must be given and safe (IsTPNameGiven, IsTPNameSafe).
BOOL BuildTpContext(const frame::StationFiles& station, const CString& tpName, int fromLog,
                    TpContext& ctx);

// ctx.testSeqInfos (and testItemEntities) from the program file or, in log mode when it cannot
// be loaded, from [SPCVar] of the first log database. FALSE when there is no sequence source.
// A database error while reading that log database leaves as its CDaoException.
BOOL CollectTestSequences(const frame::StationFiles& station, TpContext& ctx);
