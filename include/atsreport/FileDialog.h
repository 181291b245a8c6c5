// The file name dialog the library offers its host: an open or save dialog with one filter
// entry, shown through the installed host services (HostServices::FileDialog).
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

// Shows a file-open dialog (mode 1) or file-save dialog (mode 0) whose single filter entry is
// "description (pattern)" matching `pattern`, which is also the default extension. The dialog
// starts with `fileName` in `initialDir` (an empty folder leaves the start to the dialog), hides
// the read-only box and asks before an existing file is overwritten.
//
// Returns 1 when the user confirmed, 0 when they cancelled; any other code the dialog answers is
// passed on. After the dialog closes, `pathName` and `fileTitle` receive what it reports, whatever
// the answer: rely on the result, not on them, to know whether a file was chosen. Any other mode
// shows nothing, returns 0 and leaves both outputs unchanged.
ATSREPORT_API int DllDlgGetFileName(int mode, CString pattern, CString description,
                                    CString fileName, CString initialDir, CString& pathName,
                                    CString& fileTitle);
