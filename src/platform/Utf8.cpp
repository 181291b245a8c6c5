/*
 * Encodes and repairs UTF-8 text. AppendUtf16Le over-sizes its string, lets PutUtf16Le write in
 * place through PutUtf8 and trims to the returned end; ValidUtf8 copies ASCII runs and valid
 * sequences and replaces each byte that starts none with U+FFFD.
 */
#include "platform/Utf8.h"

namespace platform {

void AppendUtf8(std::string& out, char32_t cp) {
    char buf[4];
    out.append(buf, static_cast<std::size_t>(PutUtf8(buf, cp) - buf));
}

char* PutUtf16Le(char* o, const std::uint8_t* p, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = static_cast<char32_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (u < 0x80) {
            *o++ = static_cast<char>(u);
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            char32_t low = static_cast<char32_t>(p[2 * i + 2] | (p[2 * i + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                o = PutUtf8(o, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate reaches PutUtf8, which writes U+FFFD.
        o = PutUtf8(o, u);
    }
    return o;
}

void AppendUtf16Le(std::string& out, const std::uint8_t* p, std::size_t units) {
    // Sized for the worst case (3 bytes a unit) and trimmed after, so the loop never grows it.
    const std::size_t base = out.size();
    out.resize(base + units * 3);
    char* end = PutUtf16Le(out.data() + base, p, units);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string ValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // A run of ASCII, the common case, is appended whole.
        if (const size_t ascii = AsciiPrefix(s.substr(i)); ascii > 0) {
            out.append(s, i, ascii);
            i += ascii;
            continue;
        }
        auto c = static_cast<unsigned char>(s[i]);
        // The length comes from the lead byte's high bits: 110xxxxx gives 2, 1110xxxx 3, 11110xxx
        // 4; a continuation byte or 0xF8 and above gives 0, which fails.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            // The lead byte keeps its low 7 - len payload bits, e.g. mask 0x1F for len 2.
            char32_t cp = c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            // A value below the least one its length may carry is an overlong form: C0 80 decodes
            // to 0, under 0x80, and fails.
            static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            AppendUtf8(out, kReplacementChar);
            // Only one byte is replaced and skipped, so the next is tried afresh: E2 82 then 'A'
            // gives two U+FFFD, then 'A'.
            ++i;
        }
    }
    return out;
}

} // namespace platform
