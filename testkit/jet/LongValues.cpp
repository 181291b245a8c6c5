/*
 * Appends a long value's reference to a row, choosing by length how the stored bytes are kept.
 * Short values follow the reference in the row itself. Values up to a full row go into one
 * long-value row. Longer values become a chain of rows, all placed through one RowPageWriter that
 * carries the long-value page mark.
 */
#include "testkit/jet/LongValues.h"

#include "testkit/jet/Bytes.h"
#include "testkit/jet/RowEncoder.h"

#include <stdexcept>

namespace testkit::jet {
namespace {

namespace lv = format::long_value;

} // namespace

LongValueWriter::LongValueWriter(PageStore& store)
    : format_(store.Format()), pages_(store, lv::kPageMark) {}

// Pieces are written last first, so each one can name the next.
std::uint32_t LongValueWriter::WriteChain(std::string_view stored) {
    // Each chained row spends its first kChainLinkSize bytes on the link to the next row, so a
    // piece carries that much less than a full row.
    const std::size_t kPiecePayload = MaxRowSize(format_) - lv::kChainLinkSize;
    const std::size_t pieces = (stored.size() + kPiecePayload - 1) / kPiecePayload;
    std::uint32_t next = 0;
    // The last piece gets a zero link, and each earlier piece links to the row added just before
    // it, so the pointer returned is the first piece's.
    for (std::size_t k = pieces; k-- > 0;) {
        const std::string_view part = stored.substr(k * kPiecePayload, kPiecePayload);
        piece_.assign(lv::kChainLinkSize, '\0');
        PutU32(piece_, 0, next);
        piece_.append(part);
        next = pages_.Add(piece_);
    }
    return next;
}

void LongValueWriter::AppendMemo(std::string_view stored, std::string& row) {
    if (stored.size() > lv::kMaxLength) {
        throw std::invalid_argument("memo of " + std::to_string(stored.size()) +
                                    " bytes exceeds what a memo holds");
    }
    const std::size_t at = row.size();
    row.resize(at + lv::kHeaderSize, '\0');
    // The length takes the low three bytes; the flags byte above it is set next.
    PutU32(row, at + lv::kLength, static_cast<std::uint32_t>(stored.size()));
    if (stored.size() <= lv::kMaxInlineBytes) {
        PutU8(row, at + lv::kFlags, lv::kInline);
        row.append(stored);
    } else if (stored.size() <= MaxRowSize(format_)) {
        PutU8(row, at + lv::kFlags, lv::kOnePiece);
        PutU32(row, at + lv::kPointer, pages_.Add(stored));
    } else {
        PutU8(row, at + lv::kFlags, lv::kChained);
        PutU32(row, at + lv::kPointer, WriteChain(stored));
    }
}

} // namespace testkit::jet
