// Reading a whole file into memory: the only way the library takes bytes from a file.
//
// The file is opened read-only (never created) and read into one buffer with as few system
// calls as the OS allows, so parsers work on memory and never on a file handle.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// Reads the file named by a composed station path (mapped with MapToOsPath). Returns false,
// leaving `out` empty, when the file cannot be opened or read or is not a regular file.
bool ReadWholeFile(std::string_view composedPath, std::vector<std::uint8_t>& out);

} // namespace platform
