// Test program documents (.prg) for the Python module: the JSON text `atsreport prg --json`
// prints, written by the tool's own writer, so that read_prg's dict is that document field for
// field. No Python object is touched: it runs inside CallLibrary (LibraryCall.h).
#pragma once

#include "db/Catalogues.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class CodePage;
}

namespace pyatsreport {

// Throws Refusal: NotFound for a missing file, Damaged for a document the library refuses; the
// library's typed-value and cipher errors pass. 8-bit text is read in the code page given. A
// document that ends early is answered with a message in `shown`.
// Its values' vector types are named from `vectors` when given, else the library's catalogue.
std::string DocumentJson(const std::string& path, const platform::CodePage& codePage,
                         std::vector<std::string>& shown,
                         const CVectorCatalogue* vectors = nullptr);

// A code page of its own for a name given; Refusal (Value) for a name iconv does not know.
std::shared_ptr<const platform::CodePage> CodePageNamed(const std::string& name);

} // namespace pyatsreport
