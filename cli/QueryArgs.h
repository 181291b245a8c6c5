// What the query commands share: date options, data type arguments given by name or index, and
// the variable and vector item lists as tables or JSON.
#pragma once

#include "Command.h"
#include "Output.h"

#include "db/Catalogues.h"

#include <atsreport/Records.h>

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// A date option's value, "YYYYMMDD" or "YYYY-MM-DD" of a real calendar date, as "YYYYMMDD";
// nullopt for anything else.
std::optional<std::string> ParseDateOption(std::string_view text);

// The transform every date option takes: the value becomes "YYYYMMDD", and any other text is a
// usage error naming both forms.
CLI::Validator DateOption();

// A data type index from its decimal index or its name (fixed names, then vector table names,
// exactly). Throws CliError for a name no type has.
int ParseDataType(const std::string& text);

// Variables as the catalogue command shows them, under "vars".
void PrintVars(const Options& options, const CTIVarList& vars);

// Test items of the loaded catalogue as the catalogue command shows them, under "testItems".
void PrintTestItems(const Options& options, const std::vector<const CTICatalogueEntry*>& items);

} // namespace cli
