// Text put into a statement. Every statement the library builds from a name, a serial number or
// any other text it did not write itself passes that text through SqlQuote, so a quote inside a
// name is looked up as part of the name instead of ending the literal early.
#pragma once

#include <atsreport/CString.h>

#include <string_view>

namespace db {

// The text as a single-quoted literal of the statements' dialect: each ' inside is doubled.
// SqlQuote("O'Brien") is 'O''Brien'. Statements are C strings, so the text ends at its first NUL
// (as "%s" inserts it) and the literal is closed after it.
CString SqlQuote(std::string_view text);

} // namespace db
