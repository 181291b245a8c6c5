/*
 * Writes command output to standard output in the table form chosen for the run: aligned text, CSV
 * or JSON. The form is kept in one file-wide setting that `SetTableForm` changes and that gaps,
 * notes and tables all read. Tables go through a buffer that passes each block to `fwrite` on
 * stdout.
 */
#include "Output.h"

#include "platform/FileSystem.h"
#include "platform/Terminal.h"
#include "platform/Utf8.h"
#include "station/Session.h"

#include <atsreport/DataTypes.h>

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

// Aligned until `SetTableForm` is called; every print function below reads this setting.
TableForm g_tableForm = TableForm::Aligned;

void WriteOut(std::string_view block) {
    std::fwrite(block.data(), 1, block.size(), stdout);
}

} // namespace

OutBuffer::OutBuffer() : atsreport::present::OutBuffer(&WriteOut) {}

void SetTableForm(TableForm form) {
    g_tableForm = form;
}

TableForm CurrentTableForm() {
    return g_tableForm;
}

void PrintGap() {
    // CSV rows end in CRLF, so a gap in CSV output uses CRLF as well.
    std::fputs(g_tableForm == TableForm::Csv ? "\r\n" : "\n", stdout);
}

void PrintNote(const std::string& line) {
    // Notes appear only in aligned output and are left out of CSV and JSON output.
    if (g_tableForm == TableForm::Aligned)
        std::printf("%s\n", ValidUtf8(line).c_str());
}

std::string ValidUtf8(std::string_view text) {
    return platform::ValidUtf8(text);
}

std::size_t LineWidth() {
    const int columns = platform::OutputTerminalColumns();
    // When standard output is not a terminal, 100 columns are used.
    return columns > 0 ? static_cast<std::size_t>(columns) : 100;
}

void PrintJson(const Json& value) {
    // Indented by two spaces, non-ASCII characters kept as they are, and invalid UTF-8 replaced
    // instead of throwing.
    std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintText(const std::string& json) {
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintTable(const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows) {
    OutBuffer out;
    // Every row is held until the end, so the widths come from all of them.
    TableStream table(out, header, g_tableForm, rows.size() + 1);
    for (std::vector<std::string> cells : rows)
        table.Row(cells);
    table.Finish();
}

} // namespace cli
