// Header values: what the test executive logged once per test of a unit, in [HeadInfoSet] of the
// log database of each day. One unit's row as DllGetHeaderVarValue reads it, and every row of a
// program's log databases over a period as whole typed columns.
//
// Like every station function these hold a LibraryCall (station/Session.h) while they run and
// never throw for a damaged or missing file: what could not be read is named in the result.
#pragma once

#include "db/COleVariant.h"
#include "station/Programs.h"
#include "station/Session.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::station {

class HeaderDayCache;

// ---- one unit ----

// One column of a unit's header row.
struct HeaderField {
    std::string name;  // the column's name as stored
    int type = 0;      // its Jet column type (db/JetFormat.h ColumnType)
    COleVariant value; // as the record set reads it
    std::string text;  // what DllGetHeaderVarValue answers for the column's name
};

enum class UnitStatus {
    Found,          // the row was read
    NoRetestRecord, // the unit has no row in [UUTRetest] of TestInfo.mdb
    NoRow,          // the day's [HeadInfoSet] has no row of the unit
    Failed,         // a database could not be read: see error
};

struct UnitHeader {
    UnitStatus status = UnitStatus::Failed;
    std::string error;               // Failed: the database error's description
    bool fileMissing = false;        // Failed: because a database file is not there
    std::string date;                // YYYYMMDD of the test, from the retest records
    int times = 0;                   // [Times] of that test
    std::string path;                // the day's log database (composed path)
    std::vector<HeaderField> fields; // every column of the row, in table order
    std::string modelName;           // [TPInfo] ModelName, as a selection from the logs reads it
    Messages messages;

    // The column of that name, ignoring letter case as field reads do; null when none.
    const HeaderField* Find(std::string_view name) const;
    // What DllGetHeaderVarValue answers for varName (as asked, letter case kept) with this row:
    // the model name for "ModelName", else the column's value formatted for that name; false
    // when the row has no such column.
    bool Text(std::string_view varName, std::string& text) const;
};

// The unit's first (last false) or last test as DllGetHeaderVarValue finds it: the date and
// [Times] from the retest records, then the row of that day's log database that the API's own
// statement gives first, and the model name "ModelName" answers. Each database is opened once.
UnitHeader ReadUnitHeader(const Station& station, std::string_view tp, std::string_view serialNo,
                          bool last);

// ---- every row over a period ----

// How a column's values are held: one storage per kind of Jet type.
enum class ValueKind {
    Bool,     // Yes/No: u8 0 or 1
    Byte,     // Byte: u8
    Short,    // Integer: i16
    Long,     // Long Integer: i32
    Currency, // Currency: i64, the amount times 10000 (exact)
    Single,   // Single: f32
    Double,   // Double: f64
    Date,     // Date/Time: f64, the OLE date (days since 1899-12-30, fraction = time of day)
    Text,     // Text, Memo, GUID ("{...}"): str, UTF-8
    Decimal,  // Decimal (numeric): str, the exact decimal text
    Bytes,    // Binary, OLE object and any other type: str, raw bytes
};

// The kind a Jet column type is held as.
ValueKind KindOfType(int jetType);

// One column, whole: one entry per row in `null` and in the storage of its kind (a zero or ""
// where the value is Null); the other storages stay empty.
struct HeaderColumn {
    std::string name; // as stored in the first log database that has it
    int type = 0;     // Jet column type
    ValueKind kind = ValueKind::Bytes;
    std::vector<std::uint8_t> null; // 1 where the value is Null
    std::vector<std::uint8_t> u8;
    std::vector<std::int16_t> i16;
    std::vector<std::int32_t> i32;
    std::vector<std::int64_t> i64;
    std::vector<float> f32;
    std::vector<double> f64;
    std::vector<std::string> str;

    std::size_t size() const { return null.size(); }
    // Appends a value read by the record set, converted to the column's kind.
    void Append(const COleVariant& value);
    // Appends a Null.
    void AppendNull();
    // Empties every storage, keeping their capacity.
    void Clear();
    // The value at a row as the record set delivered it.
    COleVariant Value(std::size_t row) const;
    // The text DllGetHeaderVarValue answers for the value at a row (under the column's name).
    std::string Text(std::size_t row) const;
};

// Which rows to read.
struct HeaderQuery {
    std::string since; // "YYYYMMDD": log databases of this date or later; "" for no bound
    std::string until; // "YYYYMMDD": of this date or earlier (inclusive); "" for no bound
    std::vector<std::string> columns; // only these (ignoring letter case); empty: every column
    // Log databases read at once, by the process's readers and the calling thread
    // (station/ReaderPool.h; never more than they are); they still reach `visit` one at a time in
    // file order, so the answer is the serial one. 0: every reader of the pool (one per core)
    // and the calling thread. 1: all on the calling thread.
    unsigned jobs = 1;
    // Days read before are taken from here while their files are unchanged (station/DayCache.h);
    // a day from the cache holds every column, not only those asked for.
    HeaderDayCache* cache = nullptr;
};

// The number of log databases read at once for `jobs` (0: one per core, at least 1).
unsigned JobsFor(unsigned jobs);

// One log database of the period, as it is read.
struct HeaderDay {
    LogDay day;
    std::string error; // why it could not be read ("" when read whole); then it has no rows
    std::vector<HeaderColumn> columns; // the day's columns (of those asked for), all of equal size
    std::size_t rows = 0;
};

// What a scan saw, apart from the rows themselves.
struct HeaderScan {
    struct Day {
        LogDay day;
        std::string error;                // "" when read whole
        std::vector<std::string> columns; // names of the columns it has (of those asked for)
        std::size_t rows = 0;
    };
    std::vector<Day> days;        // the log databases of the period, in date order
    std::vector<LogDay> notDates; // log databases whose date part is no date: left out
    Messages messages;
};

// Reads [HeadInfoSet] of every log database of tp whose date part is a date within the period,
// in date order, and hands each to `visit` whole; with query.jobs above 1 the next databases are
// read on other threads meanwhile. Memory follows the largest `jobs` days, not the period. A
// database that cannot be read (a folder, FIFO or broken link in its place too) is handed over with
// its error and no rows, and the scan goes on. `visit` runs with the library lock held for reading:
// it may call only what reads (ReadHeaderRows, LogDays). Scans of any stations run in parallel on
// different threads.
HeaderScan ScanHeaderRows(const Station& station, std::string_view tp, const HeaderQuery& query,
                          const std::function<void(const HeaderDay&)>& visit);

// Every row of the period at once: `logDate` (the day's date part) per row, and one column per
// name (ignoring letter case) in the order first met; rows of a day that lacks a column are Null
// there. A column whose kind differs between days is held as Double when every kind is a number
// or Yes/No, else as Text (values as the record set formats them).
struct HeaderTable {
    std::vector<std::string> logDate;
    std::vector<HeaderColumn> columns;
    HeaderScan scan;
};
HeaderTable ReadHeaderRows(const Station& station, std::string_view tp, const HeaderQuery& query);

} // namespace atsreport::station
