// The demo data root that `make demo` runs the tool on: a small station with catalogues,
// vector types and (once they can be written) test programs, written with testkit's writers.
#pragma once

#include <filesystem>

namespace testkit {

// Writes the demo station's files under root (created if missing).
void WriteDemoRoot(const std::filesystem::path& root);

} // namespace testkit
