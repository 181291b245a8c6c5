#include "testkit/jet/PageStore.h"

#include "testkit/jet/Bytes.h"

#include <stdexcept>

namespace testkit::jet {

std::uint32_t PageStore::Allocate() {
    const std::uint32_t page = PageCount();
    if (page > format::kMaxPageNumber) {
        throw std::length_error("database exceeds the largest page number");
    }
    bytes_.resize(bytes_.size() + format::kPageSize, '\0');
    return page;
}

bool RowPageWriter::Fits(std::size_t rowSize) const {
    if (page_ == 0 || rows_ >= format::data::kMaxRows) {
        return false;
    }
    const std::size_t offsetsEnd =
        format::data::kRowOffsets + (rows_ + 1) * format::data::kRowOffsetSize;
    return offsetsEnd + rowSize <= rowsStart_;
}

void RowPageWriter::StartPage() {
    page_ = store_.Allocate();
    if (pageCount_++ == 0) {
        firstPage_ = page_;
    }
    rows_ = 0;
    rowsStart_ = format::kPageSize;
    auto& b = store_.bytes();
    const std::size_t base = PageStore::Offset(page_);
    PutU8(b, base + format::data::kPageType, format::kDataPage);
    PutU8(b, base + format::data::kMarker, format::data::kDataMarker);
    PutU32(b, base + format::data::kOwner, owner_);
}

std::uint32_t RowPageWriter::Add(std::string_view row) {
    if (!Fits(row.size())) {
        StartPage();
    }
    auto& b = store_.bytes();
    const std::size_t base = PageStore::Offset(page_);
    rowsStart_ -= row.size();
    PutBytes(b, base + rowsStart_, row.data(), row.size());
    PutU16(b, base + format::data::kRowOffsets + rows_ * format::data::kRowOffsetSize,
           static_cast<std::uint16_t>(rowsStart_));
    ++rows_;
    PutU16(b, base + format::data::kRowCount, static_cast<std::uint16_t>(rows_));
    const std::size_t used = format::data::kRowOffsets + rows_ * format::data::kRowOffsetSize;
    PutU16(b, base + format::data::kFreeSpace, static_cast<std::uint16_t>(rowsStart_ - used));
    return (page_ << format::kRowPointerPageShift) | static_cast<std::uint32_t>(rows_ - 1);
}

} // namespace testkit::jet
