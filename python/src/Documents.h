// Test program documents (.prg) for the Python module: the JSON text `atsreport prg --json`
// prints, written by the tool's own writer, so that read_prg's dict is that document field for
// field. No Python object is touched: it runs inside CallLibrary (LibraryCall.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pyatsreport {

// Throws Refusal: NotFound for a missing file, Value for a code page iconv does not know,
// Damaged for a document the library refuses; the library's typed-value and cipher errors pass.
// A document that ends early is answered with a message in `shown`.
std::string DocumentJson(const std::string& path, const std::optional<std::string>& codepage,
                         std::vector<std::string>& shown);

// While alive: the stations' code page is `name` (when given); the previous one comes back.
class CodePageScope {
public:
    explicit CodePageScope(const std::optional<std::string>& name);
    ~CodePageScope();
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    std::string previous_;
    bool set_;
};

} // namespace pyatsreport
