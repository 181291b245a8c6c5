// Vector queries: the item layout of a vector type (from the vector catalogue) and the stored
// vectors of the current test program (from its program file).
#pragma once

#include <atsreport/CList.h>
#include <atsreport/DocumentRecords.h>
#include <atsreport/Export.h>
#include <atsreport/Records.h>

// The items of the vector type (the first catalogue vector of that data type), or null when no
// vector has that type. The list is the library's: the same object on every call for the same
// type, valid until the library is unloaded; the caller neither changes nor frees it.
ATSREPORT_API CList<CVectorItem, CVectorItem&>* DllGetVectorItemList(int dataType);

// Copies the index-th (from 0) stored vector of type dataType (20..29) of the current test
// program into `vector`, reading the whole program file on each call. Returns 1 when copied; 0
// with `vector` unchanged when no test program is selected, the file cannot be read (a refused
// file is reported in a message box), the type is not a vector type or the index is outside the
// vectors stored for it.
//
// A typed value in the file that cannot be read throws its error code (int 202, 204, 205 or 206)
// out of this function to the caller, as every reader of the program file does; nothing is kept
// from the attempt.
ATSREPORT_API int DllGetVectorData(CVector& vector, int dataType, int index);
