// Turns a row of values into the bytes of a row (Jet 3 or Jet 4, as the layout says).
#pragma once

#include "testkit/JetWriter.h"
#include "testkit/jet/Layout.h"
#include "testkit/jet/LongValues.h"

#include <string>
#include <vector>

namespace testkit::jet {

class RowEncoder {
public:
    // Memo texts too long for the row go to `longValues`.
    RowEncoder(const TableLayout& layout, bool compressText, LongValueWriter& longValues);

    // The row's bytes; valid until the next call. Throws std::invalid_argument for a row of the
    // wrong width, a value of the wrong type or range, a text too long for its column, or a row
    // too long for a page.
    const std::string& Encode(const Row& row);

private:
    void PutFixed(const ColumnLayout& col, const Value& value);
    void PutVariable(const ColumnLayout& col, const Value& value);
    void SetPresent(const ColumnLayout& col);
    void AppendTrailer();
    void AppendJet3Offsets();
    [[noreturn]] void Fail(const ColumnLayout& col, const std::string& what) const;

    const TableLayout& layout_;
    bool compressText_;
    LongValueWriter& longValues_;
    std::string bytes_;                  // the row being built
    std::string nullMask_;               // bit set = value present
    std::vector<std::size_t> varStarts_; // start of each variable value, then the end
    std::u16string units_;               // scratch for text conversion
    std::string memo_;                   // scratch: a memo's stored bytes
};

// The longest row a data page takes (with its offset entry).
constexpr std::size_t MaxRowSize(const format::VersionFormat& f) {
    return f.pageSize - f.data.rowOffsets - format::data::kRowOffsetSize;
}

} // namespace testkit::jet
