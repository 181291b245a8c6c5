// HostServices: what the library asks of the application that loads it.
//
// The library never draws. Message boxes, the file dialog and the debug trace go through the
// installed HostServices; without one the library uses a default that prints each message box
// to standard error as one line and answers OK, discards the trace, and runs the file dialog
// with what the machine offers. The installed object must outlive its installation.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

// Message box types and answers, with the values the stations' platform uses.
enum : unsigned {
    MB_OK = 0x0000,
    MB_ICONHAND = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONASTERISK = 0x0040,
};
enum : int { IDOK = 1, IDCANCEL = 2 };
enum : unsigned { OFN_OVERWRITEPROMPT = 0x0002, OFN_HIDEREADONLY = 0x0004 };

struct FileDialogRequest {
    bool open = true;   // file-open dialog, else file-save
    CString defaultExt; // default extension
    CString fileName;   // initial file name; may be empty
    unsigned flags = 0; // OFN_* option flags
    CString filter;     // "Description (*.x)|*.x||"
    CString initialDir; // start folder; empty leaves it to the dialog
};

struct FileDialogResult {
    CString pathName;  // full path of the chosen file
    CString fileTitle; // the chosen file's name
};

class ATSREPORT_API HostServices {
public:
    virtual ~HostServices();
    // The application's own message box: its title as caption. Returns the button pressed.
    virtual int AppMessageBox(const CString& text, unsigned type) = 0;
    // A message box over the host's main window with the given caption.
    virtual int MessageBox(const CString& text, const CString& caption, unsigned type) = 0;
    // A modal file dialog. Returns IDOK, IDCANCEL or another code of the dialog.
    virtual int FileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
    // One line of debug trace output.
    virtual void DebugTrace(const CString& line) = 0;
};

// The services the library uses now: the installed ones, or the default.
ATSREPORT_API HostServices& GetHostServices();

// Installs the host's services; null restores the default.
ATSREPORT_API void DllSetHostServices(HostServices* services);
