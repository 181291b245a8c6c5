#include "QueryArgs.h"

#include "Command.h"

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

std::string TypeName(int index) {
    CString name;
    DllGetVarDataTypeName(index, name);
    return name.str();
}

void PrintVars(const Options& options, const CTIVarList& vars) {
    if (options.json) {
        Json list = Json::array();
        for (const CTIVar& v : vars)
            list.push_back({{"callName", v.callName.str()},
                            {"showName", v.showName.str()},
                            {"id", v.id},
                            {"dataType", v.dataType},
                            {"dataTypeName", TypeName(v.dataType)},
                            {"category", v.category.str()},
                            {"arraySize", v.arraySize}});
        PrintJson({{"vars", list}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const CTIVar& v : vars)
        rows.push_back({v.callName.str(), v.showName.str(), std::to_string(v.id),
                        std::to_string(v.dataType), TypeName(v.dataType), v.category.str(),
                        std::to_string(v.arraySize)});
    PrintTable({"CALL NAME", "SHOW NAME", "ID", "TYPE", "TYPE NAME", "CATEGORY", "ARRAY SIZE"},
               rows);
}

Json VectorItemJson(const CVectorItem& item) {
    return {{"id", item.id},
            {"dataType", item.dataType},
            {"dataTypeName", TypeName(item.dataType)},
            {"callName", item.callName.str()},
            {"showName", item.showName.str()},
            {"arraySize", item.arraySize}};
}

} // namespace cli
