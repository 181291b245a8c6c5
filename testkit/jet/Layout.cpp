#include "testkit/jet/Layout.h"

#include "testkit/jet/Text.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace testkit::jet {
namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr std::size_t kBitsPerByte = 8;

std::uint16_t FixedSize(format::TypeCode type) {
    switch (type) {
    case format::kTypeYesNo:
        return 0; // the value is its null-mask bit
    case format::kTypeByte:
        return 1;
    case format::kTypeInteger:
        return 2;
    case format::kTypeLong:
    case format::kTypeSingle:
        return 4;
    case format::kTypeDouble:
    case format::kTypeDateTime:
        return 8;
    default:
        return 0;
    }
}

bool IsVariable(format::TypeCode type) {
    return type == format::kTypeText || type == format::kTypeOle || type == format::kTypeMemo;
}

// Names compare ignoring ASCII case, as both readers look them up.
std::u16string FoldCase(std::u16string s) {
    for (auto& c : s) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return s;
}

} // namespace

std::u16string StoredName(const std::string& name, const char* what) {
    std::u16string units;
    Utf8ToUtf16(name, units);
    if (units.empty() || units.size() > format::kMaxNameChars) {
        throw std::invalid_argument(std::string(what) + " name \"" + name +
                                    "\" must have 1 to 64 characters");
    }
    if (std::any_of(units.begin(), units.end(), [](char16_t c) { return c < kFirstPrintable; })) {
        throw std::invalid_argument(std::string(what) + " name \"" + name +
                                    "\" holds a control character");
    }
    return units;
}

ColumnSpec SpecOf(const Column& column) {
    static constexpr format::TypeCode kCodes[] = {
        format::kTypeYesNo,  format::kTypeInteger,  format::kTypeLong,
        format::kTypeDouble, format::kTypeDateTime, format::kTypeText,
        format::kTypeByte,   format::kTypeSingle,   format::kTypeMemo,
    };
    const auto index = static_cast<std::size_t>(column.type);
    if (index >= std::size(kCodes)) {
        throw std::invalid_argument("column \"" + column.name + "\" has an unknown type");
    }
    ColumnSpec spec{column.name, kCodes[index], 0};
    if (spec.type == format::kTypeText) {
        if (column.textLength < 1 ||
            column.textLength > static_cast<int>(format::text::kMaxChars)) {
            throw std::invalid_argument("Text column \"" + column.name +
                                        "\" must hold 1 to 255 characters");
        }
        spec.textChars = static_cast<std::size_t>(column.textLength);
    }
    return spec;
}

TableLayout MakeLayout(const std::string& tableName, const std::vector<ColumnSpec>& columns) {
    TableLayout layout{tableName, StoredName(tableName, "table"), {}, 0, 0, 0};
    if (columns.empty() || columns.size() > format::column::kMaxColumns) {
        throw std::invalid_argument("table \"" + tableName + "\" must have 1 to 255 columns");
    }
    std::set<std::u16string> seen;
    for (const auto& spec : columns) {
        ColumnLayout col;
        col.name = spec.name;
        col.storedName = StoredName(spec.name, "column");
        if (!seen.insert(FoldCase(col.storedName)).second) {
            throw std::invalid_argument("table \"" + tableName + "\" has two columns named \"" +
                                        spec.name + "\"");
        }
        col.type = spec.type;
        col.number = static_cast<std::uint16_t>(layout.columns.size());
        col.fixed = !IsVariable(spec.type);
        col.maxChars = spec.textChars;
        if (col.fixed) {
            col.length = FixedSize(spec.type);
            col.fixedOffset = static_cast<std::uint16_t>(layout.fixedAreaSize);
            layout.fixedAreaSize += col.length;
        } else {
            col.length = static_cast<std::uint16_t>(spec.textChars * format::text::kBytesPerChar);
            col.varIndex = static_cast<std::uint16_t>(layout.varCount++);
        }
        layout.columns.push_back(std::move(col));
    }
    layout.nullMaskSize = (layout.columns.size() + kBitsPerByte - 1) / kBitsPerByte;
    return layout;
}

} // namespace testkit::jet
