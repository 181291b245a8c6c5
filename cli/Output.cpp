#include "Output.h"

#include "platform/Utf8.h"

#include <atsreport/DataTypes.h>

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>

namespace cli {

std::string ValidUtf8(std::string_view text) {
    return platform::ValidUtf8(text);
}

std::string DataTypeName(int index) {
    CString name;
    DllGetVarDataTypeName(index, name);
    return name.str();
}

void PrintJson(const Json& value) {
    std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

static size_t DisplayWidth(std::string_view s) {
    size_t w = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++w;
    return w;
}

void PrintTable(const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> width(header.size());
    for (size_t i = 0; i < header.size(); ++i)
        width[i] = DisplayWidth(header[i]);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size() && i < width.size(); ++i)
            width[i] = std::max(width[i], DisplayWidth(ValidUtf8(row[i])));
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t i = 0; i < cells.size() && i < width.size(); ++i) {
            std::string cell = ValidUtf8(cells[i]);
            out += cell;
            if (i + 1 < cells.size())
                out.append(width[i] - DisplayWidth(cell) + 2, ' ');
        }
        fmt::print("{}\n", out);
    };
    line(header);
    for (const auto& row : rows)
        line(row);
}

} // namespace cli
