// Header values: what the test executive logged once per test of a unit, in the table
// [HeadInfoSet] of the log database of the unit's test date.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

// The header variable `varName` of the unit's first test (flag 0) or last test (flag not 0), as
// text; "" when there is none.
//
// "ModelName" answers the current test program's model name and reads nothing. Any other name
// is a column of [HeadInfoSet]: the unit's test date comes from the retest records (as
// DllGetTestDateBySNandFlag gives it), and the value from the row of that day's log database
// with the unit's lowest (flag 0) or highest [RetestTimes]. "RetestTimes" is formatted as a
// decimal integer; other columns as text: integers in decimal, floating numbers in their shortest
// exact form, dates "YYYY-MM-DD HH:MM:SS", Yes/No "1"/"0", Null "". A unit without a retest record
// or without a row in that day's [HeadInfoSet] gives "" and shows nothing; a database error (the
// day's log database missing, no such column) is shown in a message box and gives "".
ATSREPORT_API CString DllGetHeaderVarValue(CString serialNo, CString varName, int flag);
