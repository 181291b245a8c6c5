/*
 * Checks a table's column definitions and turns them into a TableLayout. DefOf maps each Column's
 * type to a Jet type code and checks the Text, Binary and Numeric parameters. MakeLayout then
 * validates the names and gives each column, in list order, its number, length and either a fixed
 * offset or a variable index, and finally sizes the null mask. AppendName and AppendText pick
 * UCS-2 or code-page encoding from the layout's version; BuildDefinition reads the numbers
 * computed here.
 */
#include "testkit/jet/Layout.h"

#include "testkit/jet/Text.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace testkit::jet {
namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr std::size_t kBitsPerByte = 8;

// Any type not listed, including the variable ones, falls to YesNo's 0. MakeLayout calls this only
// for fixed columns, so only YesNo gets 0 there: its value is its null-mask bit.
std::uint16_t FixedSize(format::TypeCode type) {
    namespace fs = format::fixed_size;
    switch (type) {
    case format::kTypeByte:
        return fs::kByte;
    case format::kTypeInteger:
        return fs::kInteger;
    case format::kTypeLong:
        return fs::kLong;
    case format::kTypeCurrency:
        return fs::kCurrency;
    case format::kTypeSingle:
        return fs::kSingle;
    case format::kTypeDouble:
        return fs::kDouble;
    case format::kTypeDateTime:
        return fs::kDateTime;
    case format::kTypeGuid:
        return fs::kGuid;
    case format::kTypeNumeric:
        return fs::kNumeric;
    default:
        return fs::kYesNo;
    }
}

// Every type not listed here is laid out as fixed-width.
bool IsVariable(format::TypeCode type) {
    return type == format::kTypeText || type == format::kTypeOle || type == format::kTypeMemo ||
           type == format::kTypeBinary;
}

} // namespace

// Only ASCII A–Z are folded, so "Name" and "NAME" collide but non-ASCII case pairs do not.
std::u16string FoldCase(std::u16string name) {
    for (auto& c : name) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return name;
}

std::u16string StoredName(const std::string& name, const char* what) {
    std::u16string units;
    Utf8ToUtf16(name, units);
    // The limit counts UTF-16 units after conversion, so a character outside the BMP uses two of
    // the 64.
    if (units.empty() || units.size() > format::kMaxNameChars) {
        throw std::invalid_argument(std::string(what) + " name \"" + name +
                                    "\" must have 1 to 64 characters");
    }
    // Any unit below 0x20, such as a tab, newline or NUL, is rejected.
    if (std::any_of(units.begin(), units.end(), [](char16_t c) { return c < kFirstPrintable; })) {
        throw std::invalid_argument(std::string(what) + " name \"" + name +
                                    "\" holds a control character");
    }
    return units;
}

ColumnDef DefOf(const Column& column) {
    // Indexed by the Column type's numeric value, so this order is the mapping: value 5 means
    // Text.
    static constexpr format::TypeCode kCodes[] = {
        format::kTypeYesNo,    format::kTypeInteger,  format::kTypeLong,   format::kTypeDouble,
        format::kTypeDateTime, format::kTypeText,     format::kTypeByte,   format::kTypeSingle,
        format::kTypeMemo,     format::kTypeCurrency, format::kTypeBinary, format::kTypeOle,
        format::kTypeGuid,     format::kTypeNumeric,
    };
    const auto index = static_cast<std::size_t>(column.type);
    if (index >= std::size(kCodes)) {
        throw std::invalid_argument("column \"" + column.name + "\" has an unknown type");
    }
    // textChars stays 0 for types without a length.
    ColumnDef def{column.name, kCodes[index], 0};
    if (def.type == format::kTypeText || def.type == format::kTypeBinary) {
        if (column.textLength < 1 ||
            column.textLength > static_cast<int>(format::text::kMaxChars)) {
            throw std::invalid_argument(
                (def.type == format::kTypeText ? "Text column \"" : "Binary column \"") +
                column.name + "\" must hold 1 to 255 " +
                (def.type == format::kTypeText ? "characters" : "bytes"));
        }
        // This is a count of characters for Text and of bytes for Binary; only Text is later
        // multiplied by bytes per character.
        def.textChars = static_cast<std::size_t>(column.textLength);
    }
    if (def.type == format::kTypeNumeric) {
        // The scale may equal the precision: precision 4 with scale 4 passes, scale 5 is rejected.
        if (column.precision < 1 || column.precision > format::numeric::kMaxPrecision ||
            column.scale < 0 || column.scale > column.precision) {
            throw std::invalid_argument("Numeric column \"" + column.name +
                                        "\" needs a precision of 1 to 28 and a scale of 0 to "
                                        "its precision");
        }
        def.precision = static_cast<std::uint8_t>(column.precision);
        def.scale = static_cast<std::uint8_t>(column.scale);
    }
    return def;
}

void AppendName(const TableLayout& layout, std::u16string_view units, std::string& out) {
    if (layout.format->unicodeText) {
        AppendUcs2(units, out);
    } else {
        AppendCodePage(units, layout.codePage, out);
    }
}

void AppendText(const TableLayout& layout, std::u16string_view units, bool compress,
                std::string& out) {
    if (layout.format->unicodeText) {
        AppendStoredText(units, compress, out);
    } else {
        AppendCodePage(units, layout.codePage, out);
    }
}

TableLayout MakeLayout(const format::VersionFormat& f, int codePage, const std::string& tableName,
                       const std::vector<ColumnDef>& columns) {
    // The table name is validated before the column count. The counters start at zero and grow in
    // the loop.
    TableLayout layout{&f, codePage, tableName, StoredName(tableName, "table"), {}, 0, 0, 0};
    if (columns.empty() || columns.size() > format::column::kMaxColumns) {
        throw std::invalid_argument("table \"" + tableName + "\" must have 1 to 255 columns");
    }
    std::set<std::u16string> seen;
    for (const auto& def : columns) {
        ColumnLayout col;
        col.name = def.name;
        col.storedName = StoredName(def.name, "column");
        // The duplicate check uses the folded name, while the stored name keeps the caller's case.
        if (!seen.insert(FoldCase(col.storedName)).second) {
            throw std::invalid_argument("table \"" + tableName + "\" has two columns named \"" +
                                        def.name + "\"");
        }
        col.type = def.type;
        // A column's number is its position in the list, which BuildDefinition uses to place its
        // block.
        col.number = static_cast<std::uint16_t>(layout.columns.size());
        col.fixed = !IsVariable(def.type);
        col.maxChars = def.textChars;
        col.precision = def.precision;
        col.scale = def.scale;
        // Versions without a precision offset (Jet 3) cannot store Numeric columns.
        if (def.type == format::kTypeNumeric && f.column.precision == format::kAbsent) {
            throw std::invalid_argument("column \"" + def.name + "\": Numeric columns need Jet 4");
        }
        if (col.fixed) {
            // Fixed values are packed in list order. Long, Double, Integer get offsets 0, 4 and 12
            // and a 14-byte area, and a YesNo column takes no space.
            col.length = FixedSize(def.type);
            col.fixedOffset = static_cast<std::uint16_t>(layout.fixedAreaSize);
            layout.fixedAreaSize += col.length;
        } else {
            // A Text column's length is characters × bytes per character: 2 in Jet 4, 1 in Jet 3.
            // A Binary column's length is its byte count, and Memo and OLE columns get 0.
            col.length = static_cast<std::uint16_t>(def.type == format::kTypeBinary
                                                        ? def.textChars
                                                        : def.textChars * f.textBytesPerChar);
            col.varIndex = static_cast<std::uint16_t>(layout.varCount++);
        }
        layout.columns.push_back(std::move(col));
    }
    // One bit per column, rounded up to whole bytes: 9 columns need 2 bytes.
    layout.nullMaskSize = (layout.columns.size() + kBitsPerByte - 1) / kBitsPerByte;
    return layout;
}

} // namespace testkit::jet
