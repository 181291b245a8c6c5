// How the statement evaluator compares database text: equality ignoring letter case, and the
// order text columns sort in.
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

// LIKE: '%' stands for any run of characters, '_' for one character; everything else is itself,
// ignoring letter case as EqualNoCase does. Time is bounded by the product of the lengths.
bool LikeNoCase(std::string_view text, std::string_view pattern);

// The order of the Jet 4 "General" sort order, which text columns sort by: letters ignore case
// at first ('a' == 'A' < 'b'), then accents ('e' < 'é' < 'f'); '-', '\'' and control
// characters do not weigh among the letters ("coop" < "co-op" < "cop"); punctuation
// and symbols come before digits, digits before letters ('_' < '0' < 'a'). Texts that differ only
// in letter case sort small letters first, at the first letter where they differ.
// GeneralSortKey gives a key whose byte order (std::string::compare) is that order, for sorting
// many texts; CompareGeneral returns <0, 0 or >0.
std::string GeneralSortKey(std::string_view utf8);
int CompareGeneral(std::string_view a, std::string_view b);

} // namespace db
