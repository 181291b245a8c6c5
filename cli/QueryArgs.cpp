#include "QueryArgs.h"

#include "Command.h"
#include "Json.h"

#include "station/Programs.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>

#include <charconv>

namespace cli {

std::optional<std::string> ParseDateOption(std::string_view text) {
    std::string digits(text);
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                 std::string(text.substr(8, 2));
    if (!atsreport::station::IsYmdDate(digits))
        return std::nullopt;
    return digits;
}

CLI::Validator DateOption() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const std::optional<std::string> date = ParseDateOption(value);
            if (!date)
                return "expects a date as YYYYMMDD or YYYY-MM-DD, not \"" + value + "\"";
            value = *date;
            return "";
        },
        "");
}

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

void PrintTestItems(const Options& options, const std::vector<const CTICatalogueEntry*>& items) {
    if (options.json) {
        Json list = Json::array();
        for (const CTICatalogueEntry* e : items)
            list.push_back(*e);
        PrintJson({{"testItems", list}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const CTICatalogueEntry* e : items)
        rows.push_back({e->name.str(), e->IsSystemDefined() ? "system" : "user",
                        std::to_string(e->sourceFile), std::to_string(DllGetTestItemType(e->name)),
                        std::to_string(e->vars.GetCount())});
    PrintTable({"TEST ITEM", "DEFINED", "FILE", "CLASS", "VARIABLES"}, rows);
}

} // namespace cli
