// atsreport: answers what a test program contains and what was logged when it ran.
#include "Command.h"

#include <atsreport/Library.h>

#include <cstdio>
#include <vector>

namespace cli {
namespace {

// Every command, in the order --help lists them: one line each.
constexpr CommandSetup kCommands[] = {
    PathsCommand,     // paths
    CatalogueCommand, // catalogue
    TypesCommand,     // types
    ProgramCommand,   // program
    PrgCommand,       // prg
    VarsCommand,      // vars
    ItemsWithCommand, // items-with
    VectorsCommand,   // vectors
    VectorCommand,    // vector
    DbCommand,        // db
    LogsCommand,      // logs
    UnitCommand,      // unit
    ExportCommand,    // export
};

} // namespace

std::string StationRoot(const Options& options) {
    std::string root = options.root;
    if (!root.empty() && root.back() != '/' && root.back() != '\\')
        root += '/';
    return root;
}

void InitLibrary(const Options& options, bool loadCatalogues) {
    if (options.stationGiven)
        DllInitATSId(options.station);
    if (loadCatalogues)
        DllInitDataBaseInfo(CString(StationRoot(options)));
}

} // namespace cli

int main(int argc, char** argv) {
    cli::Options options;
    CLI::App app{"Reads the test programs and logs of an automated test system."};
    app.name("atsreport");
    app.footer("The data root (--root) is a station's folder holding Data\\Db\\ (catalogues, "
               "UserManage.mdb),\nProgram\\ (<tp>.prg files) and Log\\<tp>\\ (TestInfo.mdb, "
               "<tp>@<YYYYMMDD>.mdb); names are matched ignoring letter case.\n"
               "Each command prints a table for people, or one JSON document with --json.\n"
               "Exit status: 0 answered; 1 not (why is on standard error; what was printed "
               "before stays);\n2 a usage error. Each command explains itself: atsreport "
               "COMMAND --help.\nTry it on the demo station: make demo, then atsreport --root "
               "build/demo/demo-root catalogue");
    app.set_version_flag("--version", std::string("atsreport ") + ATSREPORT_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    auto* root =
        app.add_option("--root", options.root, "Data root of a test station")->type_name("DIR");
    auto* station = app.add_option("--station", options.station, "Station (test system) number");
    std::string codePage;
    app.add_option("--codepage", codePage,
                   "Code page of the stations' 8-bit text in .prg files (e.g. CP936)")
        ->type_name("NAME");
    app.add_flag("--json", options.json, "Print JSON instead of tables");
    std::vector<cli::Command> commands;
    for (cli::CommandSetup setup : cli::kCommands)
        commands.push_back(setup(app, options));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    options.rootGiven = root->count() > 0;
    options.stationGiven = station->count() > 0;
    if (!codePage.empty() && !DllSetCodePage(CString(codePage))) {
        std::fprintf(stderr, "atsreport: unknown code page \"%s\"\n", codePage.c_str());
        return 2;
    }
    try {
        for (auto& command : commands)
            if (command.sub->parsed())
                command.run();
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "atsreport: %s\n", e.what());
        return 1;
    } catch (int code) {
        // A damaged typed value in a program file: the library passes its code on to the host.
        std::fflush(stdout);
        std::fprintf(stderr, "atsreport: a typed value could not be read (error %d)\n", code);
        return 1;
    }
    return 0;
}
