// What the query commands share: data type arguments given by name or index, and the variable
// and vector item lists as tables or JSON.
#pragma once

#include "Command.h"
#include "Output.h"

#include <atsreport/Records.h>

#include <string>

namespace cli {

// A data type index from its decimal index or its name (fixed names, then vector table names,
// exactly). Throws CliError for a name no type has.
int ParseDataType(const std::string& text);

// Variables as the catalogue command shows them, under "vars".
void PrintVars(const Options& options, const CTIVarList& vars);

} // namespace cli
