// 8-bit text of a named character set as UTF-8: what the set lacks becomes U+FFFD, never an error.
#include "platform/Charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::CharsetToUtf8;

const std::string kReplacement = "\xEF\xBF\xBD";

struct Case {
    const char* charset;
    std::string bytes;
    std::string utf8;
};

TEST(CharsetToUtf8, ConvertsAndReplacesWhatTheSetLacks) {
    const Case cases[] = {
        {"CP1252", "a\x80z",
         "a\xE2\x82\xAC"
         "z"},
        {"CP1252", "\x81", kReplacement}, // undefined in the set
        {"CP936", "\xB2\xE2\xCA\xD4", "\xE6\xB5\x8B\xE8\xAF\x95"},
        {"CP936", "x\xB2", "x" + kReplacement}, // a lead byte cut off at the end
        {"CP936", "\xB2\xE2\xFF\xCA\xD4", "\xE6\xB5\x8B" + kReplacement + "\xE8\xAF\x95"},
        {"CP1251", "", ""},
    };
    for (const Case& c : cases) {
        CharsetToUtf8 conv(c.charset);
        ASSERT_TRUE(conv.Active()) << c.charset;
        std::string out = "kept:";
        conv.Append(c.bytes, out);
        EXPECT_EQ(out, "kept:" + c.utf8) << c.charset << " " << c.bytes;
    }
}

// The output is produced a chunk at a time: text far longer than a chunk, with a replacement
// at a chunk's edge, comes out whole.
TEST(CharsetToUtf8, LongTextComesOutWhole) {
    std::string bytes, expected;
    for (int i = 0; i < 3000; ++i) {
        bytes += i % 700 == 0 ? "\x81" : "\xE9";
        expected += i % 700 == 0 ? kReplacement : "\xC3\xA9";
    }
    CharsetToUtf8 conv("CP1252");
    std::string out;
    conv.Append(bytes, out);
    EXPECT_EQ(out, expected);
    std::string again;
    conv.Append(bytes.substr(0, 3), again);
    EXPECT_EQ(again, kReplacement + "\xC3\xA9\xC3\xA9") << "each call starts afresh";
}

TEST(CharsetToUtf8, UnknownSetsAndMovedFromConvertersAreInactive) {
    EXPECT_FALSE(CharsetToUtf8().Active());
    EXPECT_FALSE(CharsetToUtf8("NO-SUCH-CHARSET").Active());
    CharsetToUtf8 a("CP1252");
    CharsetToUtf8 b(std::move(a));
    EXPECT_TRUE(b.Active());
    EXPECT_FALSE(a.Active()); // NOLINT(bugprone-use-after-move): moved-from state is specified
    a = std::move(b);
    EXPECT_TRUE(a.Active());
    EXPECT_FALSE(b.Active()); // NOLINT(bugprone-use-after-move)
}

TEST(StationCodePage, PassesThroughUntilOneIsSet) {
    EXPECT_EQ(platform::FromStationCodePage("\x80"), "\x80");
    ASSERT_TRUE(platform::SetStationCodePage("CP1252"));
    EXPECT_FALSE(platform::SetStationCodePage("NO-SUCH-CHARSET"));
    EXPECT_EQ(platform::FromStationCodePage("\x80"), "\xE2\x82\xAC") << "the setting stays";
    ASSERT_TRUE(platform::SetStationCodePage(""));
    EXPECT_EQ(platform::FromStationCodePage("\x80"), "\x80");
}

// Names for what needs valid UTF-8: the code page converts only what is not UTF-8 already, so
// names a UTF-8 share gives keep their letters.
TEST(StationCodePage, NamesBecomeValidUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* codePage;
        std::string name, expected;
    } cases[] = {
        {"", "PSU-200", "PSU-200"},
        {"",
         "Pr\xC3\xBC"
         "f",
         "Pr\xC3\xBC"
         "f"},
        {"",
         "Pr\xFC"
         "f",
         "Pr" + fffd + "f"},
        {"", "\xB2\xE2\xCA\xD4", fffd + fffd + fffd + fffd},
        {"CP1252",
         "Pr\xFC"
         "f",
         "Pr\xC3\xBC"
         "f"},
        {"CP1252",
         "Pr\xC3\xBC"
         "f",
         "Pr\xC3\xBC"
         "f"},
        {"CP936", "\xB2\xE2\xCA\xD4", "\xE6\xB5\x8B\xE8\xAF\x95"},
        {"CP936", "\xB2\xE2\xCA", "\xE6\xB5\x8B" + fffd}, // cut off
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::SetStationCodePage(c.codePage));
        EXPECT_EQ(platform::NameAsUtf8(c.name), c.expected) << c.codePage << " " << c.name;
    }
    ASSERT_TRUE(platform::SetStationCodePage(""));
}

} // namespace
