// The owned value records: hexadecimal text, block growth of the byte string, deep copies.
#include <atsreport/ValueRecords.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> BytesOf(const CHexByteString& s) {
    return {s.GetBytes().begin(), s.GetBytes().end()};
}

struct HexCase {
    const char* text;
    int result;
    std::vector<BYTE> bytes;
};

class HexText : public testing::TestWithParam<HexCase> {};

// A refused text leaves the string empty rather than holding "old", as the G1 and tab cases show.
TEST_P(HexText, Parses) {
    CHexByteString s;
    s.SetBytes(reinterpret_cast<const BYTE*>("old"), 3); // parsing starts from an empty string
    EXPECT_EQ(s.SetFromHexText(GetParam().text), GetParam().result);
    EXPECT_EQ(BytesOf(s), GetParam().bytes);
    EXPECT_EQ(s.GetLength(), static_cast<int>(GetParam().bytes.size()));
}

// Digits may be upper or lower case and are paired in order, with spaces ignored anywhere: "1 A2B"
// reads the same as "1A2B".
INSTANTIATE_TEST_SUITE_P(
    Records, HexText,
    testing::Values(HexCase{"1A 2b", 0, {0x1A, 0x2B}},
                    HexCase{"1 A2B", 0, {0x1A, 0x2B}}, // blanks inside a pair are skipped
                    HexCase{"  0a0B ", 0, {0x0A, 0x0B}},
                    HexCase{"ABC", 0, {0xAB}}, // the digit without partner is dropped
                    HexCase{"5", 0, {}}, HexCase{"", 0, {}}, HexCase{"   ", 0, {}},
                    HexCase{"1234", 0, {0x12, 0x34}},
                    HexCase{"12G4", 0, {0x12, 0x04}}, // (16*16 + 4) mod 256
                    HexCase{"0z", 0, {0x23}},         // 'Z' counts 'Z' - 'A' + 10 = 35
                    HexCase{"-12", 1, {}},            // only the first character is vetted
                    HexCase{"G1", 1, {}}, HexCase{"\t12", 1, {}}, // a tab is not a blank
                    HexCase{
                        "12\t34", 0, {0x12, 0x93}}, // tab counts 9 - '0': (16 * -39 + 3) mod 256
                    HexCase{"ff FF", 0, {0xFF, 0xFF}}),
    // The text itself, its blanks, tabs and minus signs spelled out.
    [](const testing::TestParamInfo<HexCase>& info) {
        // A blank becomes "_", a tab "tab" and a minus "minus", so each case name stays unique and
        // legal.
        std::string name;
        for (const char* c = info.param.text; *c; ++c)
            name += *c == ' ' ? "_" : *c == '\t' ? "tab" : *c == '-' ? "minus" : std::string(1, *c);
        return name.empty() ? std::string("empty") : name;
    });

// A string starts with one block of 256 bytes. The 257th byte adds a second block, and every
// earlier byte survives the growth.
TEST(CHexByteString, GrowsInWholeBlocksAndKeepsItsBytes) {
    CHexByteString s;
    EXPECT_EQ(s.GetCapacity(), 256);
    for (int i = 0; i < 256; ++i)
        s.AppendByte(static_cast<BYTE>(i));
    EXPECT_EQ(s.GetCapacity(), 256);
    s.AppendByte(0xEE);
    EXPECT_EQ(s.GetCapacity(), 512);
    ASSERT_EQ(s.GetLength(), 257);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(s.GetAt(i), i);
    EXPECT_EQ(s.GetAt(256), 0xEE);
}

// Allocate rounds the request up to whole 256-byte blocks, with at least one: 1000 gives 1024,
// while 0 and -5 give 256. It drops the length and zero-fills the buffer.
TEST(CHexByteString, AllocateGivesWholeZeroBlocks) {
    struct {
        int n;
        int capacity;
    } cases[] = {{0, 256}, {-5, 256}, {1, 256}, {256, 256}, {257, 512}, {1000, 1024}};
    for (const auto& c : cases) {
        CHexByteString s;
        s.AppendByte(7);
        s.Allocate(c.n);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.n;
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_EQ(s.GetAt(0), 0) << "a fresh buffer is zero";
    }
}

// The copy has its own buffer, so appending to b leaves a at three bytes. Assign from an empty
// source empties b, and self-assignment keeps the bytes.
TEST(CHexByteString, CopiesAreIndependentAndAnEmptySourceEmpties) {
    CHexByteString a;
    a.SetFromHexText("01 02 03");
    CHexByteString b = a;
    b.AppendByte(4);
    EXPECT_EQ(BytesOf(a), (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(BytesOf(b), (std::vector<BYTE>{1, 2, 3, 4}));
    b.Assign(CHexByteString());
    EXPECT_EQ(b.GetLength(), 0);
    const CHexByteString& self = a; // assigning a value to itself keeps it
    a = self;
    EXPECT_EQ(BytesOf(a), (std::vector<BYTE>{1, 2, 3}));
}

// b first holds a longer series, so the assignment must replace it rather than merge into it.
// Changing b's series and fixed text afterwards must not reach a.
TEST(CDsoChart, CopyIsDeep) {
    CDsoChart a;
    std::strcpy(a.chartText1, "title");
    a.chartValue6 = -7;
    a.pointCount = 2;
    a.seriesA = {1, 2};
    a.seriesB = {3, 4};
    CDsoChart b;
    b.seriesA = {9, 9, 9};
    b = a;
    EXPECT_EQ(b, a);
    b.seriesA[0] = 100;
    b.chartText1[0] = 'T';
    EXPECT_EQ(a.seriesA[0], 1);
    EXPECT_STREQ(a.chartText1, "title");
}

// Copying takes both the count and the bytes. Assigning a default picture sets the count to 0 and
// empties the bytes.
TEST(CDsoPicture, CopyTakesCountAndBytesAndEmptySourceEmpties) {
    CDsoPicture a;
    a.pictureKind = 3;
    a.byteCount = 2;
    a.bytes = {0xAA, 0xBB};
    CDsoPicture b = a;
    b.bytes[0] = 0;
    EXPECT_EQ(a.bytes[0], 0xAA);
    b = CDsoPicture();
    EXPECT_EQ(b.byteCount, 0);
    EXPECT_TRUE(b.bytes.empty());
}

} // namespace
