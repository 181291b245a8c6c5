/*
 * Implements the pieces the query commands share. Date options are turned into "YYYYMMDD" by a
 * CLI11 transform while parsing, so CheckPeriod and EmptyPeriodNote can compare dates as plain
 * text. Around a command's answer, SayPeriodProblems runs before it: it throws for an unknown
 * program or a missing column and otherwise writes to standard error. FailForUnreadable runs after
 * the answer. The shape of --result is checked while parsing, and SplitResultOption splits it
 * later. The listing functions print either JSON under one key or a table through PrintTable, as
 * options.json chooses.
 */
#include "QueryArgs.h"

#include "present/ReportJson.h"

#include "Command.h"
#include "present/RecordJson.h"

#include "station/Failure.h"
#include "station/Programs.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>

#include "platform/Charset.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace cli {

using atsreport::present::DataTypeName;

using atsreport::present::JsonList;

namespace {

// The eight digits of either form, whatever day they name; "" for any other text.
std::string DateDigits(std::string_view text) {
    // Starts as the text itself, so "20240115" passes unchanged; only the dashed form is rebuilt,
    // "2024-01-15" becoming "20240115". Only the two dash positions are checked here; the digit
    // test below catches anything else.
    std::string digits(text);
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                 std::string(text.substr(8, 2));
    // Anything not eight digits, such as "2024-1-15" (nine characters, no dashes at 4 and 7),
    // gives "". Whether the digits name a real day is left to the caller.
    if (digits.size() != 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "";
    return digits;
}

// Expects eight characters, as the transformed option values are: "20240301" gives "2024-03-01".
std::string Dashed(const std::string& ymd) {
    return ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
}

} // namespace

std::optional<std::string> ParseDateOption(std::string_view text) {
    std::string digits = DateDigits(text);
    // DateDigits accepts "20240230"; this check rejects it, so only days the calendar has get
    // through.
    if (!atsreport::station::IsYmdDate(digits))
        return std::nullopt;
    return digits;
}

CLI::Validator DateOption() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // On success the value is rewritten in place, so the bound string holds the
            // eight-digit form. The two errors are told apart by DateDigits: "2024-02-30" has the
            // digits but no such day, while "March 1" gets the message naming both forms.
            const std::optional<std::string> date = ParseDateOption(value);
            if (date) {
                value = *date;
                return "";
            }
            if (!DateDigits(value).empty())
                return ValidUtf8(value) + " is not a calendar date";
            return "expects a date as YYYYMMDD or YYYY-MM-DD, not \"" + ValidUtf8(value) + "\"";
        },
        "");
}

void CheckPeriod(const CLI::App& command) {
    const CLI::Option* since = command.get_option_no_throw("--since");
    const CLI::Option* until = command.get_option_no_throw("--until");
    // Either option may be missing from this command or not given; then there is nothing to
    // compare.
    if (!since || !until || since->count() == 0 || until->count() == 0)
        return;
    // The values as the date transform left them: "YYYYMMDD", so text order is date order.
    const std::string first = since->as<std::string>(), last = until->as<std::string>();
    // Both hold eight digits, so "20240102" < "20240201" holds as text and as dates.
    if (last < first)
        throw UsageError("--until " + Dashed(last) + " is before --since " + Dashed(first));
}

std::string EmptyPeriodNote(const Options& options, const std::string& tp, const std::string& since,
                            const std::string& until) {
    std::string first, last;
    // Returns "" at the first dated log database inside the period, an empty bound being open on
    // that side. Otherwise it gathers the earliest and latest dated days for the note. Days
    // without a date count for neither.
    for (const atsreport::station::LogDay& day :
         atsreport::station::LogDays(StationOf(options), tp)) {
        if (!day.isDate)
            continue;
        if ((since.empty() || day.datePart >= since) && (until.empty() || day.datePart <= until))
            return "";
        if (first.empty() || day.datePart < first)
            first = day.datePart;
        if (last.empty() || day.datePart > last)
            last = day.datePart;
    }
    const std::string name = platform::NameAsUtf8(tp);
    // For example since "20240101" and until "" give " since 20240101"; equal bounds give " on "
    // and the date.
    const std::string period = since.empty() && until.empty() ? ""
                               : since == until               ? " on " + since
                               : since.empty()                ? " until " + until
                               : until.empty()                ? " since " + since
                                                              : " from " + since + " to " + until;
    if (first.empty())
        return name + " logged nothing" + period + "; it has no log database";
    return name + " logged nothing" + period + "; its logs run from " + first + " to " + last;
}

void SayPeriodProblems(const Options& options, const std::string& tp, const std::string& since,
                       const std::string& until, const atsreport::station::PeriodRead& read,
                       const std::string& passTextWarning, bool answered) {
    namespace st = atsreport::station;
    // A typo in the name would otherwise read as a program that tested nothing.
    if (const std::string unknown = st::UnknownProgramError(read, tp); !unknown.empty())
        throw CliError(unknown);
    // Only the first missing column is named in the error.
    if (!read.missingColumns.empty())
        throw st::MissingColumn(tp, read.missingColumns.front());
    // The warnings go to standard error before the answer, so standard output holds only the
    // answer.
    for (const st::LogDay& d : read.notDates)
        std::fprintf(stderr, "atsreport: warning: %s\n",
                     st::LeftOutNoDate(st::ShownLogPath(d)).c_str());
    if (!passTextWarning.empty())
        std::fprintf(stderr, "atsreport: warning: %s\n", passTextWarning.c_str());
    // The empty-period note is only for an empty answer with every database read; otherwise the
    // lines for unreadable databases below are printed instead.
    if (!answered && read.unreadable.empty())
        if (const std::string note = EmptyPeriodNote(options, tp, since, until); !note.empty())
            std::fprintf(stderr, "atsreport: %s\n", note.c_str());
    for (const st::UnreadableLog& u : read.unreadable)
        std::fprintf(stderr, "atsreport: %s cannot be read: %s\n",
                     atsreport::station::ShownLogPath(u.day).c_str(),
                     st::WithOsPaths(u.error, options.root).c_str());
}

// With two unreadable databases and `what` "report", the message reads "2 log database(s) could
// not be read; the report leaves them out".
void FailForUnreadable(const atsreport::station::PeriodRead& read, const std::string& what) {
    if (!read.unreadable.empty())
        throw CliError(std::to_string(read.unreadable.size()) +
                       " log database(s) could not be read; the " + what + " leaves them out");
}

void AddPeriodOptions(CLI::App& sub, std::string& since, std::string& until) {
    // Both options carry DateOption, so when the command runs, since and until hold "YYYYMMDD" or
    // stay empty when not given.
    sub.add_option("--since", since, "First log date (YYYYMMDD or YYYY-MM-DD, inclusive)")
        ->type_name("DATE")
        ->transform(DateOption());
    sub.add_option("--until", until, "Last log date (YYYYMMDD or YYYY-MM-DD, inclusive)")
        ->type_name("DATE")
        ->transform(DateOption());
}

void AddResultOption(CLI::App& sub, std::string& result) {
    // Checked while parsing, so that a malformed value is a usage error found before any file
    // is read.
    const auto check = [](const std::string& text) -> std::string {
        // eq == 0 rejects "=PASS", which has no column. "Result=" passes and leaves an empty
        // passing text.
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0)
            return "expects COLUMN=VALUE, not \"" + text + "\"";
        return "";
    };
    sub.add_option("--result", result,
                   "The header column that says whether a test passed, and its passing text")
        ->type_name("COLUMN=VALUE")
        ->check(CLI::Validator(check, ""));
}

ResultOption SplitResultOption(const std::string& result) {
    // An empty value or one without '=' gives no column. Only the first '=' splits, so
    // "Result=a=b" gives column "Result" and passing text "a=b".
    const std::size_t eq = result.find('=');
    if (result.empty() || eq == std::string::npos)
        return {};
    return {result.substr(0, eq), result.substr(eq + 1)};
}

int ParseDataType(const std::string& text) {
    int index = 0;
    // Text that parses entirely as an int, such as "7", is returned as the index with no name
    // lookup. "7x" or "" falls through to the lookup by name.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty())
        return index;
    index = DllGetVarDataTypeIndex(CString(text));
    // -99 from DllGetVarDataTypeIndex is taken as a name no type has.
    if (index == -99)
        throw CliError("no data type \"" + text + "\"");
    return index;
}

void PrintVars(const Options& options, const CTIVarList& vars) {
    if (options.json) {
        PrintJson({{"vars", JsonList(vars)}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const CTIVar& v : vars)
        rows.push_back({v.callName.str(), v.showName.str(), std::to_string(v.id),
                        std::to_string(v.dataType), DataTypeName(v.dataType), v.category.str(),
                        std::to_string(v.arraySize)});
    PrintTable({"CALL NAME", "SHOW NAME", "ID", "TYPE", "TYPE NAME", "CATEGORY", "ARRAY SIZE"},
               rows);
}

void PrintTestItems(const Options& options, const std::vector<const CTICatalogueEntry*>& items) {
    if (options.json) {
        Json list = Json::array();
        for (const CTICatalogueEntry* e : items)
            list.push_back(*e);
        PrintJson({{"testItems", list}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    // CLASS comes from DllGetTestItemType by the item's name, and VARIABLES is the length of the
    // entry's variable list.
    for (const CTICatalogueEntry* e : items)
        rows.push_back({e->name.str(), e->IsSystemDefined() ? "system" : "user",
                        std::to_string(e->sourceFile), std::to_string(DllGetTestItemType(e->name)),
                        std::to_string(e->vars.GetCount())});
    PrintTable({"TEST ITEM", "DEFINED", "FILE", "CLASS", "VARIABLES"}, rows);
}

} // namespace cli
