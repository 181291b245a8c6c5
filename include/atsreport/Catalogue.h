// The test-item catalogue: every test item the test system defines, with its variables, as
// read by DllInitDataBaseInfo from the six catalogue databases.
//
// Name lists are appended to (never emptied first) in catalogue order: the order in which the
// names were first met, file by file. Names are compared exactly, letter case included.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>
#include <atsreport/Records.h>

ATSREPORT_API void DllGetAllTINames(CStringList& list);
// Test items first met in a system file (SysTi_1..3.mdb).
ATSREPORT_API void DllGetSysDefinedTINameList(CStringList& list);
// Test items first met in a user file (UserTi_1..3.mdb).
ATSREPORT_API void DllGetUserDefinedTINameList(CStringList& list);

// The variables of a test item, or null when the catalogue has no item of that name. The list
// is the library's: the same object on every call, valid until the library is unloaded; the
// caller neither changes nor frees it.
ATSREPORT_API CList<CTIVar, CTIVar&>* DllGetVarList(CString testItemName);
