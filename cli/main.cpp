// atsreport: answers what a test program contains and what was logged when it ran.
#include "Command.h"
#include "HelpFormatter.h"
#include "Output.h"
#include "QueryArgs.h"

#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "platform/Utf8.h"
#include "station/Failure.h"
#include "station/Programs.h"
#include "station/Session.h"
#include "station/StationCatalogues.h"

#include <atsreport/Library.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace cli {
namespace {

// Every command, in the order --help lists them: one line each.
constexpr CommandSetup kCommands[] = {
    PathsCommand,     // paths
    ProgramsCommand,  // programs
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
    ReportCommand,    // report
    UnitsCommand,     // units
    ExportCommand,    // export
    ServeCommand,     // serve
};

// What the library showed while the running command worked.
atsreport::station::Messages g_shown;
// The station's catalogues, in the library from InitLibrary until the command ends.
std::optional<atsreport::station::CatalogueScope> g_catalogues;

// A message box as one line, as the library's default host prints it.
std::string ShownLine(const atsreport::station::Message& m) {
    return m.caption.empty() ? "atsreport: " + atsreport::station::OneLine(m)
                             : atsreport::station::OneLine(m);
}

// Throws CliError unless the root the command reads holds a station's folders.
void CheckRoot(const Options& options) {
    std::optional<atsreport::station::Failure> failure =
        atsreport::station::RootFailure(StationOf(options));
    if (!failure)
        return;
    if (!options.rootGiven)
        throw CliError("the current folder is no station's data root (it holds none of Data, "
                       "Program, Log): give one with --root DIR");
    throw *failure;
}

// The exit status of a failure the station layer typed.
int ExitStatusOf(atsreport::station::FailureKind kind) {
    return kind == atsreport::station::FailureKind::Usage ? 2 : 1;
}

bool ReadsRoot(RootUse use, const Options& options) {
    return use == RootUse::Optional || (use == RootUse::IfGiven && options.rootGiven);
}

// Runs a command with the library's message boxes collected; returns the exit status. A failure
// is one line: the command's error, then what the library showed, if anything.
int RunCommand(const Command& command, const Options& options) {
    std::string error;
    int status = 0;
    {
        atsreport::station::MessageScope scope(g_shown, command.access);
        try {
            CheckPeriod(*command.sub);
            if (options.csv && !(command.globals & kCsvOption))
                throw UsageError(command.sub->get_name() +
                                 " prints no table: --csv does not apply");
            if (ReadsRoot(command.root, options))
                CheckRoot(options);
            command.run();
            if (command.root == RootUse::Composed)
                CheckRoot(options);
        } catch (const UsageError& e) {
            error = e.what();
            status = 2;
        } catch (const CliExit& e) {
            error = e.what();
            status = e.status;
        } catch (const atsreport::station::Failure& e) {
            error = e.what();
            status = ExitStatusOf(e.kind);
        } catch (...) {
            error = atsreport::station::FailureText();
            status = 1;
        }
        g_catalogues.reset();
    }
    std::fflush(stdout);
    if (status == 0) {
        for (const atsreport::station::Message& m : g_shown)
            std::fprintf(stderr, "%s\n", WithOsPaths(ShownLine(m), options.root).c_str());
        return 0;
    }
    if (!g_shown.empty())
        error += ": " + atsreport::station::Joined(g_shown);
    std::fprintf(stderr, "atsreport: %s\n", WithOsPaths(error, options.root).c_str());
    return status;
}

// The global options, bound wherever they are given: before the command (to the application) or
// after it (to the command, whose --help then lists the ones it uses).
struct GlobalBindings {
    Options& options;
    std::string& codePage;
    std::vector<CLI::Option*> root, station; // each place --root and --station can be given
};

void AddGlobalOptions(CLI::App& app, GlobalBindings& b, unsigned which) {
    if (which & kRootOption)
        b.root.push_back(app.add_option("--root", b.options.root, "Data root of a test station")
                             ->type_name("DIR"));
    if (which & kStationOption)
        b.station.push_back(
            app.add_option("--station", b.options.station, "Station (test system) number"));
    if (which & kCodePageOption)
        app.add_option(
               "--codepage", b.codePage,
               "Code page of the stations' 8-bit text in .prg files and of the file names that are "
               "not UTF-8, as export sends them and programs and logs print them (e.g. CP936)")
            ->type_name("NAME");
    if (which & kJsonOption)
        app.add_flag("--json", b.options.json, "Print JSON instead of tables");
    if (which & kCsvOption)
        app.add_flag(
            "--csv", b.options.csv,
            "Print tables as CSV (RFC 4180) under a header row, values as --json has them; a "
            "database Null is an empty field, an empty text \"\"");
}

bool AnyGiven(const std::vector<CLI::Option*>& places) {
    for (const CLI::Option* o : places)
        if (o->count() > 0)
            return true;
    return false;
}

// The command names, those nearest to `word` first (ties, and every name for an empty word, in
// --help's order), comma separated.
std::string CommandsNearest(std::string_view word, const std::vector<Command>& commands) {
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const Command& c : commands)
        ranked.emplace_back(word.empty() ? 0
                                         : platform::EditDistanceNoCase(word, c.sub->get_name()),
                            c.sub->get_name());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::string out;
    for (const auto& [distance, name] : ranked)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// Where the command word stands among the arguments: the first one that is neither a global
// option nor the value of one. args.size() when there is none.
std::size_t CommandWordAt(const std::vector<std::string>& args) {
    constexpr std::string_view kTakesValue[] = {"--root", "--station", "--codepage"};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.empty() || a[0] != '-')
            return i;
        if (std::find(std::begin(kTakesValue), std::end(kTakesValue), a) != std::end(kTakesValue))
            ++i;
    }
    return args.size();
}

// The parser's own messages, one line each, in the tool's voice.
std::string ParseFailure(const CLI::App* app, const CLI::Error& e) {
    std::string usage = "atsreport";
    for (const CLI::App* sub : app->get_subcommands())
        usage += " " + sub->get_name();
    return "atsreport: " + std::string(e.what()) + " (see " + usage + " --help)\n";
}

} // namespace

atsreport::station::Station StationOf(const Options& options) {
    // One value for the run, so that its catalogues are read once whoever asks for them.
    static atsreport::station::Station station;
    if (station.root != options.root || station.id != options.station)
        station = {options.root, options.station};
    return station;
}

void Shown(const atsreport::station::Messages& messages) {
    g_shown.insert(g_shown.end(), messages.begin(), messages.end());
}

std::string ProgramArgument(const Options& options, const std::string& typed, bool mustExist) {
    namespace st = atsreport::station;
    const st::Station station = StationOf(options);
    st::ProgramName resolved = st::ResolveProgramName(station, typed);
    if (!resolved.error.empty())
        throw CliError(resolved.error);
    if (mustExist)
        if (std::string error = st::NoSuchProgram(station, typed, resolved); !error.empty())
            throw CliError(error);
    return std::move(resolved.name);
}

void WarnEndedEarly(const std::string& file, std::uint64_t endedAt) {
    g_shown.push_back({"", "warning: " + atsreport::station::EndedEarlyText(file, endedAt)});
}

void WarnLeftOut(const std::string& file) {
    std::fprintf(stderr, "atsreport: warning: %s\n",
                 atsreport::station::LeftOutNoDate(platform::NameAsUtf8(file)).c_str());
}

void FailEndedEarly(const std::string& file, std::uint64_t endedAt) {
    throw CliError(file + ": the data ends at byte " + std::to_string(endedAt) +
                   ", before the document's last field; the answer lacks what the file did not "
                   "hold");
}

void FailForLogDays(const std::string& tp,
                    const std::vector<atsreport::station::LogDayProblem>& days) {
    for (const atsreport::station::LogDayProblem& d : days)
        g_shown.push_back({"", d.text});
    throw CliError(days.size() == 1
                       ? "a log database of " + tp + " could not be read; the answer lacks it"
                       : std::to_string(days.size()) + " log databases of " + tp +
                             " could not be read; the answer lacks them");
}

void InitLibrary(const Options& options, bool loadCatalogues) {
    if (options.stationGiven)
        DllInitATSId(options.station);
    if (!loadCatalogues)
        return;
    g_catalogues.emplace(StationOf(options));
    for (const atsreport::station::CatalogueProblem& p : g_catalogues->Problems())
        g_shown.push_back({"", "warning: " + p.text});
}

} // namespace cli

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    cli::Options options;
    CLI::App app{"Reads the test programs and logs of an automated test system."};
    app.name("atsreport");
    // Before the commands are added: each takes the application's formatter.
    app.formatter(std::make_shared<cli::HelpFormatter>());
    app.set_version_flag("--version", std::string("atsreport ") + ATSREPORT_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    app.failure_message(cli::ParseFailure);
    std::string codePage;
    cli::GlobalBindings globals{options, codePage, {}, {}};
    cli::AddGlobalOptions(app, globals,
                          cli::kRootOption | cli::kStationOption | cli::kCodePageOption |
                              cli::kJsonOption | cli::kCsvOption);
    std::vector<cli::Command> commands;
    for (cli::CommandSetup setup : cli::kCommands) {
        commands.push_back(setup(app, options));
        cli::AddGlobalOptions(*commands.back().sub, globals, commands.back().globals);
    }
    // Set after the commands were added, which would otherwise each inherit it.
    app.footer("The data root (--root, else the current folder) is a station's folder holding\n"
               "Data\\Db\\ (catalogues, UserManage.mdb), Program\\ (<tp>.prg files) and\n"
               "Log\\<tp>\\ (TestInfo.mdb, <tp>@<YYYYMMDD>.mdb); names are matched ignoring "
               "letter case.\n"
               "Each command prints a table for people, CSV with --csv, or one JSON document "
               "with\n--json. Global options go before or after the command. Dates are given as "
               "YYYYMMDD\nor YYYY-MM-DD.\n"
               "Exit status: 0 answered; 1 not (why is on standard error; what was printed "
               "before\nstays); 2 a usage error. Each command explains itself: atsreport COMMAND "
               "--help.");

    // "help [COMMAND]" is "[COMMAND] --help".
    if (std::size_t at = cli::CommandWordAt(args); at < args.size() && args[at] == "help") {
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(at));
        args.emplace_back("--help");
    }
    if (std::size_t at = cli::CommandWordAt(args); at < args.size()) {
        const bool known = std::any_of(commands.begin(), commands.end(), [&](const auto& c) {
            return c.sub->get_name() == args[at];
        });
        if (!known) {
            std::fprintf(stderr, "atsreport: unknown command '%s'; the commands are: %s\n",
                         args[at].c_str(), cli::CommandsNearest(args[at], commands).c_str());
            return 2;
        }
    }

    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::RequiredError& e) {
        if (!app.get_subcommands().empty()) {
            app.exit(e);
            return 2;
        }
        std::fprintf(stderr, "atsreport: a command is required; the commands are: %s\n",
                     cli::CommandsNearest("", commands).c_str());
        return 2;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    options.rootGiven = cli::AnyGiven(globals.root);
    options.stationGiven = cli::AnyGiven(globals.station);
    if (options.json && options.csv) {
        std::fprintf(stderr, "atsreport: --json and --csv cannot go together\n");
        return 2;
    }
    cli::SetTableForm(options.csv ? cli::TableForm::Csv : cli::TableForm::Aligned);
    if (!codePage.empty() && !DllSetCodePage(CString(codePage))) {
        std::fprintf(stderr, "atsreport: unknown code page \"%s\"\n", codePage.c_str());
        return 2;
    }
    for (const auto& command : commands)
        if (command.sub->parsed())
            return cli::RunCommand(command, options);
    return 0;
}
