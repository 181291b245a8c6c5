// How the atsreport tool's commands plug in: each command file registers a setup function that
// adds its subcommand to the application. Commands report failures by throwing CliError.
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
using CommandSetup = std::function<Command(CLI::App& app, const Options& options)>;

// Registers a command; order of registration is the order in --help.
struct CommandRegistrar {
    CommandRegistrar(int order, CommandSetup setup);
};

// Tells the library the station and root; loads the catalogues only when asked to.
void InitLibrary(const Options& options, bool loadCatalogues);

// The root as the library expects it: ending in the stations' separator.
std::string StationRoot(const Options& options);

} // namespace cli
