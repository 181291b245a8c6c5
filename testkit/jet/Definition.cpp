#include "testkit/jet/Definition.h"

#include "testkit/jet/Bytes.h"
#include "testkit/jet/Text.h"

#include <algorithm>

namespace testkit::jet {
namespace {

namespace td = format::tdef;
namespace cb = format::column;

void PutHeader(std::string& d, const TableLayout& layout, const DefinitionInfo& info) {
    PutU8(d, td::kPageType, format::kTdefPage);
    PutU8(d, td::kMarker, td::kTdefMarker);
    PutU32(d, td::kRowCount, info.rowCount);
    PutU8(d, td::kTableType, info.tableType);
    PutU16(d, td::kMaxColumns, static_cast<std::uint16_t>(layout.columns.size()));
    PutU16(d, td::kVarColumnCount, static_cast<std::uint16_t>(layout.varCount));
    PutU16(d, td::kColumnCount, static_cast<std::uint16_t>(layout.columns.size()));
    PutU32(d, td::kIndexCount, 0);
    PutU32(d, td::kRealIndexCount, 0);
    PutU32(d, td::kOwnedPagesMap, info.ownedPagesMap);
    PutU32(d, td::kFreePagesMap, info.freePagesMap);
}

void PutColumnBlock(std::string& d, std::size_t at, const ColumnLayout& col) {
    PutU8(d, at + cb::kType, col.type);
    PutU16(d, at + cb::kNumber, col.number);
    PutU16(d, at + cb::kVarIndex, col.fixed ? 0 : col.varIndex);
    PutU16(d, at + cb::kRowNumber, col.number);
    std::uint8_t flags = cb::kFlagNullable;
    if (col.fixed) {
        flags |= cb::kFlagFixed;
        PutU16(d, at + cb::kFixedOffset, col.fixedOffset);
    }
    if (col.type == format::kTypeText || col.type == format::kTypeMemo) {
        PutU16(d, at + cb::kSortOrder,
               static_cast<std::uint16_t>(format::header::kGeneralSortOrder));
        PutU8(d, at + cb::kExtraFlags, cb::kExtraCompressedText);
    }
    PutU8(d, at + cb::kFlags, flags);
    PutU16(d, at + cb::kLength, col.length);
}

} // namespace

std::string BuildDefinition(const TableLayout& layout, const DefinitionInfo& info) {
    std::string d(td::kHeaderSize + layout.columns.size() * cb::kBlockSize, '\0');
    PutHeader(d, layout, info);
    for (const auto& col : layout.columns) {
        PutColumnBlock(d, td::kHeaderSize + col.number * cb::kBlockSize, col);
    }
    for (const auto& col : layout.columns) {
        const std::size_t at = d.size();
        d.resize(at + td::kNameLengthSize);
        PutU16(d, at,
               static_cast<std::uint16_t>(col.storedName.size() * format::text::kBytesPerChar));
        AppendUcs2(col.storedName, d);
    }
    d.append(td::kEndMarker.begin(), td::kEndMarker.end());
    PutU32(d, td::kDefinitionLength, static_cast<std::uint32_t>(d.size()));
    return d;
}

void WriteDefinition(PageStore& store, std::uint32_t firstPage, const std::string& definition) {
    constexpr std::size_t kPayload = format::kPageSize - td::kContinuationHeader;
    std::uint32_t page = firstPage;
    std::size_t taken = std::min(definition.size(), format::kPageSize);
    PutBytes(store.Page(page), 0, definition.data(), taken);
    PutU16(store.Page(page), td::kFreeSpace, static_cast<std::uint16_t>(format::kPageSize - taken));
    while (taken < definition.size()) {
        const std::uint32_t next = store.Allocate();
        PutU32(store.Page(page), td::kNextPage, next);
        const std::size_t n = std::min(definition.size() - taken, kPayload);
        const auto b = store.Page(next);
        PutU8(b, td::kPageType, format::kTdefPage);
        PutU8(b, td::kMarker, td::kTdefMarker);
        PutU16(b, td::kFreeSpace, static_cast<std::uint16_t>(kPayload - n));
        PutBytes(b, td::kContinuationHeader, definition.data() + taken, n);
        taken += n;
        page = next;
    }
}

} // namespace testkit::jet
