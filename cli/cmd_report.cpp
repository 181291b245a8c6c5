// atsreport report TP: what a test program did over a period (units, retests, first-pass and
// final yield, days, header statistics) as a table, JSON or a page. The figures come from
// station/Report.h; this file only parses the options and presents them.
#include "Command.h"
#include "Output.h"
#include "QueryArgs.h"
#include "ReportJson.h"
#include "ReportPage.h"

#include "db/Collation.h"
#include "station/Programs.h"
#include "station/Report.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace cli {
namespace {

namespace st = atsreport::station;

struct ReportArgs {
    std::string tp;
    std::string since, until;
    std::string result; // COLUMN=VALUE
    std::vector<std::string> vars;
    std::string html;
};

constexpr const char* kDefinitions =
    "Definitions: the source is [HeadInfoSet] of every log database of TP in the period (by the "
    "date in its\nname; files whose date part is no date, such as copies, are left out); each row "
    "is one test of the unit\nnamed by its [SerialNo]. Values are compared as DllGetHeaderVarValue "
    "formats them (a Yes/No\ncolumn passes with --result Passed=1); letter case counts.\n"
    "  units: distinct serial numbers; tests: rows. A unit's first test is its row with the "
    "lowest (log date,\n  [RetestTimes]), its last test the highest.\n"
    "  retested units: units with more than one test in the period.\n"
    "  first pass / final pass: units whose first / last test passed (with --result); yields are "
    "these over\n  units.\n"
    "  days: per log database, the tests logged that day and the units whose first test was that "
    "day.\n"
    "  vars: per --var over every test row: n numeric values, skipped (Null or not a number), "
    "mean,\n  stddev (sample, n - 1), min, max; with LO:HI the values out of range (below LO or "
    "above HI),\n  Cp = (HI - LO) / (6 stddev), Cpk = min(HI - mean, mean - LO) / (3 stddev), and "
    "a histogram.\n"
    "Exit status 1 when a log database could not be read (the report is made from the others), "
    "when no\nlog database of the period has a column named by --result or --var, or when the "
    "station does not\nknow TP (no program file, log folder or [Test Program] row).\n"
    "--json prints {\"testProgram\", \"since\", \"until\", \"logDays\", \"units\", \"tests\", "
    "\"retestedUnits\", \"firstPass\",\n\"finalPass\", \"firstPassYield\", \"finalYield\", "
    "\"days\": [{\"date\", \"tests\", \"units\", \"retestedUnits\",\n\"firstPass\", "
    "\"finalPass\"}], \"vars\": [{\"name\", \"n\", \"skipped\", \"mean\", \"stddev\", \"min\", "
    "\"max\", \"lo\", \"hi\",\n\"outOfRange\", \"cp\", \"cpk\", \"histogram\": [{\"from\", "
    "\"to\", \"count\"}]}], \"retested\": [{\"serialNo\", \"tests\",\n\"firstDate\", "
    "\"lastDate\"}], \"unreadable\": [{\"file\", \"error\"}]}.";

std::optional<std::string> Split(const std::string& text, char at, std::string& left,
                                 std::string& right) {
    const auto pos = text.find(at);
    if (pos == std::string::npos)
        return std::nullopt;
    left = text.substr(0, pos);
    right = text.substr(pos + 1);
    return left;
}

st::ReportSpec Spec(const ReportArgs& args) {
    st::ReportSpec spec;
    if (!args.result.empty()) {
        std::string column, value;
        Split(args.result, '=', column, value);
        spec.resultColumn = column;
        spec.passText = value;
    }
    for (const std::string& text : args.vars) {
        st::ReportVar var;
        std::string limits, lo, hi;
        if (!Split(text, '=', var.name, limits))
            var.name = text;
        else {
            Split(limits, ':', lo, hi);
            var.lo = st::ParseHeaderNumber(lo);
            var.hi = st::ParseHeaderNumber(hi);
        }
        spec.vars.push_back(std::move(var));
    }
    return spec;
}

// Option checks, so that a malformed value is a usage error (exit 2) found before any file is read.
std::string CheckResult(const std::string& text) {
    std::string column, value;
    if (!Split(text, '=', column, value) || column.empty())
        return "expects COLUMN=VALUE, not \"" + text + "\"";
    return "";
}

std::string CheckVar(const std::string& text) {
    std::string name, limits, lo, hi;
    if (!Split(text, '=', name, limits))
        return text.empty() ? "expects a column name" : "";
    if (name.empty())
        return "expects NAME or NAME=LO:HI, not \"" + text + "\"";
    if (!Split(limits, ':', lo, hi) || !st::ParseHeaderNumber(lo) || !st::ParseHeaderNumber(hi))
        return "expects limits LO:HI as numbers, not \"" + limits + "\"";
    if (*st::ParseHeaderNumber(lo) > *st::ParseHeaderNumber(hi))
        return "expects LO not above HI in \"" + limits + "\"";
    return "";
}

std::string Num(const std::optional<double>& v, const char* format = "{:.6g}") {
    return v ? fmt::format(fmt::runtime(format), *v) : "-";
}

std::string Count(const std::optional<std::uint64_t>& v) {
    return v ? std::to_string(*v) : "-";
}

std::string WithYield(const std::optional<std::uint64_t>& n, const std::optional<double>& yield) {
    if (!n)
        return "-";
    return yield ? fmt::format("{} ({:.1f} %)", *n, *yield * 100) : std::to_string(*n);
}

void PrintReportTable(const ReportArgs& args, const st::Report& report) {
    const st::ReportFigures& f = report.figures;
    const std::string period = args.since.empty() && args.until.empty()
                                   ? "all"
                                   : (args.since.empty() ? "..." : args.since) + " to " +
                                         (args.until.empty() ? "..." : args.until);
    PrintTable({"TEST PROGRAM", args.tp}, {{"period", period},
                                           {"log days", std::to_string(f.days.size())},
                                           {"units", std::to_string(f.units)},
                                           {"tests", std::to_string(f.tests)},
                                           {"retested units", std::to_string(f.retestedUnits)},
                                           {"first pass", WithYield(f.firstPass, f.firstPassYield)},
                                           {"final pass", WithYield(f.finalPass, f.finalYield)}});
    std::vector<std::vector<std::string>> days;
    for (const auto& d : f.days)
        days.push_back({d.date, std::to_string(d.tests), std::to_string(d.units),
                        std::to_string(d.retestedUnits), Count(d.firstPass), Count(d.finalPass)});
    PrintGap();
    PrintTable({"DATE", "TESTS", "UNITS", "RETESTED", "FIRST PASS", "FINAL PASS"}, days);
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

// The model as the program list gives it: from the program file, else [TPInfo].
std::string ModelName(const st::Station& station, const std::string& tp) {
    for (const st::ProgramInfo& p : st::ListPrograms(station).programs)
        if (db::EqualNoCase(p.name, tp))
            return p.modelName;
    return "";
}

void WritePage(const Options& options, const ReportArgs& args, const st::Report& report,
               const st::Station& station) {
    ReportPageInput page;
    page.testProgram = args.tp;
    page.modelName = ModelName(station, args.tp);
    page.station = st::StationName(options.root);
    page.since = args.since;
    page.until = args.until;
    if (!args.result.empty()) {
        page.resultColumn = args.result.substr(0, args.result.find('='));
        page.passText = args.result.substr(args.result.find('=') + 1);
    }
    for (const auto& u : report.unreadable)
        page.unreadable.push_back(ShownLogPath(u.day) + ": " + u.error);
    for (const auto& d : report.notDates)
        page.leftOut.push_back(ShownLogPath(d));
    page.figures = &report.figures;
    const std::string html = ReportPageHtml(page);
    std::ofstream out(args.html, std::ios::binary | std::ios::trunc);
    out << html;
    out.close();
    if (!out)
        throw CliError("cannot write the page to " + args.html);
}

void RunReport(const Options& options, ReportArgs args) {
    args.tp = ProgramArgument(options, args.tp);
    const st::Station station{options.root, options.station};
    st::ReportQuery query{args.since, args.until, Spec(args)};
    const st::Report report = st::ComputeReport(station, args.tp, query);
    // A typo in the name would otherwise read as a program that tested nothing.
    if (const std::string unknown = st::UnknownProgramError(report, args.tp); !unknown.empty())
        throw CliError(unknown);
    if (!report.missingColumns.empty())
        throw CliError("no log database of " + args.tp + " in the period has a column \"" +
                       report.missingColumns.front() + "\"");
    for (const auto& d : report.notDates)
        std::fprintf(stderr, "atsreport: warning: %s is left out: its date part is no date\n",
                     ShownLogPath(d).c_str());
    for (const auto& u : report.unreadable)
        std::fprintf(stderr, "atsreport: %s cannot be read: %s\n", ShownLogPath(u.day).c_str(),
                     WithOsPaths(u.error, options.root).c_str());
    if (options.json)
        PrintJson(ReportJson(args.tp, args.since, args.until, report));
    else
        PrintReportTable(args, report);
    if (!args.html.empty())
        WritePage(options, args, report, station);
    if (!report.unreadable.empty())
        throw CliError(fmt::format("{} log database(s) could not be read; the report leaves them "
                                   "out",
                                   report.unreadable.size()));
}

} // namespace

Command ReportCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<ReportArgs>();
    CLI::App* sub = app.add_subcommand(
        "report", "What a test program did over a period: units, retests, yield, header "
                  "statistics; as a table, JSON or an HTML page");
    sub->add_option("TP", args->tp, "Test program name")->required();
    sub->add_option("--since", args->since, "First log date (YYYYMMDD or YYYY-MM-DD, inclusive)")
        ->type_name("DATE")
        ->transform(DateOption());
    sub->add_option("--until", args->until, "Last log date (YYYYMMDD or YYYY-MM-DD, inclusive)")
        ->type_name("DATE")
        ->transform(DateOption());
    sub->add_option("--result", args->result,
                    "The header column that says whether a test passed, and its passing text")
        ->type_name("COLUMN=VALUE")
        ->check(CLI::Validator(CheckResult, ""));
    sub->add_option("--var", args->vars,
                    "A numeric header column to describe, with optional limits (repeatable)")
        ->type_name("NAME[=LO:HI]")
        ->check(CLI::Validator(CheckVar, ""));
    sub->add_option("--html", args->html, "Also write the report as one HTML page to FILE")
        ->type_name("FILE");
    sub->footer(kDefinitions);
    return Command{sub, [&options, args] { RunReport(options, *args); }, RootUse::Optional,
                   kQueryOptions | kCodePageOption};
}

} // namespace cli
