// atsreport programs: every test program a station knows, for a newcomer who knows no name yet.
#include "Command.h"
#include "Output.h"

#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "station/Programs.h"

#include <fmt/format.h>

#include <cstdio>

namespace cli {
namespace {

namespace st = atsreport::station;

// An empty date becomes JSON null, matching the footer's "YYYYMMDD or null"; the table prints the
// same empty string as a blank cell instead.
Json DateOrNull(const std::string& ymd) {
    return ymd.empty() ? Json(nullptr) : Json(ymd);
}

std::string YesNo(bool yes) {
    return yes ? "yes" : "no";
}

void RunPrograms(const Options& options) {
    // Names are rewritten in place to UTF-8 before anything prints them, so the stderr lines, the
    // table and the JSON all show a program under the same name.
    st::ProgramList list = st::ListPrograms(st::Station{options.root, options.station});
    // Names as a station's file system holds them, shown in its code page (--codepage) when they
    // are not UTF-8, as export sends them.
    for (st::ProgramInfo& p : list.programs)
        p.name = platform::NameAsUtf8(p.name);
    // Counts only each program's own messages and errors. Station-wide messages and left-out paths
    // are printed but not counted. For example, a program with two messages and an error adds 3.
    std::size_t damaged = 0;
    for (const st::Message& m : list.messages)
        std::fprintf(stderr, "atsreport: %s\n", WithOsPaths(st::OneLine(m), options.root).c_str());
    for (const st::ProgramInfo& p : list.programs) {
        // Each path that was left out for not being a date only gets a warning and does not count
        // toward the failure below.
        for (const std::string& path : p.notDates)
            WarnLeftOut(platform::MapToOsPath(path));
        for (const st::Message& m : p.messages) {
            std::fprintf(stderr, "atsreport: %s: %s\n", p.name.c_str(),
                         WithOsPaths(st::OneLine(m), options.root).c_str());
            ++damaged;
        }
        if (!p.error.empty()) {
            std::fprintf(stderr, "atsreport: %s: %s\n", p.name.c_str(),
                         WithOsPaths(p.error, options.root).c_str());
            ++damaged;
        }
    }
    // An unknown released state is null in JSON and "?" in the table; the dates pass through
    // DateOrNull for the same reason.
    if (options.json) {
        Json programs = Json::array();
        for (const st::ProgramInfo& p : list.programs)
            programs.push_back({{"name", p.name},
                                {"programFile", p.programFile},
                                {"released", p.released ? Json(*p.released) : Json(nullptr)},
                                {"logDays", p.logDays},
                                {"firstLogDate", DateOrNull(p.firstLogDate)},
                                {"lastLogDate", DateOrNull(p.lastLogDate)},
                                {"modelName", p.modelName}});
        PrintJson(Json{{"programs", programs}});
    } else {
        std::vector<std::vector<std::string>> rows;
        for (const st::ProgramInfo& p : list.programs)
            rows.push_back({p.name, YesNo(p.programFile), p.released ? YesNo(*p.released) : "?",
                            std::to_string(p.logDays), p.firstLogDate, p.lastLogDate, p.modelName});
        PrintTable(
            {"NAME", "PROGRAM FILE", "RELEASED", "LOG DAYS", "FIRST LOG", "LAST LOG", "MODEL"},
            rows);
    }
    // The failure comes only after the whole list is printed, so one damaged program never hides
    // the others. Three problems give "3 problem(s) reading the programs' files; every program is
    // listed".
    if (damaged > 0)
        throw CliError(fmt::format(
            "{} problem(s) reading the programs' files; every program is listed", damaged));
}

} // namespace

Command ProgramsCommand(CLI::App& app, const Options& options) {
    CLI::App* sub = app.add_subcommand(
        "programs", "Every test program the station knows: program files, log folders and the "
                    "user database's rows");
    sub->footer("--json prints {\"programs\": [{\"name\", \"programFile\", \"released\", "
                "\"logDays\", \"firstLogDate\",\n\"lastLogDate\", \"modelName\"}]}, released "
                "true/false/null and dates \"YYYYMMDD\" or null.");
    return Command{sub, atsreport::station::Access::Exclusive, [&options] { RunPrograms(options); },
                   RootUse::Optional, kQueryOptions | kCodePageOption};
}

} // namespace cli
