// Reading a whole file into memory: the only way the library takes bytes from a file.
//
// The file is opened read-only (never created) and read into one buffer with as few system
// calls as the OS allows, so parsers work on memory and never on a file handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// The bytes of a file. Its storage is not zero-filled before the read overwrites it: for a file
// of many megabytes that fill would cost about as much as the read itself.
class FileBytes {
public:
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }

private:
    friend bool ReadWholeFile(std::string_view composedPath, FileBytes& out);
    std::unique_ptr<std::uint8_t[]> data_; // capacity may exceed size_
    std::size_t size_ = 0;                 // bytes the file delivered
};

// Reads the file named by a composed station path (mapped with MapToOsPath). Returns false,
// leaving `out` empty, when the file cannot be opened or read or is not a regular file.
bool ReadWholeFile(std::string_view composedPath, FileBytes& out);
bool ReadWholeFile(std::string_view composedPath, std::vector<std::uint8_t>& out);

} // namespace platform
