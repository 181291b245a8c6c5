/*
 * Serialises values into the little-endian byte form of the archive, appending to one std::string
 * through Byte, on which every wider primitive is built. Length and Count pick among the escape
 * forms of the format; strings, hex strings, charts and pictures are built on those; and Value
 * composes name, type byte, state part and value part per data type. CutOffSource replays a
 * prepared byte string but stops delivering at a limit while Remaining still reports the full
 * rest.
 */
#include "testkit/ArchiveWriter.h"

#include "BaseClass/DataTypeTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace testkit {

ArchiveWriter& ArchiveWriter::Byte(std::uint8_t v) {
    bytes_ += static_cast<char>(v);
    return *this;
}

ArchiveWriter& ArchiveWriter::Word(std::uint16_t v) {
    // Low byte first: Word(0x1234) appends 0x34 then 0x12.
    Byte(static_cast<std::uint8_t>(v));
    return Byte(static_cast<std::uint8_t>(v >> 8));
}

ArchiveWriter& ArchiveWriter::Dword(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        Byte(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ArchiveWriter& ArchiveWriter::Long(std::int32_t v) {
    return Dword(static_cast<std::uint32_t>(v));
}

ArchiveWriter& ArchiveWriter::Float(float v) {
    // bit_cast keeps the bits unchanged, so NaN payloads and negative zero reach the stream as
    // they are.
    return Dword(std::bit_cast<std::uint32_t>(v));
}

ArchiveWriter& ArchiveWriter::Double(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
}

void ArchiveWriter::Length(std::uint64_t n, LengthForm form) {
    // No form holds more than 32 bits, so such a length is refused before anything is appended.
    if (n > 0xFFFFFFFFu)
        throw std::invalid_argument("string too long for the archive");
    // 0xFF is the escape byte, so the one-byte form ends at 254: length 254 is one byte, 255
    // becomes FF FF 00.
    if (form == LengthForm::Shortest && n < 0xFF) {
        Byte(static_cast<std::uint8_t>(n));
        return;
    }
    Byte(0xFF);
    // WORD 0xFFFF announces the DWORD form and 0xFFFE the 16-bit marker, so the WORD form ends at
    // 0xFFFD; LengthForm::Word with a larger length falls through to the DWORD form.
    if (form != LengthForm::Dword && n < 0xFFFE) {
        Word(static_cast<std::uint16_t>(n));
        return;
    }
    Word(0xFFFF);
    Dword(static_cast<std::uint32_t>(n));
}

ArchiveWriter& ArchiveWriter::String(std::string_view s, LengthForm form) {
    Length(s.size(), form);
    bytes_.append(s);
    return *this;
}

ArchiveWriter& ArchiveWriter::WideUnits(std::u16string_view units, LengthForm form) {
    // Escape byte plus WORD 0xFFFE announces 16-bit text; the length that follows counts UTF-16
    // units, not bytes.
    Byte(0xFF);
    Word(0xFFFE);
    Length(units.size(), form);
    for (char16_t u : units)
        Word(static_cast<std::uint16_t>(u));
    return *this;
}

ArchiveWriter& ArchiveWriter::WideString(std::string_view utf8, LengthForm form) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the number of continuation bytes. For "é" (C3 A9): extra is 1, cp
        // starts as 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        // The last continuation byte sits at i + extra, so that index must be below the size.
        bool truncated = extra > 0 && i + extra >= utf8.size();
        if (truncated || (b & 0xC0) == 0x80)
            throw std::invalid_argument("WideString expects valid UTF-8");
        std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += extra + 1;
        // Code points past U+FFFF become a surrogate pair: U+1F600 gives 0xF600, high unit 0xD800
        // + 0x3D = 0xD83D, low unit 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (cp >> 10));
            units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return WideUnits(units, form);
}

ArchiveWriter& ArchiveWriter::Date(std::int32_t status, double value) {
    Long(status);
    return Double(value);
}

ArchiveWriter& ArchiveWriter::Count(std::uint32_t n, bool longForm) {
    // Count has only the 0xFFFF escape, so 0xFFFE still fits in the WORD and 0xFFFF itself takes
    // six bytes.
    if (!longForm && n < 0xFFFF)
        return Word(static_cast<std::uint16_t>(n));
    Word(0xFFFF);
    return Dword(n);
}

ArchiveWriter& ArchiveWriter::Raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

ArchiveWriter& ArchiveWriter::Raw(std::span<const std::uint8_t> bytes) {
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return *this;
}

ArchiveWriter& ArchiveWriter::HexBytes(const CHexByteString& s) {
    Long(s.GetLength());
    return Raw(s.GetBytes());
}

ArchiveWriter& ArchiveWriter::Chart(const CDsoChart& c) {
    Raw(std::string_view(c.chartText1, sizeof c.chartText1));
    Raw(std::string_view(c.chartText2, sizeof c.chartText2));
    Raw(std::string_view(c.chartText3, sizeof c.chartText3));
    // The values go in the stream's order, chartValue2 first; pointCount comes last, so the two
    // series follow the count they depend on.
    for (std::int32_t v : {c.chartValue2, c.chartValue1, c.chartValue3, c.chartValue4,
                           c.chartValue5, c.chartValue6, c.pointCount})
        Long(v);
    for (const auto* series : {&c.seriesA, &c.seriesB})
        for (std::int32_t i = 0; i < c.pointCount; ++i)
            Long(static_cast<std::size_t>(i) < series->size() ? (*series)[i] : 0);
    return *this;
}

ArchiveWriter& ArchiveWriter::Picture(const CDsoPicture& p) {
    Long(p.pictureKind);
    Long(p.byteCount);
    // As with chart series, byteCount decides how many bytes follow, padding with zeros or cutting
    // p.bytes.
    for (std::int32_t i = 0; i < p.byteCount; ++i)
        Byte(static_cast<std::size_t>(i) < p.bytes.size() ? p.bytes[i] : 0);
    return *this;
}

void ArchiveWriter::FixedStates(const CVariant& v, int n) {
    // Writes exactly n entries: zeros past the variant's own count, entries beyond n dropped.
    for (int i = 0; i < n; ++i)
        Byte(i < v.GetStateCount() ? v.GetStateAt(i) : 0);
}

void ArchiveWriter::FixedElements(const CVariant& v, int n) {
    for (int i = 0; i < n; ++i)
        Dword(i < v.GetElementCount() ? v.GetRawAt(i) : 0);
}

ArchiveWriter& ArchiveWriter::Value(const CVariant& v) {
    using namespace datatype;
    String(v.GetName().view());
    const int t = v.GetType();
    Byte(static_cast<std::uint8_t>(t));
    switch (t) {
    case kFloat:
    case kInteger:
    case kFloatPercent:
    case kShort:
    case kPlaceholder: // float bits or LONG
        // These types share one form: state byte, then the 4-byte raw value.
        return Byte(v.GetState()).Dword(v.GetRawValue());
    case kByte:
        return Byte(v.GetState()).Byte(static_cast<std::uint8_t>(v.GetRawValue()));
    case kString:
        // A missing string, hex string, chart or picture is written as an empty or default one, so
        // the stream keeps its shape.
        return Byte(v.GetState()).String(v.GetString() ? v.GetString()->view() : "");
    case kHexString:
        return Byte(v.GetState()).HexBytes(v.GetHexString() ? *v.GetHexString() : CHexByteString());
    case kDateTimeSpan:
        // A time span has no state byte, only its DWORD.
        return Dword(v.GetRawValue());
    case kFloatLoad:
    case kIntegerLoad:
    case kFloatPercentLoad:
        FixedStates(v, kLoadCapacity);
        FixedElements(v, kLoadCapacity);
        return *this;
    case kFloatLamp:
    case kIntegerLamp:
    case kFloatPercentLamp:
        FixedStates(v, kLampCapacity);
        FixedElements(v, kLampCapacity);
        return *this;
    case kFloatArray:
    case kIntegerArray:
        // Arrays carry two independent counts, one before the states and one before the elements.
        Count(static_cast<std::uint32_t>(v.GetStateCount()));
        FixedStates(v, v.GetStateCount());
        Count(static_cast<std::uint32_t>(v.GetElementCount()));
        FixedElements(v, v.GetElementCount());
        return *this;
    case kDsoChart:
        return Byte(v.GetState()).Chart(v.GetChart() ? *v.GetChart() : CDsoChart());
    case kDsoPicture:
        return Byte(v.GetState()).Picture(v.GetPicture() ? *v.GetPicture() : CDsoPicture());
    default:
        if (IsVectorType(t))
            return Byte(static_cast<std::uint8_t>(t)).Dword(v.GetRawValue());
        return *this; // no byte form: a reader stops at the type byte
    }
}

std::size_t CutOffSource::Read(void* buffer, std::size_t n) {
    ++reads;
    // Available bytes are min(limit, size) - min(pos, limit). With 10 bytes, limit 4 and pos 3, a
    // request for 8 gets 1; at pos 4 Read returns 0 while Remaining still reports 6.
    std::size_t take = std::min(n, std::min(limit_, data_.size()) - std::min(pos_, limit_));
    if (take)
        std::memcpy(buffer, data_.data() + pos_, take);
    pos_ += take;
    return take;
}

} // namespace testkit
