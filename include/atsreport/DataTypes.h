// Data type indexes: names, classification and the class of a test item.
//
// The twenty fixed types have fixed names; the vector reference types 20..29 are named by the
// vector catalogue (the table name of the first vector of that data type). Nothing found is an
// ordinary answer: "*" for a name, -99 for an index, 0 for a predicate.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

// The name of a data type index: its fixed name, else the table name of the first vector of
// that data type, else "*".
ATSREPORT_API void DllGetVarDataTypeName(int index, CString& name);

// The index of a data type name: the fixed names first (exact, case-sensitive), then the vector
// table names; -99 when neither has it.
ATSREPORT_API int DllGetVarDataTypeIndex(CString name);

ATSREPORT_API int DllIsArrayType(int index);      // 6, 7, 8, 10, 11, 18, 110, 111, 112
ATSREPORT_API int DllIsLoadArrayType(int index);  // 6, 7, 8, 18
ATSREPORT_API int DllIsTrueArrayType(int index);  // 10, 11 (growable)
ATSREPORT_API int DllIsLampArrayType(int index);  // 110, 111, 112
ATSREPORT_API int DllIsVectorDataType(int index); // 20..29
// Whether the name is the table name of a vector whose data type is 20..29; fixed names are
// not consulted.
ATSREPORT_API int DllIsVectorDataType(CString name);

// The class of a test item by the catalogue file that defined it: 2 for the first system or
// user file, 1 for the second, 3 for the third, 0 when not in the catalogue. When several
// entries bear the name, the last decides.
ATSREPORT_API int DllGetTestItemType(CString testItemName);
