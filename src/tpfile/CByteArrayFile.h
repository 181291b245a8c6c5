// CByteArrayFile: a memory file that views a growable byte array, so that a decrypted block of
// the test program stream can be read again through an ArchiveReader.
//
// Contract: Attach does not take ownership; the caller keeps the array alive until Detach. Detach
// hands the array back trimmed to the file's length. Destroying the file while an array is still
// attached empties that array (the file releases its buffer through the array), so callers
// detach first. Writing grows the array only when it was attached as growable.
#pragma once

#include "tpfile/ArchiveReader.h"

#include <atsreport/CString.h>
#include <atsreport/Export.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using CByteArray = std::vector<std::uint8_t>;

class CByteArrayFile : public ByteSource {
public:
    static constexpr const char* kRuntimeClassName = "CByteArrayFile";

    explicit CByteArrayFile(unsigned growIncrement = 1024);
    ~CByteArrayFile() override;
    CByteArrayFile(const CByteArrayFile&) = delete;
    CByteArrayFile& operator=(const CByteArrayFile&) = delete;

    void Attach(CByteArray* array, BOOL growable = TRUE);
    CByteArray* Detach();

    // Copies min(n, length - position) bytes from the position and advances it.
    std::size_t Read(void* buffer, std::size_t n) override;
    std::uint64_t Remaining() const override { return fileSize_ - position_; }
    // Writes at the position, enlarging the array by whole grow increments when needed; throws
    // std::bad_alloc when the array may not grow.
    void Write(const void* buffer, std::size_t n);
    // Releases the buffer through the array (which ends up empty) and forgets both.
    void Close();

    std::size_t GetLength() const { return fileSize_; }
    std::size_t GetPosition() const { return position_; }
    void SeekToBegin() { position_ = 0; }
    void SetFilePath(const CString& path) { path_ = path; }
    CString GetFilePath() const { return path_; }

protected:
    // The memory file's allocation hooks, answered by the attached array.
    std::uint8_t* Alloc(std::size_t n);
    std::uint8_t* Realloc(std::size_t n);
    void Free();

private:
    std::size_t growIncrement_;      // bytes a write grows the buffer by, at least
    std::size_t position_ = 0;       // next byte read or written
    std::size_t bufferSize_ = 0;     // bytes of the buffer
    std::size_t fileSize_ = 0;       // bytes that hold file content
    std::uint8_t* buffer_ = nullptr; // the array's storage while attached
    BOOL growable_ = TRUE;           // whether writes may enlarge the array
    CByteArray* array_ = nullptr;    // the attached array, not owned
    CString path_;                   // stored only
};
