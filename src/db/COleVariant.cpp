#include "db/COleVariant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Wraps a whole number into the signed 16-bit range, as a 16-bit field would hold it.
int WrapShort(long long v) {
    // Keeps the low 16 bits and reads them as signed: 40000 is 0x9C40, which becomes -25536, and
    // 65537 becomes 1.
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned long long>(v) & 0xFFFF));
}

int WrapShortFromDouble(double d) {
    // NaN, infinities and magnitudes beyond 9e18 give 0, because converting them to long long
    // would otherwise be undefined.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        return 0;
    return WrapShort(static_cast<long long>(std::nearbyint(d))); // default mode: half to even
}

template <class T> std::string Shortest(T v) {
    char buf[64];
    // std::to_chars without a format gives the shortest text that reads back to the same value, so
    // 0.1f gives "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string CurrencyText(std::int64_t cy) {
    bool negative = cy < 0;
    // The magnitude is taken in unsigned arithmetic so that the most negative int64 converts
    // without overflow.
    unsigned long long mag =
        negative ? 0ULL - static_cast<unsigned long long>(cy) : static_cast<unsigned long long>(cy);
    std::string text = std::to_string(mag / 10000);
    unsigned frac = static_cast<unsigned>(mag % 10000);
    if (frac != 0) {
        char digits[8];
        // The fraction is padded to four places, then trailing zeros are dropped: 12500 gives
        // "1.25", while 10000 gives "1" with no point.
        std::snprintf(digits, sizeof digits, "%04u", frac);
        std::string f(digits);
        while (f.back() == '0')
            f.pop_back();
        text += "." + f;
    }
    return negative ? "-" + text : text;
}

std::string Hex(const std::string& data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char c : data) {
        // High nibble first, in lowercase: a byte 0x3F gives "3f".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

void COleVariant::Clear() {
    vt = VT_EMPTY;
    // Zeroing cyVal clears the whole 8-byte union, so a later read of a narrower member does not
    // see old bits.
    cyVal = 0;
    strVal.Empty();
    bytes.clear();
}

void COleVariant::SetNull() {
    Clear();
    vt = VT_NULL;
}

void COleVariant::SetText(std::string text) {
    vt = VT_BSTR;
    strVal = CString(std::move(text));
}

void COleVariant::SetBytes(std::string data) {
    vt = VT_ARRAY | VT_UI1;
    bytes = std::move(data);
}

void COleVariant::SetBool(bool yes) {
    vt = VT_BOOL;
    boolVal = yes ? -1 : 0;
}

void COleVariant::SetByte(std::uint8_t v) {
    vt = VT_UI1;
    bVal = v;
}

void COleVariant::SetShort(std::int16_t v) {
    vt = VT_I2;
    iVal = v;
}

void COleVariant::SetLong(std::int32_t v) {
    vt = VT_I4;
    lVal = v;
}

void COleVariant::SetSingle(float v) {
    vt = VT_R4;
    fltVal = v;
}

void COleVariant::SetDouble(double v) {
    vt = VT_R8;
    dblVal = v;
}

void COleVariant::SetDate(double v) {
    vt = VT_DATE;
    date = v;
}

void COleVariant::SetCurrency(std::int64_t v) {
    vt = VT_CY;
    cyVal = v;
}

CString COleVariant::ToText() const {
    switch (vt) {
    case VT_BSTR:
        return CString(strVal.c_str()); // up to the first NUL, as "%s" prints it
    case VT_NULL:
        return "(null)";
    case VT_UI1:
        return CString(std::to_string(bVal));
    case VT_I2:
        return CString(std::to_string(iVal));
    case VT_I4:
        return CString(std::to_string(lVal));
    case VT_BOOL:
        return boolVal ? "True" : "False";
    case VT_R4:
        return CString(Shortest(fltVal));
    case VT_R8:
        return CString(Shortest(dblVal));
    case VT_CY:
        return CString(CurrencyText(cyVal));
    case VT_DATE: {
        COleDateTime dt(date);
        // A date outside what COleDateTime accepts falls back to the raw double.
        if (dt.GetStatus() == COleDateTime::valid)
            return dt.Format("%Y-%m-%d %H:%M:%S");
        return CString(Shortest(date));
    }
    case VT_ARRAY | VT_UI1:
        return CString(Hex(bytes));
    default:
        return "";
    }
}

int COleVariant::ToShort() const {
    switch (vt) {
    case VT_UI1:
        return bVal;
    case VT_I2:
        return iVal;
    case VT_I4:
        return WrapShort(lVal);
    case VT_BOOL:
        return boolVal;
    case VT_R4:
        return WrapShortFromDouble(fltVal);
    case VT_R8:
        return WrapShortFromDouble(dblVal);
    case VT_DATE:
        return WrapShortFromDouble(date);
    case VT_CY:
        return WrapShortFromDouble(static_cast<double>(cyVal) / 10000.0);
    case VT_BSTR:
        // atoll stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; the result
        // then wraps as above.
        return WrapShort(std::atoll(strVal.c_str()));
    default:
        return 0;
    }
}

BOOL COleVariant::ToBool() const {
    switch (vt) {
    case VT_BSTR:
        // Text is true for "True" or "Yes" in any letter case, or when it starts with a nonzero
        // number such as "2 items".
        return strVal.CompareNoCase("True") == 0 || strVal.CompareNoCase("Yes") == 0 ||
               std::atoll(strVal.c_str()) != 0;
    case VT_NULL:
    case VT_EMPTY:
    case VT_ARRAY | VT_UI1:
        return FALSE;
    default:
        return ToDouble() != 0.0;
    }
}

COleDateTime COleVariant::ToDateTime() const {
    COleDateTime result;
    switch (vt) {
    case VT_DATE:
        return COleDateTime(date);
    case VT_UI1:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
        // Numbers are read as a day count with the fraction as time of day, so 1.5 is noon one day
        // after day zero.
        return COleDateTime(ToDouble());
    case VT_NULL:
        result.SetStatus(COleDateTime::null);
        return result;
    default:
        result.SetStatus(COleDateTime::invalid);
        return result;
    }
}

double COleVariant::ToDouble() const {
    switch (vt) {
    case VT_UI1:
        return bVal;
    case VT_I2:
        return iVal;
    case VT_I4:
        return lVal;
    case VT_BOOL:
        return boolVal;
    case VT_R4:
        return fltVal;
    case VT_R8:
        return dblVal;
    case VT_DATE:
        return date;
    case VT_CY:
        return static_cast<double>(cyVal) / 10000.0;
    default:
        return 0.0;
    }
}
