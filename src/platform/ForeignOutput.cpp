#include "platform/ForeignOutput.h"

#include <atsreport/HostServices.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

struct Capture {
    FILE* stream = nullptr; // unbuffered: every write reaches WriteToTrace at once
    int depth = 0;
    const char* source = "";
    FILE* hostOut = nullptr;
    FILE* hostErr = nullptr;
    std::string pending; // the start of a line not yet ended
};

Capture& State() {
    static Capture capture;
    return capture;
}

// Hands complete lines to the trace with the host's own streams back in place, so a host
// whose trace prints to stdout or stderr does not write into this stream again.
void EmitLines(Capture& c, bool flushPartial) {
    if (flushPartial && !c.pending.empty() && c.pending.back() != '\n')
        c.pending += '\n';
    if (c.pending.find('\n') == std::string::npos)
        return;
    FILE* ourOut = stdout;
    FILE* ourErr = stderr;
    stdout = c.hostOut;
    stderr = c.hostErr;
    std::size_t start = 0;
    for (std::size_t nl; (nl = c.pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = std::string(c.source) + ": " + c.pending.substr(start, nl + 1 - start);
        try {
            GetHostServices().DebugTrace(CString(line));
        } catch (...) {
            // The trace is advisory; an exception must not unwind through C code.
        }
    }
    c.pending.erase(0, start);
    stdout = ourOut;
    stderr = ourErr;
}

ssize_t WriteToTrace(void*, const char* data, std::size_t size) {
    Capture& c = State();
    c.pending.append(data, size);
    EmitLines(c, false);
    return static_cast<ssize_t>(size);
}

} // namespace

ForeignOutputScope::ForeignOutputScope(const char* source) {
    Capture& c = State();
    if (c.depth++ > 0)
        return;
    if (!c.stream) {
        c.stream = fopencookie(nullptr, "w",
                               cookie_io_functions_t{nullptr, WriteToTrace, nullptr, nullptr});
        if (c.stream)
            setvbuf(c.stream, nullptr, _IONBF, 0);
    }
    c.source = source;
    c.hostOut = stdout;
    c.hostErr = stderr;
    if (c.stream) {
        stdout = c.stream;
        stderr = c.stream;
    }
}

ForeignOutputScope::~ForeignOutputScope() {
    Capture& c = State();
    if (--c.depth > 0)
        return;
    EmitLines(c, true);
    stdout = c.hostOut;
    stderr = c.hostErr;
}

void CallWithVariableHidden(const char* name, void (*call)()) {
    const char* value = std::getenv(name);
    if (!value) {
        call();
        return;
    }
    std::string saved = value;
    unsetenv(name);
    struct Restore {
        const char* name;
        const std::string& value;
        ~Restore() { setenv(name, value.c_str(), 1); }
    } restore{name, saved};
    call();
}

} // namespace platform
