// JetWriter: writes Jet 4 or Jet 3 (.mdb) databases from nothing, for tests, benchmarks and the
// demo.
//
// A database is a list of tables; a table is a name, typed columns and rows of values. Values
// must match their column's type (bool for Yes/No, an integer for Byte/Integer/Long, an integer in
// ten-thousandths for Currency, a double for Single/Double, JetDate for Date/Time, text for Text
// and Memo, raw bytes in a string for Binary and OLE, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// for a GUID, decimal text such as "-12.50" for Numeric); std::monostate is Null (Yes/No cannot
// be Null and writes No). Numeric is Jet 4's: its text has at most `scale` places after the point
// and `precision` digits in all (1..28). Text is UTF-8 here and
// stored as Jet 4's UCS-2, compressed where allowed, or as Jet 3's one byte a character in the
// database's code page (a character the code page lacks is refused). Throws std::invalid_argument
// for a table the format cannot hold (bad column, value of the wrong type, text longer than its
// column): names have 1..64 characters and no control characters, are unique ignoring case
// (MSysObjects is taken), a table has 1..255 columns, a row must fit a page (4096 bytes in Jet 4,
// 2048 in Jet 3), a password has at most 20 characters, and all text is valid UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace testkit::jet {

enum class ColType {
    YesNo,
    Integer,
    Long,
    Double,
    DateTime,
    Text,
    Byte,
    Single,
    Memo,
    Currency,
    Binary,
    Ole,
    Guid,
    Numeric,
};

struct Column {
    std::string name;
    ColType type;
    int textLength = 255; // characters, 1..255 (Text); bytes, 1..255 (Binary)
    int precision = 18;   // Numeric: digits in all
    int scale = 0;        // Numeric: digits after the point, 0..precision
};

// A Date/Time value: days since 1899-12-30, fraction = time of day.
struct JetDate {
    double days;
};

using Value = std::variant<std::monostate, bool, std::int64_t, double, JetDate, std::string>;
using Row = std::vector<Value>;

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<Row> rows;
    // For large tables: when set, rowCount rows are produced by calling it with the row index
    // instead of reading `rows`.
    std::size_t rowCount = 0;
    std::function<void(std::size_t index, Row& row)> generate;
};

enum class Version { Jet3, Jet4 };

struct Options {
    Version version = Version::Jet4;
    int codePage = 1252;           // Jet 3 text, and the code page the header names
    std::string password;          // database password; empty = none (at most 20 characters)
    double creationDate = 45352.5; // Jet 4: stored in the header; masks the password
    bool compressText = true;      // store eligible texts in the compressed form
};

// The bytes of a database holding the tables.
std::string BuildDatabase(const std::vector<Table>& tables, const Options& options = {});

// Writes BuildDatabase's bytes to a file (parent folders are created).
void WriteDatabase(const std::filesystem::path& path, const std::vector<Table>& tables,
                   const Options& options = {});

} // namespace testkit::jet
