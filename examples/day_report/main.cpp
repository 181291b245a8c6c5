// day_report: the units a test program tested on one day, with two header values of each unit's
// last test, read through the installed atsreport library as a report tool would.
//
//   day_report ROOT TP [DATE]    ROOT: the station's data root; TP: a test program with logs;
//                                DATE: YYYYMMDD (default: the program's first test date)
#include <atsreport/atsreport.h>

#include <cstdio>
#include <string>

namespace {

// The library never draws: it asks its host. This host prints what the library would show in
// a message box on standard error and counts the debug trace lines.
class ConsoleHost : public HostServices {
public:
    int traceLines = 0;
    int AppMessageBox(const CString& text, unsigned) override {
        std::fprintf(stderr, "day_report: %s\n", text.c_str());
        return IDOK;
    }
    int MessageBox(const CString& text, const CString& caption, unsigned) override {
        std::fprintf(stderr, "day_report: %s: %s\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    int FileDialog(const FileDialogRequest&, FileDialogResult&) override { return IDCANCEL; }
    void DebugTrace(const CString&) override { ++traceLines; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: day_report ROOT TP [DATE]\n");
        return 2;
    }
    ConsoleHost host;
    DllSetHostServices(&host);

    // The data root ends in a separator, as the stations write it.
    std::string root = argv[1];
    if (root.back() != '/' && root.back() != '\\')
        root += '/';
    DllInitDataBaseInfo(CString(root));

    // Log mode: loads, model and the test dates with their units come from the program's logs.
    const CString tp = argv[2];
    if (!DllSetCurrentTP(tp, 1)) {
        std::fprintf(stderr, "day_report: %s cannot be selected\n", tp.c_str());
        return 1;
    }
    CStringList dates;
    DllGetAllTestDates(dates);
    if (dates.IsEmpty()) {
        std::fprintf(stderr, "day_report: %s has no test dates\n", tp.c_str());
        return 1;
    }
    const CString date = argc == 4 ? CString(argv[3]) : dates.GetHead();

    CStringList units;
    DllGetUUTSNsByDate(date, units);
    std::printf("%s (%s), %s: %d units\n", tp.c_str(),
                DllGetHeaderVarValue(CString(), "ModelName", 0).c_str(), date.c_str(),
                units.GetCount());
    std::printf("%-12s %-10s %-9s %s\n", "SERIAL", "FIRST TEST", "OPERATOR", "RESULT");
    for (const CString& unit : units) {
        CString first;
        int times = 0;
        DllGetTestDateBySNandFlag(unit, first, times, 0);
        // Header values of the unit's last test (flag 1).
        CString op = DllGetHeaderVarValue(unit, "Operator", 1);
        CString result = DllGetHeaderVarValue(unit, "Result", 1);
        std::printf("%-12s %-10s %-9s %s\n", unit.c_str(), first.c_str(), op.c_str(),
                    result.c_str());
    }
    DllSetHostServices(nullptr);
    return 0;
}
