// atsreport catalogue [ITEM] and atsreport types: what test items, variables and data types the
// station's catalogues define.
#include "Command.h"
#include "Output.h"
#include "QueryArgs.h"
#include "present/RecordJson.h"

#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"
#include "frame/Globals.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>

#include <memory>
#include <set>

namespace cli {

using atsreport::present::DataTypeName;

using atsreport::present::DataTypesJson;
using atsreport::present::JsonList;
namespace {

// Collects every entry of the global catalogue in its iteration order. Pointers are enough,
// because the catalogue outlives the printing.
void ListTestItems(const Options& options) {
    std::vector<const CTICatalogueEntry*> items;
    for (const CTICatalogueEntry& e : g_testItemCatalogue)
        items.push_back(&e);
    PrintTestItems(options, items);
}

void ListVariables(const Options& options, const std::string& item) {
    // A null list means the catalogue has no item of exactly that name.
    const CList<CTIVar, CTIVar&>* vars = DllGetVarList(CString(item));
    if (!vars)
        throw CliError("no test item \"" + item + "\" in the catalogue");
    if (options.json) {
        PrintJson({{"name", item}, {"vars", JsonList(*vars)}});
        return;
    }
    // The same seven columns as PrintVars, so variables look alike in both listings.
    std::vector<std::vector<std::string>> rows;
    for (const CTIVar& v : *vars)
        rows.push_back({v.callName.str(), v.showName.str(), std::to_string(v.id),
                        std::to_string(v.dataType), DataTypeName(v.dataType), v.category.str(),
                        std::to_string(v.arraySize)});
    PrintTable({"CALL NAME", "SHOW NAME", "ID", "TYPE", "TYPE NAME", "CATEGORY", "ARRAY SIZE"},
               rows);
}

void ListTypes(const Options& options) {
    // The type list is built once and serves both the JSON and the table form.
    const Json types = DataTypesJson();
    if (options.json) {
        PrintJson({{"types", types}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    // A false flag leaves the cell empty, so only "yes" stands out. get<bool> throws if a flag is
    // not a JSON boolean.
    auto yes = [](const Json& b) { return b.get<bool>() ? std::string("yes") : std::string(""); };
    // Each row reads the fields DataTypesJson built, so the table and --json show the same types
    // in the same order.
    for (const Json& t : types)
        rows.push_back({std::to_string(t["index"].get<int>()), t["name"].get<std::string>(),
                        yes(t["array"]), yes(t["loadArray"]), yes(t["trueArray"]),
                        yes(t["lampArray"]), yes(t["vector"])});
    PrintTable({"INDEX", "NAME", "ARRAY", "LOAD", "GROWABLE", "LAMP", "VECTOR"}, rows);
}

} // namespace

Command CatalogueCommand(CLI::App& app, const Options& options) {
    // The item lives in a shared pointer so that the string CLI11 writes into outlives this
    // function and is read by the action after parsing. options is captured by reference and must
    // outlive the command.
    auto item = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand("catalogue", "List the test items, or the variables of one");
    sub->add_option("ITEM", *item, "Test item name (exact)");
    sub->footer("--json prints {\"testItems\": [{\"name\", \"sourceFile\", \"systemDefined\", "
                "\"class\"}]}, or with ITEM\n{\"name\", \"vars\": [{\"callName\", \"showName\", "
                "\"id\", \"dataType\", \"dataTypeName\", \"category\",\n\"arraySize\"}]}.");
    return Command{sub, atsreport::station::Access::Exclusive, [&options, item] {
                       InitLibrary(options, true);
                       // Without ITEM the test items are listed; with ITEM, that item's variables.
                       if (item->empty())
                           ListTestItems(options);
                       else
                           ListVariables(options, *item);
                   }};
}

Command TypesCommand(CLI::App& app, const Options& options) {
    CLI::App* sub = app.add_subcommand(
        "types", "List the data types and their classification, vector types included");
    sub->footer("Rows come in index order; the vector types are those of the root's catalogue, "
                "when --root is given.\n--json prints {\"types\": [{\"index\", \"name\", "
                "\"array\", \"loadArray\", \"trueArray\", \"lampArray\",\n\"vector\"}]}.");
    // Here the second argument of InitLibrary follows --root, where the catalogue command always
    // passes true.
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options] {
                       // Vector types come from the catalogue of the root, when one is given.
                       InitLibrary(options, options.rootGiven);
                       ListTypes(options);
                   },
                   RootUse::IfGiven};
}

} // namespace cli
