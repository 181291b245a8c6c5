/*
 * Builds the usage-map row that lists a table's pages. BuildOwnedPagesMap takes an ascending page
 * list and chooses between two forms. If the pages span fewer than kInlineMaxPages, it uses the
 * inline form: a header holding the type and the first page, then one bit per page counted from
 * that first page. Otherwise it uses the reference form: a header, then one fixed-size entry per
 * run of pages, each naming a bitmap page that is allocated from the store and filled here. Both
 * forms take the span and the entry count from the front and back of the list, so the list must be
 * sorted. BuildEmptyMap is the inline form with no bits.
 */
#include "testkit/jet/UsageMap.h"

#include "testkit/jet/Bytes.h"

namespace testkit::jet {
namespace {

namespace um = format::usage_map;
constexpr std::size_t kBitsPerByte = 8;

// Bits are counted from byte `base`, lowest bit first within each byte; bit 10 sets bit 2 of byte
// base+1. No range check: callers size the buffer so the bit fits.
void SetBit(std::span<char> buf, std::size_t base, std::size_t bit) {
    auto& byte = buf[base + bit / kBitsPerByte];
    byte = static_cast<char>(byte | (1 << (bit % kBitsPerByte)));
}

// Bits are offsets from the first page and the span is inclusive. Pages 5, 7 and 12 give first 5
// and span 8, so one bitmap byte with bits 0, 2 and 7 set. An empty list gives first page 0 and
// the header alone.
std::string InlineMap(const std::vector<std::uint32_t>& pages) {
    const std::uint32_t first = pages.empty() ? 0 : pages.front();
    const std::size_t span = pages.empty() ? 0 : pages.back() - first + 1;
    std::string map(um::kInlineHeader + (span + kBitsPerByte - 1) / kBitsPerByte, '\0');
    PutU8(map, um::kType, um::kInline);
    PutU32(map, um::kInlineFirstPage, first);
    for (std::uint32_t page : pages) {
        SetBit(map, um::kInlineHeader, page - first);
    }
    return map;
}

// Entry k of a reference map names the bitmap page covering the k-th run of pages one bitmap
// page covers (32736 in Jet 4, 16352 in Jet 3);
// entries without a page of the table stay 0 (no bitmap page).
std::string ReferenceMap(PageStore& store, const std::vector<std::uint32_t>& pages) {
    // Each bitmap page carries 8 bits per byte after its header, so run k covers pages
    // k*perBitmapPage up to the next run.
    const std::size_t perBitmapPage = (store.Format().pageSize - um::kBitmapPageHeader) * 8;
    // Reads back(), so it needs a non-empty ascending list; BuildOwnedPagesMap only calls it that
    // way.
    const std::size_t lastEntry = pages.back() / perBitmapPage;
    std::string map(um::kReferenceEntries + (lastEntry + 1) * um::kReferenceEntrySize, '\0');
    PutU8(map, um::kType, um::kReference);
    std::size_t entry = 0;
    std::span<char> bitmap;
    for (std::uint32_t page : pages) {
        const std::size_t k = page / perBitmapPage;
        // With sorted pages, each run gets exactly one bitmap page: it is allocated at the run's
        // first page, and its entry is written only then.
        if (bitmap.empty() || k != entry) {
            entry = k;
            const std::uint32_t bitmapPage = store.Allocate();
            bitmap = store.Page(bitmapPage);
            PutU8(bitmap, um::kBitmapPageType, format::kUsageBitmapPage);
            PutU8(bitmap, um::kBitmapPageMarkerAt, um::kBitmapPageMarker);
            PutU32(map, um::kReferenceEntries + k * um::kReferenceEntrySize, bitmapPage);
        }
        // The bit is the page's offset within its own run.
        SetBit(bitmap, um::kBitmapPageHeader, page - k * perBitmapPage);
    }
    return map;
}

} // namespace

std::string BuildOwnedPagesMap(PageStore& store, const std::vector<std::uint32_t>& pages) {
    // The test is on the distance between first and last page, not on the count: two pages far
    // apart still take the reference form. An empty list goes inline.
    if (pages.empty() || pages.back() - pages.front() < um::kInlineMaxPages) {
        return InlineMap(pages);
    }
    return ReferenceMap(store, pages);
}

std::string BuildEmptyMap() {
    return InlineMap({});
}

} // namespace testkit::jet
