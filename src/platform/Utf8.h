// UTF-8 encoding shared by every reader: the library's text is UTF-8 inside, whatever form a
// file stores it in. Nothing here fails: what has no UTF-8 form becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Writes the UTF-8 form of a code point at o, which has room for 4 bytes; returns the end.
// A surrogate or a value past U+10FFFF is written as U+FFFD.
inline char* PutUtf8(char* o, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementChar;
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

void AppendUtf8(std::string& out, char32_t cp);

// The length of the run of ASCII bytes that `s` starts with.
inline std::size_t AsciiPrefix(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && static_cast<unsigned char>(s[n]) < 0x80)
        ++n;
    return n;
}
inline bool IsAscii(std::string_view s) {
    return AsciiPrefix(s) == s.size();
}

// Writes `units` UTF-16LE code units read from p (2 × units bytes, all present) at o, which
// has room for 3 bytes a unit; returns the end. Surrogate pairs combine; a lone surrogate
// becomes U+FFFD.
char* PutUtf16Le(char* o, const std::uint8_t* p, std::size_t units);

// Appends `units` UTF-16LE code units read from p (2 × units bytes, all present). Surrogate
// pairs combine; a lone surrogate becomes U+FFFD.
void AppendUtf16Le(std::string& out, const std::uint8_t* p, std::size_t units);

// The text with every invalid UTF-8 sequence (overlong forms, surrogates, past U+10FFFF, cut
// off) replaced by U+FFFD, byte by byte.
std::string ValidUtf8(std::string_view text);

} // namespace platform
