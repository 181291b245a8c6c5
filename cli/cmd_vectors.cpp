// atsreport vectors TYPE and atsreport vector TP TYPE INDEX: the item layout of a vector type,
// and one vector a test program stores, its values by the type's items.
#include "Command.h"
#include "Output.h"
#include "QueryArgs.h"
#include "present/RecordJson.h"

#include "platform/FileSystem.h"
#include "station/Programs.h"

#include <atsreport/DataTypes.h>
#include <atsreport/VectorQueries.h>

#include <fmt/core.h>

#include <algorithm>
#include <memory>

namespace cli {

using atsreport::present::DataTypeName;

using atsreport::present::JsonList;
using atsreport::present::VectorJson;
namespace {

struct VectorsArgs {
    std::string type;
};

// index counts the stored vectors of the chosen type, starting at 0.
struct VectorArgs {
    std::string tp;
    std::string type;
    int index = 0;
};

// The vector type's index and its items; CliError when it is no vector type of the catalogue.
std::pair<int, const CVectorItemList*> VectorType(const std::string& text) {
    const int type = ParseDataType(text);
    // The short-circuit asks for an item list only when the index is a vector type; a null list
    // from either step ends in the CliError below.
    const CVectorItemList* items = DllIsVectorDataType(type) ? DllGetVectorItemList(type) : nullptr;
    if (!items)
        throw CliError("no vector type \"" + text + "\" in the vector catalogue");
    return {type, items};
}

// JSON gives the type, its name and its items as one object; the table gives one row per item, in
// catalogue order.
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

// A value as one table cell: text as it is, numbers as the JSON form has them (single-precision
// values in their own shortest form), arrays as their elements, records as compact JSON.
std::string CellText(const Json& value) {
    // Text is returned as it is, with no quotes or escaping, unlike the dump at the end.
    if (value.is_string())
        return value.get<std::string>();
    // Read back as float, so a value stored from 1.1f prints "1.1" rather than its double
    // expansion 1.100000023841858.
    if (value.is_number_float())
        return fmt::format("{}", value.get<float>());
    if (value.is_array()) {
        std::string out = "[";
        // The ", " goes in only once out holds more than the "[", so two numbers print as [1, 2].
        for (const Json& element : value)
            out += (out.size() > 1 ? ", " : "") + CellText(element);
        return out + "]";
    }
    // Integers, booleans, null and objects print as compact JSON; invalid UTF-8 in them is
    // replaced rather than thrown on.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ValueText(const CVariant& value) {
    // Converts the variant to its JSON form and formats only its "value" member.
    return CellText(Json(value)["value"]);
}

// Positions beyond the shorter of the two lists pair with null (JSON) or blanks (table).
void RunVector(const Options& options, VectorArgs args) {
    namespace station = atsreport::station;
    // The program name is resolved before the library is initialised and the vector type is
    // parsed.
    args.tp = ProgramArgument(options, args.tp);
    InitLibrary(options, true);
    const int type = VectorType(args.type).first;
    const station::VectorRead read =
        station::ReadVector(StationOf(options), args.tp, type, args.index);
    Shown(read.messages);
    // The read's messages are shown first; any status other than Found ends the command with the
    // read's own error text.
    if (read.status != station::VectorStatus::Found)
        throw CliError(read.error);
    const CVectorItemList& items = read.items;
    const CVector& vector = read.vector;
    // The answer came from a program file: one that ended early leaves it short.
    auto failIfEndedEarly = [&] {
        if (read.programFileEndedAt)
            FailEndedEarly(
                platform::MapToOsPath(station::ProgramFilePath(StationOf(options), args.tp)),
                *read.programFileEndedAt);
    };
    // Items are indexed by position so that each can be paired with the value stored at the same
    // position.
    std::vector<const CVectorItem*> byPosition;
    for (const CVectorItem& item : items)
        byPosition.push_back(&item);
    // The longer list sets the row count: with 3 items and 5 values, rows 3 and 4 have blank item
    // cells.
    const std::size_t count = std::max(byPosition.size(), vector.values.size());
    if (options.json) {
        PrintJson(VectorJson(args.tp, type, args.index, items, vector));
        failIfEndedEarly();
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const CVectorItem* item = i < byPosition.size() ? byPosition[i] : nullptr;
        const CVariant* value = i < vector.values.size() ? &vector.values[i] : nullptr;
        rows.push_back({item ? item->callName.str() : "", item ? item->showName.str() : "",
                        value ? DataTypeName(value->GetType()) : "",
                        value ? ValueText(*value) : ""});
    }
    // A heading line naming the program, the type, the index and the vector's stored name comes
    // before the table.
    PrintNote(fmt::format("{}, {} vector {}: {}\n", args.tp, DataTypeName(type), args.index,
                          vector.name.str()));
    PrintTable({"ITEM", "SHOW NAME", "TYPE NAME", "VALUE"}, rows);
    failIfEndedEarly();
}

} // namespace

Command VectorsCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<VectorsArgs>();
    CLI::App* sub = app.add_subcommand("vectors", "The items of a vector type");
    sub->add_option("TYPE", args->type, "Vector data type, by table name or index 20..29")
        ->required();
    sub->footer("--json prints {\"dataType\", \"dataTypeName\", \"items\": [{\"id\", "
                "\"dataType\", \"dataTypeName\", \"callName\",\n\"showName\", \"arraySize\"}]}.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunVectors(options, *args); }};
}

// The footer tells users that a missing program, type or index exits with status 1; RunVector
// reaches that exit by throwing CliError.
Command VectorCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<VectorArgs>();
    CLI::App* sub = app.add_subcommand(
        "vector", "One vector stored in a test program's file, its values by the type's items");
    sub->add_option("TP", args->tp, "Test program name (without .prg)")->required();
    sub->add_option("TYPE", args->type, "Vector data type, by table name or index 20..29")
        ->required();
    sub->add_option("INDEX", args->index, "Which stored vector of that type, from 0")->required();
    sub->footer(
        "The test program is selected from its program file. --json prints {\"testProgram\", "
        "\"dataType\",\n\"dataTypeName\", \"index\", \"name\", \"values\": [{\"item\", "
        "\"value\"}]}: each stored value with the type's item\nat its position (null where "
        "one of the two lists is shorter); an item as vectors prints it,\na value as prg "
        "prints typed values.\nA test program, type or index that does not exist exits "
        "with status 1.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunVector(options, *args); }, RootUse::Optional,
                   kQueryOptions | kCodePageOption};
}

} // namespace cli
