// ArchiveReader: the one bounds-checked cursor over the serialised test program stream.
//
// The stream is a flat run of little-endian values with no alignment (a LONG may start at any
// offset). The reader pulls bytes from a ByteSource through a 4096-byte buffer and decodes the
// primitives: BYTE, LONG, double, the length-prefixed string, the date and the variable-width
// count. When the source cannot supply what a read needs, the read throws CArchiveException with
// the cause endOfFile, stores nothing of the partial value and leaves the reader at the end of
// the data (Remaining() is 0 afterwards).
//
// Untrusted lengths: every count read from the stream must be checked with Expect() before
// anything is allocated for it. Expect() fails exactly as reading the elements would have failed,
// without allocating, so a four-byte count of 2^31 never becomes a 2^31-byte buffer.
//
// 8-bit text is decoded with the reader's code page (the process's unless one is given: a
// station's own); 16-bit text always becomes UTF-8.
#pragma once

#include "platform/Charset.h"
#include "platform/FileBytes.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

// An archive error. The reader only raises endOfFile; the other causes keep the framework's
// numbering for callers that test them.
class CArchiveException : public std::exception {
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    explicit CArchiveException(int cause) : m_cause(cause) {}
    const char* what() const noexcept override;

    int m_cause; // one of the causes above
};

// Where the reader's bytes come from. Tests substitute sources that end early.
class ByteSource {
public:
    virtual ~ByteSource();
    // Copies up to n bytes from the current position and advances past them. Returns the number
    // copied; fewer than n only when the source has no more to give.
    virtual std::size_t Read(void* buffer, std::size_t n) = 0;
    // Bytes the source still claims to hold after its position: an upper bound used to refuse
    // impossible lengths before allocating, never a promise that reads will succeed.
    virtual std::uint64_t Remaining() const = 0;
    // True when the bytes ended early because the source could not be read, not because the
    // data ended.
    virtual bool Failed() const { return false; }
};

// A source over bytes in memory: either a view of the caller's bytes (which must outlive the
// source) or a copy the source owns.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : view_(bytes) {}
    explicit MemorySource(std::string_view bytes); // copies
    explicit MemorySource(std::vector<std::uint8_t> owned);
    explicit MemorySource(platform::FileBytes owned);
    std::size_t Read(void* buffer, std::size_t n) override;
    std::uint64_t Remaining() const override { return view_.size() - pos_; }
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

private:
    std::vector<std::uint8_t> owned_;    // storage when the source owns its bytes
    platform::FileBytes ownedFile_;      // storage when the source owns a file's bytes
    std::span<const std::uint8_t> view_; // the bytes read
    std::size_t pos_ = 0;                // next byte to read
};

// A file read in order as the reader asks, so a document of any size takes one chunk of memory
// for its bytes. Null when the file cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(std::string_view composedPath);

class ArchiveReader {
public:
    static constexpr std::size_t kBufferSize = 4096;

    // Reads from a source the caller keeps alive for the reader's lifetime.
    explicit ArchiveReader(ByteSource& source) : source_(&source) {}
    // Reads from a source the reader owns.
    explicit ArchiveReader(std::unique_ptr<ByteSource> source);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The code page 8-bit text is decoded with; it must outlive the reader.
    void SetCodePage(const platform::CodePage& codePage) { codePage_ = &codePage; }
    const platform::CodePage& CodePage() const { return *codePage_; }

    // The fixed-width reads are inline: they run once per stored number, and almost always the
    // bytes are already in the buffer.
    std::uint8_t ReadByte() { return ReadFixed<std::uint8_t>(); }
    std::int32_t ReadLong() { return ReadFixed<std::int32_t>(); }
    double ReadDouble() { return ReadFixed<double>(); }
    // Four bytes taken bit for bit as an IEEE single.
    float ReadFloat() { return ReadFixed<float>(); }
    CString ReadString();
    // The status is kept as stored when it is valid, invalid or null; any other stored status
    // reads as invalid, the only status that says "not a usable date" without inventing one.
    COleDateTime ReadDate();
    std::uint32_t ReadCount();
    // Copies up to n bytes and returns how many; never raises end of data.
    std::size_t ReadBytes(void* buffer, std::size_t n);
    // Copies n bytes, or what there is and then raises end of data.
    void ReadExact(void* out, std::size_t n) {
        if (n <= end_ - cur_) { // the usual case: a short text or block already buffered
            if (n != 0)         // out may be null then
                std::memcpy(out, buffer_.data() + cur_, n);
            cur_ += n;
            return;
        }
        ReadExactSlow(out, n);
    }
    // Reads n little-endian four-byte elements into out. When the data ends inside the run, the
    // whole elements read so far are stored, the rest of out is left as it was, and end of data
    // is raised.
    template <class T> void ReadElements(T* out, std::size_t n);
    // Consumes the rest and raises end of data: for readers that took part of a value and
    // found the rest missing.
    [[noreturn]] void EndOfData();

    // Throws end of data, after consuming the rest, unless count elements of elementSize bytes
    // can still be present. The product is never formed, so huge counts cannot overflow.
    void Expect(std::uint64_t count, std::uint64_t elementSize) {
        // What is buffered is part of Remaining(): a count it covers passes without asking the
        // source.
        if (elementSize != 0 && count <= (end_ - cur_) / elementSize)
            return;
        ExpectSlow(count, elementSize);
    }

    // Bytes consumed since the reader was made, and bytes still claimed by the source.
    std::uint64_t Position() const { return consumed_ - (end_ - cur_); }
    std::uint64_t Remaining() const { return source_->Remaining() + (end_ - cur_); }

private:
    // A value of T taken from sizeof(T) little-endian bytes.
    template <class T> T ReadFixed() {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);
        if (end_ - cur_ < sizeof(T)) [[unlikely]]
            Fill(sizeof(T));
        T v = FromLittle<T>(buffer_.data() + cur_);
        cur_ += sizeof(T);
        return v;
    }
    template <class T> static T FromLittle(const std::uint8_t* p) {
        if constexpr (std::endian::native == std::endian::little) {
            T v;
            std::memcpy(&v, p, sizeof(T));
            return v;
        } else {
            std::array<std::uint8_t, sizeof(T)> reversed;
            for (std::size_t i = 0; i < sizeof(T); ++i)
                reversed[i] = p[sizeof(T) - 1 - i];
            return std::bit_cast<T>(reversed);
        }
    }
    // The rarely run halves of the inline reads: refilling the buffer and checking against the
    // source.
    void Fill(std::size_t width); // makes width bytes available or fails
    void ReadExactSlow(void* out, std::size_t n);
    void ExpectSlow(std::uint64_t count, std::uint64_t elementSize);
    CString ReadWideChars(std::uint32_t count);
    CString ReadNarrowChars(std::uint32_t count);

    std::unique_ptr<ByteSource> owned_; // set when the reader owns its source
    ByteSource* source_;                // where bytes come from
    std::array<std::uint8_t, kBufferSize> buffer_{};
    std::size_t cur_ = 0;        // next unread byte in buffer_
    std::size_t end_ = 0;        // one past the last valid byte in buffer_
    std::uint64_t consumed_ = 0; // bytes taken from the source so far
    const platform::CodePage* codePage_ = &platform::ProcessCodePage();
};

namespace archive_text {
// The conversions ReadString applies; exposed for tests of malformed input.
std::string Utf16ToUtf8(std::span<const std::uint8_t> littleEndianUnits);
} // namespace archive_text
