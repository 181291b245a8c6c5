// atsreport vectors TYPE and atsreport vector TP TYPE INDEX: the item layout of a vector type,
// and one vector a test program stores, its values by the type's items.
#include "Command.h"
#include "Json.h"
#include "Output.h"
#include "QueryArgs.h"

#include <atsreport/DataTypes.h>
#include <atsreport/VectorQueries.h>

#include <memory>

namespace cli {
namespace {

struct VectorsArgs {
    std::string type;
};

// The vector type's index and its items; CliError when it is no vector type of the catalogue.
std::pair<int, const CVectorItemList*> VectorType(const std::string& text) {
    const int type = ParseDataType(text);
    const CVectorItemList* items = DllIsVectorDataType(type) ? DllGetVectorItemList(type) : nullptr;
    if (!items)
        throw CliError("no vector type \"" + text + "\" in the vector catalogue");
    return {type, items};
}

void RunVectors(const Options& options, const VectorsArgs& args) {
    InitLibrary(options, true);
    auto [type, items] = VectorType(args.type);
    if (options.json) {
        PrintJson({{"dataType", type},
                   {"dataTypeName", DataTypeName(type)},
                   {"items", JsonList(*items)}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const CVectorItem& item : *items)
        rows.push_back({std::to_string(item.id), item.callName.str(), item.showName.str(),
                        std::to_string(item.dataType), DataTypeName(item.dataType),
                        std::to_string(item.arraySize)});
    PrintTable({"ID", "CALL NAME", "SHOW NAME", "TYPE", "TYPE NAME", "ARRAY SIZE"}, rows);
}

} // namespace

Command VectorsCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<VectorsArgs>();
    CLI::App* sub = app.add_subcommand("vectors", "The items of a vector type");
    sub->add_option("TYPE", args->type, "Vector data type, by table name or index 20..29")
        ->required();
    return Command{sub, [&options, args] { RunVectors(options, *args); }};
}

} // namespace cli
