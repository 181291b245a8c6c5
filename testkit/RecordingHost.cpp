/*
 * Each host call is appended, in call order, to the public vector of its kind. Message boxes
 * always answer IDOK.
 */
#include "testkit/RecordingHost.h"

namespace testkit {

int RecordingHost::AppMessageBox(const CString& text, unsigned type) {
    boxes.push_back({true, "", text.str(), type});
    return IDOK;
}

int RecordingHost::MessageBox(const CString& text, const CString& caption, unsigned type) {
    boxes.push_back({false, caption.str(), text.str(), type});
    return IDOK;
}

// The dialog answers with whatever dialogAnswer and dialogResult hold when it is called.
int RecordingHost::FileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    dialogs.push_back(request);
    result = dialogResult;
    return dialogAnswer;
}

void RecordingHost::DebugTrace(const CString& line) {
    traces.push_back(line.str());
}

std::vector<std::string> RecordingHost::Texts() const {
    std::vector<std::string> out;
    for (const ShownBox& b : boxes)
        out.push_back(b.text);
    return out;
}

} // namespace testkit
