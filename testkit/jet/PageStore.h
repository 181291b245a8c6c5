// The file being built: a run of 4096-byte pages in memory, added at the end, any of them
// writable until the bytes are taken.
#pragma once

#include "testkit/jet/Format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testkit::jet {

class PageStore {
public:
    // Appends a zeroed page and returns its number. Throws std::length_error past the largest
    // page number a row pointer can name.
    std::uint32_t Allocate();

    std::uint32_t PageCount() const {
        return static_cast<std::uint32_t>(bytes_.size() / format::kPageSize);
    }
    static std::size_t Offset(std::uint32_t page) { return page * format::kPageSize; }
    // The whole file; pages are written through it at Offset(page) + field.
    std::string& bytes() { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Packs rows into data pages owned by one table (or by none, for usage maps), starting a new
// page whenever the current one is full.
class RowPageWriter {
public:
    RowPageWriter(PageStore& store, std::uint32_t owner) : store_(store), owner_(owner) {}

    // Places the row and returns its row pointer. The row must fit a page (see kMaxRowSize).
    std::uint32_t Add(std::string_view row);

    std::uint32_t firstPage() const { return firstPage_; }
    std::uint32_t pageCount() const { return pageCount_; }

private:
    bool Fits(std::size_t rowSize) const;
    void StartPage();

    PageStore& store_;
    std::uint32_t owner_;
    std::uint32_t page_ = 0;      // current page; 0 = none yet
    std::size_t rows_ = 0;        // rows on the current page
    std::size_t rowsStart_ = 0;   // in-page offset where the lowest row starts
    std::uint32_t firstPage_ = 0; // first page this writer started
    std::uint32_t pageCount_ = 0; // pages this writer started
};

} // namespace testkit::jet
