/*
 * Tests CString: printf-style Format, substring calls that clamp out-of-range arguments, searching
 * and replacing, case changes that touch only ASCII letters, and comparison, concatenation and
 * construction.
 */
#include <atsreport/CString.h>

#include <gtest/gtest.h>

namespace {

TEST(CString, FormatIsPrintfStyle) {
    struct Case {
        CString got;
        const char* want;
    };
    // Each case starts from non-empty text, so the expected strings also check that Format
    // replaces the old content rather than appending to it.
    auto fmt = [](auto... args) {
        CString s("old content is replaced");
        s.Format(args...);
        return s;
    };
    const Case cases[] = {
        {fmt("%d -%s", 3, "Voltage"), "3 -Voltage"},
        {fmt("%s (%s)|%s||", "Programs", "*.prg", "*.prg"), "Programs (*.prg)|*.prg||"},
        {fmt("%05.2f|%-4d|%x", 3.14159, 7, 255), "03.14|7   |ff"},
        {fmt("%s", ""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.str(), c.want);
    // A format without arguments is written at the call, where the compiler sees a literal.
    CString percent("old content is replaced");
    percent.Format("%%");
    EXPECT_EQ(percent.str(), "%");

    // Longer than any fixed buffer a naive implementation might use.
    CString big;
    // The two 5000-character arguments give 10000 characters; Right(1) being "b" shows the end of
    // the result is intact.
    big.Format("%s%s", std::string(5000, 'a').c_str(), std::string(5000, 'b').c_str());
    EXPECT_EQ(big.GetLength(), 10000);
    EXPECT_EQ(big.Right(1), "b");
}

TEST(CString, SubstringsClampTheirArguments) {
    const CString s("Data\\Db\\");
    EXPECT_EQ(s.Left(4), "Data");
    EXPECT_EQ(s.Left(100), s);
    // A negative count clamps to zero characters.
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(3), "Db\\");
    EXPECT_EQ(s.Right(100), s);
    EXPECT_EQ(s.Mid(5), "Db\\");
    EXPECT_EQ(s.Mid(5, 1), "D");
    EXPECT_EQ(s.Mid(100), "");
    // The start of -3 clamps to 0, so the two characters come from the beginning.
    EXPECT_EQ(s.Mid(-3, 2), "Da");
}

TEST(CString, FindReplaceAndCase) {
    CString s("Test.PRG.prg");
    EXPECT_EQ(s.Find('.'), 4);
    // The search starts at index 5, past the '.' at 4, and finds the one at 8; a start past the
    // end, as below, gives -1.
    EXPECT_EQ(s.Find('.', 5), 8);
    EXPECT_EQ(s.Find("prg"), 9);
    EXPECT_EQ(s.Find("xyz"), -1);
    EXPECT_EQ(s.Find('T', 50), -1);
    EXPECT_EQ(s.ReverseFind('.'), 8);

    CString lower = s;
    lower.MakeLower();
    EXPECT_EQ(lower, "test.prg.prg");
    EXPECT_EQ(s, "Test.PRG.prg") << "a copy changes alone";
    CString upper = s;
    EXPECT_EQ(upper.MakeUpper(), "TEST.PRG.PRG");

    CString r("a\\b\\c");
    // Replace returns how many occurrences it replaced, here the two backslashes; the char
    // overload below counts the four slashes.
    EXPECT_EQ(r.Replace("\\", "//"), 2);
    EXPECT_EQ(r, "a//b//c");
    EXPECT_EQ(r.Replace("x", "y"), 0);
    EXPECT_EQ(r.Replace('/', '|'), 4);
    EXPECT_EQ(r, "a||b||c");
}

TEST(CString, CaseChangesLeaveMultibyteTextAlone) {
    CString s("\xE6\xB5\x8B\xE8\xAF\x95"
              "Ab"); // two CJK characters in UTF-8, then "Ab"
    // Only the ASCII 'b' changes; the bytes of the UTF-8 characters pass through untouched in both
    // directions.
    s.MakeUpper();
    EXPECT_EQ(s, "\xE6\xB5\x8B\xE8\xAF\x95"
                 "AB");
    s.MakeLower();
    EXPECT_EQ(s, "\xE6\xB5\x8B\xE8\xAF\x95"
                 "ab");
}

TEST(CString, ComparisonAndConcatenation) {
    CString a("Voltage");
    EXPECT_TRUE(a == "Voltage");
    EXPECT_FALSE(a == "voltage");
    EXPECT_EQ(a.Compare("Voltage"), 0);
    EXPECT_LT(a.Compare("W"), 0);
    EXPECT_EQ(a.CompareNoCase("VOLTAGE"), 0);
    EXPECT_EQ(CString("a") + "b" + CString("c") + 'd', "abcd");
    const char* raw = a; // the framework's implicit access
    EXPECT_STREQ(raw, "Voltage");
    // A null pointer yields an empty string.
    CString n(static_cast<const char*>(nullptr));
    EXPECT_TRUE(n.IsEmpty());
    // The length counts the embedded NUL, so the text is not cut at it.
    CString embedded(std::string("a\0b", 3));
    EXPECT_EQ(embedded.GetLength(), 3);
}

} // namespace
