// Selecting the test program every query answers for.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

// Makes tpName (the program file's base name, without ".prg") the current test program.
// fromLog nonzero reads loads, model, lamps and multi-UUT from the program's TestInfo.mdb and
// the test dates with their serial numbers from its log databases; zero reads them from the
// program file. The sequences come from the program file, in log mode failing that from the
// first log database; the released flag from the user database.
//
// Returns 1 when the program is current (selected now, or already current with the same name
// and the same fromLog value, in which case nothing is read), 0 when it was not selected: an
// empty name, a name that cannot name a file below the data root (holding '/', '\' or a NUL
// character, or "." or ".."; nothing is read then), load information that cannot be read, or no
// source of test sequences. What went wrong has been shown through the host's message boxes.
//
// A database error while reading the sequences from the first log database (it cannot be
// opened, or has no [SPCVar]) is not handled: it leaves this function as the database adaptor's
// exception, a std::runtime_error whose what() is the error's description. So do the typed-value
// error codes (int) and the cipher's errors (std::runtime_error) of a damaged program file.
// Hosts catch them. Whenever this function returns 0 or throws, the previous test program stays
// current, unchanged.
ATSREPORT_API int DllSetCurrentTP(CString tpName, int fromLog);
