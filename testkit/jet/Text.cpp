/*
 * Converts UTF-8 text to UTF-16 units and stores those units in one of three forms. The first is
 * plain two-byte little-endian units. The second is a marked form that switches between one-byte
 * and two-byte characters. The third is the bytes of a code page, produced through iconv.
 */
#include "testkit/jet/Text.h"

#include "testkit/jet/Format.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace testkit::jet {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kMaxOneByteChar = 0xFF;

[[noreturn]] void BadUtf8() {
    throw std::invalid_argument("text is not valid UTF-8");
}

// Decodes one code point starting at `i`, advancing `i`.
char32_t DecodeOne(std::string_view s, std::size_t& i) {
    // ASCII takes one byte; for other lead bytes, the top bits give the number of continuation
    // bytes and the low bits start the code point.
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = kFirstSupplementary;
    } else {
        BadUtf8();
    }
    // A sequence cut short by the end of the text is refused before any continuation byte is read.
    if (s.size() - i < static_cast<std::size_t>(extra)) {
        BadUtf8();
    }
    for (int k = 0; k < extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i++]);
        if ((c & 0xC0) != 0x80) {
            BadUtf8();
        }
        // Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms (below the minimum for their length), values past U+10FFFF and surrogate code
    // points are refused.
    if (cp < minimum || cp > kMaxCodePoint || (cp >= kSurrogateFirst && cp <= kSurrogateLast)) {
        BadUtf8();
    }
    return cp;
}

bool IsOneByte(char16_t u) {
    // U+0000 is excluded, so it always takes the two-byte form.
    return u != 0 && u <= kMaxOneByteChar;
}

void AppendUnit(char16_t u, std::string& out) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

// The marked form with mode switches: one byte per character where possible, two otherwise.
void AppendMarked(std::u16string_view units, std::string& out) {
    out.append(format::text::kCompressedMarker.begin(), format::text::kCompressedMarker.end());
    // The marked form starts in one-byte mode, and a toggle byte is written at each change between
    // one-byte and two-byte characters.
    bool oneByteMode = true;
    for (char16_t u : units) {
        const bool oneByte = IsOneByte(u);
        // A two-byte character whose low byte is zero, such as U+0000 or U+0100, is refused.
        if (!oneByte && (u & 0xFF) == 0) {
            throw std::invalid_argument("text starting with U+FEFF holds a character that "
                                        "cannot be stored after it");
        }
        if (oneByte != oneByteMode) {
            out.push_back(static_cast<char>(format::text::kModeToggle));
            oneByteMode = oneByte;
        }
        if (oneByte) {
            out.push_back(static_cast<char>(u));
        } else {
            AppendUnit(u, out);
        }
    }
}

} // namespace

void Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = DecodeOne(utf8, i);
        if (cp < kFirstSupplementary) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // Example: U+1F600 leaves 0xF600, which gives the units 0xD83D and 0xDE00.
            const char32_t v = cp - kFirstSupplementary;
            out.push_back(static_cast<char16_t>(kSurrogateFirst + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
}

void AppendUcs2(std::u16string_view units, std::string& out) {
    for (char16_t u : units) {
        AppendUnit(u, out);
    }
}

void AppendStoredText(std::u16string_view units, bool compress, std::string& out) {
    // Text that starts with U+FEFF always takes the marked form, even when compression is off.
    const bool startsLikeMarker = !units.empty() && units.front() == kByteOrderMark;
    // Compression needs at least kMinCompressedChars units, all in 1..255; otherwise plain units
    // are written.
    const bool compressible = compress && units.size() >= format::text::kMinCompressedChars &&
                              std::all_of(units.begin(), units.end(), IsOneByte);
    if (startsLikeMarker || compressible) {
        AppendMarked(units, out);
    } else {
        AppendUcs2(units, out);
    }
}

void AppendCodePage(std::u16string_view units, int codePage, std::string& out) {
    // The code page is named to iconv as CP plus its number, for example CP1252.
    const std::string target = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open(target.c_str(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::invalid_argument("code page " + std::to_string(codePage) + " is unknown");
    }
    std::string in;
    AppendUcs2(units, in);
    std::string converted(in.size() * 2 + 4, '\0'); // a code page character is at most 2 bytes
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = converted.data();
    std::size_t outLeft = converted.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // The descriptor is closed before the result is checked, so a throw leaves it closed.
    iconv_close(cd);
    // A nonzero return counts characters that iconv could only approximate; these are treated as
    // missing from the code page.
    if (rc == static_cast<std::size_t>(-1) || rc != 0) { // rc > 0: characters approximated
        throw std::invalid_argument("text has a character code page " + std::to_string(codePage) +
                                    " does not hold");
    }
    // Only the bytes iconv produced are appended: the buffer size less what was left unused.
    out.append(converted.data(), converted.size() - outLeft);
}

} // namespace testkit::jet
