/*
 * Decodes the serialised test program stream. Byte sources feed an ArchiveReader, which keeps
 * their bytes in a fixed buffer and takes fixed-width values, strings, counts and dates from it.
 * The inline header reads fall through to Fill, ReadBytes or ExpectSlow here only when the buffer
 * runs short. When the data ends, EndOfData drains the source and throws.
 */
#include "tpfile/ArchiveReader.h"

#include "platform/Charset.h"
#include "platform/FileBytes.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

const char* CArchiveException::what() const noexcept {
    // Only endOfFile has a text of its own; every other cause reads as a generic archive error.
    return m_cause == endOfFile ? "end of archive data" : "archive error";
}

ByteSource::~ByteSource() = default;

// owned_ is declared before view_, so the copy already exists when the view of it is taken.
MemorySource::MemorySource(std::string_view bytes)
    : owned_(bytes.begin(), bytes.end()), view_(owned_) {}

MemorySource::MemorySource(std::vector<std::uint8_t> owned)
    : owned_(std::move(owned)), view_(owned_) {}

MemorySource::MemorySource(platform::FileBytes owned)
    : ownedFile_(std::move(owned)), view_(ownedFile_.bytes()) {}

std::size_t MemorySource::Read(void* buffer, std::size_t n) {
    // At the end, take is 0 and nothing is copied, so a short or empty read marks the end.
    std::size_t take = std::min(n, view_.size() - pos_);
    if (take)
        std::memcpy(buffer, view_.data() + pos_, take);
    pos_ += take;
    return take;
}

namespace {
class FileSource final : public ByteSource {
public:
    bool Open(std::string_view composedPath) { return file_.Open(composedPath); }
    std::size_t Read(void* buffer, std::size_t n) override { return file_.Read(buffer, n); }
    std::uint64_t Remaining() const override { return file_.Remaining(); }
    bool Failed() const override { return file_.Failed(); }

private:
    platform::FileChunks file_;
};
} // namespace

std::unique_ptr<ByteSource> OpenFileSource(std::string_view composedPath) {
    auto source = std::make_unique<FileSource>();
    if (!source->Open(composedPath))
        return nullptr;
    return source;
}

ArchiveReader::ArchiveReader(std::unique_ptr<ByteSource> source)
    : owned_(std::move(source)), source_(owned_.get()) {}

void ArchiveReader::EndOfData() {
    // Leave nothing behind, so that the state after a failed read is the same whichever read
    // (or length check) found the end.
    cur_ = end_;
    // Drains the source and counts what it gives, so Position afterwards covers every byte and
    // Remaining is what the source still claims.
    for (;;) {
        std::size_t got = source_->Read(buffer_.data(), buffer_.size());
        consumed_ += got;
        if (got == 0)
            break;
    }
    cur_ = end_ = 0;
    throw CArchiveException(CArchiveException::endOfFile);
}

void ArchiveReader::Fill(std::size_t width) {
    if (end_ - cur_ >= width)
        return;
    // Moves the unread tail to the front before refilling. With cur_ 4094, end_ 4096 and width 4,
    // two bytes move to offsets 0 and 1, and reads go on until end_ reaches 4.
    std::memmove(buffer_.data(), buffer_.data() + cur_, end_ - cur_);
    end_ -= cur_;
    cur_ = 0;
    while (end_ < width) {
        std::size_t got = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
        if (got == 0)
            EndOfData();
        consumed_ += got;
        end_ += got;
    }
}

std::size_t ArchiveReader::ReadBytes(void* buffer, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = std::min(n, end_ - cur_);
    if (done)
        std::memcpy(out, buffer_.data() + cur_, done);
    cur_ += done;
    while (done < n) {
        std::size_t left = n - done;
        if (left >= buffer_.size()) { // large runs bypass the buffer
            std::size_t got = source_->Read(out + done, left);
            consumed_ += got;
            done += got;
            if (got == 0)
                break;
            continue;
        }
        std::size_t got = source_->Read(buffer_.data(), buffer_.size());
        consumed_ += got;
        // cur_ and end_ are set before the check, so an empty read leaves the buffer empty, not
        // stale.
        cur_ = 0;
        end_ = got;
        if (got == 0)
            break;
        std::size_t take = std::min(left, got);
        std::memcpy(out + done, buffer_.data(), take);
        cur_ = take;
        done += take;
    }
    return done;
}

void ArchiveReader::ReadExactSlow(void* out, std::size_t n) {
    if (ReadBytes(out, n) != n)
        EndOfData();
}

void ArchiveReader::ExpectSlow(std::uint64_t count, std::uint64_t elementSize) {
    std::uint64_t have = Remaining();
    // Dividing instead of multiplying cannot overflow. A count of 2^31 with size 2 against 100
    // bytes left compares 2^31 with 50 and fails. Size 0 always passes.
    if (elementSize != 0 && count > have / elementSize)
        EndOfData();
}

template <class T> void ArchiveReader::ReadElements(T* out, std::size_t n) {
    static_assert(sizeof(T) == 4);
    // Whole elements are taken straight from the buffer; Fill is the same refill a single read
    // uses, so the data ending inside an element fails exactly as ReadLong would there.
    while (n > 0) {
        if (end_ - cur_ < sizeof(T))
            Fill(sizeof(T));
        // After Fill, at least one element is buffered and k takes every whole one. With 10
        // buffered bytes and n 5, k is 2, and the next Fill carries the 2 spare bytes forward.
        std::size_t k = std::min(n, (end_ - cur_) / sizeof(T));
        const std::uint8_t* from = buffer_.data() + cur_;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, from, k * sizeof(T));
        } else {
            for (std::size_t i = 0; i < k; ++i)
                out[i] = FromLittle<T>(from + i * sizeof(T));
        }
        cur_ += k * sizeof(T);
        out += k;
        n -= k;
    }
}
template void ArchiveReader::ReadElements(std::uint32_t*, std::size_t);
template void ArchiveReader::ReadElements(std::int32_t*, std::size_t);

std::uint32_t ArchiveReader::ReadCount() {
    // A 16-bit count, where 0xFFFF means the count follows as a LONG. A negative LONG becomes a
    // large unsigned count.
    std::uint32_t w = ReadFixed<std::uint16_t>();
    if (w != 0xFFFF)
        return w;
    return static_cast<std::uint32_t>(ReadLong());
}

COleDateTime ArchiveReader::ReadDate() {
    std::int32_t status = ReadLong();
    double value = ReadDouble();
    COleDateTime d;
    d.m_dt = value;
    // Statuses outside valid..null become invalid; the stored double is kept either way.
    d.SetStatus(status >= COleDateTime::valid && status <= COleDateTime::null
                    ? static_cast<COleDateTime::DateTimeStatus>(status)
                    : COleDateTime::invalid);
    return d;
}

CString ArchiveReader::ReadString() {
    // A prefix byte below 0xFF is the length. 0xFF means a 16-bit length follows, in which 0xFFFF
    // escapes to a LONG and 0xFFFE marks 16-bit text. For example, the bytes FF, FE FF, 02 read
    // two 16-bit units.
    std::uint8_t b = ReadByte();
    if (b < 0xFF)
        return ReadNarrowChars(b);
    std::uint32_t w = ReadFixed<std::uint16_t>();
    if (w < 0xFFFE)
        return ReadNarrowChars(w);
    if (w == 0xFFFF)
        return ReadNarrowChars(static_cast<std::uint32_t>(ReadLong()));
    // 16-bit text: the prefix starts over and counts 16-bit units. A repeated marker starts it
    // over again; each costs three bytes, so the loop ends with the data.
    for (;;) {
        b = ReadByte();
        if (b < 0xFF)
            return ReadWideChars(b);
        w = ReadFixed<std::uint16_t>();
        if (w == 0xFFFE)
            continue;
        return ReadWideChars(w < 0xFFFE ? w : static_cast<std::uint32_t>(ReadLong()));
    }
}

CString ArchiveReader::ReadNarrowChars(std::uint32_t count) {
    // Checked before the string is sized, so a forged length fails without allocating.
    Expect(count, 1);
    std::string s(count, '\0');
    ReadExact(s.data(), count);
    return CString(codePage_->Decode(std::move(s)));
}

CString ArchiveReader::ReadWideChars(std::uint32_t count) {
    Expect(count, 2);
    // Widened before doubling, so a count near 2^32 cannot wrap; Expect has already bounded it.
    std::vector<std::uint8_t> units(std::size_t{count} * 2);
    ReadExact(units.data(), units.size());
    return CString(archive_text::Utf16ToUtf8(units));
}

namespace archive_text {

std::string Utf16ToUtf8(std::span<const std::uint8_t> units) {
    std::string out;
    // Halving drops an odd trailing byte.
    platform::AppendUtf16Le(out, units.data(), units.size() / 2);
    return out;
}

} // namespace archive_text
