#include "export/CopyText.h"

#include "platform/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cli::pg {
namespace {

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

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

} // namespace

void AppendCopyText(std::string& out, std::string_view text) {
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
        text =
            text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    if (platform::IsAscii(text)) {
        AppendEscaped(out, text);
        return;
    }
    AppendEscaped(out, platform::ValidUtf8(text));
}

void AppendCopyInt(std::string& out, long long value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendCopyDouble(std::string& out, double value) {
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
    // The range a Jet date can show: 0100-01-01 to 9999-12-31.
    if (!(days >= -657434.0 && days < 2958466.0))
        return false;
    // The whole part is the day (also below zero); the fraction, taken without its sign, the
    // time of day.
    double whole = std::trunc(days);
    auto ms = static_cast<long long>(std::llround(std::fabs(days - whole) * 86400000.0));
    auto day = static_cast<long long>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    int y;
    unsigned m, d;
    CivilFromDays(day - 25569, y, m, d);
    const auto secs = ms / 1000;
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld", y, m, d,
                          secs / 3600, secs / 60 % 60, secs % 60);
    if (ms % 1000 != 0)
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%03lld", ms % 1000);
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
        out += "\\\\x";
        for (unsigned char c : v.bytes) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        return;
    }
    default:
        AppendCopyNull(out);
        return;
    }
}

} // namespace cli::pg
