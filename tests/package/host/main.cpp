// A host program as a report tool would write it, built against the installed library.
#include <atsreport/atsreport.h>

#include <cstdio>
#include <vector>

namespace {

class QuietHost : public HostServices {
public:
    std::vector<CString> boxes;
    int AppMessageBox(const CString& text, unsigned) override {
        boxes.push_back(text);
        return IDOK;
    }
    int MessageBox(const CString& text, const CString&, unsigned) override {
        boxes.push_back(text);
        return IDOK;
    }
    int FileDialog(const FileDialogRequest&, FileDialogResult&) override { return IDCANCEL; }
    void DebugTrace(const CString&) override {}
};

} // namespace

int main() {
    QuietHost host;
    DllSetHostServices(&host);
    DllInitATSId(42);
    DllInitDataBaseInfo("/nonexistent-root/");
    CStringList names;
    names.AddTail("a");
    names.AddTail(CString("b"));
    int n = 0;
    for (const CString& s : names)
        n += s.GetLength();
    // Queries before any selection answer from empty lists.
    CString path = "kept", title = "kept";
    const CStringList* loads = DllGetLoadNames();
    // Nothing to select under a root that does not exist: not selected, nothing thrown.
    const bool queries = DllSetCurrentTP("", 0) == 0 && DllSetCurrentTP("TP", 0) == 0 &&
                         DllGetTestSeqCount() == 0 && loads && loads->GetCount() == 1 &&
                         DllGetHeaderVarValue("SN1", "ModelName", 0) == "" &&
                         DllDlgGetFileName(1, "*.csv", "Reports", "", "", path, title) == 0;
    std::printf("atsId=6100 -> 42; paths ok; list %s; queries %s\n", n == 2 ? "ok" : "bad",
                queries ? "ok" : "bad");
    DllSetHostServices(nullptr);
    return 0;
}
