/*
 * Serialises one table definition and spreads it over pages. BuildDefinition zero-fills a buffer
 * sized for the version's header plus one block per column. It writes the header and the blocks at
 * offsets taken from the layout's VersionFormat, then adds each length-prefixed column name, the
 * end marker and finally the total length. WriteDefinition copies the result to the given page and
 * chains continuation pages from the store while bytes remain.
 */
#include "testkit/jet/Definition.h"

#include "testkit/jet/Bytes.h"
#include "testkit/jet/Text.h"

#include <algorithm>

namespace testkit::jet {
namespace {

namespace td = format::tdef;
namespace cb = format::column;

void PutHeader(std::string& d, const TableLayout& layout, const DefinitionInfo& info) {
    const auto& t = layout.format->tdef;
    // Page type and marker go at the shared tdef offsets 0 and 1 whatever the version; every other
    // offset comes from the version's Tdef.
    PutU8(d, td::kPageType, format::kTdefPage);
    PutU8(d, td::kMarker, td::kTdefMarker);
    PutU32(d, t.rowCount, info.rowCount);
    PutU8(d, t.tableType, info.tableType);
    // The maximum column count and the column count are both the number of columns, and both index
    // counts are zero because no indexes are written.
    PutU16(d, t.maxColumns, static_cast<std::uint16_t>(layout.columns.size()));
    PutU16(d, t.varColumnCount, static_cast<std::uint16_t>(layout.varCount));
    PutU16(d, t.columnCount, static_cast<std::uint16_t>(layout.columns.size()));
    PutU32(d, t.indexCount, 0);
    PutU32(d, t.realIndexCount, 0);
    PutU32(d, t.ownedPagesMap, info.ownedPagesMap);
    PutU32(d, t.freePagesMap, info.freePagesMap);
}

void PutColumnBlock(std::string& d, std::size_t at, const TableLayout& layout,
                    const ColumnLayout& col) {
    const auto& c = layout.format->column;
    PutU8(d, at + cb::kType, col.type);
    PutU16(d, at + c.number, col.number);
    // Fixed columns write 0 here and record their place through fixedOffset instead.
    PutU16(d, at + c.varIndex, col.fixed ? 0 : col.varIndex);
    PutU16(d, at + c.rowNumber, col.number);
    // Every column is marked nullable, and fixed columns also get the fixed flag.
    std::uint8_t flags = cb::kFlagNullable;
    if (col.fixed) {
        flags |= cb::kFlagFixed;
        PutU16(d, at + c.fixedOffset, col.fixedOffset);
    }
    if (col.type == format::kTypeText || col.type == format::kTypeMemo) {
        PutU16(d, at + c.sortOrder, static_cast<std::uint16_t>(format::header::kGeneralSortOrder));
        // A field the version lacks is kAbsent in its Column, and skipping it avoids writing at
        // that offset. Jet 4 text therefore gets the compressed-text flag but no code page, and
        // Jet 3 text the reverse.
        if (c.codePage != format::kAbsent) {
            PutU16(d, at + c.codePage, static_cast<std::uint16_t>(layout.codePage));
        }
        if (c.extraFlags != format::kAbsent) {
            PutU8(d, at + c.extraFlags, cb::kExtraCompressedText);
        }
    }
    if (col.type == format::kTypeNumeric) {
        // MakeLayout rejects Numeric columns for versions without these offsets.
        PutU8(d, at + c.precision, col.precision);
        PutU8(d, at + c.scale, col.scale);
    }
    PutU8(d, at + c.flags, flags);
    PutU16(d, at + c.length, col.length);
}

} // namespace

std::string BuildDefinition(const TableLayout& layout, const DefinitionInfo& info) {
    const auto& f = *layout.format;
    // For Jet 4 with 3 columns the buffer starts at 63 + 3 × 25 = 138 bytes, before any names.
    std::string d(f.tdef.headerSize + layout.columns.size() * f.column.blockSize, '\0');
    PutHeader(d, layout, info);
    for (const auto& col : layout.columns) {
        // Column numbers run 0 to n-1 in list order, so the blocks exactly fill the space after
        // the header.
        PutColumnBlock(d, f.tdef.headerSize + col.number * f.column.blockSize, layout, col);
    }
    std::string name;
    for (const auto& col : layout.columns) {
        name.clear();
        AppendName(layout, col.storedName, name);
        const std::size_t at = d.size();
        // The prefix is one byte in Jet 3 and two in Jet 4, and it counts the encoded name's
        // bytes, not its characters.
        d.resize(at + f.tdef.nameLengthSize);
        if (f.tdef.nameLengthSize == 1) {
            PutU8(d, at, static_cast<std::uint8_t>(name.size()));
        } else {
            PutU16(d, at, static_cast<std::uint16_t>(name.size()));
        }
        d += name;
    }
    d.append(td::kEndMarker.begin(), td::kEndMarker.end());
    // Written last so the length covers the names and the end marker.
    PutU32(d, f.tdef.definitionLength, static_cast<std::uint32_t>(d.size()));
    return d;
}

void WriteDefinition(PageStore& store, std::uint32_t firstPage, const std::string& definition) {
    const std::size_t pageSize = store.Format().pageSize;
    const std::size_t payload = pageSize - td::kContinuationHeader;
    std::uint32_t page = firstPage;
    // The definition already starts with the page header, so up to a whole page of it is copied as
    // is.
    std::size_t taken = std::min(definition.size(), pageSize);
    PutBytes(store.Page(page), 0, definition.data(), taken);
    PutU16(store.Page(page), td::kFreeSpace, static_cast<std::uint16_t>(pageSize - taken));
    // Each continuation page holds pageSize − 8 bytes. With 4096-byte pages, a 5000-byte
    // definition fills the first page and puts its last 904 bytes on one continuation page with
    // 3184 bytes free. The previous page's next-page pointer is set before moving on.
    while (taken < definition.size()) {
        const std::uint32_t next = store.Allocate();
        PutU32(store.Page(page), td::kNextPage, next);
        const std::size_t n = std::min(definition.size() - taken, payload);
        const auto b = store.Page(next);
        PutU8(b, td::kPageType, format::kTdefPage);
        PutU8(b, td::kMarker, td::kTdefMarker);
        PutU16(b, td::kFreeSpace, static_cast<std::uint16_t>(payload - n));
        PutBytes(b, td::kContinuationHeader, definition.data() + taken, n);
        taken += n;
        page = next;
    }
}

} // namespace testkit::jet
