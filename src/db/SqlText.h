// Text placed between the single quotes of a statement literal. Every quote inside it is
// doubled, so a name or serial number holding one stays a single literal instead of ending it
// early and making the statement invalid (or a different statement).
#pragma once

#include <atsreport/CString.h>

namespace db {

// The text with each single quote doubled; everything else unchanged.
CString DoubleQuotes(const CString& text);

} // namespace db
