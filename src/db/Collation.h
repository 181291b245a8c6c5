// How the statement evaluator compares database text: equality ignoring letter case, and the
// order text sorts in.
//
// Text is UTF-8 and may be invalid: a byte that starts no valid sequence compares as a value of
// its own beyond Unicode, so texts of equal bytes are always equal and comparisons never fail.
#pragma once

#include <string>
#include <string_view>

namespace db {

// Letter case folded the way text comparisons ignore it: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic capitals become small letters; everything else stays.
std::string FoldCase(std::string_view utf8);
bool EqualNoCase(std::string_view a, std::string_view b);

// Ordering of texts ignoring letter case, as the desktop engine sorts them: control characters,
// then space, then punctuation, then digits, then letters, then the rest by code point.
// Returns <0, 0 or >0.
int CompareTextNoCase(std::string_view a, std::string_view b);

} // namespace db
