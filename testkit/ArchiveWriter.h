// ArchiveWriter: builds the byte stream of the test program format, for tests, fuzz seeds and
// the document writer.
//
// Every primitive the reader decodes, little-endian and unaligned. Strings are written in the
// shortest length form unless a longer one is asked for (readers must accept all of them);
// 16-bit text is taken as UTF-8 here and written as UTF-16LE behind the 16-bit marker.
// Typed values are written in their archive form from a CVariant built with its setters; a fixed
// array without storage is written as zeros. Malformed values are composed from the primitives.
// The bytes accumulate in a std::string so they can go straight into a file or a reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tpfile/ArchiveReader.h"

#include <atsreport/CVariant.h>
#include <atsreport/ValueRecords.h>

namespace testkit {

enum class LengthForm {
    Shortest, // one byte below 255, then 0xFF + WORD below 0xFFFE, then 0xFF 0xFFFF + DWORD
    Word,     // 0xFF + WORD, also for short strings (lengths up to 0xFFFD)
    Dword,    // 0xFF 0xFFFF + DWORD whatever the length
};

class ArchiveWriter {
public:
    ArchiveWriter& Byte(std::uint8_t v);
    ArchiveWriter& Word(std::uint16_t v);
    ArchiveWriter& Long(std::int32_t v);
    ArchiveWriter& Dword(std::uint32_t v);
    ArchiveWriter& Float(float v);
    ArchiveWriter& Double(double v);
    // 8-bit text: the bytes as they are.
    ArchiveWriter& String(std::string_view bytes, LengthForm form = LengthForm::Shortest);
    // 16-bit text from UTF-8 (characters beyond U+FFFF become surrogate pairs).
    ArchiveWriter& WideString(std::string_view utf8, LengthForm form = LengthForm::Shortest);
    // 16-bit text from raw UTF-16 units, for malformed cases such as unpaired surrogates.
    ArchiveWriter& WideUnits(std::u16string_view units, LengthForm form = LengthForm::Shortest);
    ArchiveWriter& Date(std::int32_t status, double value);
    // A variable-width count; longForm writes 0xFFFF + DWORD even for small counts.
    ArchiveWriter& Count(std::uint32_t n, bool longForm = false);
    ArchiveWriter& Raw(std::string_view bytes);
    ArchiveWriter& Raw(std::span<const std::uint8_t> bytes);

    // A typed value: name, type byte, state part, value part.
    ArchiveWriter& Value(const CVariant& v);
    ArchiveWriter& HexBytes(const CHexByteString& s); // LONG N, N bytes
    ArchiveWriter& Chart(const CDsoChart& c);
    ArchiveWriter& Picture(const CDsoPicture& p);

    const std::string& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    void Length(std::uint64_t n, LengthForm form);
    void FixedStates(const CVariant& v, int n);
    void FixedElements(const CVariant& v, int n);
    std::string bytes_;
};

// A source that hands out the first `deliver` bytes of its data and then fails, while still
// claiming the rest is there: a file cut off behind the reader's back, or a lying length bound.
class CutOffSource : public ByteSource {
public:
    CutOffSource(std::string data, std::size_t deliver) : data_(std::move(data)), limit_(deliver) {}
    std::size_t Read(void* buffer, std::size_t n) override;
    std::uint64_t Remaining() const override { return data_.size() - pos_; }
    std::size_t reads = 0; // calls of Read, to show buffering

private:
    std::string data_;
    std::size_t limit_;
    std::size_t pos_ = 0;
};

} // namespace testkit
