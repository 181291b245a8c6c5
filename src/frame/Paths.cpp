#include "frame/Paths.h"

#include "frame/Globals.h"

#include <string>

namespace frame {

void SetDataRoot(const CString& root) {
    g_dataRoot = root;
}

const CString& DataRoot() {
    return g_dataRoot;
}

const char* TestItemDbName(int fileNo) {
    static const char* const kNames[] = {"SysTi_1.mdb",  "SysTi_2.mdb",  "SysTi_3.mdb",
                                         "UserTi_1.mdb", "UserTi_2.mdb", "UserTi_3.mdb"};
    return fileNo >= 1 && fileNo <= 6 ? kNames[fileNo - 1] : "";
}

CString DataFolderPath() {
    const std::string folder = g_dbFolder.str();
    return g_dataRoot + CString(folder.substr(0, folder.find('\\') + 1));
}

CString DbFolderPath() {
    return g_dataRoot + g_dbFolder;
}

CString VectorDbPath() {
    return g_dataRoot + g_dbFolder + "Vector.mdb";
}

CString TestItemDbPath(int fileNo) {
    return g_dataRoot + g_dbFolder + TestItemDbName(fileNo);
}

CString UserDbPath() {
    return g_dataRoot + g_dbFolder + "\\UserManage.mdb";
}

CString ProgramFolderPath() {
    return g_dataRoot + g_programFolder;
}

CString LogRootPath() {
    return g_dataRoot + g_logFolder;
}

CString ProgramFilePath(const CString& tp) {
    return g_dataRoot + g_programFolder + tp + ".prg";
}

CString LogFolderPath(const CString& tp) {
    return g_dataRoot + g_logFolder + tp + "\\";
}

CString TestInfoDbPath(const CString& tp) {
    return g_dataRoot + g_logFolder + tp + "\\TestInfo.mdb";
}

CString LogDbPath(const CString& tp, const CString& date) {
    return g_dataRoot + g_logFolder + tp + "\\" + tp + "@" + date + ".mdb";
}

} // namespace frame
