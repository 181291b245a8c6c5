// atsreport logs TP and atsreport unit TP SERIAL: which units a test program logged on which
// dates, and what one unit's first or last test logged in its header.
#include "Command.h"
#include "Output.h"
#include "QueryArgs.h"
#include "api/HeaderValue.h"
#include "present/RecordJson.h"
#include "present/ReportJson.h"

#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "station/Failure.h"
#include "station/Headers.h"
#include "station/Programs.h"

#include <algorithm>
#include <memory>

namespace cli {
namespace {

struct LogsArgs {
    std::string tp;
    std::string date;
    std::string serial;
};

struct UnitArgs {
    std::string tp;
    std::string serial;
    bool last = false;
    std::vector<std::string> vars;
};

// The days as JSON or a table (a day without units is a row of its own, as in JSON); with
// --serial, the table gives way to the answer alone: the unit's first log date ("" when it was
// not found, which prints nothing but CSV's header).
void PrintLogs(const Options& options, const LogsArgs& args,
               const std::vector<const TestDateEntry*>& shown, const std::string& firstLog) {
    if (options.json) {
        Json list = Json::array();
        for (const TestDateEntry* d : shown)
            list.push_back(*d);
        Json out = {{"testDates", list}};
        if (!args.serial.empty()) {
            out["serialNo"] = args.serial;
            out["firstLogDate"] = firstLog.empty() ? Json(nullptr) : Json(firstLog);
        }
        PrintJson(out);
        return;
    }
    if (!args.serial.empty()) {
        // As CSV the answer is a table of its own: a line of text is no CSV.
        if (CurrentTableForm() == TableForm::Csv) {
            std::vector<std::vector<std::string>> answer;
            if (!firstLog.empty())
                answer.push_back({args.serial, firstLog});
            PrintTable({"SERIAL NUMBER", "FIRST LOG DATE"}, answer);
        } else if (!firstLog.empty()) {
            std::printf("%s first logged on %s\n", ValidUtf8(args.serial).c_str(),
                        firstLog.c_str());
        }
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const TestDateEntry* d : shown) {
        const std::string date = platform::NameAsUtf8(d->date.view());
        if (d->serialNumbers.IsEmpty())
            rows.push_back({date, ""});
        for (const CString& s : d->serialNumbers)
            rows.push_back({date, s.str()});
    }
    PrintTable({"DATE", "SERIAL NUMBER"}, rows);
}

// What a selection from the logs builds; CliError when it cannot be selected.
atsreport::station::ProgramFacts FromLogs(const Options& options, const std::string& tp) {
    atsreport::station::ProgramFacts facts =
        atsreport::station::ReadProgramFacts(StationOf(options), tp, true);
    // What the selection showed of the files in that folder says the same again.
    if (!facts.logFolderError.empty())
        throw CliError(facts.logFolderError);
    Shown(facts.messages);
    if (!facts.error.empty())
        throw CliError(facts.error);
    if (!facts.selected)
        throw CliError("test program \"" + tp + "\" cannot be selected from its logs");
    return facts;
}

void RunLogs(const Options& options, LogsArgs args) {
    args.tp = ProgramArgument(options, args.tp);
    const atsreport::station::ProgramFacts facts = FromLogs(options, args.tp);
    const TpContext& context = facts.context;
    // The selection takes a station's copy of a day too; the logs are the days themselves.
    std::vector<std::string> notDates;
    for (const atsreport::station::LogDay& day :
         atsreport::station::LogDays(StationOf(options), args.tp))
        if (!day.isDate) {
            notDates.push_back(day.datePart);
            WarnLeftOut(platform::MapToOsPath(day.path));
        }
    auto isDate = [&](std::string_view datePart) {
        return std::find(notDates.begin(), notDates.end(), datePart) == notDates.end();
    };
    std::vector<const TestDateEntry*> shown;
    for (const TestDateEntry& d : context.testDates)
        if ((args.date.empty() || d.date.view() == args.date) && isDate(d.date.view()))
            shown.push_back(&d);
    std::vector<atsreport::station::LogDayProblem> problems;
    for (const atsreport::station::LogDayProblem& p : facts.dayProblems)
        if ((args.date.empty() || p.datePart == args.date) && isDate(p.datePart))
            problems.push_back(p);
    if (shown.empty() && problems.empty()) {
        std::string note = EmptyPeriodNote(options, args.tp, args.date, args.date);
        if (note.empty()) // a log database of the day that lists no unit
            note = platform::NameAsUtf8(args.tp) + " logged no unit on " + args.date;
        Shown({{"", note}});
    }
    // The first log database, in list order, that holds the unit.
    std::string firstLog;
    if (!args.serial.empty()) {
        for (const TestDateEntry& d : context.testDates)
            if (firstLog.empty() && isDate(d.date.view()) &&
                d.serialNumbers.Find(CString(args.serial)))
                firstLog = platform::NameAsUtf8(d.date.view());
        if (firstLog.empty() && problems.empty())
            throw CliError("unit \"" + args.serial + "\" is in no log database of " + args.tp);
    }
    PrintLogs(options, args, shown, firstLog);
    if (!problems.empty())
        FailForLogDays(args.tp, problems);
}

// A date the library answered as its own text, with the year in four digits as every date the
// tool prints (the library leaves years below 1000 unpadded, and hosts keep that answer).
std::string DateInFourDigits(const atsreport::station::UnitHeader& unit, const std::string& var,
                             std::string text) {
    const atsreport::station::HeaderField* field = unit.Find(var);
    if (!field || field->value.vt != VT_DATE || text != field->value.ToText().view())
        return text;
    std::string date;
    return AppendDateText(date, COleDateTime(field->value.date)) ? date : text;
}

void RunUnit(const Options& options, UnitArgs args) {
    args.tp = ProgramArgument(options, args.tp);
    namespace station = atsreport::station;
    const station::UnitHeader unit =
        station::ReadUnitHeader(StationOf(options), args.tp, args.serial, args.last);
    Shown(unit.messages);
    switch (unit.status) {
    case station::UnitStatus::Found:
        break;
    case station::UnitStatus::NoRetestRecord:
        throw station::NoRetestRecord(args.serial, args.tp);
    case station::UnitStatus::NoRow:
        throw station::NoHeaderRow(args.serial, platform::MapToOsPath(unit.path));
    case station::UnitStatus::Failed:
        throw CliError(unit.error);
    }
    std::vector<std::string> vars = args.vars;
    if (vars.empty())
        for (const station::HeaderField& f : unit.fields)
            vars.push_back(f.name);
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& v : vars) {
        std::string text;
        if (!unit.Text(v, text))
            throw CliError("no header variable \"" + v + "\" in [HeadInfoSet]");
        values.emplace_back(v, DateInFourDigits(unit, v, std::move(text)));
    }

    if (options.json) {
        std::vector<atsreport::present::HeaderValue> header;
        for (const auto& [name, text] : values) {
            // ModelName is the program's, not a column's: its value is the library's text.
            Json value = text;
            const station::HeaderField* field =
                name == ::api::kModelNameVar ? nullptr : unit.Find(name);
            if (field) {
                station::HeaderColumn column;
                column.type = field->type;
                column.kind = station::KindOfType(field->type);
                column.Append(field->value);
                value = atsreport::present::HeaderValueJson(column, 0);
            }
            header.push_back({name, text, std::move(value), field && field->value.IsNull()});
        }
        Json json = {{"serialNo", args.serial},
                     {"test", args.last ? "last" : "first"},
                     {"date", unit.date},
                     {"times", unit.times}};
        atsreport::present::PutHeader(json, header);
        PrintJson(json);
        return;
    }
    std::vector<std::vector<std::string>> rows;
    // CSV holds only tables, so the unit, date and test number are columns of every row there.
    if (CurrentTableForm() == TableForm::Csv) {
        for (const auto& [name, text] : values)
            rows.push_back({args.serial, unit.date, std::to_string(unit.times), name, text});
        PrintTable({"SERIAL NUMBER", "DATE", "TIMES", "VARIABLE", "VALUE"}, rows);
        return;
    }
    for (const auto& [name, text] : values)
        rows.push_back({name, text});
    PrintNote(args.serial + ", " + (args.last ? "last" : "first") + " test: " + unit.date +
              ", test number " + std::to_string(unit.times) + "\n");
    PrintTable({"VARIABLE", "VALUE"}, rows);
}

} // namespace

Command LogsCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<LogsArgs>();
    CLI::App* sub = app.add_subcommand(
        "logs", "The dates a test program logged results on, with the units tested each day");
    sub->add_option("TP", args->tp, "Test program name (without .prg)")->required();
    sub->add_option("--date", args->date, "Only this date (YYYYMMDD or YYYY-MM-DD)")
        ->type_name("DATE")
        ->transform(DateOption());
    sub->add_option("--serial", args->serial,
                    "The date of this unit's first log, instead of the days (--json: besides them)")
        ->type_name("S");
    sub->footer("--json prints {\"testDates\": [{\"date\", \"serialNumbers\"}]}, with --serial "
                "also \"serialNo\"\nand \"firstLogDate\". A date without logs is an empty "
                "answer, with a line on standard\nerror naming the first and last date TP logged "
                "on.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunLogs(options, *args); }, RootUse::Optional};
}

Command UnitCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<UnitArgs>();
    CLI::App* sub =
        app.add_subcommand("unit", "A unit's first (or last) test and the header values it logged");
    sub->add_option("TP", args->tp, "Test program name (without .prg)")->required();
    sub->add_option("SERIAL", args->serial, "Serial number of the unit")->required();
    sub->add_flag("--last", args->last, "The unit's last test instead of its first");
    sub->add_option("VAR", args->vars, "Header variables (default: every column of the day)");
    sub->footer(
        "--json prints {\"serialNo\", \"test\": \"first\"|\"last\", \"date\", \"times\", "
        "\"header\": {VAR: text},\n\"values\": {VAR: value}}. \"header\" holds each value as "
        "the library formats a header value\n(dates as \"YYYY-MM-DD HH:MM:SS\", Null as \"\"); "
        "\"values\" holds it typed (Null null, numbers as\nnumbers, dates as "
        "\"YYYY-MM-DDTHH:MM:SS\").");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args] { RunUnit(options, *args); }, RootUse::Optional};
}

} // namespace cli
