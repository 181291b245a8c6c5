// atsreport report TP: what a test program did over a period (units, retests, first-pass and
// final yield, days, header statistics) as a table, JSON or a page. The figures come from
// station/Report.h; this file only parses the options and presents them.
#include "Command.h"
#include "HelpFormatter.h"
#include "Output.h"
#include "QueryArgs.h"

#include "present/ReportJson.h"
#include "present/ReportPage.h"
#include "station/Programs.h"
#include "station/Report.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace cli {
namespace {

namespace st = atsreport::station;
using atsreport::present::ReportPageHtml;
using atsreport::present::ReportPageInput;
using atsreport::present::UnitResultJson;
using atsreport::station::ShownLogPath;

// result holds the raw COLUMN=VALUE text. html is empty for no page, and "-" means the page goes
// to standard output. jobs 0 means one reader per core.
struct ReportArgs {
    std::string tp;
    std::string since, until;
    std::string result; // COLUMN=VALUE
    std::vector<std::string> vars;
    std::string html;
    unsigned jobs = 0;
};

// Text only: it is printed in the help footer ahead of the JSON shape and takes no part in
// computing any figure.
constexpr const char* kDefinitions =
    "Definitions: the source is [HeadInfoSet] of every log database of TP in the\n"
    "period (by the date in its name; copies such as \"T@20240307 - Copy.mdb\" are\n"
    "left out); each row is one test of the unit named by its [SerialNo], and\n"
    "[RetestTimes] is the test's running number for that unit (1 = its first test).\n"
    "Result values compare as the library formats them (a Yes/No column passes with\n"
    "--result Passed=1); letter case counts.\n"
    "  units: distinct serial numbers; tests: rows. first tested (the cohort):\n"
    "  units with a row of [RetestTimes] 1 in the period; the earliest such row (by\n"
    "  log date, then row order) is the unit's attempt 1. Carried in: the other\n"
    "  units (first tested before the period, or [RetestTimes] Null).\n"
    "  first pass: cohort units whose attempt 1 passed; second pass: whose attempt\n"
    "  1 or 2 passed; final pass: whose last test in the period (log date,\n"
    "  [RetestTimes], row order) passed. Yields are these over first tested.\n"
    "  Carried in passed: carried-in units whose last test passed. Retested units:\n"
    "  cohort units with more than one test.\n"
    "  days: per log database, its tests, and the cohort units whose attempt 1 is\n"
    "  in it. A day's first tested and first pass do not depend on the period; its\n"
    "  second pass, final pass and retested units see retests up to --until only.\n"
    "  vars: per --var over every test row: n numeric values, skipped (Null or not\n"
    "  a number), mean, stddev (sample, n - 1), min, max; with LO:HI the values out\n"
    "  of range, Cp = (HI - LO) / (6 stddev), Cpk = min(HI - mean, mean - LO) / (3\n"
    "  stddev), a histogram.\n"
    "Exit status 1 when a log database could not be read (the report is made from\n"
    "the others), when no log database of the period has a column named by --result\n"
    "or --var, or when the station does not know TP. A --result value no test holds\n"
    "is a warning.";

// Splits at the first `at`; when `at` is absent it returns nullopt and leaves both outputs
// untouched. The result is engaged even when the left part is empty, so callers test whether the
// separator is present, not whether a name is. For example, "Volt=1.5:2.5" at '=' gives left
// "Volt" and right "1.5:2.5".
std::optional<std::string> Split(const std::string& text, char at, std::string& left,
                                 std::string& right) {
    const auto pos = text.find(at);
    if (pos == std::string::npos)
        return std::nullopt;
    left = text.substr(0, pos);
    right = text.substr(pos + 1);
    return left;
}

// Each --var becomes one ReportVar in the given order. Without '=', the whole text is the name and
// there are no limits; "Volt=1.5:2.5" gives name Volt, lo 1.5 and hi 2.5.
st::ReportSpec Spec(const ReportArgs& args) {
    st::ReportSpec spec;
    const ResultOption result = SplitResultOption(args.result);
    spec.resultColumn = result.column;
    spec.passText = result.passText;
    for (const std::string& text : args.vars) {
        st::ReportVar var;
        std::string limits, lo, hi;
        if (!Split(text, '=', var.name, limits))
            var.name = text;
        else {
            // The result is ignored because CheckVar, run by CLI11 while parsing, has already
            // required the colon and two numbers.
            Split(limits, ':', lo, hi);
            var.lo = st::ParseHeaderNumber(lo);
            var.hi = st::ParseHeaderNumber(hi);
        }
        spec.vars.push_back(std::move(var));
    }
    return spec;
}

// Option check, so that a malformed value is a usage error (exit 2) found before any file is read.
std::string CheckVar(const std::string& text) {
    // Returns "" for a valid value and a message otherwise, which CLI11's Validator turns into a
    // usage error. "Volt" passes and so does "V=2:2". "" fails for having no name, "=1:2" for an
    // empty name, "V=1" for having no colon, and "V=3:1" because LO is above HI.
    std::string name, limits, lo, hi;
    if (!Split(text, '=', name, limits))
        return text.empty() ? "expects a column name" : "";
    if (name.empty())
        return "expects NAME or NAME=LO:HI, not \"" + text + "\"";
    // The short-circuit checks guarantee that both parses succeeded, so the dereferences on the
    // next test are engaged.
    if (!Split(limits, ':', lo, hi) || !st::ParseHeaderNumber(lo) || !st::ParseHeaderNumber(hi))
        return "expects limits LO:HI as numbers, not \"" + limits + "\"";
    if (*st::ParseHeaderNumber(lo) > *st::ParseHeaderNumber(hi))
        return "expects LO not above HI in \"" + limits + "\"";
    return "";
}

// In CSV every field holds one value, unrounded as JSON has it; the aligned table rounds.
bool Csv() {
    // The form is read at every call, so Num and Count follow whichever form is current while a
    // table is built.
    return CurrentTableForm() == TableForm::Csv;
}

// A missing value prints "" in CSV and "-" in the aligned table. For 0.123456789, CSV gets fmt's
// shortest round-trip text "0.123456789", while the default aligned format gives "0.123457".
std::string Num(const std::optional<double>& v, const char* format = "{:.6g}") {
    if (!v)
        return Csv() ? "" : "-";
    return Csv() ? fmt::format("{}", *v) : fmt::format(fmt::runtime(format), *v);
}

// Same empty-versus-dash rule as Num, for counts.
std::string Count(const std::optional<std::uint64_t>& v) {
    return v ? std::to_string(*v) : (Csv() ? "" : "-");
}

// Used only for the aligned table, so the missing case is always "-". A count of 47 with yield
// 0.94 prints "47 (94.0 %)"; a count without a yield prints the count alone.
std::string WithYield(const std::optional<std::uint64_t>& n, const std::optional<double>& yield) {
    if (!n)
        return "-";
    return yield ? fmt::format("{} ({:.1f} %)", *n, *yield * 100) : std::to_string(*n);
}

void PrintReportTable(const ReportArgs& args, const st::Report& report) {
    const st::ReportFigures& f = report.figures;
    // With neither bound the period is "all". With only --since 20240301 it is "20240301 to ...".
    const std::string period = args.since.empty() && args.until.empty()
                                   ? "all"
                                   : (args.since.empty() ? "..." : args.since) + " to " +
                                         (args.until.empty() ? "..." : args.until);
    std::vector<std::vector<std::string>> summary = {
        {"period", period},
        {"log days", std::to_string(f.days.size())},
        {"units", std::to_string(f.units)},
        {"tests", std::to_string(f.tests)},
        {"first tested", std::to_string(f.firstTested)},
        {"carried in", std::to_string(f.carriedIn)},
        {"retested units", std::to_string(f.retestedUnits)}};
    // CSV puts counts and yields in rows of their own so each field holds one value; the aligned
    // form joins each count with its yield on one row.
    if (Csv()) {
        summary.insert(summary.end(), {{"first pass", Count(f.firstPass)},
                                       {"second pass", Count(f.secondPass)},
                                       {"final pass", Count(f.finalPass)},
                                       {"carried in passed", Count(f.carriedInPassed)},
                                       {"first-pass yield", Num(f.firstPassYield)},
                                       {"second-pass yield", Num(f.secondPassYield)},
                                       {"final yield", Num(f.finalYield)}});
    } else {
        summary.insert(summary.end(), {{"first pass", WithYield(f.firstPass, f.firstPassYield)},
                                       {"second pass", WithYield(f.secondPass, f.secondPassYield)},
                                       {"final pass", WithYield(f.finalPass, f.finalYield)},
                                       {"carried in passed", Count(f.carriedInPassed)}});
    }
    PrintTable({"TEST PROGRAM", args.tp}, summary);
    std::vector<std::vector<std::string>> days;
    // Per-day pass counts are optional and go through Count, so a day without them shows "-" (or
    // an empty field in CSV).
    for (const auto& d : f.days)
        days.push_back({d.date, std::to_string(d.tests), std::to_string(d.firstTested),
                        std::to_string(d.retestedUnits), Count(d.firstPass), Count(d.secondPass),
                        Count(d.finalPass)});
    PrintGap();
    PrintTable(
        {"DATE", "TESTS", "FIRST TESTED", "RETESTED", "FIRST PASS", "SECOND PASS", "FINAL PASS"},
        days);
    // The variable table is left out entirely when the figures carry no variables.
    if (f.vars.empty())
        return;
    std::vector<std::vector<std::string>> vars;
    for (const auto& v : f.vars)
        vars.push_back({v.name, std::to_string(v.n), std::to_string(v.skipped), Num(v.mean),
                        Num(v.stddev, "{:.4g}"), Num(v.min), Num(v.max), Num(v.lo), Num(v.hi),
                        Count(v.outOfRange), Num(v.cp, "{:.2f}"), Num(v.cpk, "{:.2f}")});
    PrintGap();
    PrintTable({"VARIABLE", "N", "SKIPPED", "MEAN", "STDDEV", "MIN", "MAX", "LO", "HI",
                "OUT OF RANGE", "CP", "CPK"},
               vars);
}

void WritePage(const Options& options, const ReportArgs& args, const st::Report& report,
               const st::Station& station) {
    ReportPageInput page;
    page.testProgram = args.tp;
    page.modelName = st::ProgramModelName(station, args.tp);
    page.station = st::StationName(options.root);
    page.since = args.since;
    page.until = args.until;
    if (!args.result.empty()) {
        // Split at the first '=', so "Result=Passed=1" gives column "Result" and pass text
        // "Passed=1".
        page.resultColumn = args.result.substr(0, args.result.find('='));
        page.passText = args.result.substr(args.result.find('=') + 1);
    }
    for (const auto& u : report.unreadable)
        page.unreadable.push_back(ShownLogPath(u.day) + ": " + u.error);
    for (const auto& d : report.notDates)
        page.leftOut.push_back(ShownLogPath(d));
    // The page refers to report's figures without copying them. This works because the HTML is
    // built while report is still in scope.
    page.figures = &report.figures;
    const std::string html = ReportPageHtml(page).Str();
    // "-" writes the page's bytes alone to standard output. The flush sends them out before any
    // later error message.
    if (args.html == "-") {
        std::fwrite(html.data(), 1, html.size(), stdout);
        std::fflush(stdout);
        return;
    }
    // Binary mode writes the HTML bytes unchanged.
    std::FILE* out = std::fopen(args.html.c_str(), "wb");
    if (out == nullptr)
        throw CliError("cannot write the page to " + args.html + ": " + std::strerror(errno));
    const bool written = std::fwrite(html.data(), 1, html.size(), out) == html.size();
    // errno is saved straight after fwrite because fclose may overwrite it. A short write reports
    // fwrite's error, and a failing close after a full write reports fclose's.
    const int writeError = errno;
    if (std::fclose(out) != 0 || !written)
        throw CliError("cannot write the page to " + args.html + ": " +
                       std::strerror(written ? errno : writeError));
}

void RunReport(const Options& options, ReportArgs args) {
    // With "-", the page is the only thing on standard output, and RunReport skips the table and
    // JSON. Asking for --json or --csv as well is therefore refused before anything is read.
    if (args.html == "-" && (options.json || options.csv))
        throw UsageError("--html - writes the page to standard output: it cannot go with " +
                         std::string(options.json ? "--json" : "--csv"));
    args.tp = ProgramArgument(options, args.tp);
    const st::Station station{options.root, options.station};
    st::ReportQuery query{args.since, args.until, Spec(args), args.jobs};
    const st::Report report = st::ComputeReport(station, args.tp, query);
    // Warnings are given before any output. The pass-text warning is judged from the number of
    // tests and the result texts the figures collected.
    SayPeriodProblems(options, args.tp, args.since, args.until, report,
                      st::PassTextWarning(query.spec.resultColumn, query.spec.passText,
                                          report.figures.tests, report.figures.resultTexts),
                      !report.figures.days.empty());
    // With --html - the page is the answer on standard output.
    if (args.html != "-") {
        if (options.json)
            PrintText(atsreport::present::ReportJsonText(args.tp, args.since, args.until, report));
        else
            PrintReportTable(args, report);
    }
    // With a FILE, the page is written after the table or JSON, so both appear.
    if (!args.html.empty())
        WritePage(options, args, report, station);
    // This comes last so every output is already written when an unreadable log database sets the
    // exit status.
    FailForUnreadable(report, "report");
}

} // namespace

Command ReportCommand(CLI::App& app, const Options& options) {
    // The arguments are shared between CLI11's bindings and the run lambda, so they outlive this
    // function. RunReport receives a copy, so rewriting tp there leaves the parsed value
    // untouched.
    auto args = std::make_shared<ReportArgs>();
    CLI::App* sub = app.add_subcommand(
        "report", "What a test program did over a period: units, retests, yield, header "
                  "statistics; as a table, JSON or an HTML page");
    sub->add_option("TP", args->tp, "Test program name")->required();
    AddPeriodOptions(*sub, args->since, args->until);
    AddResultOption(*sub, args->result);
    sub->add_option("--var", args->vars,
                    "A numeric header column to describe, with optional limits (repeatable)")
        ->type_name("NAME[=LO:HI]")
        ->check(CLI::Validator(CheckVar, ""));
    sub->add_option("--html", args->html,
                    "Also write the report as one HTML page to FILE (- : the page alone, on "
                    "standard output)")
        ->type_name("FILE");
    sub->add_option("--jobs", args->jobs,
                    "Log databases read at once (default 0: one per core); the figures are the "
                    "same")
        ->type_name("N");
    // Only the JSON shape is wrapped to 80 columns; kDefinitions carries its own line breaks.
    sub->footer(std::string(kDefinitions) + "\n" +
                WrapLines("--json prints " + atsreport::present::ReportShape() + ".", 80));
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunReport(options, *args); }, RootUse::Optional,
                   kQueryOptions | kCodePageOption};
}

} // namespace cli
