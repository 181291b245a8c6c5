// The records a typed value owns instead of holding its value in place: the byte string of a
// "HexString", the chart of a "DsoChart" and the picture of a "DsoPicture".
//
// All three are plain values: copies are deep and independent. The library stores, reads and
// copies the chart and picture fields without interpreting them.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

using BYTE = std::uint8_t;

// A length-counted byte string, usually entered as hexadecimal text. Its buffer grows in whole
// 256-byte blocks and always has at least one.
class ATSREPORT_API CHexByteString {
public:
    static constexpr int kBlock = 256;

    CHexByteString();
    virtual ~CHexByteString();
    CHexByteString(const CHexByteString& other);
    CHexByteString& operator=(const CHexByteString& other);

    // A fresh zero buffer for n bytes (one block for n <= 0); the length becomes 0.
    void Allocate(int n);
    void Clear() { Allocate(0); }
    int GetLength() const { return length_; }
    // Bytes the buffer can hold before it grows: a whole number of blocks.
    int GetCapacity() const { return static_cast<int>(buffer_.size()); }
    void AppendByte(BYTE b);
    void SetBytes(const BYTE* src, int n);
    void Assign(const CHexByteString& other);
    // Parses hexadecimal text ("1A 2b" gives 0x1A 0x2B). Returns 0 when accepted, 1 when the
    // text begins with a character that is neither a hex digit nor a blank (the string stays
    // empty). Later characters are not checked: each pair of non-blank characters makes a byte.
    int SetFromHexText(const CString& text);

    std::span<const BYTE> GetBytes() const { return {buffer_.data(), std::size_t(length_)}; }
    BYTE GetAt(int i) const { return buffer_.at(static_cast<std::size_t>(i)); }

    friend bool operator==(const CHexByteString& a, const CHexByteString& b) {
        return a.length_ == b.length_ && std::ranges::equal(a.GetBytes(), b.GetBytes());
    }

private:
    std::vector<BYTE> buffer_; // whole blocks; bytes past length_ are zero
    int length_ = 0;           // bytes in use
};

// A chart as the test program stores it.
class ATSREPORT_API CDsoChart {
public:
    CDsoChart() = default;
    virtual ~CDsoChart();
    CDsoChart(const CDsoChart&) = default;
    CDsoChart& operator=(const CDsoChart&) = default;

    char chartText1[100] = {};    // zero-terminated text
    char chartText2[50] = {};     // zero-terminated text
    char chartText3[50] = {};     // zero-terminated text
    std::int32_t chartValue1 = 0; // six values kept bit for bit
    std::int32_t chartValue2 = 0;
    std::int32_t chartValue3 = 0;
    std::int32_t chartValue4 = 0;
    std::int32_t chartValue5 = 0;
    std::int32_t chartValue6 = 0;
    std::int32_t pointCount = 0;       // elements of each series; none when <= 0
    std::vector<std::int32_t> seriesA; // pointCount values, or empty
    std::vector<std::int32_t> seriesB; // pointCount values, or empty

    friend bool operator==(const CDsoChart&, const CDsoChart&) = default;
};

// A picture as the test program stores it.
class ATSREPORT_API CDsoPicture {
public:
    CDsoPicture() = default;
    virtual ~CDsoPicture();
    CDsoPicture(const CDsoPicture&) = default;
    CDsoPicture& operator=(const CDsoPicture&) = default;

    std::int32_t pictureKind = 0; // not interpreted
    std::int32_t byteCount = 0;   // bytes of the picture; no data when <= 0
    std::vector<BYTE> bytes;      // byteCount bytes, or empty

    friend bool operator==(const CDsoPicture&, const CDsoPicture&) = default;
};
