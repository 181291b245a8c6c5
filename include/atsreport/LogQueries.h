// Log queries: the dates on which the current test program logged results, the serial numbers
// of the units tested on each, and a unit's first or last test date.
//
// The list answers come from the test dates that DllSetCurrentTP collected in log mode (one per
// log database, in the order found); a program selected from its file has none. Dates and serial
// numbers are compared exactly, letter case included. Output lists are appended to at their tail
// and never emptied first. With no test program selected every function leaves its outputs
// unchanged and returns "" or 0.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/CString.h>
#include <atsreport/Export.h>

// The date of the first log database (in list order) whose serial numbers hold serialNo; "" if
// none does.
ATSREPORT_API CString DllGetTestDateBySN(CString serialNo);

// The date (YYYYMMDD) and [Times] of the unit's first test (flag 0) or last test (flag not 0),
// from the retest records of the program's "TestInfo.mdb". Both outputs stay unchanged when the
// unit has no record, or when the records cannot be read (the database error is shown in a
// message box); a caller that needs to know sets `date` to "" first. A Null test time gives "".
// Returns 1 whenever a test program is selected, else 0.
ATSREPORT_API int DllGetTestDateBySNandFlag(CString serialNo, CString& date, int& times, int flag);

// Every test date, in list order.
ATSREPORT_API void DllGetAllTestDates(CStringList& dates);

// The serial numbers of every date, date after date; a unit tested on several dates is listed
// once per date.
ATSREPORT_API void DllGetAllUUTSNs(CStringList& serialNos);

// The serial numbers logged on that date; nothing for a date without a log database.
ATSREPORT_API void DllGetUUTSNsByDate(CString date, CStringList& serialNos);

// For each test date in list order, the serial numbers of that date once per occurrence of the
// date in `dates`: the result follows the test dates, not the order of `dates`. `dates` must not
// be null.
ATSREPORT_API void DllGetUUTSNsByDates(CStringList* dates, CStringList& serialNos);
