// Runs the atsreport tool for tests and captures what it printed.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct ToolResult {
    int exitCode = -1; // the exit status, or 128 + the signal that ended the tool
    int signal = 0;    // the signal that ended the tool; 0 when it exited
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs the tool at toolPath with the arguments (no shell involved).
ToolResult RunTool(const std::string& toolPath, const std::vector<std::string>& args);

// The tool running beside the test, for tests that act on it while it runs (send it a signal,
// stop its server). Wait collects it; the destructor kills and collects one left running.
class ToolProcess {
public:
    ToolProcess(const std::string& toolPath, const std::vector<std::string>& args);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void Signal(int signal) const;
    // What the tool has written to standard output or error so far, while it runs.
    std::string OutSoFar() const;
    std::string ErrSoFar() const;
    ToolResult Wait();

private:
    int pid_ = -1;
    void* out_ = nullptr; // FILE*, the tool's standard output
    void* err_ = nullptr; // FILE*, its standard error
};

} // namespace testkit
