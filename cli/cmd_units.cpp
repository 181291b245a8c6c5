// atsreport units TP: one row per unit tested in a period, or per unit of the cohort first
// tested on some days with its later tests, and how each fared. The rows come from
// station/Report.h, where the report's own definitions live.
#include "Command.h"
#include "HelpFormatter.h"
#include "Output.h"
#include "QueryArgs.h"

#include "present/ReportJson.h"
#include "station/Report.h"

#include <cstdio>
#include <memory>

namespace cli {
namespace {

namespace st = atsreport::station;
using atsreport::present::UnitResultJson;

// The options the units command binds, kept as given; RunUnits checks them and turns them into a
// station::UnitQuery.
struct UnitsArgs {
    std::string tp;
    std::string since, until;
    // Split at its first colon in RunUnits: "20240101:20240105" gives both ends, and a single
    // "20240101" is both the start and the end.
    std::string firstTested; // DATE or DATE:DATE
    std::string result;      // COLUMN=VALUE
    bool failedFirst = false;
    // Passed unchanged into query.jobs; per the option's help, 0 means one log database read per
    // core.
    unsigned jobs = 0;
};

// Shown as the subcommand's help footer, followed by the JSON shape that UnitsCommand appends.
constexpr const char* kUnitsFooter =
    "Each row is one unit (serial number) with a test in the period. Its first test\n"
    "is its attempt 1 (the earliest row of [RetestTimes] 1) when that is in the\n"
    "period (cohort true), else its earliest row; its last test the highest by (log\n"
    "date, [RetestTimes], row order). With --first-tested the units are the cohort\n"
    "whose attempt 1 lies in those dates, and their later tests are seen up to\n"
    "--until (default: the last log day), so the fixes of the next days count.\n"
    "--failed-first keeps cohort units whose attempt 1 failed.\n"
    "Log databases whose date part is no date (copies) are left out. Exit status 1\n"
    "when a log database could not be read or a column named by --result is in none\n"
    "of them.";

// An absent value prints as an empty cell, so an unknown outcome stays apart from "no".
std::string YesNo(const std::optional<bool>& v) {
    return v ? (*v ? "yes" : "no") : "";
}

// An absent text prints as an empty cell; a present one is passed through ValidUtf8 before it
// reaches the table.
std::string Text(const std::optional<std::string>& v) {
    return v ? ValidUtf8(*v) : "";
}

// With --json each unit becomes one element of {"units": [...]}; otherwise each unit is one table
// row, in the order of results.units.
void PrintUnits(const Options& options, const st::UnitResults& results) {
    if (options.json) {
        Json list = Json::array();
        for (const st::UnitResult& u : results.units)
            list.push_back(UnitResultJson(u));
        PrintJson({{"units", list}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    // The twelve cells must stay in the order of the twelve headers given to PrintTable below.
    for (const st::UnitResult& u : results.units)
        rows.push_back({ValidUtf8(u.serialNo), u.firstDate, Text(u.firstTestTime),
                        std::to_string(u.tests),
                        u.firstAttempt ? std::to_string(*u.firstAttempt) : "", Text(u.firstResult),
                        YesNo(u.firstPassed), u.lastDate, Text(u.lastTestTime), Text(u.lastResult),
                        YesNo(u.lastPassed), u.cohort ? "yes" : "no"});
    PrintTable({"SERIAL NUMBER", "FIRST DATE", "FIRST TEST TIME", "TESTS", "FIRST ATTEMPT",
                "FIRST RESULT", "FIRST PASSED", "LAST DATE", "LAST TEST TIME", "LAST RESULT",
                "LAST PASSED", "COHORT"},
               rows);
}

// Every usage check runs before the station is opened, so a bad option fails without reading any
// log database.
void RunUnits(const Options& options, UnitsArgs args) {
    st::UnitQuery query;
    // With --first-tested the range's first day becomes query.since, which is why --since is
    // refused alongside it.
    if (!args.firstTested.empty()) {
        if (!args.since.empty())
            throw UsageError("--first-tested gives the period's start: it cannot go with --since");
        const std::size_t colon = args.firstTested.find(':');
        const std::string from = args.firstTested.substr(0, colon);
        const std::string to =
            colon == std::string::npos ? from : args.firstTested.substr(colon + 1);
        const std::optional<std::string> fromDate = ParseDateOption(from);
        const std::optional<std::string> toDate = ParseDateOption(to);
        if (!fromDate || !toDate)
            throw UsageError("--first-tested expects DATE or DATE:DATE (YYYYMMDD or YYYY-MM-DD), "
                             "not \"" +
                             args.firstTested + "\"");
        if (*toDate < *fromDate)
            throw UsageError("--first-tested: " + *toDate + " is before " + *fromDate);
        // The cohort's later tests are seen up to --until, so an --until before the cohort's last
        // day is refused.
        if (!args.until.empty() && args.until < *toDate)
            throw UsageError("--until " + args.until + " is before the end of --first-tested");
        // firstUntil bounds the days of attempt 1, while query.until bounds the later tests; an
        // empty until is left as it is for ComputeUnitResults.
        query.firstTested = true;
        query.since = *fromDate;
        query.firstUntil = *toDate;
    } else {
        query.since = args.since;
    }
    query.until = args.until;
    // In practice this applies only without --first-tested, since --since is refused with it.
    if (!args.since.empty() && !args.until.empty() && args.until < args.since)
        throw UsageError("--until " + args.until + " is before --since " + args.since);
    const ResultOption result = SplitResultOption(args.result);
    query.resultColumn = result.column;
    query.passText = result.passText;
    // Without a result column no test can be told to have failed, so --failed-first would have
    // nothing to go by.
    if (args.failedFirst && !query.resultColumn)
        throw UsageError("--failed-first needs --result COLUMN=VALUE to tell a failure");
    query.failedFirst = args.failedFirst;
    query.jobs = args.jobs;

    // The program name is resolved only after all option checks have passed.
    args.tp = ProgramArgument(options, args.tp);
    const st::Station station = StationOf(options);
    const st::UnitResults results = st::ComputeUnitResults(station, args.tp, query);
    // Warnings come before the rows; the last argument tells whether any unit was found.
    SayPeriodProblems(
        options, args.tp, query.since, query.until, results,
        st::PassTextWarning(query.resultColumn, query.passText, results.tests, results.resultTexts),
        !results.units.empty());
    PrintUnits(options, results);
    // Runs after printing, so the rows that could be read are still shown when a log database
    // could not be.
    FailForUnreadable(results, "list");
}

} // namespace

Command UnitsCommand(CLI::App& app, const Options& options) {
    // Held by a shared_ptr that the run lambda captures, so the fields CLI11 writes into outlive
    // this function; options is captured by reference and must outlive the Command.
    auto args = std::make_shared<UnitsArgs>();
    CLI::App* sub = app.add_subcommand(
        "units", "The units a test program tested in a period, one row each, with their first "
                 "and last test and result");
    sub->add_option("TP", args->tp, "Test program name")->required();
    AddPeriodOptions(*sub, args->since, args->until);
    sub->add_option("--first-tested", args->firstTested,
                    "Only the units whose attempt 1 lies in these log dates")
        ->type_name("DATE[:DATE]");
    AddResultOption(*sub, args->result);
    sub->add_flag("--failed-first", args->failedFirst,
                  "Only units whose attempt 1 failed (needs --result)");
    sub->add_option("--jobs", args->jobs,
                    "Log databases read at once (default 0: one per core); the rows are the same")
        ->type_name("N");
    // The JSON shape is wrapped to 80 columns before it is appended to the fixed footer.
    sub->footer(std::string(kUnitsFooter) + "\n" +
                WrapLines("--json prints {\"units\": [" + atsreport::present::UnitResultShape() +
                              "]} (TestTime null without the column).",
                          80));
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunUnits(options, *args); }, RootUse::Optional,
                   kQueryOptions | kCodePageOption};
}

} // namespace cli
