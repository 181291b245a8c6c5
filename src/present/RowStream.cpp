/*
 * Implements the streaming writers. OutBuffer gathers text and hands it on as a block, either to a
 * writer function or by appending to a sink string. The JSON, date and CSV helpers each append one
 * value to a string. TableStream writes rows either as CSV at once, or as aligned columns whose
 * widths grow over the header and the first `lookahead` held rows until Release prints them; after
 * that, rows print as they come. Callers give each row to Row, then call Finish, which releases
 * any held rows and flushes.
 */
#include "present/RowStream.h"

#include "platform/DateParts.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace atsreport::present {

// Text still below a block when the buffer goes is handed on here, not lost.
OutBuffer::~OutBuffer() {
    Flush();
}

void OutBuffer::Flush() {
    if (write_)
        write_(text_);
    else
        sink_->append(text_);
    text_.clear();
}

namespace {

// Escapes only control bytes below 0x20, quote and backslash; bytes from 0x80 pass through, so
// valid UTF-8 stays as it is.
constexpr auto kNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t run = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!kNeedsEscape[c])
            continue;
        // Copies the plain run before this byte in one append rather than byte by byte.
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // Copies the tail after the last escape, or the whole text when nothing needed escaping.
    out.append(text.substr(run));
}

} // namespace

std::size_t DisplayWidth(std::string_view s) {
    std::size_t w = 0;
    // Counts every byte except continuation bytes (10xxxxxx), so "é" (two bytes) counts as 1.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++w;
    return w;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // The ASCII check skips building a validated copy.
    if (platform::IsAscii(text))
        AppendEscaped(out, text);
    else
        AppendEscaped(out, platform::ValidUtf8(text));
    out += '"';
}

namespace {

template <class Number> void AppendFloating(std::string& out, Number value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out += text;
    // to_chars gives "3" for 3.0, so ".0" is added; "1e+20" already has an 'e' and is left as it
    // is.
    if (text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

} // namespace

void AppendJsonNumber(std::string& out, double value) {
    AppendFloating(out, value);
}

void AppendJsonFloat(std::string& out, float value) {
    AppendFloating(out, value);
}

void AppendJsonInteger(std::string& out, long long value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

bool AppendDateText(std::string& out, const COleDateTime& date) {
    platform::DateParts p;
    if (!platform::SplitDate(date, p))
        return false;
    char text[] = "0000-00-00 00:00:00";
    // Writes `width` digits right to left, ending before `end`; digits(7, 5, 2) puts "05" at
    // offsets 5 and 6. Digits beyond `width` are dropped.
    auto digits = [&text](std::size_t end, int value, std::size_t width) {
        for (std::size_t i = end; i > end - width; value /= 10)
            text[--i] = static_cast<char>('0' + value % 10);
    };
    digits(4, p.year, 4);
    digits(7, p.month, 2);
    digits(10, p.day, 2);
    digits(13, p.hour, 2);
    digits(16, p.minute, 2);
    digits(19, p.second, 2);
    // Leaves out the array's terminating NUL.
    out.append(text, sizeof text - 1);
    return true;
}

void AppendCsvField(std::string& out, std::string_view text) {
    std::string valid;
    if (!platform::IsAscii(text)) {
        valid = platform::ValidUtf8(text);
        text = valid;
    }
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    // Doubles each quote, e.g. a"b becomes "a""b". When find gives npos, substr takes the rest and
    // the loop ends.
    for (std::size_t from = 0;;) {
        const std::size_t quote = text.find('"', from);
        out.append(text.substr(from, quote - from));
        if (quote == std::string_view::npos)
            break;
        out += "\"\"";
        from = quote + 1;
    }
    out += '"';
}

TableStream::TableStream(OutBuffer& out, std::vector<std::string> header, TableForm form,
                         std::size_t lookahead)
    : out_(out), header_(std::move(header)), lookahead_(lookahead), form_(form) {
    // The CSV header is written at once and nothing is held, so width_ stays empty.
    if (form_ == TableForm::Csv) {
        PrintCsv(header_, nullptr);
        released_ = true;
        return;
    }
    for (std::string& h : header_) {
        h = platform::ValidUtf8(h);
        // Column widths start at the header's own widths.
        width_.push_back(DisplayWidth(h));
    }
}

void TableStream::Row(std::vector<std::string>& cells, const std::vector<bool>* nulls) {
    if (form_ == TableForm::Csv) {
        PrintCsv(cells, nulls);
        out_.Row();
        return;
    }
    widths_.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string& cell = cells[i];
        if (platform::IsAscii(cell)) {
            widths_[i] = cell.size();
        } else {
            cell = platform::ValidUtf8(cell);
            widths_[i] = DisplayWidth(cell);
        }
    }
    // Once released, widths are fixed: a longer cell shifts only its own line.
    if (released_) {
        PrintLine(cells, widths_);
        out_.Row();
        return;
    }
    // Only columns the header has can widen; PrintLine drops any extra cells.
    for (std::size_t i = 0; i < cells.size() && i < width_.size(); ++i)
        width_[i] = std::max(width_[i], widths_[i]);
    held_.push_back(cells);
    // Holding stops at `lookahead` rows; Finish releases a shorter table.
    if (held_.size() >= lookahead_)
        Release();
}

void TableStream::Finish() {
    Release();
    out_.Flush();
}

void TableStream::Release() {
    if (released_)
        return;
    released_ = true;
    auto print = [this](const std::vector<std::string>& cells) {
        widths_.resize(cells.size());
        // Held cells were already made valid in Row, so only their widths are recomputed.
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths_[i] = DisplayWidth(cells[i]);
        PrintLine(cells, widths_);
    };
    print(header_);
    for (const auto& row : held_)
        print(row);
    held_.clear();
    held_.shrink_to_fit();
}

void TableStream::PrintLine(const std::vector<std::string>& cells,
                            const std::vector<std::size_t>& widths) {
    std::string& out = out_.Text();
    // Padding stops at the last cell with text, so that no line ends in blanks.
    std::size_t end = std::min(cells.size(), width_.size());
    // Drops trailing empty cells so that no line ends in padding.
    while (end > 0 && cells[end - 1].empty())
        --end;
    for (std::size_t i = 0; i < end; ++i) {
        out += cells[i];
        if (i + 1 < end)
            out.append(width_[i] > widths[i] ? width_[i] - widths[i] + 2 : 2, ' ');
    }
    out += '\n';
}

void TableStream::PrintCsv(const std::vector<std::string>& cells, const std::vector<bool>* nulls) {
    std::string& out = out_.Text();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ',';
        const bool null = nulls && i < nulls->size() && (*nulls)[i];
        if (cells[i].empty())
            out += nulls && !null ? "\"\"" : "";
        else
            AppendCsvField(out, cells[i]);
    }
    out += "\r\n";
}

} // namespace atsreport::present
