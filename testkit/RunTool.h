// Runs the atsreport tool for tests and captures what it printed.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct ToolResult {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Runs the tool at toolPath with the arguments (no shell involved).
ToolResult RunTool(const std::string& toolPath, const std::vector<std::string>& args);

} // namespace testkit
