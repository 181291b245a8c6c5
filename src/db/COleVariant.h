// COleVariant: one field value as the record set delivers it, tagged with its kind.
//
// The kinds follow the automation variant types the desktop engine uses, so readers written
// against it read the same: Text and Memo arrive as VT_BSTR (UTF-8 here), Integer as VT_I2, Long
// as VT_I4, Byte as VT_UI1, Yes/No as VT_BOOL (-1 or 0), Single VT_R4, Double VT_R8, Date/Time
// VT_DATE (the stored double), Currency VT_CY (value x 10000), binary data VT_ARRAY|VT_UI1, and
// a Null field VT_NULL. A fresh or cleared value is VT_EMPTY.
//
// The To* conversions are the record-set reading conventions every reader uses, so they are
// implemented once: text as "%s" formatting gives it, 16-bit integers, yes/no and dates.
#pragma once

#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>

#include <cstdint>
#include <string>
#include <string_view>

using VARTYPE = unsigned short;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
};

class COleVariant {
public:
    COleVariant() : cyVal(0) {}

    VARTYPE vt = VT_EMPTY;
    union {
        std::uint8_t bVal;    // VT_UI1
        std::int16_t iVal;    // VT_I2
        std::int32_t lVal;    // VT_I4
        float fltVal;         // VT_R4
        double dblVal;        // VT_R8
        double date;          // VT_DATE: days since 1899-12-30, fraction = time of day
        std::int16_t boolVal; // VT_BOOL: -1 yes, 0 no
        std::int64_t cyVal;   // VT_CY: the amount times 10000
    };
    CString strVal;    // VT_BSTR: UTF-8 text, possibly with NUL characters inside
    std::string bytes; // VT_ARRAY | VT_UI1

    // Back to VT_EMPTY (the framework's VariantClear).
    void Clear();
    bool IsNull() const { return vt == VT_NULL; }
    bool IsEmpty() const { return vt == VT_EMPTY; }

    void SetNull();
    void SetText(std::string text);
    void SetBytes(std::string data);
    void SetBool(bool yes);
    void SetByte(std::uint8_t v);
    void SetShort(std::int16_t v);
    void SetLong(std::int32_t v);
    void SetSingle(float v);
    void SetDouble(double v);
    void SetDate(double v);
    void SetCurrency(std::int64_t v);

    // The value formatted with "%s": text up to its first NUL; Null gives "(null)" (the C
    // library's rendering of a missing string). Other kinds give their display text: numbers
    // in shortest round-trip form, Yes/No "True"/"False", dates "YYYY-MM-DD HH:MM:SS", binary
    // data as hexadecimal.
    CString ToText() const;
    // A 16-bit signed integer widened to int; a wider value is taken modulo 65536, a fraction
    // rounds half to even, text converts as atoi does; Null and empty give 0.
    int ToShort() const;
    // TRUE for Yes, a nonzero number or the text "True"/"Yes"; FALSE otherwise and for Null.
    BOOL ToBool() const;
    // Dates and numbers as an OLE date; Null gives the null status, other kinds invalid.
    COleDateTime ToDateTime() const;
    // Numbers as a double (Yes -1, currency scaled); other kinds 0.
    double ToDouble() const;
};
