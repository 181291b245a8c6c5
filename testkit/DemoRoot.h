// The demo station that `make demo` tours and the example host reads: catalogues of 40 test
// items with vector types, three test programs (PSU-200: released, 30 days of logs with about 50
// units a day, some retested; LP-8: multi-UUT with lamp arrays, released, a week of logs;
// CHG-10: not released, never run) and the password-protected user database, written with the
// station builder.
#pragma once

#include <filesystem>

namespace testkit {

// Writes the demo station's files under root (created if missing).
void WriteDemoRoot(const std::filesystem::path& root);

} // namespace testkit
