/*
 * Implements the byte-string record as a zero-filled vector that grows in kBlock-sized steps, with
 * length_ counting the bytes in use. Allocate empties the string and sizes the buffer for n bytes,
 * and SetBytes copies in through it. Copy construction and assignment go through Assign and then
 * SetBytes, so a copy gets its own buffer rounded up to whole blocks. SetFromHexText calls Clear
 * and then parses pairs of hex digits into bytes.
 */
#include <atsreport/ValueRecords.h>

#include <cstring>

CHexByteString::CHexByteString() : buffer_(kBlock, 0) {}
CHexByteString::~CHexByteString() = default;
CHexByteString::CHexByteString(const CHexByteString& other) : CHexByteString() {
    Assign(other);
}

CHexByteString& CHexByteString::operator=(const CHexByteString& other) {
    if (this != &other)
        Assign(other);
    return *this;
}

void CHexByteString::Allocate(int n) {
    // Rounds up to whole blocks and keeps at least one: n = 0 gives one block, and n = kBlock + 1
    // gives two.
    std::size_t blocks = n <= 0 ? 1 : (static_cast<std::size_t>(n) + kBlock - 1) / kBlock;
    std::vector<BYTE> fresh(blocks * kBlock, 0);
    buffer_.swap(fresh);
    length_ = 0;
}

void CHexByteString::AppendByte(BYTE b) {
    // The buffer always holds whole blocks, so it is full exactly when length_ reaches a nonzero
    // multiple of kBlock; one more block is added before the write.
    if (length_ > 0 && length_ % kBlock == 0)
        buffer_.resize(buffer_.size() + kBlock, 0);
    buffer_[static_cast<std::size_t>(length_)] = b;
    ++length_;
}

void CHexByteString::SetBytes(const BYTE* src, int n) {
    Allocate(n);
    // With n zero or negative, src is never read and the string stays empty.
    if (n > 0) {
        std::memcpy(buffer_.data(), src, static_cast<std::size_t>(n));
        length_ = n;
    }
}

void CHexByteString::Assign(const CHexByteString& other) {
    if (this == &other)
        return;
    SetBytes(other.buffer_.data(), other.length_);
}

int CHexByteString::SetFromHexText(const CString& text) {
    Clear();
    CString upper = text;
    upper.MakeUpper();
    const std::string_view allowed = "0123456789ABCDEF ";
    // Only the first character is vetted: a leading '-' is how a negative number shows.
    if (!upper.IsEmpty() && allowed.find(upper[0]) == std::string_view::npos)
        return 1;
    upper.Trim();

    // Digits outside 0-9 and A-F still count by the rule below, some of them negatively.
    std::vector<BYTE> bytes;
    int high = 0;
    bool haveHigh = false;
    for (char c : upper.view()) {
        if (c == ' ')
            continue;
        // After upper-casing, letters count up from 'A' as 10 and anything below 'A' counts from
        // '0', so 'b' becomes 'B' and then 11.
        int digit = static_cast<signed char>(c) < 'A' ? c - '0' : c - 'A' + 10;
        if (!haveHigh) {
            high = digit;
        } else {
            // Two digits make one byte, the high digit first: "1F" gives 16*1+15 = 31. A last
            // digit with no partner is never stored.
            bytes.push_back(static_cast<BYTE>((16 * high + digit) & 0xFF));
        }
        haveHigh = !haveHigh;
    }
    SetBytes(bytes.data(), static_cast<int>(bytes.size()));
    // 0 means the text was taken; 1 is answered only when the first character is rejected.
    return 0;
}

CDsoChart::~CDsoChart() = default;
CDsoPicture::~CDsoPicture() = default;
