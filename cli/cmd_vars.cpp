// atsreport vars ITEM... [--any] and atsreport items-with CALLNAME TYPE: the variables that chosen
// test items share (or have), and the test items that carry a variable, from the catalogue.
#include "Command.h"
#include "Output.h"
#include "QueryArgs.h"
#include "present/RecordJson.h"

#include "frame/Globals.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>
#include <atsreport/VariableQueries.h>

#include <memory>

namespace cli {
namespace {

struct VarsArgs {
    // Exact test item names; with any false the query asks for the variables shared by all of
    // them, with true for those of any one of them.
    std::vector<std::string> items;
    bool any = false;
};

struct ItemsWithArgs {
    std::string callName;
    std::string type;
};

// Each name is checked against the catalogue first, so the first unknown item ends the command
// before any variable query runs.
void RunVars(const Options& options, const VarsArgs& args) {
    InitLibrary(options, true);
    CStringList names;
    for (const std::string& item : args.items) {
        if (!DllGetVarList(CString(item)))
            throw CliError("no test item \"" + item + "\" in the catalogue");
        names.AddTail(CString(item));
    }
    CTIVarList vars;
    // --any picks the inclusive query (every variable of any item); otherwise the exclusive one
    // (only the variables all items have).
    if (args.any)
        DllGetInclusiveVarsByTIList(&names, vars);
    else
        DllGetExclusiveVarsByTIList(&names, vars);
    PrintVars(options, vars);
}

void RunItemsWith(const Options& options, const ItemsWithArgs& args) {
    InitLibrary(options, true);
    // ParseDataType takes the type by name or index, as the TYPE help says.
    const int type = ParseDataType(args.type);
    CStringList names;
    DllGetTestSeqsHavingSpecificVar(CString(args.callName), type, names);
    // The answer names catalogue entries; each is shown whole, as the catalogue command does.
    std::vector<const CTICatalogueEntry*> items;
    // A name the query returns that FindCatalogueTestItem cannot find is dropped and not shown.
    for (const CString& name : names)
        if (const CTICatalogueEntry* e = FindCatalogueTestItem(g_testItemCatalogue, name))
            items.push_back(e);
    PrintTestItems(options, items);
}

} // namespace

// Same pattern as the units command: the argument struct lives in a shared_ptr owned by the run
// lambda.
Command VarsCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<VarsArgs>();
    CLI::App* sub = app.add_subcommand(
        "vars", "The variables every listed test item has (or any of them, with --any)");
    sub->add_option("ITEM", args->items, "Test item names (exact)")->required();
    sub->add_flag("--any", args->any, "Every variable any of the items has, each once");
    sub->footer("--json prints {\"vars\": [...]}, each variable as catalogue ITEM prints it.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunVars(options, *args); }};
}

Command ItemsWithCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<ItemsWithArgs>();
    CLI::App* sub =
        app.add_subcommand("items-with", "The test items of the catalogue having a variable");
    sub->add_option("CALLNAME", args->callName, "Call name of the variable (exact)")->required();
    sub->add_option("TYPE", args->type, "Its data type, by name or index")->required();
    sub->footer("--json prints {\"testItems\": [...]}, each test item as catalogue prints it.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunItemsWith(options, *args); }};
}

} // namespace cli
