#include <atsreport/HostServices.h>

#include "platform/FileDialog.h"
#include "platform/ThreadHost.h"

#include <atomic>

#include <cstdio>
#include <string>

HostServices::~HostServices() = default;

namespace {

// One line per box, so that a box's text with line breaks still reads as one message.
std::string OneLine(const CString& caption, const CString& text) {
    std::string line = caption.str();
    line += ": ";
    for (char c : text.view())
        line += (c == '\n' || c == '\r') ? ' ' : c;
    return line;
}

class DefaultHost final : public HostServices {
public:
    int AppMessageBox(const CString& text, unsigned) override {
        std::fprintf(stderr, "%s\n", OneLine("atsreport", text).c_str());
        return IDOK;
    }
    int MessageBox(const CString& text, const CString& caption, unsigned) override {
        std::fprintf(stderr, "%s\n", OneLine(caption, text).c_str());
        return IDOK;
    }
    int FileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
        return platform::RunFileDialog(request, result);
    }
    // Release builds of the stations discard the trace; so does the default host.
    void DebugTrace(const CString&) override {}
};

DefaultHost& Default() {
    static DefaultHost host;
    return host;
}

// A host may install its services from one thread while the library works on another.
std::atomic<HostServices*> g_installed{nullptr};
thread_local HostServices* t_scoped = nullptr;

} // namespace

HostServices& GetHostServices() {
    if (t_scoped)
        return *t_scoped;
    HostServices* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : Default();
}

void DllSetHostServices(HostServices* services) {
    g_installed.store(services, std::memory_order_release);
}

namespace platform {

ThreadHostServices::ThreadHostServices(HostServices* services) : previous_(t_scoped) {
    t_scoped = services;
}

ThreadHostServices::~ThreadHostServices() {
    t_scoped = previous_;
}

} // namespace platform
