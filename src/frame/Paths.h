// Every path the library composes under a data root, in the stations' own form. Each is the
// plain concatenation of the root, a folder and name pieces: nothing is inserted, removed or
// normalised (a root without its trailing backslash runs into the folder name; an empty root
// gives relative paths). platform::MapToOsPath turns a result into an OS path when it is used.
//
// StationPaths composes a given root's paths: a pure function of the root, safe from any thread.
// The free functions compose under the process's data root (g_dataRoot), for the Dll* functions.
#pragma once

#include <atsreport/CString.h>

#include <utility>

namespace platform {
class CodePage;
}

namespace frame {

// File names of the six test-item catalogue databases, by file number 1..6.
const char* TestItemDbName(int fileNo);

class StationPaths {
public:
    StationPaths() = default;
    explicit StationPaths(CString root) : root_(std::move(root)) {}

    const CString& Root() const { return root_; }
    // The folder above the catalogues' ("Data\"), and the catalogues' own folder.
    CString DataFolder() const;
    CString DbFolder() const;
    CString VectorDb() const;
    CString TestItemDb(int fileNo) const;
    // Has two backslashes in a row before "UserManage.mdb", as the stations compose it.
    CString UserDb() const;
    // The folders holding every program file and every program's log folder.
    CString ProgramFolder() const;
    CString LogRoot() const;
    CString ProgramFile(const CString& tp) const;
    CString LogFolder(const CString& tp) const;
    CString TestInfoDb(const CString& tp) const;
    CString LogDb(const CString& tp, const CString& date) const;

private:
    CString root_;
};

// What reading one station's files needs: where they are, its station number (DllInitATSId) and
// the code page of its 8-bit text. The code page must outlive every use of the value.
struct StationFiles {
    StationPaths paths;
    int atsId = 6100;
    const platform::CodePage* codePage; // never null
};

// The process-default station, as the Dll* functions read it: g_dataRoot, g_atsId and the
// process's code page, as they are now.
StationFiles DefaultStation();

// The root the free functions below compose under (g_dataRoot). Setting it loads nothing;
// DllInitDataBaseInfo sets it and then loads the catalogues.
void SetDataRoot(const CString& root);
const CString& DataRoot();
// The station number (g_atsId).
int AtsId();

CString DataFolderPath();
CString DbFolderPath();
CString VectorDbPath();
CString TestItemDbPath(int fileNo);
CString UserDbPath();
CString ProgramFolderPath();
CString LogRootPath();
CString ProgramFilePath(const CString& tp);
CString LogFolderPath(const CString& tp);
CString TestInfoDbPath(const CString& tp);
CString LogDbPath(const CString& tp, const CString& date);

} // namespace frame
