#include "QueryArgs.h"

#include "Command.h"
#include "Json.h"

#include <atsreport/DataTypes.h>

#include <charconv>

namespace cli {

int ParseDataType(const std::string& text) {
    int index = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty())
        return index;
    index = DllGetVarDataTypeIndex(CString(text));
    if (index == -99)
        throw CliError("no data type \"" + text + "\"");
    return index;
}

void PrintVars(const Options& options, const CTIVarList& vars) {
    if (options.json) {
        PrintJson({{"vars", JsonList(vars)}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const CTIVar& v : vars)
        rows.push_back({v.callName.str(), v.showName.str(), std::to_string(v.id),
                        std::to_string(v.dataType), DataTypeName(v.dataType), v.category.str(),
                        std::to_string(v.arraySize)});
    PrintTable({"CALL NAME", "SHOW NAME", "ID", "TYPE", "TYPE NAME", "CATEGORY", "ARRAY SIZE"},
               rows);
}

} // namespace cli
