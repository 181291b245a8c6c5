/*
 * Asks the host to show a file dialog, open or not, for a single file pattern. It passes back the
 * chosen path and title.
 */
#include <atsreport/FileDialog.h>
#include <atsreport/HostServices.h>

int DllDlgGetFileName(int mode, CString pattern, CString description, CString fileName,
                      CString initialDir, CString& pathName, CString& fileTitle) {
    // Only modes 0 and 1 are accepted; 1 opens, and any other mode answers 0 without showing a
    // dialog.
    if (mode != 0 && mode != 1)
        return 0;
    FileDialogRequest request;
    request.open = mode == 1;
    request.defaultExt = pattern;
    request.fileName = fileName;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // With description "Reports" and pattern "*.txt" this gives "Reports (*.txt)|*.txt||".
    request.filter.Format("%s (%s)|%s||", description.c_str(), pattern.c_str(), pattern.c_str());
    request.initialDir = initialDir;
    FileDialogResult result;
    const int answer = GetHostServices().FileDialog(request, result);
    pathName = result.pathName;
    fileTitle = result.fileTitle;
    // Cancel is folded into 0, the same answer as a rejected mode, and any other host answer
    // passes through unchanged.
    return answer == IDCANCEL ? 0 : answer;
}
