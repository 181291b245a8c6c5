// Output helpers for the tool: tables for people, JSON for programs. Text is printed as UTF-8;
// invalid sequences are replaced rather than failing the output.
#pragma once

#include "present/RowStream.h"
#include "station/Session.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What the tool shares with the other clients (present/RowStream.h).
using atsreport::present::AppendCsvField;
using atsreport::present::AppendDateText;
using atsreport::present::AppendJsonFloat;
using atsreport::present::AppendJsonInteger;
using atsreport::present::AppendJsonNumber;
using atsreport::present::AppendJsonString;
using atsreport::present::DisplayWidth;
using atsreport::present::TableForm;
using atsreport::present::TableStream;

// Text for standard output, written in large blocks.
class OutBuffer : public atsreport::present::OutBuffer {
public:
    OutBuffer();
};

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// Paths the library composed, shown as found on disk (see station/Session.h).
using atsreport::station::ShownPath;
using atsreport::station::WithOsPaths;

// The width long lines are fitted to: the terminal's, else (a pipe, a file) 100 columns.
std::size_t LineWidth();

// JSON objects keep their keys in insertion order.
using Json = nlohmann::ordered_json;

// Prints JSON on standard output (invalid UTF-8 replaced).
void PrintJson(const Json& value);
// JSON already dumped as PrintJson dumps it, printed as PrintJson prints it.
void PrintText(const std::string& json);

// The form every table of the run is printed in; main sets it once from the options.
void SetTableForm(TableForm form);
TableForm CurrentTableForm();

// Prints rows under a header line in the run's form (a TableStream that holds every row).
void PrintTable(const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows);

// What separates two tables of one answer: an empty line (CRLF in CSV).
void PrintGap();
// A line of text beside the tables (a title, a remark): printed in the aligned form only, so that
// CSV holds nothing but tables.
void PrintNote(const std::string& line);

} // namespace cli
