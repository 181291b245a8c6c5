// Text as Jet 4 stores it: UTF-8 in, UCS-2LE (UTF-16 code units) or its compressed form out.
#pragma once

#include <string>
#include <string_view>

namespace testkit::jet {

// Appends the UTF-16 code units of `utf8` to `out` (after clearing it).
// Throws std::invalid_argument for bytes that are not UTF-8.
void Utf8ToUtf16(std::string_view utf8, std::u16string& out);

// Appends the stored bytes of a text value to `out`. With `compress`, a text of at least three
// characters, all in U+0001..U+00FF, takes one byte per character. A text whose first character
// is U+FEFF would look like the compressed marker in plain form, so it is always stored in the
// marked form; throws std::invalid_argument when such a text holds a character the marked form
// cannot carry (one whose low byte is 0, above U+00FF).
void AppendStoredText(std::u16string_view units, bool compress, std::string& out);

// Plain UCS-2LE, as names in a table definition are stored.
void AppendUcs2(std::u16string_view units, std::string& out);

// One byte a character in a Windows code page (1252, 1251, ...), as Jet 3 stores all text.
// Throws std::invalid_argument for a character the code page does not have.
void AppendCodePage(std::u16string_view units, int codePage, std::string& out);

} // namespace testkit::jet
