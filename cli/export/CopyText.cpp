/*
 * Writes single field values in PostgreSQL COPY text form onto a growing output string. Text is
 * cut at its first NUL, made valid UTF-8 and backslash-escaped; numbers are written by to_chars,
 * with NaN and the infinities spelled as words. AppendCopyValue picks the encoder from the
 * variant's type tag: currency is written exactly, dates through FormatJetDate, byte arrays as hex
 * bytea, and any other tag as NULL.
 */
#include "export/CopyText.h"

#include "platform/DateParts.h"
#include "platform/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cli::pg {
namespace {

// Copies each run between escapable characters in one append, then adds the two-character escape;
// "a\tb" becomes "a", "\t", "b".
void AppendEscaped(std::string& out, std::string_view s) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char* esc = nullptr;
        switch (c) {
        case '\\':
            esc = "\\\\";
            break;
        case '\n':
            esc = "\\n";
            break;
        case '\r':
            esc = "\\r";
            break;
        case '\t':
            esc = "\\t";
            break;
        default:
            continue;
        }
        out.append(s.data() + start, i - start);
        out += esc;
        start = i + 1;
    }
    out.append(s.data() + start, s.size() - start);
}

} // namespace

void AppendCopyText(std::string& out, std::string_view text) {
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
        text =
            text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    // Pure ASCII text is already valid UTF-8, so the ValidUtf8 pass is skipped for it.
    if (platform::IsAscii(text)) {
        AppendEscaped(out, text);
        return;
    }
    AppendEscaped(out, platform::ValidUtf8(text));
}

void AppendCopyInt(std::string& out, long long value) {
    // 24 bytes hold the 20 characters of the longest long long, its minimum.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendCopyDouble(std::string& out, double value) {
    // NaN and ±Infinity are the spellings that PostgreSQL float input accepts; to_chars would
    // write other forms.
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
    } else {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, r.ptr);
    }
}

bool FormatJetDate(double days, std::string& out) {
    platform::JetTime t;
    if (!platform::SplitJetDate(days, t))
        return false;
    const platform::DateParts& p = t.parts;
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                          p.hour, p.minute, p.second);
    // Milliseconds are appended only when they are nonzero, so a whole second prints as
    // "2024-01-02 03:04:05".
    if (t.millisecond != 0)
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%03d",
                           t.millisecond);
    out.append(buf, static_cast<std::size_t>(n));
    return true;
}

void AppendCopyValue(std::string& out, const COleVariant& v) {
    switch (v.vt) {
    case VT_UI1:
        AppendCopyInt(out, v.bVal);
        return;
    case VT_I2:
        AppendCopyInt(out, v.iVal);
        return;
    case VT_I4:
        AppendCopyInt(out, v.lVal);
        return;
    case VT_BOOL:
        out += v.boolVal != 0 ? "true" : "false";
        return;
    case VT_R4: {
        // The float's shortest decimal form, so 1.1 stays 1.1 in double precision.
        char buf[32];
        if (std::isfinite(v.fltVal)) {
            auto r = std::to_chars(buf, buf + sizeof buf, v.fltVal);
            out.append(buf, r.ptr);
        } else {
            AppendCopyDouble(out, v.fltVal);
        }
        return;
    }
    case VT_R8:
        AppendCopyDouble(out, v.dblVal);
        return;
    case VT_CY: {
        // Exact: the amount is stored times 10000.
        const long long cy = v.cyVal;
        // Subtracting in unsigned arithmetic gives the magnitude even for the most negative value;
        // a stored -12345 prints as "-1.2345".
        const unsigned long long mag = cy < 0 ? 0ull - static_cast<unsigned long long>(cy)
                                              : static_cast<unsigned long long>(cy);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%llu.%04llu", cy < 0 ? "-" : "", mag / 10000,
                      mag % 10000);
        out += buf;
        return;
    }
    case VT_DATE:
        if (!FormatJetDate(v.date, out))
            AppendCopyNull(out);
        return;
    case VT_BSTR:
        AppendCopyText(out, v.strVal.str());
        return;
    case VT_ARRAY | VT_UI1: {
        static constexpr char kHex[] = "0123456789abcdef";
        // COPY reads "\\" as one backslash, so the server receives "\x" followed by the hex
        // digits; the bytes 0a ff are written as \\x0aff.
        out += "\\\\x";
        for (unsigned char c : v.bytes) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        return;
    }
    default:
        // Any type tag not handled above is written as NULL.
        AppendCopyNull(out);
        return;
    }
}

} // namespace cli::pg
