#include "testkit/jet/UsageMap.h"

#include "testkit/jet/Bytes.h"

namespace testkit::jet {
namespace {

namespace um = format::usage_map;
constexpr std::size_t kBitsPerByte = 8;

void SetBit(std::span<char> buf, std::size_t base, std::size_t bit) {
    auto& byte = buf[base + bit / kBitsPerByte];
    byte = static_cast<char>(byte | (1 << (bit % kBitsPerByte)));
}

std::string InlineMap(std::uint32_t first, std::uint32_t count) {
    std::string map(um::kInlineHeader + (count + kBitsPerByte - 1) / kBitsPerByte, '\0');
    PutU8(map, um::kType, um::kInline);
    PutU32(map, um::kInlineFirstPage, first);
    for (std::uint32_t i = 0; i < count; ++i) {
        SetBit(map, um::kInlineHeader, i);
    }
    return map;
}

// Entry k of a reference map names the bitmap page covering pages k*32736 .. (k+1)*32736-1;
// entries before the table's first page stay 0 (no page).
std::string ReferenceMap(PageStore& store, std::uint32_t first, std::uint32_t count) {
    const std::uint32_t last = first + count - 1;
    const std::size_t firstEntry = first / um::kPagesPerBitmapPage;
    const std::size_t lastEntry = last / um::kPagesPerBitmapPage;
    std::string map(um::kReferenceEntries + (lastEntry + 1) * um::kReferenceEntrySize, '\0');
    PutU8(map, um::kType, um::kReference);
    for (std::size_t k = firstEntry; k <= lastEntry; ++k) {
        const std::uint32_t bitmapPage = store.Allocate();
        const auto b = store.Page(bitmapPage);
        PutU8(b, um::kBitmapPageType, format::kUsageBitmapPage);
        PutU8(b, um::kBitmapPageMarkerAt, um::kBitmapPageMarker);
        const std::size_t coveredFirst = k * um::kPagesPerBitmapPage;
        for (std::uint32_t page = first; page <= last; ++page) {
            if (page / um::kPagesPerBitmapPage == k) {
                SetBit(b, um::kBitmapPageHeader, page - coveredFirst);
            }
        }
        PutU32(map, um::kReferenceEntries + k * um::kReferenceEntrySize, bitmapPage);
    }
    return map;
}

} // namespace

std::string BuildOwnedPagesMap(PageStore& store, std::uint32_t first, std::uint32_t count) {
    if (count <= um::kInlineMaxPages) {
        return InlineMap(count == 0 ? 0 : first, count);
    }
    return ReferenceMap(store, first, count);
}

std::string BuildEmptyMap() {
    return InlineMap(0, 0);
}

} // namespace testkit::jet
