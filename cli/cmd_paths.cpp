// atsreport paths: every path the library composes for the root, and whether it exists: as found
// on disk, and as the library composes it.
#include "Command.h"
#include "Output.h"
#include "present/RecordJson.h"

#include "frame/Paths.h"
#include "platform/FileSystem.h"
#include "platform/Terminal.h"
#include "station/StationFiles.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace cli {
namespace {

struct PathsArgs {
    std::string tp;
};

// Lists the library's composed paths in a fixed order, then prints them as JSON, as a table, or as
// blocks of lines when the table is too wide for the terminal.
void RunPaths(const Options& options, PathsArgs args) {
    if (!args.tp.empty())
        args.tp = ProgramArgument(options, args.tp, false); // shows where it would be
    const frame::StationPaths composed = atsreport::station::FilesOf(StationOf(options)).paths;
    std::vector<std::pair<std::string, CString>> paths;
    paths.emplace_back("vector database", composed.VectorDb());
    // The test-item catalogues are numbered 1 to 6, one row each.
    for (int n = 1; n <= 6; ++n)
        paths.emplace_back("test-item catalogue " + std::to_string(n), composed.TestItemDb(n));
    paths.emplace_back("user database", composed.UserDb());
    // The program's own paths are listed only when --tp is given.
    if (!args.tp.empty()) {
        CString tp(args.tp);
        paths.emplace_back("program file", composed.ProgramFile(tp));
        paths.emplace_back("log folder", composed.LogFolder(tp));
        paths.emplace_back("test-info database", composed.TestInfoDb(tp));
        // The literal "{date}" stands in the composed name in place of a real date.
        paths.emplace_back("log database of a date", composed.LogDb(tp, "{date}"));
    }

    if (options.json) {
        Json list = Json::array();
        for (auto& [what, path] : paths)
            list.push_back({{"name", what},
                            {"path", path},
                            {"osPath", platform::MapToOsPath(path.view())},
                            {"exists", platform::PathExists(path.view())}});
        // Each JSON entry carries both the composed path and its OS form; "exists" is checked on
        // the composed path.
        PrintJson({{"root", composed.Root()}, {"paths", list}});
        return;
    }
    const std::vector<std::string> header = {"WHAT", "EXISTS", "PATH", "COMPOSED"};
    std::vector<std::vector<std::string>> rows;
    for (auto& [what, path] : paths)
        rows.push_back({what, platform::PathExists(path.view()) ? "yes" : "no",
                        ShownPath(path.view()), path.str()});
    // A terminal too narrow for the table gets each path as lines of its own, which fit unless
    // a path alone is wider.
    std::vector<std::size_t> widths;
    // Each column is as wide as its widest header or cell, measured in display width rather than
    // bytes.
    for (const std::string& h : header)
        widths.push_back(DisplayWidth(h));
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    // Two characters are counted between neighbouring columns: widths 4, 6, 30 and 30 give 70 plus
    // 6, which is 76.
    std::size_t tableWidth = 2 * (widths.size() - 1);
    for (std::size_t w : widths)
        tableWidth += w;
    // CSV output, and output that is not a terminal (zero or fewer columns), always gets the
    // table; only a terminal that is too narrow gets the line form.
    if (CurrentTableForm() == TableForm::Csv || platform::OutputTerminalColumns() <= 0 ||
        tableWidth <= LineWidth()) {
        PrintTable(header, rows);
        return;
    }
    // Each path prints as its name with "exists" or "missing", then the shown path and the
    // composed path on indented lines.
    for (const auto& row : rows)
        std::printf("%s (%s)\n  %s\n  composed: %s\n", row[0].c_str(),
                    row[1] == "yes" ? "exists" : "missing", ValidUtf8(row[2]).c_str(),
                    ValidUtf8(row[3]).c_str());
}

} // namespace

Command PathsCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<PathsArgs>();
    CLI::App* sub = app.add_subcommand("paths", "Show every path composed for the data root");
    sub->add_option("--tp", args->tp, "Test program name (without .prg)")->type_name("NAME");
    sub->footer("--json prints {\"root\", \"paths\": [{\"name\", \"path\", \"osPath\", "
                "\"exists\"}]}.");
    // Paths is the one command here that uses the root as composed by the library.
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunPaths(options, *args); }, RootUse::Composed};
}

} // namespace cli
