// The file being built: a run of pages (4096 bytes in Jet 4, 2048 in Jet 3) in memory, added at the
// end, any of them writable until the pages are handed over. Pages live in fixed chunks, so growing
// never copies what was written and a file can be streamed out without a second copy of it.
#pragma once

#include "testkit/jet/Format.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testkit::jet {

class PageStore {
public:
    explicit PageStore(const format::VersionFormat& f) : format_(f) {}
    const format::VersionFormat& Format() const { return format_; }

    // Appends a zeroed page and returns its number. Throws std::length_error past the largest
    // page number a row pointer can name.
    std::uint32_t Allocate();

    std::uint32_t PageCount() const { return pageCount_; }
    // One page's bytes, valid as long as the store.
    std::span<char> Page(std::uint32_t page);

    // The file as one string (the store is left empty).
    std::string Take();
    // Writes the file to `out` page chunk by page chunk.
    void WriteTo(std::ostream& out) const;

private:
    static constexpr std::size_t kPagesPerChunk = 256;
    std::size_t ChunkBytes() const { return kPagesPerChunk * format_.pageSize; }
    std::size_t ChunkBytesUsed(std::size_t chunk) const;

    const format::VersionFormat& format_;

    std::vector<std::unique_ptr<char[]>> chunks_; // each ChunkBytes(), zeroed when made
    std::uint32_t pageCount_ = 0;
};

// Packs rows into data pages owned by one table (or by none, for usage maps), starting a new
// page whenever the current one is full.
class RowPageWriter {
public:
    RowPageWriter(PageStore& store, std::uint32_t owner)
        : store_(store), format_(store.Format()), owner_(owner) {}

    // Places the row and returns its row pointer. The row must fit a page (see kMaxRowSize).
    std::uint32_t Add(std::string_view row);

    // The pages this writer started, in order.
    const std::vector<std::uint32_t>& pages() const { return pages_; }

private:
    bool Fits(std::size_t rowSize) const;
    void StartPage();

    PageStore& store_;
    const format::VersionFormat& format_;
    std::uint32_t owner_;
    std::uint32_t page_ = 0;           // current page; 0 = none yet
    std::size_t rows_ = 0;             // rows on the current page
    std::size_t rowsStart_ = 0;        // in-page offset where the lowest row starts
    std::vector<std::uint32_t> pages_; // pages this writer started
};

} // namespace testkit::jet
