// Streaming output for long results: each row is written as it is read, so the tool's memory
// stays the same whatever the size of the table. Text is written as UTF-8; invalid sequences
// are replaced, never passed on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Text for standard output, written in large blocks.
class OutBuffer {
public:
    OutBuffer() = default;
    // Gathers the text into *sink instead (the Python module's documents); sink outlives it.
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
    std::string* sink_ = nullptr; // where Flush puts the text; null: standard output
};

// A JSON string: quoted, escaped, invalid UTF-8 replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
// A JSON number in its shortest form that reads back exactly; not finite gives null. A whole
// number keeps its ".0", as a floating-point value should.
void AppendJsonNumber(std::string& out, double value);
// A single-precision value in its own shortest form, so 1.1 stays 1.1.
void AppendJsonFloat(std::string& out, float value);
void AppendJsonInteger(std::string& out, long long value);

// Rows as aligned columns under a header line. The widths come from the header and the first
// rows, which are held until `lookahead` of them have come (or the end); the rows after that
// are printed as they come, a longer cell shifting only its own line.
class TableStream {
public:
    explicit TableStream(OutBuffer& out, std::vector<std::string> header,
                         std::size_t lookahead = 1000);
    void Row(std::vector<std::string>& cells); // invalid UTF-8 in the cells is replaced
    void Finish();

private:
    void PrintLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths);
    void Release();

    OutBuffer& out_;
    std::vector<std::string> header_;
    std::vector<std::size_t> width_;  // of each column
    std::vector<std::size_t> widths_; // of each cell of the row being printed
    std::vector<std::vector<std::string>> held_;
    std::size_t lookahead_;
    bool released_ = false;
};

} // namespace cli
