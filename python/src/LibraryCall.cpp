#include "LibraryCall.h"

#include <atsreport/HostServices.h>

namespace py = pybind11;

namespace pyatsreport {
namespace {

// Where message boxes go while a call runs; only touched under LibraryMutex().
std::vector<std::string>* g_sink = nullptr;

class PythonHost final : public HostServices {
public:
    int AppMessageBox(const CString& text, unsigned) override {
        Keep(text);
        return IDOK;
    }
    int MessageBox(const CString& text, const CString&, unsigned) override {
        Keep(text);
        return IDOK;
    }
    // A module has no window to put a dialog on.
    int FileDialog(const FileDialogRequest&, FileDialogResult&) override { return IDCANCEL; }
    void DebugTrace(const CString&) override {}

private:
    static void Keep(const CString& text) {
        if (g_sink)
            g_sink->push_back(text.str());
    }
};

} // namespace

std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}

void InstallHost() {
    static PythonHost* host = new PythonHost; // outlives every call, even at interpreter exit
    std::lock_guard<std::mutex> lock(LibraryMutex());
    DllSetHostServices(host);
}

MessageCollector::MessageCollector(std::vector<std::string>& shown) : previous_(g_sink) {
    g_sink = &shown;
}

MessageCollector::~MessageCollector() {
    g_sink = previous_;
}

void WarnShown(const std::vector<std::string>& shown) {
    if (shown.empty())
        return;
    py::object category = py::module_::import("atsreport._errors").attr("LibraryWarning");
    for (const std::string& message : shown) {
        auto text = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
            message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        if (!text)
            throw py::error_already_set();
        // stacklevel 2: the warning points at the caller of the package's function.
        if (PyErr_WarnEx(category.ptr(), PyUnicode_AsUTF8(text.ptr()), 2) < 0)
            throw py::error_already_set();
    }
}

} // namespace pyatsreport
