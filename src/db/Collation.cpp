/*
 * Compares UTF-8 text code point by code point after a simple case fold. EqualNoCase tests folded
 * equality, CompareTextNoCase orders by a class weight of each folded code point, and FoldCase
 * rewrites a string with the same fold. NextCodePoint decodes leniently, mapping each stray byte
 * to its own value beyond Unicode, so no input fails.
 */
#include "db/Collation.h"

#include "platform/Utf8.h"

#include <cstdint>

namespace db {
namespace {

// Bytes that are not UTF-8 compare as values beyond Unicode, so equal bytes stay equal.
constexpr char32_t kInvalidByteBase = 0x110000;

// The next code point of possibly invalid UTF-8 at i; advances i.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte sets the length: 110xxxxx takes one continuation byte, 1110xxxx two and
    // 11110xxx three. Any other lead byte is stray.
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // Too few bytes remain for the sequence, so the lead byte is stray; a lone 0xC3 at the end
    // leaves size - i == 1, which is not more than extra 1.
    if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) {
        ++i;
        return kInvalidByteBase + b;
    }
    // Keeps the lead byte's payload bits: mask 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the bad byte is read again as the next code
            // point.
            ++i;
            return kInvalidByteBase + b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

char32_t FoldCodePoint(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // These are ranges whose small letters lie 32 above the capitals.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    // Here capitals and small letters alternate, the capital on the even code point; in the ranges
    // below it is on the odd one.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0)
        return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1)
        return c + 1;
    switch (c) {
    case 0x178:
        return 0xFF;
    case 0x386:
        return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
        return c + 37;
    case 0x38C:
        return 0x3CC;
    case 0x38E:
    case 0x38F:
        return c + 63;
    default:
        return c;
    }
}

bool IsAsciiPunctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Sort weight of a folded code point: controls, space, punctuation, digits, letters, the rest.
std::uint32_t SortWeight(char32_t c) {
    // Example weights: '_' is 0x15F, '0' is 0x230 and 'a' is 0x361, so punctuation sorts before
    // digits and digits before letters. Capitals were folded before weighing.
    if (c <= 0x20)
        return c;
    if (IsAsciiPunctuation(c))
        return 0x100 + c;
    if (c >= '0' && c <= '9')
        return 0x200 + c;
    if (c >= 'a' && c <= 'z')
        return 0x300 + c;
    if (c == 0x7F)
        return 0x1F; // DEL sorts with the controls
    return 0x400 + c;
}

} // namespace

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t start = i;
        char32_t cp = NextCodePoint(utf8, i);
        // A stray byte is copied through unchanged, one byte at a time.
        if (cp >= kInvalidByteBase)
            out.append(utf8.substr(start, i - start));
        else
            platform::AppendUtf8(out, FoldCodePoint(cp));
    }
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCodePoint(NextCodePoint(a, i)) != FoldCodePoint(NextCodePoint(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::uint32_t wa = SortWeight(FoldCodePoint(NextCodePoint(a, i)));
        std::uint32_t wb = SortWeight(FoldCodePoint(NextCodePoint(b, j)));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // The text that runs out first sorts first, so "ab" < "abc".
    if (i == a.size())
        return j == b.size() ? 0 : -1;
    return 1;
}

} // namespace db
