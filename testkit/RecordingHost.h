// A HostServices that records what the library shows, for tests to assert on. Install it for
// the lifetime of a test with ScopedHost.
#pragma once

#include <atsreport/HostServices.h>

#include <string>
#include <vector>

namespace testkit {

struct ShownBox {
    bool app;            // the application message box (else a box with a caption)
    std::string caption; // "" for the application message box
    std::string text;
    unsigned type;
};

class RecordingHost : public HostServices {
public:
    std::vector<ShownBox> boxes;
    std::vector<std::string> traces;
    std::vector<FileDialogRequest> dialogs;
    // What the next file dialogs answer.
    int dialogAnswer = IDCANCEL;
    FileDialogResult dialogResult;

    int AppMessageBox(const CString& text, unsigned type) override;
    int MessageBox(const CString& text, const CString& caption, unsigned type) override;
    int FileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    void DebugTrace(const CString& line) override;

    // The texts of every box shown, in order.
    std::vector<std::string> Texts() const;
};

// Installs a RecordingHost while in scope.
class ScopedHost {
public:
    ScopedHost() { DllSetHostServices(&host); }
    ~ScopedHost() { DllSetHostServices(nullptr); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;
    RecordingHost host;
};

} // namespace testkit
