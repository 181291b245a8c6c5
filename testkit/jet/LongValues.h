// Memo values: stored inline in the row when short, else in rows of long-value pages.
#pragma once

#include "testkit/jet/PageStore.h"

#include <string>
#include <string_view>

namespace testkit::jet {

class LongValueWriter {
public:
    explicit LongValueWriter(PageStore& store);

    // Appends to `row` the reference to a memo's stored bytes, with the bytes themselves when
    // they are short; longer ones go to long-value pages (one row, or a chain of rows).
    // Throws std::invalid_argument past the 24-bit length the reference holds.
    void AppendMemo(std::string_view stored, std::string& row);

private:
    std::uint32_t WriteChain(std::string_view stored);

    const format::VersionFormat& format_;
    RowPageWriter pages_;
    std::string piece_; // scratch: one chained row
};

} // namespace testkit::jet
