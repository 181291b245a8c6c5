// How the atsreport tool's commands plug in: each command file defines a setup function that
// adds its subcommand to the application, and main lists the setups. Commands report failures by
// throwing CliError.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace cli {

struct Options {
    std::string root; // --root: data root as the stations write it
    bool rootGiven = false;
    int station = 6100; // --station
    bool stationGiven = false;
    bool json = false; // --json
};

// A failure the user must see: printed to standard error, exit status 1.
struct CliError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command: its subcommand and what runs when it was given. The run function reads its own
// options, bound by the setup, and the global options, complete by then.
struct Command {
    CLI::App* sub = nullptr;
    std::function<void()> run;
};
using CommandSetup = Command (*)(CLI::App& app, const Options& options);

// The commands, one setup each (cmd_*.cpp); main lists them in the order --help shows them.
Command PathsCommand(CLI::App& app, const Options& options);
Command CatalogueCommand(CLI::App& app, const Options& options);
Command TypesCommand(CLI::App& app, const Options& options);
Command PrgCommand(CLI::App& app, const Options& options);
Command DbCommand(CLI::App& app, const Options& options);
Command ProgramCommand(CLI::App& app, const Options& options);
Command VarsCommand(CLI::App& app, const Options& options);
Command ItemsWithCommand(CLI::App& app, const Options& options);
Command VectorsCommand(CLI::App& app, const Options& options);
Command VectorCommand(CLI::App& app, const Options& options);
Command LogsCommand(CLI::App& app, const Options& options);
Command UnitCommand(CLI::App& app, const Options& options);
Command ExportCommand(CLI::App& app, const Options& options);

// Tells the library the station and root; loads the catalogues only when asked to.
void InitLibrary(const Options& options, bool loadCatalogues);

// The root as the library expects it: ending in the stations' separator.
std::string StationRoot(const Options& options);

} // namespace cli
