#include "frame/Paths.h"

#include "frame/Globals.h"

#include <string>

namespace frame {

void SetDataRoot(const CString& root) {
    g_dataRoot = root;
}

namespace {

// The station a thread works for (StationScope), which the paths and the station number follow
// on that thread instead of the process-wide ones.
struct ThreadStation {
    bool active = false;
    CString root;
    int id = 0;
};
thread_local ThreadStation t_station;

} // namespace

const CString& DataRoot() {
    return t_station.active ? t_station.root : g_dataRoot;
}

int AtsId() {
    return t_station.active ? t_station.id : g_atsId;
}

StationScope::StationScope(const CString& root, int id)
    : previousActive_(t_station.active), previousRoot_(t_station.root), previousId_(t_station.id) {
    t_station = {true, root, id};
}

StationScope::~StationScope() {
    t_station = {previousActive_, previousRoot_, previousId_};
}

const char* TestItemDbName(int fileNo) {
    static const char* const kNames[] = {"SysTi_1.mdb",  "SysTi_2.mdb",  "SysTi_3.mdb",
                                         "UserTi_1.mdb", "UserTi_2.mdb", "UserTi_3.mdb"};
    return fileNo >= 1 && fileNo <= 6 ? kNames[fileNo - 1] : "";
}

CString DataFolderPath() {
    const std::string folder = g_dbFolder.str();
    return DataRoot() + CString(folder.substr(0, folder.find('\\') + 1));
}

CString DbFolderPath() {
    return DataRoot() + g_dbFolder;
}

CString VectorDbPath() {
    return DataRoot() + g_dbFolder + "Vector.mdb";
}

CString TestItemDbPath(int fileNo) {
    return DataRoot() + g_dbFolder + TestItemDbName(fileNo);
}

CString UserDbPath() {
    return DataRoot() + g_dbFolder + "\\UserManage.mdb";
}

CString ProgramFolderPath() {
    return DataRoot() + g_programFolder;
}

CString LogRootPath() {
    return DataRoot() + g_logFolder;
}

CString ProgramFilePath(const CString& tp) {
    return DataRoot() + g_programFolder + tp + ".prg";
}

CString LogFolderPath(const CString& tp) {
    return DataRoot() + g_logFolder + tp + "\\";
}

CString TestInfoDbPath(const CString& tp) {
    return DataRoot() + g_logFolder + tp + "\\TestInfo.mdb";
}

CString LogDbPath(const CString& tp, const CString& date) {
    return DataRoot() + g_logFolder + tp + "\\" + tp + "@" + date + ".mdb";
}

} // namespace frame
