// Jet 4 on-disk layout: every offset, size and code the writer uses, in one place.
//
// Offsets are from the start of the structure they belong to (page, definition, column block or
// row); all multi-byte values are little-endian. Nothing here is computed at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace testkit::jet::format {

inline constexpr std::size_t kPageSize = 4096;

// A row pointer: the row number in the low byte, the page number above it.
inline constexpr unsigned kRowPointerPageShift = 8;
inline constexpr std::uint32_t kMaxPageNumber = 0xFFFFFF;

enum PageType : std::uint8_t {
    kHeaderPage = 0x00,
    kDataPage = 0x01,
    kTdefPage = 0x02,
    kUsageBitmapPage = 0x05,
};

// Page 0. Everything from kMaskedStart on for kMaskedLength bytes is stored XORed with the RC4
// keystream of kHeaderKey; readers unmask it before looking at the fields inside.
namespace header {
inline constexpr std::size_t kPageType = 0x00;
inline constexpr std::size_t kMarker = 0x01;
inline constexpr std::size_t kEngineName = 0x04;
inline constexpr std::size_t kVersion = 0x14;
inline constexpr std::size_t kMaskedStart = 0x18;
inline constexpr std::size_t kMaskedLength = 128;
inline constexpr std::size_t kCodePage = 0x3C;
inline constexpr std::size_t kPageKey = 0x3E; // must stay 0: non-zero means encrypted pages
inline constexpr std::size_t kPassword = 0x42;
inline constexpr std::size_t kPasswordBytes = 40;
inline constexpr std::size_t kPasswordChars = kPasswordBytes / 2;
inline constexpr std::size_t kSortOrder = 0x6E;
inline constexpr std::size_t kCreationDate = 0x72;
inline constexpr std::size_t kPasswordMaskWidth = 4; // the int32 of the date, repeated

inline constexpr std::uint8_t kHeaderMarker = 0x01;
inline constexpr std::uint8_t kVersionJet4 = 0x01;
inline constexpr std::uint16_t kCodePageWestern = 1252;
inline constexpr std::uint32_t kGeneralSortOrder = 0x0409;
inline constexpr std::array<std::uint8_t, 4> kMaskKey = {0xC7, 0xDA, 0x39, 0x6B};
inline constexpr char kEngineNameText[] = "Standard Jet DB";
} // namespace header

// Table definition (TDEF). The first page holds kHeaderSize bytes of header followed by the
// column blocks and names; a long definition continues on further pages, each of which starts
// with kContinuationHeader bytes (type, kTdefMarker, free space, next page).
namespace tdef {
inline constexpr std::size_t kPageType = 0;
inline constexpr std::size_t kMarker = 1;
inline constexpr std::size_t kFreeSpace = 2;
inline constexpr std::size_t kNextPage = 4;
inline constexpr std::size_t kDefinitionLength = 8;
inline constexpr std::size_t kRowCount = 16;
inline constexpr std::size_t kTableType = 40;
inline constexpr std::size_t kMaxColumns = 41;
inline constexpr std::size_t kVarColumnCount = 43;
inline constexpr std::size_t kColumnCount = 45;
inline constexpr std::size_t kIndexCount = 47;
inline constexpr std::size_t kRealIndexCount = 51;
inline constexpr std::size_t kOwnedPagesMap = 55;
inline constexpr std::size_t kFreePagesMap = 59;
inline constexpr std::size_t kHeaderSize = 63;
inline constexpr std::size_t kContinuationHeader = 8;
inline constexpr std::size_t kNameLengthSize = 2;

inline constexpr std::uint8_t kTdefMarker = 0x01;
inline constexpr std::uint8_t kUserTable = 0x4E;
inline constexpr std::uint8_t kSystemTable = 0x53;
inline constexpr std::array<std::uint8_t, 2> kEndMarker = {0xFF, 0xFF};
} // namespace tdef

// One column block in the definition.
namespace column {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kNumber = 5;
inline constexpr std::size_t kVarIndex = 7;
inline constexpr std::size_t kRowNumber = 9;
inline constexpr std::size_t kSortOrder = 11; // text columns only
inline constexpr std::size_t kPrecision = 11; // Numeric columns only
inline constexpr std::size_t kScale = 12;     // Numeric columns only
inline constexpr std::size_t kFlags = 15;
inline constexpr std::size_t kExtraFlags = 16;
inline constexpr std::size_t kFixedOffset = 21;
inline constexpr std::size_t kLength = 23;
inline constexpr std::size_t kBlockSize = 25;

inline constexpr std::uint8_t kFlagFixed = 0x01; // readers misplace fixed values without it
inline constexpr std::uint8_t kFlagNullable = 0x02;
inline constexpr std::uint8_t kExtraCompressedText = 0x01;
inline constexpr std::size_t kMaxColumns = 255; // the column number is one byte to readers
} // namespace column

enum TypeCode : std::uint8_t {
    kTypeYesNo = 0x01,
    kTypeByte = 0x02,
    kTypeInteger = 0x03,
    kTypeLong = 0x04,
    kTypeCurrency = 0x05,
    kTypeSingle = 0x06,
    kTypeDouble = 0x07,
    kTypeDateTime = 0x08,
    kTypeBinary = 0x09,
    kTypeText = 0x0A,
    kTypeOle = 0x0B,
    kTypeMemo = 0x0C,
    kTypeGuid = 0x0F,
    kTypeNumeric = 0x10,
};

// Bytes a fixed-length value takes in a row's fixed area.
namespace fixed_size {
inline constexpr std::uint16_t kYesNo = 0; // the value is the column's null-mask bit
inline constexpr std::uint16_t kByte = 1;
inline constexpr std::uint16_t kInteger = 2;
inline constexpr std::uint16_t kLong = 4;
inline constexpr std::uint16_t kSingle = 4;
inline constexpr std::uint16_t kCurrency = 8;
inline constexpr std::uint16_t kDouble = 8;
inline constexpr std::uint16_t kDateTime = 8;
inline constexpr std::uint16_t kGuid = 16;
inline constexpr std::uint16_t kNumeric = 17; // sign byte, then a 128-bit magnitude
} // namespace fixed_size

// Numeric values: the first byte is kNegative for a value below zero, the next 16 the unsigned
// magnitude (the value x 10^scale) as four 32-bit little-endian words, most significant first.
namespace numeric {
inline constexpr std::uint8_t kNegative = 0x80;
inline constexpr std::size_t kWords = 4;
inline constexpr std::size_t kMagnitude = 1;
inline constexpr int kMaxPrecision = 28;
} // namespace numeric

// Data page: header, then the row start offsets growing forward while rows are packed from the
// end of the page backward (row 0 ends at the page end).
namespace data {
inline constexpr std::size_t kPageType = 0;
inline constexpr std::size_t kMarker = 1;
inline constexpr std::size_t kFreeSpace = 2;
inline constexpr std::size_t kOwner = 4;
inline constexpr std::size_t kRowCount = 12;
inline constexpr std::size_t kRowOffsets = 14;
inline constexpr std::size_t kRowOffsetSize = 2;
inline constexpr std::uint8_t kDataMarker = 0x01;
inline constexpr std::size_t kMaxRows = 255; // a row pointer has one byte for the row
} // namespace data

// A row: column count, fixed area, variable values, variable offsets (last one first), variable
// count, null mask (bit = column number, 1 = not Null).
namespace row {
inline constexpr std::size_t kColumnCountSize = 2;
inline constexpr std::size_t kVarOffsetSize = 2;
inline constexpr std::size_t kVarCountSize = 2;
} // namespace row

// Usage maps are rows on data pages owned by no table (owner 0).
namespace usage_map {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kReferenceEntries = 1;
inline constexpr std::uint8_t kInline = 0x00;
inline constexpr std::uint8_t kReference = 0x01;
inline constexpr std::size_t kInlineFirstPage = 1;
inline constexpr std::size_t kInlineHeader = 5; // type + first page
inline constexpr std::size_t kReferenceEntrySize = 4;
// Inline maps are kept to a modest row; a table whose data pages span more than such a bitmap
// covers gets the reference form, which has no such limit.
inline constexpr std::size_t kInlineRowSize = 64;
inline constexpr std::size_t kInlineMaxPages = (kInlineRowSize - kInlineHeader) * 8;
inline constexpr std::size_t kBitmapPageType = 0;
inline constexpr std::size_t kBitmapPageMarkerAt = 1;
inline constexpr std::size_t kBitmapPageHeader = 4; // type, marker, 2 unused bytes
inline constexpr std::uint8_t kBitmapPageMarker = 0x01;
inline constexpr std::size_t kPagesPerBitmapPage = (kPageSize - kBitmapPageHeader) * 8;
} // namespace usage_map

// Text values: plain UCS-2LE, or this marker followed by one byte per character, a 0x00 byte
// switching between one- and two-byte characters.
namespace text {
inline constexpr std::array<std::uint8_t, 2> kCompressedMarker = {0xFF, 0xFE};
inline constexpr std::uint8_t kModeToggle = 0x00;
inline constexpr std::size_t kMinCompressedChars = 3; // shorter texts do not get smaller
inline constexpr std::size_t kMaxChars = 255;
inline constexpr std::size_t kBytesPerChar = 2; // in the definition's column length
} // namespace text

// Memo values: a 12-byte reference in the row, the text either right after it (inline) or in
// rows of long-value pages (data pages marked "LVAL" instead of an owner, in no usage map).
namespace long_value {
inline constexpr std::size_t kLength = 0; // 3 bytes: stored length
inline constexpr std::size_t kFlags = 3;
inline constexpr std::size_t kPointer = 4; // row pointer of the (first) long-value row
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint8_t kInline = 0x80;
inline constexpr std::uint8_t kOnePiece = 0x40;
inline constexpr std::uint8_t kChained = 0x00; // rows start with the next row's pointer
inline constexpr std::size_t kChainLinkSize = 4;
inline constexpr std::uint32_t kMaxLength = 0xFFFFFF;
inline constexpr std::size_t kMaxInlineBytes = 64;     // longer texts leave the row
inline constexpr std::uint32_t kPageMark = 0x4C41564C; // "LVAL" where the owner would be
} // namespace long_value

inline constexpr std::size_t kMaxNameChars = 64;

// ---- What differs between Jet 3 and Jet 4 ----
// One constant set per version, chosen once per file. The namespaces above are Jet 4's layout;
// Jet 3 has 2048-byte pages, one-byte counts and offsets in its rows and names, and text of one
// byte a character in the database's code page.
inline constexpr std::size_t kAbsent = static_cast<std::size_t>(-1); // a field the version lacks

struct VersionFormat {
    std::uint32_t versionCode; // header: 0 Jet 3, 1 Jet 4
    std::size_t pageSize;
    std::size_t maskedLength;   // header bytes under the RC4 mask
    std::size_t passwordBytes;  // Jet 4: UCS-2, also masked by the creation date
    std::size_t sortOrderAt;    // header
    std::size_t sortOrderWidth; // bytes
    std::size_t creationDateAt; // header; kAbsent in Jet 3
    bool unicodeText;           // UCS-2 (Jet 4) or one byte a character in the code page

    struct Tdef {
        std::size_t nextPage, definitionLength, rowCount, tableType, maxColumns, varColumnCount,
            columnCount, indexCount, realIndexCount, ownedPagesMap, freePagesMap, headerSize,
            nameLengthSize;
    } tdef;
    struct Column {
        std::size_t number, varIndex, rowNumber, sortOrder, codePage, flags, extraFlags,
            fixedOffset, length, blockSize, precision, scale;
    } column;
    struct Data {
        std::size_t rowCount, rowOffsets;
    } data;
    struct Row {
        std::size_t columnCountSize; // the row's leading column count
        std::size_t entrySize;       // each variable offset, the end offset and the variable count
    } row;
    std::size_t textBytesPerChar; // in a Text column's length
};

inline constexpr VersionFormat kJet4{
    header::kVersionJet4,
    kPageSize,
    header::kMaskedLength,
    header::kPasswordBytes,
    header::kSortOrder,
    4,
    header::kCreationDate,
    true,
    {tdef::kNextPage, tdef::kDefinitionLength, tdef::kRowCount, tdef::kTableType, tdef::kMaxColumns,
     tdef::kVarColumnCount, tdef::kColumnCount, tdef::kIndexCount, tdef::kRealIndexCount,
     tdef::kOwnedPagesMap, tdef::kFreePagesMap, tdef::kHeaderSize, tdef::kNameLengthSize},
    {column::kNumber, column::kVarIndex, column::kRowNumber, column::kSortOrder, kAbsent,
     column::kFlags, column::kExtraFlags, column::kFixedOffset, column::kLength, column::kBlockSize,
     column::kPrecision, column::kScale},
    {data::kRowCount, data::kRowOffsets},
    {row::kColumnCountSize, row::kVarOffsetSize},
    text::kBytesPerChar};

inline constexpr VersionFormat kJet3{0,
                                     2048,
                                     126,
                                     20,
                                     0x3A,
                                     2,
                                     kAbsent,
                                     false,
                                     // next, length, rows, type, max cols, var cols, cols, indexes,
                                     // real indexes, owned, free, header size, name length size
                                     {4, 8, 12, 20, 21, 23, 25, 27, 31, 35, 39, 43, 1},
                                     // number, var index, row number, sort order, code page, flags,
                                     // extra flags, fixed offset, length, block size, and
                                     // no Numeric type
                                     {1, 3, 5, 9, 11, 13, kAbsent, 14, 16, 18, kAbsent, kAbsent},
                                     {8, 10},
                                     {1, 1},
                                     1};

static_assert(kJet3.tdef.headerSize == kJet3.tdef.freePagesMap + 4);
static_assert(kJet3.column.blockSize == kJet3.column.length + 2);
static_assert(kJet4.tdef.headerSize == kJet4.tdef.freePagesMap + 4);
static_assert(header::kMaskedStart + kJet3.maskedLength <= kJet3.pageSize);

static_assert(header::kMaskedStart + header::kMaskedLength <= kPageSize);
static_assert(header::kPassword + header::kPasswordBytes <= header::kSortOrder);
static_assert(usage_map::kPagesPerBitmapPage == 32736);

} // namespace testkit::jet::format
