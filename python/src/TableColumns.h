// A table of an Access database read whole into one typed buffer a column, with no Python
// object involved, so that it runs with the interpreter's lock released (LibraryCall.h).
//
// Values are the database adaptor's, read by the same JetTable::Read the record sets and the
// tool's db command use. Each buffer is what numpy will hold (Columns.h hands them over without
// copying): fixed-width values with a Null flag a row, text and bytes as one run of characters
// with an end offset a row.
#pragma once

#include "db/CDaoDatabase.h"
#include "db/COleVariant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pyatsreport {

// What a column becomes in Python.
enum class ColumnKind {
    Bool,     // Yes/No: never Null
    UInt8,    // Byte
    Int16,    // Integer
    Int32,    // Long
    Float32,  // Single
    Float64,  // Double
    Currency, // the amount x 10000, exact
    Numeric,  // Decimal, as the digits libmdb gives
    Date,     // Date/Time
    Text,     // Text, Memo, GUID
    Bytes,    // Binary, OLE and any type the adaptor hands over as bytes
};

struct ColumnBuffer {
    std::string name; // as the table defines it
    int type = 0;     // the stored type code
    ColumnKind kind = ColumnKind::Bytes;
    std::size_t rows = 0;
    std::vector<std::uint8_t> nulls; // 1 for a Null row; empty for Yes/No
    // The values, in the one vector the kind uses:
    std::vector<std::uint8_t> u8;  // Bool (0/1), UInt8
    std::vector<std::int16_t> i16; // Int16
    std::vector<std::int32_t> i32; // Int32
    std::vector<float> f32;        // Float32 (NaN for Null)
    std::vector<double> f64;       // Float64 (NaN for Null); Date: the stored day number
    std::vector<std::int64_t> i64; // Currency; Date: nanoseconds since 1970 (see datesAsNs)
    std::string chars;             // Text (UTF-8), Numeric, Bytes: every row's run in order
    std::vector<std::size_t> ends; // Text, Numeric, Bytes: where each row's run ends in chars
    // Date: true when every date is one the date type gives and fits datetime64[ns], so i64
    // holds them (NaT for Null) and f64 was released; otherwise f64 keeps the stored numbers.
    bool datesAsNs = false;
    // Text: equal short texts become one str. Which rows share one is worked out by
    // SettleColumn, without the interpreter's lock, so that holding it costs only the objects:
    // a row's entry is kOwnText or the index of its shared text in sharedRows, which holds the
    // first row of each. Empty until settled.
    static constexpr std::uint32_t kOwnText = UINT32_MAX;
    std::vector<std::uint32_t> textIds;
    std::vector<std::size_t> sharedRows;
};

struct TableRead {
    std::vector<ColumnBuffer> columns;
    std::size_t rows = 0;
};

// The user tables of an open database, in catalogue order.
std::vector<std::string> TableNames(const CDaoDatabase& db);

// Opens a database read-only as the tool's db command does: a password given (even empty) is
// checked against the file's. Throws CDaoException, or Refusal for a password the connect
// string cannot carry.
void OpenDatabase(CDaoDatabase& db, const std::string& path,
                  const std::optional<std::string>& password);

// Every row of the table (name ignoring letter case), the named columns only when `columns` is
// given (ignoring letter case, in the order given). Throws Refusal (Key) for an unknown table or
// column, (Value) for a column named twice; CDaoException for a damaged table.
TableRead ReadTable(const CDaoDatabase& db, const std::string& table,
                    const std::optional<std::vector<std::string>>& columns);

// What a column of the stored type becomes.
ColumnKind KindOfType(int type);
// An empty column of that name and kind (type: the stored type code, for information).
ColumnBuffer EmptyColumn(const std::string& name, int type, ColumnKind kind);
// Appends a value as JetTable::Read gives it for the column's type (VT_NULL or VT_EMPTY: Null).
void AppendValue(ColumnBuffer& column, const COleVariant& value);
// Once every row is appended: dates become nanoseconds where datetime64[ns] holds them all, and
// the texts that share one str are found.
void SettleColumn(ColumnBuffer& column);

// The Unix time in nanoseconds of a stored date as the date type splits it (to the second), or
// nullopt when the date type refuses it or datetime64[ns] cannot hold it.
std::optional<std::int64_t> DateNanoseconds(double stored);

} // namespace pyatsreport
