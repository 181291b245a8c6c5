// How the atsreport tool's commands plug in: each command file defines a setup function that
// adds its subcommand to the application, and main lists the setups. Commands report failures by
// throwing CliError (exit status 1) or UsageError (exit status 2); the library's message boxes
// shown while a command runs are collected and printed by main, as warnings after a success or
// as part of the one error line of a failure.
#pragma once

#include "station/Programs.h"
#include "station/Session.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

struct Options {
    std::string root; // --root: data root as the stations write it
    bool rootGiven = false;
    int station = 6100; // --station
    bool stationGiven = false;
    bool json = false; // --json
    bool csv = false;  // --csv
};

// A failure the user must see: printed to standard error, exit status 1.
struct CliError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Arguments the command cannot work with, found after parsing: exit status 2, as the parser's.
struct UsageError : CliError {
    using CliError::CliError;
};

// Whether a command reads the data root. A root it reads must hold a station's folders (else the
// command fails before it starts), and Composed commands are checked after their answer.
enum class RootUse {
    None,     // never (db)
    Optional, // --root, else the current folder
    IfGiven,  // only when --root is given (prg, types: vector type names)
    Composed, // shows paths composed under it, whatever it holds (paths)
};

// The same with an exit status of its own (128 + the signal for a run a signal stopped).
struct CliExit : CliError {
    CliExit(int status, const std::string& what) : CliError(what), status(status) {}
    int status;
};

// The global options a command uses: its --help lists them with its own, and --csv is refused
// where no table is printed.
enum GlobalOption : unsigned {
    kRootOption = 1,     // --root
    kStationOption = 2,  // --station
    kCodePageOption = 4, // --codepage
    kJsonOption = 8,     // --json
    kCsvOption = 16,     // --csv
};
constexpr unsigned kQueryOptions = kRootOption | kJsonOption | kCsvOption;

// A command: its subcommand and what runs when it was given. The run function reads its own
// options, bound by the setup, and the global options, complete by then.
struct Command {
    CLI::App* sub = nullptr;
    // How the command holds the library while it runs, named by every command: Exclusive for a
    // command that works on one thread (its readers borrow the hold, station/ReaderPool.h);
    // Unlocked for one that works on many (serve), so that each of its calls takes the lock as it
    // needs it.
    atsreport::station::Access access;
    std::function<void()> run;
    RootUse root = RootUse::Optional;
    unsigned globals = kQueryOptions; // GlobalOption flags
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
Command ProgramsCommand(CLI::App& app, const Options& options);
Command ReportCommand(CLI::App& app, const Options& options);
Command UnitsCommand(CLI::App& app, const Options& options);
Command ServeCommand(CLI::App& app, const Options& options);

// Tells the library the station number and, when asked to, puts the station's catalogues in the
// library until the command ends, warning of what they lack.
void InitLibrary(const Options& options, bool loadCatalogues);

// The station the options name, for the station layer (src/station).
atsreport::station::Station StationOf(const Options& options);

// The program a TP argument names, as its files have it when a name as shown was typed
// (station::ResolveProgramName); CliError when that shown name fits several programs, or (with
// mustExist) when the station has no such program, naming the ones nearest to it.
std::string ProgramArgument(const Options& options, const std::string& typed,
                            bool mustExist = true);

// The failure of a command that printed what it could read of a program's logs: the days that
// could not be read whole, each named, in the one error line.
[[noreturn]] void FailForLogDays(const std::string& tp,
                                 const std::vector<atsreport::station::LogDayProblem>& days);

// The warning for a program file whose data ends before the document's last field.
void WarnEndedEarly(const std::string& file, std::uint64_t endedAt);
// The warning for a log database a command leaves out because its date part is no date (a
// station's copy of a day, "T@20240307 - Copy.mdb").
void WarnLeftOut(const std::string& file);

// The failure of a command that answered from such a file (printed after the answer).
[[noreturn]] void FailEndedEarly(const std::string& file, std::uint64_t endedAt);

// Messages the station layer returned with its answer: printed with the command's own (as
// warnings, or in its error line).
void Shown(const atsreport::station::Messages& messages);

} // namespace cli
