// Format constants of Jet 3 and Jet 4 database files that the adaptor reads itself, beside what
// libmdb reads: the header page, data page row tables, field layouts and type codes.
//
// Every offset is in bytes from the start of its page or value; little-endian throughout. What
// differs between the versions is one Format, chosen once when a file's header is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace db::jet {

enum class Version { Jet3, Jet4 };

// Header page (page 0).
inline constexpr std::size_t kPageTypeOffset = 0x00; // 0 for the header page
inline constexpr std::size_t kVersionOffset = 0x14;  // int32: 0 Jet 3, 1 Jet 4
inline constexpr std::size_t kMaskedStart = 0x18;    // start of the RC4-masked block
inline constexpr std::size_t kCodePageOffset = 0x3C; // uint16
inline constexpr std::size_t kPasswordOffset = 0x42;
inline constexpr std::size_t kCreationDateOffset = 0x72; // double, Jet 4 only
inline constexpr std::array<std::uint8_t, 4> kHeaderMaskKey = {0xC7, 0xDA, 0x39, 0x6B};

// The catalogue (MSysObjects) table definition is always on page 2.
inline constexpr std::uint32_t kCataloguePage = 2;

// Table definition page: counts libmdb allocates from, checked before it sees them.
struct TdefLayout {
    std::size_t numColumns;     // uint16
    std::size_t numRealIndexes; // int32
};
inline constexpr std::uint8_t kTdefPageType = 0x02;
// Access itself allows 255 columns and 32 indexes a table; anything far beyond is damage.
inline constexpr unsigned kMaxColumns = 255;
inline constexpr unsigned kMaxRealIndexes = 1000;

// Data pages: a uint16 row count, then one uint16 offset a row. Row 0 ends at the page's end,
// every other row where the one before it starts.
inline constexpr std::size_t kRowCountWidth = 2;
inline constexpr std::size_t kRowOffsetWidth = 2;
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kRowDeletedFlag = 0x4000;
// The row cap: libmdb reads at most this many entries of a page's row table.
inline constexpr std::size_t kMaxRowsPerPage = 1000;

// A row pointer (long values, the catalogue's Id): the page number above the row number byte.
// Page numbers have 24 bits.
inline constexpr unsigned kRowPointerPageShift = 8;
inline constexpr std::uint32_t kRowPointerRowMask = 0xFF;
inline constexpr std::uint32_t kPageNumberMask = 0xFFFFFF;

// What differs between the versions: one set for each, chosen once when the header is read.
struct Format {
    Version version;
    std::uint32_t versionCode; // the header's int32 at kVersionOffset
    std::size_t pageSize;
    std::size_t maskedLength;   // header bytes under the RC4 mask from kMaskedStart
    std::size_t passwordLength; // Jet 3: bytes in the file's code page; Jet 4: UCS-2LE
    TdefLayout tdef;
    std::size_t rowCountOffset; // data page: the row count, the row offset table after it
};

inline constexpr Format kJet3{Version::Jet3, 0, 2048, 126, 20, {25, 31}, 0x08};
inline constexpr Format kJet4{Version::Jet4, 1, 4096, 128, 40, {45, 51}, 0x0C};

// The format a header's version code names, or null for none we read.
constexpr const Format* FormatOfVersion(std::uint32_t code) {
    return code == kJet3.versionCode ? &kJet3 : code == kJet4.versionCode ? &kJet4 : nullptr;
}

// The largest header block any version masks; a shorter file cannot be a database.
inline constexpr std::size_t kHeaderBytesNeeded = kMaskedStart + kJet4.maskedLength;

static_assert(kMaskedStart + kJet3.maskedLength <= kHeaderBytesNeeded);
static_assert(kPasswordOffset + kJet3.passwordLength <= kMaskedStart + kJet3.maskedLength);
static_assert(kPasswordOffset + kJet4.passwordLength <= kCreationDateOffset);
static_assert(kCreationDateOffset + 8 <= kHeaderBytesNeeded);
static_assert(kCodePageOffset + 2 <= kPasswordOffset);
// A row offset reaches every byte of either page; the flags lie above it.
static_assert(kJet3.pageSize <= kJet4.pageSize && kJet4.pageSize - 1 <= kRowOffsetMask);
static_assert((kRowOffsetMask & kRowDeletedFlag) == 0);
// A full row table fits either page.
static_assert(kJet3.rowCountOffset + kRowCountWidth + kMaxRowsPerPage * kRowOffsetWidth <=
              kJet3.pageSize);
static_assert(kJet4.rowCountOffset + kRowCountWidth + kMaxRowsPerPage * kRowOffsetWidth <=
              kJet4.pageSize);
// Page and row together fill the 32-bit pointer.
static_assert(kRowPointerRowMask == (1u << kRowPointerPageShift) - 1);
static_assert(kPageNumberMask == 0xFFFFFFFFu >> kRowPointerPageShift);
static_assert(kJet3.tdef.numRealIndexes + 4 <= kJet3.pageSize &&
              kJet4.tdef.numRealIndexes + 4 <= kJet4.pageSize);

// Long values (Memo, OLE): a 12-byte field header in the row.
inline constexpr std::size_t kLongValueHeader = 12;
inline constexpr std::uint32_t kLongValueLengthMask = 0x3FFFFFFF;
inline constexpr std::uint32_t kLongValueInline = 0x80000000;  // data follows the header
inline constexpr std::uint32_t kLongValueOnePage = 0x40000000; // one row elsewhere
// Otherwise a chain of rows, each starting with the 4-byte pointer to the next.
inline constexpr std::size_t kLongValueChainLink = 4;
inline constexpr std::uint8_t kDataPageType = 0x01;

// Jet 4 compressed text starts with these two bytes.
inline constexpr std::uint8_t kCompressedMark0 = 0xFF;
inline constexpr std::uint8_t kCompressedMark1 = 0xFE;

// Column type codes as stored in table definitions.
enum class ColumnType : int {
    YesNo = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10,
};

// Bytes a fixed-length value of the type occupies (0: variable or no data).
constexpr std::size_t FixedSize(int type) {
    switch (static_cast<ColumnType>(type)) {
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
        return 4;
    case ColumnType::Single:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Numeric:
        return 17;
    default:
        return 0;
    }
}

// The name the desktop database shows for a type, for listings.
const char* TypeName(int type);

} // namespace db::jet
