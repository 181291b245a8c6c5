/*
 * Builds station paths by concatenating a root with the folder globals and fixed names. The free
 * functions build a StationPaths from g_dataRoot on every call, so they follow any later change of
 * the root or of the folder globals.
 */
#include "frame/Paths.h"

#include "frame/Globals.h"
#include "platform/Charset.h"

#include <string>

namespace frame {

const char* TestItemDbName(int fileNo) {
    static const char* const kNames[] = {"SysTi_1.mdb",  "SysTi_2.mdb",  "SysTi_3.mdb",
                                         "UserTi_1.mdb", "UserTi_2.mdb", "UserTi_3.mdb"};
    // An out-of-range number gives an empty name, so TestItemDb then returns the catalogue folder
    // itself.
    return fileNo >= 1 && fileNo <= 6 ? kNames[fileNo - 1] : "";
}

CString StationPaths::DataFolder() const {
    const std::string folder = g_dbFolder.str();
    // Keeps g_dbFolder up to and including its first backslash: "Data\Db\" gives "Data\". With no
    // backslash, find gives npos, and npos + 1 wraps to 0, so the piece is empty and the result is
    // the root alone.
    return root_ + CString(folder.substr(0, folder.find('\\') + 1));
}

CString StationPaths::DbFolder() const {
    return root_ + g_dbFolder;
}

CString StationPaths::VectorDb() const {
    return root_ + g_dbFolder + "Vector.mdb";
}

CString StationPaths::TestItemDb(int fileNo) const {
    return root_ + g_dbFolder + TestItemDbName(fileNo);
}

CString StationPaths::UserDb() const {
    return root_ + g_dbFolder + "\\UserManage.mdb";
}

CString StationPaths::ProgramFolder() const {
    return root_ + g_programFolder;
}

CString StationPaths::LogRoot() const {
    return root_ + g_logFolder;
}

CString StationPaths::ProgramFile(const CString& tp) const {
    return root_ + g_programFolder + tp + ".prg";
}

CString StationPaths::LogFolder(const CString& tp) const {
    return root_ + g_logFolder + tp + "\\";
}

CString StationPaths::TestInfoDb(const CString& tp) const {
    return root_ + g_logFolder + tp + "\\TestInfo.mdb";
}

CString StationPaths::LogDb(const CString& tp, const CString& date) const {
    return root_ + g_logFolder + tp + "\\" + tp + "@" + date + ".mdb";
}

StationFiles DefaultStation() {
    // The globals are read now; a later DllInitATSId or SetDataRoot does not change a value
    // already returned.
    return {StationPaths(g_dataRoot), g_atsId, &platform::ProcessCodePage()};
}

void SetDataRoot(const CString& root) {
    g_dataRoot = root;
}

const CString& DataRoot() {
    return g_dataRoot;
}

int AtsId() {
    return g_atsId;
}

CString DataFolderPath() {
    return StationPaths(g_dataRoot).DataFolder();
}

CString DbFolderPath() {
    return StationPaths(g_dataRoot).DbFolder();
}

CString VectorDbPath() {
    return StationPaths(g_dataRoot).VectorDb();
}

CString TestItemDbPath(int fileNo) {
    return StationPaths(g_dataRoot).TestItemDb(fileNo);
}

CString UserDbPath() {
    return StationPaths(g_dataRoot).UserDb();
}

CString ProgramFolderPath() {
    return StationPaths(g_dataRoot).ProgramFolder();
}

CString LogRootPath() {
    return StationPaths(g_dataRoot).LogRoot();
}

CString ProgramFilePath(const CString& tp) {
    return StationPaths(g_dataRoot).ProgramFile(tp);
}

CString LogFolderPath(const CString& tp) {
    return StationPaths(g_dataRoot).LogFolder(tp);
}

CString TestInfoDbPath(const CString& tp) {
    return StationPaths(g_dataRoot).TestInfoDb(tp);
}

CString LogDbPath(const CString& tp, const CString& date) {
    return StationPaths(g_dataRoot).LogDb(tp, date);
}

} // namespace frame
