// Reading a whole file into memory: the only way the library takes bytes from a file.
//
// The file is opened read-only (never created) and read into one buffer with as few system
// calls as the OS allows, so parsers work on memory and never on a file handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A regular file opened read-only (never created), read at any offset. For readers that walk a
// file out of order, or hand it to a library that reads it by name.
class ReadOnlyFile {
public:
    enum class Error { None, NotFound, NotRegular, Other };

    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Opens an OS path (already mapped). False when it cannot be opened or is not a regular
    // file; Failure() and FailureText() then say why.
    bool Open(const std::string& osPath);
    bool IsOpen() const { return fd_ >= 0; }
    Error Failure() const { return error_; }
    // The OS's description of the failure, or that the path is not a regular file.
    std::string FailureText() const;
    // The size the file had when it was opened.
    std::uint64_t Size() const { return size_; }
    struct Read {
        std::size_t bytes = 0; // copied; fewer than asked only at the end of the file or on refusal
        bool refused = false;  // the OS refused a read (interrupted reads are retried)
    };
    // Copies up to n bytes from an offset.
    Read ReadAt(std::uint64_t offset, void* out, std::size_t n) const;
    // A name that opens exactly this file while it is open (its descriptor's entry under
    // /proc/self/fd where there is one, else the path it was opened by): a library that opens
    // by name then reads the file checked here, not another one of that name.
    std::string PinnedName() const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string path_;
    std::string notAFile_; // what the path names instead of a regular file
    Error error_ = Error::None;
    int errno_ = 0;
};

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

// A file read once from start to end a chunk at a time, for parsers that walk it in order: the
// memory it takes is one chunk, whatever the file's size. The file is opened read-only.
class FileChunks {
public:
    static constexpr std::size_t kChunk = 256 * 1024;

    FileChunks() = default;
    FileChunks(const FileChunks&) = delete;
    FileChunks& operator=(const FileChunks&) = delete;
    ~FileChunks();

    // Opens the file named by a composed station path (mapped with MapToOsPath). False when it
    // cannot be opened or is not a regular file.
    bool Open(std::string_view composedPath);
    // Copies up to n bytes from the current position and returns how many; fewer than n only at
    // the end of the file, or when reading failed (Failed() then says so). Never reads beyond the
    // size the file had when it was opened.
    std::size_t Read(void* out, std::size_t n);
    // Bytes of the size at opening not yet delivered.
    std::uint64_t Remaining() const { return file_.Size() - delivered_; }
    // True when the OS refused a read: the bytes delivered end early, not the file.
    bool Failed() const { return failed_; }

private:
    std::size_t Fetch(std::uint8_t* out, std::size_t n); // one read from the file

    ReadOnlyFile file_;
    std::uint64_t delivered_ = 0;           // bytes handed to callers
    std::uint64_t fetched_ = 0;             // bytes taken from the OS
    std::unique_ptr<std::uint8_t[]> chunk_; // bytes fetched, not yet delivered: [cur_, end_)
    std::size_t cur_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
};

// Reads the file named by a composed station path (mapped with MapToOsPath). Returns false,
// leaving `out` empty, when the file cannot be opened or read or is not a regular file.
bool ReadWholeFile(std::string_view composedPath, FileBytes& out);
bool ReadWholeFile(std::string_view composedPath, std::vector<std::uint8_t>& out);

} // namespace platform
