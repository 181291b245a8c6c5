#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string kBad = "\xEF\xBF\xBD"; // U+FFFD

TEST(Utf8, InvalidSequencesAreReplacedByteByByte) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},                 // é
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // U+1F600
        {"a\xFF"
         "b",
         "a" + kBad + "b"},                              // never a UTF-8 byte
        {"\xC0\xAF", kBad + kBad},                       // overlong '/'
        {"\xED\xA0\x80", kBad + kBad + kBad},            // a surrogate
        {"\xF4\x90\x80\x80", kBad + kBad + kBad + kBad}, // past U+10FFFF
        {"\xE6\xB5", kBad + kBad},                       // cut off
        {std::string("\0x", 2), std::string("\0x", 2)},  // NUL is valid
        {"ab\xC3\xA9"
         "cd\xFF"
         "ef\xE6\xB5",
         "ab\xC3\xA9"
         "cd" +
             kBad + "ef" + kBad + kBad}, // runs of ASCII between other characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ValidUtf8(c.in), c.want);
}

TEST(Utf8, Utf16LittleEndianUnits) {
    struct Case {
        std::vector<std::uint8_t> units;
        std::string want;
    };
    const Case cases[] = {
        {{'A', 0, 0xE9, 0}, "A\xC3\xA9"},
        {{0x4B, 0x6D}, "\xE6\xB5\x8B"},                 // U+6D4B
        {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"}, // a surrogate pair
        {{0x3D, 0xD8, 'x', 0}, kBad + "x"},             // a lone high surrogate
        {{0x00, 0xDE}, kBad},                           // a lone low surrogate
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::string out = ">";
        platform::AppendUtf16Le(out, c.units.data(), c.units.size() / 2);
        EXPECT_EQ(out, ">" + c.want);
    }
}

} // namespace
