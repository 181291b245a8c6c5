// Streaming output for long results: each row is written as it is read, so a client's memory
// stays the same whatever the size of the table. Text is written as UTF-8; invalid sequences
// are replaced, never passed on. Where the text goes is the client's: this layer writes nowhere.
#pragma once

#include <atsreport/COleDateTime.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::present {

// Text handed on in large blocks.
class OutBuffer {
public:
    using Writer = void (*)(std::string_view block);
    // Hands each block to `write` (the tool's standard output).
    explicit OutBuffer(Writer write) : write_(write) {}
    // Gathers the text into *sink (the Python module's documents); sink outlives it.
    explicit OutBuffer(std::string* sink) : sink_(sink) {}
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;
    ~OutBuffer();

    std::string& Text() { return text_; }
    // Writes the text once a block has gathered.
    void Row() {
        if (text_.size() >= kBlock)
            Flush();
    }
    void Flush();

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    std::string text_;
    Writer write_ = nullptr;
    std::string* sink_ = nullptr; // where Flush puts the text when there is no writer
};

// A JSON string: quoted, escaped, invalid UTF-8 replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
// A JSON number in its shortest form that reads back exactly; not finite gives null. A whole
// number keeps its ".0", as a floating-point value should.
void AppendJsonNumber(std::string& out, double value);
// A single-precision value in its own shortest form, so 1.1 stays 1.1.
void AppendJsonFloat(std::string& out, float value);
void AppendJsonInteger(std::string& out, long long value);

// A valid date as "YYYY-MM-DD HH:MM:SS" with a four-digit year, as ISO 8601 readers expect (the
// platform's Format leaves years below 1000 unpadded); false, and nothing appended, for a date
// that is not valid.
bool AppendDateText(std::string& out, const COleDateTime& date);

// The columns UTF-8 text takes in a terminal: one per code point.
std::size_t DisplayWidth(std::string_view s);

// A CSV field (RFC 4180): quoted when it holds ',', '"', CR or LF, its quotes doubled; invalid
// UTF-8 replaced.
void AppendCsvField(std::string& out, std::string_view text);

// How a table is written: aligned columns for people, or CSV for other programs (a header record,
// then one record a row, each ended by CRLF).
enum class TableForm { Aligned, Csv };

// Rows under a header line. Aligned: the widths come from the header and the first rows, which
// are held until `lookahead` of them have come (or the end); the rows after that are printed as
// they come, a longer cell shifting only its own line; no line ends in padding. CSV: every row is
// written as it comes.
class TableStream {
public:
    TableStream(OutBuffer& out, std::vector<std::string> header, TableForm form,
                std::size_t lookahead = 1000);
    // Invalid UTF-8 in the cells is replaced. `nulls` (one flag a cell) marks the Null values of
    // a database row: in CSV a Null is an empty field and an empty text is "", so the two stay
    // apart; without it, an empty cell is an empty field.
    void Row(std::vector<std::string>& cells, const std::vector<bool>* nulls = nullptr);
    void Finish();

private:
    void PrintLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths);
    void PrintCsv(const std::vector<std::string>& cells, const std::vector<bool>* nulls);
    void Release();

    OutBuffer& out_;
    std::vector<std::string> header_;
    std::vector<std::size_t> width_;  // of each column
    std::vector<std::size_t> widths_; // of each cell of the row being printed
    std::vector<std::vector<std::string>> held_;
    std::size_t lookahead_;
    TableForm form_;
    bool released_ = false;
};

} // namespace atsreport::present
