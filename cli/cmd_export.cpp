// atsreport export: loads a station's catalogue and logs into PostgreSQL (cli/export/).
#include "Command.h"
#include "Output.h"
#include "QueryArgs.h"

#include "export/Exporter.h"
#include "export/Interrupt.h"
#include "export/StationFiles.h"
#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "platform/OsPaths.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace cli {
namespace {

// The option values for export, filled in by the options declared in ExportCommand and read only
// once the command runs; since and tps stay empty when their options are not given.
struct ExportArgs {
    std::string to;
    std::string stationName;
    std::string since;
    std::vector<std::string> tps;
};

// Checks the root, builds the exporter's options from the arguments, runs the export, prints its
// summary as JSON or one line, and turns skipped files into a failing exit after the summary is
// out.
void RunExportCommand(const Options& options, const ExportArgs& args) {
    // With no root given, the current folder is the root.
    const std::string root = options.root.empty() ? "." : options.root;
    if (!platform::IsDirectory(root))
        throw CliError("no such folder: " + root);
    exporter::ExportOptions o;
    o.conninfo = args.to;
    o.root = platform::AbsoluteOsPath(root);
    // Trailing slashes are dropped, but a lone "/" is kept: "/data/st1//" becomes "/data/st1".
    while (o.root.size() > 1 && o.root.back() == '/')
        o.root.pop_back();
    // The name is in every row: the server takes it only as valid UTF-8.
    o.station = platform::NameAsUtf8(
        args.stationName.empty() ? atsreport::station::StationName(root) : args.stationName);
    // The name can still be empty after the root's name is taken as the default, so the user must
    // give one.
    if (o.station.empty())
        throw CliError("give the station a name: --station-name NAME");
    o.since = args.since; // "YYYYMMDD" by its option's transform
    for (const std::string& tp : args.tps) {
        // Each test program name is resolved before the export sees it, and the note below is
        // built from that resolved name.
        o.tps.push_back(ProgramArgument(options, tp, false));
        // A program named that logged nothing since then loads nothing: say which days it has.
        if (!o.since.empty())
            if (std::string note = EmptyPeriodNote(options, o.tps.back(), o.since, "");
                !note.empty())
                Shown({{"", note}});
    }
    // Progress goes to stderr only when stderr is a terminal; when it is piped or redirected, the
    // exporter gets nullptr.
    o.progress = isatty(fileno(stderr)) ? stderr : nullptr;

    exporter::ExportSummary s;
    try {
        s = exporter::RunExport(o);
    } catch (const exporter::Interrupted& e) {
        // An interrupt exits with 128 plus the signal number, so SIGINT (2) gives status 130.
        throw CliExit(128 + e.signal, e.what());
    }
    if (options.json) {
        PrintJson({{"station", o.station},
                   {"loaded", s.loaded},
                   {"unchanged", s.unchanged},
                   {"skipped", s.skipped},
                   {"rows", s.rows},
                   {"seconds", s.seconds},
                   {"problems", s.problems}});
    } else {
        std::printf("station %s: %d files loaded (%lld rows), %d unchanged, %d skipped, %.2f s\n",
                    ValidUtf8(o.station).c_str(), s.loaded, s.rows, s.unchanged, s.skipped,
                    s.seconds);
    }
    // The summary is already printed when this fails the command: "1 file could not be read", or
    // "3 files could not be read".
    if (s.skipped > 0)
        throw CliError(std::to_string(s.skipped) +
                       (s.skipped == 1 ? " file could not be read" : " files could not be read"));
}

} // namespace

Command ExportCommand(CLI::App& app, const Options& options) {
    // The arguments live in a shared_ptr because the run callback keeps them after this function
    // returns; options is captured by reference, so it must outlive the command.
    auto args = std::make_shared<ExportArgs>();
    CLI::App* sub = app.add_subcommand(
        "export", "Load the station's catalogue and logs into PostgreSQL (incrementally)");
    sub->add_option("--to", args->to, "PostgreSQL connection string or URI")
        ->required()
        ->type_name("CONNINFO");
    sub->add_option("--station-name", args->stationName,
                    "The station's name in the tables (default: the root folder's name)")
        ->type_name("NAME");
    sub->add_option("--since", args->since,
                    "Only log databases of this date or later (YYYYMMDD or YYYY-MM-DD)")
        ->type_name("DATE")
        ->transform(DateOption());
    sub->add_option("--tp", args->tps, "Only these test programs")->type_name("TP");
    sub->footer("A summary goes to standard output; --json prints it as {\"station\", \"loaded\", "
                "\"unchanged\",\n\"skipped\", \"rows\", \"seconds\", \"problems\"}.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunExportCommand(options, *args); }, RootUse::Optional,
                   kRootOption | kCodePageOption | kJsonOption};
}

} // namespace cli
