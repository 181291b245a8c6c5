// The steps of selecting a test program (DllSetCurrentTP, include/atsreport/Selection.h). Each
// reads the program file or the databases for one name and mode; DllSetCurrentTP runs them in a
// fixed order on a new context and makes it current only when all succeeded.
//
// File reads go to the paths of frame/Paths.h under g_dataRoot. Database errors are handled as
// each step says; errors of the program file's typed values and cipher are not caught here.
#pragma once

#include "frame/TpContext.h"

#include <atsreport/CList.h>
#include <atsreport/CString.h>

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
BOOL LoadTPLoads(const CString& tpName, int fromLog, int& loadCount, CStringList& loadNames);

// Model name, lamp count and multi-UUT flag from the same source as the loads, then the released
// flag from the user database. Each output is written only when its source was read.
void LoadTPInfo(const CString& tpName, int fromLog, CString& modelName, int& lampCount,
                int& released, int& multiUUT);

// Appends the date part of every log database of tpName in its log folder, in ascending order of
// the file names ignoring letter case. A missing folder has none.
void ListLogDates(const CString& tpName, CStringList& dates);

// Appends the serial numbers of [HeadInfoSet] of one log database that the list does not hold
// yet (exact comparison). A database error is shown; what was appended before it stays.
void ListSerialNumbers(const CString& tpName, const CString& date, CStringList& serialNumbers);

// ctx.testDates: one entry per log database of ctx.name with its serial numbers.
void CollectTestDates(TpContext& ctx);

// ctx.testSeqInfos (and testItemEntities) from the program file or, in log mode when it cannot
// be loaded, from [SPCVar] of the first log database. FALSE when there is no sequence source.
// A database error while reading that log database leaves as its CDaoException.
BOOL CollectTestSequences(TpContext& ctx);
