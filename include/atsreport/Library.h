// Initialisation of the library: the station number and the data root.
//
// Expected order: DllInitATSId (optional), DllInitDataBaseInfo once, then selection and queries.
// Nothing enforces it; queries before initialisation answer from empty lists.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

// Stores the data root verbatim (it should end in a backslash) and loads the vector catalogue,
// then the test-item catalogue. Database errors are shown to the user, never returned.
ATSREPORT_API void DllInitDataBaseInfo(CString root);

// Stores the number of the test system served; 6100 until called.
ATSREPORT_API void DllInitATSId(int id);

// Names the code page the stations wrote 8-bit text in (an iconv name such as "CP936"); text
// read from test program files is converted from it to UTF-8. Empty restores pass-through, the
// initial setting. Returns 0 and keeps the previous setting when the name is unknown.
ATSREPORT_API BOOL DllSetCodePage(CString codePage);
