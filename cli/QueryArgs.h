// What the query commands share: date options, data type arguments given by name or index, and
// the variable and vector item lists as tables or JSON.
#pragma once

#include "Command.h"
#include "Output.h"

#include "db/Catalogues.h"
#include "station/Report.h"

#include <atsreport/Records.h>

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// A date option's value, "YYYYMMDD" or "YYYY-MM-DD" of a real calendar date, as "YYYYMMDD";
// nullopt for anything else.
std::optional<std::string> ParseDateOption(std::string_view text);

// The transform every date option takes: the value becomes "YYYYMMDD"; a day the calendar does
// not have, and any other text, is a usage error (the latter naming both forms).
CLI::Validator DateOption();

// Throws UsageError when the command's --until lies before its --since; main calls it for every
// command, so each that takes both is checked alike.
void CheckPeriod(const CLI::App& command);

// For a period (dates "YYYYMMDD", "" for open) that holds no log database of tp: the line that
// says so and names the first and last date tp logged on, or that it has none; "" when the period
// holds one. An empty period is an answer, not a failure: the caller prints it and exits 0.
std::string EmptyPeriodNote(const Options& options, const std::string& tp, const std::string& since,
                            const std::string& until);

// What reading a period's log databases met, said before the answer: an unknown program or a
// column in none of the databases is a CliError; copies left out, a passing text no test holds
// (`passTextWarning`, "" for none), a period without a log database and the databases that could
// not be read are lines on standard error. Empty `read` days: `answered` is false.
void SayPeriodProblems(const Options& options, const std::string& tp, const std::string& since,
                       const std::string& until, const atsreport::station::PeriodRead& read,
                       const std::string& passTextWarning, bool answered);
// After the answer: a CliError when a log database could not be read (`what` is "report" ...).
void FailForUnreadable(const atsreport::station::PeriodRead& read, const std::string& what);

// Adds --since and --until (inclusive log dates) to a command.
void AddPeriodOptions(CLI::App& sub, std::string& since, std::string& until);

// Adds --result COLUMN=VALUE to a command: a value without '=' or a column is a usage error.
void AddResultOption(CLI::App& sub, std::string& result);
// The column and passing text of a --result value ("" for none: no column).
struct ResultOption {
    std::optional<std::string> column;
    std::string passText;
};
ResultOption SplitResultOption(const std::string& result);

// A data type index from its decimal index or its name (fixed names, then vector table names,
// exactly). Throws CliError for a name no type has.
int ParseDataType(const std::string& text);

// Variables as the catalogue command shows them, under "vars".
void PrintVars(const Options& options, const CTIVarList& vars);

// Test items of the loaded catalogue as the catalogue command shows them, under "testItems".
void PrintTestItems(const Options& options, const std::vector<const CTICatalogueEntry*>& items);

} // namespace cli
