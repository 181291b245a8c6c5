// Every path the library composes under the data root, in the stations' own form. Each is the
// plain concatenation of the root, a folder and name pieces: nothing is inserted, removed or
// normalised (a root without its trailing backslash runs into the folder name; an empty root
// gives relative paths). platform::MapToOsPath turns a result into an OS path when it is used.
#pragma once

#include <atsreport/CString.h>

namespace frame {

// The root every path below is composed under (g_dataRoot). Setting it loads nothing;
// DllInitDataBaseInfo sets it and then loads the catalogues.
void SetDataRoot(const CString& root);
const CString& DataRoot();
// The station number (g_atsId), as DataRoot follows a StationScope.
int AtsId();

// While it lives, DataRoot() and AtsId() answer this root and station number on this thread, so
// that threads working for different stations compose their own paths without touching the
// process-wide g_dataRoot and g_atsId, which stay the host's. Lives on one thread.
class StationScope {
public:
    StationScope(const CString& root, int id);
    ~StationScope();
    StationScope(const StationScope&) = delete;
    StationScope& operator=(const StationScope&) = delete;

private:
    bool previousActive_;
    CString previousRoot_;
    int previousId_;
};

// File names of the six test-item catalogue databases, by file number 1..6.
const char* TestItemDbName(int fileNo);

// The folder above the catalogues' ("Data\"), and the catalogues' own folder.
CString DataFolderPath();
CString DbFolderPath();
CString VectorDbPath();
CString TestItemDbPath(int fileNo);
// Has two backslashes in a row before "UserManage.mdb", as the stations compose it.
CString UserDbPath();
// The folders holding every program file and every program's log folder.
CString ProgramFolderPath();
CString LogRootPath();
CString ProgramFilePath(const CString& tp);
CString LogFolderPath(const CString& tp);
CString TestInfoDbPath(const CString& tp);
CString LogDbPath(const CString& tp, const CString& date);

} // namespace frame
