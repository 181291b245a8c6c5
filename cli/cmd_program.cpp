// atsreport program TP [--log]: what selecting a test program gives, as a report author checks
// it: model, loads, lamps, multi-UUT, released, the sequences and (--log) the test dates with
// their serial numbers. Values are the context's own, before the query functions' "at least 1".
#include "Command.h"
#include "Output.h"
#include "present/RecordJson.h"

#include "platform/FileSystem.h"
#include "station/Programs.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {
namespace {

struct ProgramArgs {
    std::string tp;
    bool log = false;
};

std::string Joined(const CStringList& list) {
    std::string out;
    for (const CString& s : list)
        out += (out.empty() ? "" : ", ") + s.str();
    return out;
}

// The first of the serial numbers that fit in `width` columns, with "…" when some are left out;
// at least one is shown. JSON has them all.
std::string FittedList(const CStringList& list, std::size_t width) {
    constexpr std::string_view kMore = ", …";
    std::string out;
    std::size_t used = 0;
    int left = list.GetCount();
    for (const CString& s : list) {
        const std::string text = ValidUtf8(s.view());
        const std::size_t separator = out.empty() ? 0 : 2;
        const std::size_t after = used + separator + DisplayWidth(text);
        // The last one needs no room for the ellipsis after it.
        if (!out.empty() && after + (left > 1 ? DisplayWidth(kMore) : 0) > width)
            return out + std::string(kMore);
        out += (out.empty() ? "" : ", ") + text;
        used = after;
        --left;
    }
    return out;
}

void PrintContext(const TpContext& c, bool releasedKnown) {
    auto yesNo = [](int b) { return std::string(b ? "yes" : "no"); };
    PrintTable({"TEST PROGRAM", c.name.str()},
               {{"source", c.fromLog ? "log databases" : "program file"},
                {"model", c.modelName.str()},
                {"loads", fmt::format("{}: {}", c.loadCount, Joined(c.loadNames))},
                {"lamps", std::to_string(c.lampCount)},
                {"multi-UUT", yesNo(c.multiUUT)},
                {"released", releasedKnown ? yesNo(c.released) : "?"}});
    std::vector<std::vector<std::string>> rows;
    for (const CTestSeqInfo& s : c.testSeqInfos)
        rows.push_back({std::to_string(s.seqNo), s.seqType == 1 ? "UUT test" : "pre-test",
                        std::to_string(s.order), s.name.str()});
    PrintGap();
    PrintTable({"SEQ NO", "TYPE", "ORDER", "TEST ITEM"}, rows);
    if (!c.fromLog)
        return;
    rows.clear();
    // Fitted to the terminal in the aligned form; CSV has every serial number.
    // The serial numbers get what the date and count columns leave, each with two blanks after.
    std::size_t dateWidth = 4, countWidth = 5;
    for (const TestDateEntry& d : c.testDates) {
        dateWidth = std::max(dateWidth, DisplayWidth(d.date.view()));
        countWidth = std::max(countWidth, std::to_string(d.serialNumbers.GetCount()).size());
    }
    constexpr std::size_t kLeast = 20;
    const std::size_t before = dateWidth + 2 + countWidth + 2;
    const std::size_t width = std::max(LineWidth(), before + kLeast) - before;
    for (const TestDateEntry& d : c.testDates)
        rows.push_back({d.date.str(), std::to_string(d.serialNumbers.GetCount()),
                        CurrentTableForm() == TableForm::Csv ? Joined(d.serialNumbers)
                                                             : FittedList(d.serialNumbers, width)});
    PrintGap();
    PrintTable({"DATE", "UNITS", "SERIAL NUMBERS"}, rows);
}

void RunProgram(const Options& options, ProgramArgs args) {
    args.tp = ProgramArgument(options, args.tp);
    // The selection needs the root only; the catalogues are not loaded.
    const atsreport::station::ProgramFacts facts =
        atsreport::station::ReadProgramFacts(StationOf(options), args.tp, args.log);
    // What the selection showed of the files in that folder says the same again.
    if (!facts.logFolderError.empty())
        throw CliError(facts.logFolderError);
    Shown(facts.messages);
    if (!facts.error.empty())
        throw CliError(facts.error);
    if (!facts.selected) {
        // The library says nothing of a program file it cannot open; what stands in its place
        // (a folder, a FIFO) is worth naming.
        std::string why;
        if (!args.log) {
            const std::string file = platform::MapToOsPath(
                atsreport::station::ProgramFilePath(StationOf(options), args.tp));
            const platform::EntryKind kind = platform::KindOfOsPath(file);
            if (kind != platform::EntryKind::Regular && kind != platform::EntryKind::Missing)
                why = ": " + file + ": " + platform::NotAFileText(kind);
        }
        throw CliError("test program \"" + args.tp + "\" could not be selected" + why);
    }
    const std::optional<std::uint64_t>& endedAt = facts.programFileEndedAt;
    if (options.json) {
        Json out = facts.context;
        out["complete"] = !endedAt;
        out["endedAt"] = endedAt ? Json(*endedAt) : Json(nullptr);
        if (!facts.userDbError.empty())
            out["released"] = nullptr;
        PrintJson(out);
    } else {
        PrintContext(facts.context, facts.userDbError.empty());
    }
    if (!facts.userDbError.empty())
        throw CliError(facts.userDbError);
    if (!facts.dayProblems.empty())
        FailForLogDays(args.tp, facts.dayProblems);
    if (endedAt)
        FailEndedEarly(
            platform::MapToOsPath(atsreport::station::ProgramFilePath(StationOf(options), args.tp)),
            *endedAt);
}

} // namespace

Command ProgramCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<ProgramArgs>();
    CLI::App* sub = app.add_subcommand(
        "program", "Select a test program and show its loads, lamps, sequences and test dates");
    sub->add_option("TP", args->tp, "Test program name (without .prg)")->required();
    sub->add_flag("--log", args->log,
                  "Read from the program's log databases (with test dates and serial numbers)");
    sub->footer("--json prints {\"name\", \"fromLog\", \"modelName\", \"loadCount\", "
                "\"lampCount\", \"multiUUT\", \"released\",\n\"loadNames\", \"testDates\": "
                "[{\"date\", \"serialNumbers\"}], \"testSeqInfos\": [{\"seqNo\", \"seqType\",\n"
                "\"order\", \"name\"}], \"complete\", \"endedAt\"}: \"endedAt\" is the byte where "
                "the data of a program\nfile that ends early stops, else null.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunProgram(options, *args); }, RootUse::Optional,
                   kQueryOptions | kStationOption | kCodePageOption};
}

} // namespace cli
