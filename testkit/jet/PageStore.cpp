/*
 * Keeps the file's pages in chunks of kPagesPerChunk pages that are never moved, handing out page
 * numbers in order. RowPageWriter takes pages from a store and fills each one with rows, growing
 * the rows down from the page end and the offset table up from the header. It returns row pointers
 * that join the page number and the row's index.
 */
#include "testkit/jet/PageStore.h"

#include "testkit/jet/Bytes.h"

#include <algorithm>
#include <cassert>

#include <stdexcept>

namespace testkit::jet {

std::uint32_t PageStore::Allocate() {
    const std::uint32_t page = pageCount_;
    // Checked before the page is counted, so the largest page number itself can still be
    // allocated.
    if (page > format::kMaxPageNumber) {
        throw std::length_error("database exceeds the largest page number");
    }
    // A chunk is made only when its first page is taken; make_unique of an array
    // value-initialises, so every page starts zeroed.
    if (page % kPagesPerChunk == 0) {
        chunks_.push_back(std::make_unique<char[]>(ChunkBytes()));
    }
    ++pageCount_;
    return page;
}

std::span<char> PageStore::Page(std::uint32_t page) {
    assert(page < pageCount_);
    return {chunks_[page / kPagesPerChunk].get() + (page % kPagesPerChunk) * format_.pageSize,
            format_.pageSize};
}

std::size_t PageStore::ChunkBytesUsed(std::size_t chunk) const {
    const std::size_t pagesBefore = chunk * kPagesPerChunk;
    // The last chunk may be partly used: with 300 pages, chunk 1 holds 300 - 256 = 44 pages.
    return std::min<std::size_t>(pageCount_ - pagesBefore, kPagesPerChunk) * format_.pageSize;
}

std::string PageStore::Take() {
    std::string out;
    out.reserve(std::size_t{pageCount_} * format_.pageSize);
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        out.append(chunks_[c].get(), ChunkBytesUsed(c));
        chunks_[c].reset();
    }
    chunks_.clear();
    pageCount_ = 0;
    return out;
}

void PageStore::WriteTo(std::ostream& out) const {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        out.write(chunks_[c].get(), static_cast<std::streamsize>(ChunkBytesUsed(c)));
    }
}

bool RowPageWriter::Fits(std::size_t rowSize) const {
    // A page_ of zero stands for no current page, so the first Add always starts one.
    if (page_ == 0 || rows_ >= format::data::kMaxRows) {
        return false;
    }
    const std::size_t offsetsEnd =
        format_.data.rowOffsets + (rows_ + 1) * format::data::kRowOffsetSize;
    // The row fits when the offset table, grown by this row's entry, still ends at or below the
    // lowest row already placed.
    return offsetsEnd + rowSize <= rowsStart_;
}

void RowPageWriter::StartPage() {
    page_ = store_.Allocate();
    pages_.push_back(page_);
    rows_ = 0;
    rowsStart_ = format_.pageSize;
    const auto page = store_.Page(page_);
    PutU8(page, format::data::kPageType, format::kDataPage);
    PutU8(page, format::data::kMarker, format::data::kDataMarker);
    PutU32(page, format::data::kOwner, owner_);
}

std::uint32_t RowPageWriter::Add(std::string_view row) {
    if (!Fits(row.size())) {
        StartPage();
    }
    const auto page = store_.Page(page_);
    // Each row goes directly below the previous one, so rows fill the page from its end downward.
    rowsStart_ -= row.size();
    PutBytes(page, rowsStart_, row.data(), row.size());
    PutU16(page, format_.data.rowOffsets + rows_ * format::data::kRowOffsetSize,
           static_cast<std::uint16_t>(rowsStart_));
    ++rows_;
    PutU16(page, format_.data.rowCount, static_cast<std::uint16_t>(rows_));
    const std::size_t used = format_.data.rowOffsets + rows_ * format::data::kRowOffsetSize;
    PutU16(page, format::data::kFreeSpace, static_cast<std::uint16_t>(rowsStart_ - used));
    // The low bits hold the row's index on the page, which is the row count before this row was
    // added.
    return (page_ << format::kRowPointerPageShift) | static_cast<std::uint32_t>(rows_ - 1);
}

} // namespace testkit::jet
