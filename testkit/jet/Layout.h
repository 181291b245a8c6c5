// Where each column of a table lives in the definition and in a row, worked out once per table
// and checked against what the format can hold.
#pragma once

#include "testkit/JetWriter.h"
#include "testkit/jet/Format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testkit::jet {

struct ColumnLayout {
    std::string name;              // as given, for messages
    std::u16string storedName;     // as the definition stores it
    format::TypeCode type;         // type code in the definition
    std::uint16_t length = 0;      // bytes in the definition (fixed size, or 2 x Text characters)
    std::size_t maxChars = 0;      // Text: characters; Binary: bytes
    std::uint8_t precision = 0;    // Numeric only
    std::uint8_t scale = 0;        // Numeric only
    std::uint16_t number = 0;      // column number = its bit in the null mask
    bool fixed = false;            // in the fixed area (else a variable value)
    std::uint16_t fixedOffset = 0; // within the fixed area; fixed columns only
    std::uint16_t varIndex = 0;    // position among the variable values; variable columns only
};

struct TableLayout {
    const format::VersionFormat* format = &format::kJet4; // the file's version
    int codePage = 1252;                                  // Jet 3 text
    std::string name;                                     // as given, for messages
    std::u16string storedName;                            // as the catalogue stores it
    std::vector<ColumnLayout> columns;                    // in column-number order
    std::size_t fixedAreaSize = 0;                        // bytes after the row's column count
    std::size_t varCount = 0;                             // number of variable columns
    std::size_t nullMaskSize = 0;                         // bytes
};

// A column as the writer sees it, including the types only the catalogue uses.
struct ColumnDef {
    std::string name;
    format::TypeCode type;
    std::size_t textChars = 0;  // Text: characters; Binary: bytes
    std::uint8_t precision = 0; // Numeric only
    std::uint8_t scale = 0;     // Numeric only
};

// The definition of a public column; throws std::invalid_argument for a bad Text or Binary
// length or Numeric precision and scale.
ColumnDef DefOf(const Column& column);

// Lays out the columns in the order given for a version of the format. Throws
// std::invalid_argument for a bad or duplicate name, no columns, or more columns than the format
// numbers.
TableLayout MakeLayout(const format::VersionFormat& f, int codePage, const std::string& tableName,
                       const std::vector<ColumnDef>& columns);

// How the layout's version stores a name (definition) or a text value: UCS-2 in Jet 4 (values
// compressed where allowed), bytes of the code page in Jet 3.
void AppendName(const TableLayout& layout, std::u16string_view units, std::string& out);
void AppendText(const TableLayout& layout, std::u16string_view units, bool compress,
                std::string& out);

// A name as both readers compare names: ignoring ASCII letter case.
std::u16string FoldCase(std::u16string name);

// The stored form of a table or column name (1..64 characters, no control characters).
std::u16string StoredName(const std::string& name, const char* what);

} // namespace testkit::jet
