// Encoders for PostgreSQL's COPY text format: one row a line, fields separated by tabs, \N for
// NULL, backslash escapes for the characters that would break the line.
//
// Field values are written in the form every column type we create accepts for that value's
// kind (so an integer may land in an integer, double precision or text column alike).
#pragma once

#include "db/COleVariant.h"

#include <string>
#include <string_view>

namespace cli::pg {

// Text up to its first NUL (PostgreSQL text cannot hold one, and the library reads text the same
// way); invalid UTF-8 is replaced by U+FFFD.
void AppendCopyText(std::string& out, std::string_view text);
inline void AppendCopyNull(std::string& out) {
    out += "\\N";
}
void AppendCopyInt(std::string& out, long long value);
void AppendCopyDouble(std::string& out, double value);

// A Jet date (days since 1899-12-30, fraction = time of day) as "YYYY-MM-DD HH:MM:SS[.mmm]";
// false for a value outside the years 100..9999 (written as NULL by AppendCopyValue).
bool FormatJetDate(double days, std::string& out);

// One field value as the database adaptor delivers it.
void AppendCopyValue(std::string& out, const COleVariant& value);

// Appends one COPY row field by field.
class CopyRow {
public:
    explicit CopyRow(std::string& out) : out_(out) {}
    ~CopyRow() { out_ += '\n'; }
    CopyRow(const CopyRow&) = delete;
    CopyRow& operator=(const CopyRow&) = delete;
    CopyRow& Text(std::string_view s) {
        Sep();
        AppendCopyText(out_, s);
        return *this;
    }
    CopyRow& Int(long long v) {
        Sep();
        AppendCopyInt(out_, v);
        return *this;
    }
    CopyRow& Bool(bool v) {
        Sep();
        out_ += v ? "true" : "false";
        return *this;
    }
    CopyRow& Raw(std::string_view s) {
        Sep();
        out_ += s;
        return *this;
    }

private:
    void Sep() {
        if (!first_)
            out_ += '\t';
        first_ = false;
    }
    std::string& out_;
    bool first_ = true;
};

} // namespace cli::pg
