// Typed values in their archive form: the byte map of every type, what the reader keeps when
// the data ends, and counts that the data cannot hold.
#include "tpfile/VariantArchive.h"

#include "testkit/AllocationProbe.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/RecordingHost.h"
#include "testkit/VariantText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using testkit::ArchiveWriter;
using testkit::Describe;

namespace {

// Reads one value; returns the int thrown, -1 for the end of data, 0 for success.
int ReadInto(ArchiveReader& ar, CVariant& v) {
    // The return value says how the read ended. An int thrown by CVariant comes back unchanged.
    // endOfFile becomes -1, any other archive cause becomes -2, and success is 0.
    try {
        ar >> v;
    } catch (int code) {
        return code;
    } catch (const CArchiveException& e) {
        return e.m_cause == CArchiveException::endOfFile ? -1 : -2;
    }
    return 0;
}

std::string Repeat(int n, char c) {
    return std::string(static_cast<std::size_t>(n), c);
}

// One record of a single value: how to write it, the Describe text it must read as, and whether
// writing it again must give the same bytes.
struct FormCase {
    const char* what;
    std::function<void(ArchiveWriter&)> write; // one value, byte by byte
    std::string expected;                      // Describe() of what it reads as
    bool writesBack = true; // false where the writer picks another form of the same value
};

class ArchiveForm : public testing::TestWithParam<FormCase> {};

// Each record reads as expected, ends exactly where the next one starts, and writing the value
// read gives back the same bytes.
TEST_P(ArchiveForm, ReadsAndWritesBack) {
    ArchiveWriter w;
    GetParam().write(w);
    // The record is taken before the sentinel is added, so the write-back comparison covers only
    // the value.
    const std::string record = w.bytes();
    w.Byte(0x5A); // the byte after the record
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant v;
    // The target starts as a type-4 value. If the reader merged into it instead of replacing it,
    // the leftover would show in Describe.
    v.SetVal(4, 1); // replaced, not merged
    ASSERT_EQ(ReadInto(ar, v), 0);
    EXPECT_EQ(Describe(v), GetParam().expected);
    EXPECT_EQ(ar.ReadByte(), 0x5A);
    if (GetParam().writesBack) {
        // Writing the value that was read must give back exactly the bytes that were read.
        EXPECT_EQ(ArchiveWriter().Value(v).bytes(), record);
    }
}

// 32 LONGs in a row, starting at `first`: 128 bytes with no count.
std::string Elements32(int first) {
    ArchiveWriter w;
    for (int i = 0; i < 32; ++i)
        w.Long(first + i);
    return w.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveForm,
    testing::Values(
        FormCase{"integer example",
                 [](ArchiveWriter& w) {
                     // The name is written as its one-byte length 4 and then its text. Next come
                     // type 1, state 0x10 and the LONG 42, which Describe shows as "1 42 s10". The
                     // LONG's bytes are built with an explicit length of 4, because its zero bytes
                     // would otherwise end the literal.
                     w.Raw("\x04Name").Byte(0x01).Byte(0x10).Raw(std::string("\x2A\0\0\0", 4));
                 },
                 "1 42 s10"},
        FormCase{"float", [](ArchiveWriter& w) { w.String("F").Byte(0).Byte(0).Float(2.5f); },
                 "0 2.5 s00"},
        FormCase{"percent", [](ArchiveWriter& w) { w.String("").Byte(2).Byte(1).Float(-1.0f); },
                 "2 -1 s01"},
        FormCase{"short", [](ArchiveWriter& w) { w.String("S").Byte(3).Byte(0).Long(70000); },
                 "3 70000 s00"},
        FormCase{"byte", [](ArchiveWriter& w) { w.String("B").Byte(5).Byte(0x11).Byte(0xFE); },
                 "5 254 s11"},
        FormCase{"string", [](ArchiveWriter& w) { w.String("T").Byte(4).Byte(0).String("hello"); },
                 "4 \"hello\" s00"},
        FormCase{"placeholder keeps what was read",
                 [](ArchiveWriter& w) { w.String("P").Byte(15).Byte(0).Long(77); }, "15 77 s00"},
        FormCase{"time span has no state byte",
                 [](ArchiveWriter& w) { w.String("E").Byte(14).Long(-3); }, "14 -3 s00"},
        FormCase{"vector reference takes the second type",
                 [](ArchiveWriter& w) { w.String("V").Byte(21).Byte(23).Long(501); }, "23 501 s00",
                 false},
        // A byte holds the low 8 bits of the stored LONG, as any "Byte" value does.
        FormCase{"vector reference becoming a byte",
                 [](ArchiveWriter& w) { w.String("V").Byte(20).Byte(5).Long(0x12345678); },
                 "5 120 s00", false},
        FormCase{"vector reference",
                 [](ArchiveWriter& w) { w.String("V").Byte(29).Byte(29).Long(-1); }, "29 -1 s00"},
        FormCase{"hex string",
                 [](ArchiveWriter& w) { w.String("H").Byte(9).Byte(0).Long(2).Raw("\x12\x34"); },
                 "9 <12 34> s00"},
        FormCase{"load array",
                 [](ArchiveWriter& w) {
                     // Type 7 has a fixed block: 32 state bytes, of which 31 are zero and the last
                     // is 0x10, and then 32 LONGs. Neither part has a count before it.
                     w.String("L").Byte(7).Raw(Repeat(31, 0) + "\x10").Raw(Elements32(-1));
                 },
                 "7 [-1 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 "
                 "27 28 29 30] s[00*31 10]"},
        FormCase{"lamp array",
                 [](ArchiveWriter& w) {
                     // Type 110 has 64 state bytes of 1 and then 64 floats. Neither has a count.
                     w.String("Lp").Byte(110).Raw(Repeat(64, 1));
                     for (int i = 0; i < 64; ++i)
                         w.Float(0.5f);
                 },
                 "110 [0.5*64] s[01*64]"},
        FormCase{"growable with fewer states",
                 [](ArchiveWriter& w) {
                     // A growable array stores a state count with its states, then a value count
                     // with its values. Here there are 0 states and 3 values, which Describe shows
                     // as s[].
                     w.String("G").Byte(10).Count(0).Count(3).Float(1).Float(2).Float(3);
                 },
                 "10 [1 2 3] s[]"},
        FormCase{"growable with more states",
                 [](ArchiveWriter& w) {
                     // There are 2 state bytes but only 1 value, and both are kept as read.
                     w.String("G").Byte(11).Count(2).Raw("\x10\x01").Count(1).Long(9);
                 },
                 "11 [9] s[10 01]"},
        FormCase{"growable long counts",
                 [](ArchiveWriter& w) {
                     // The true argument forces the long count form. The reader accepts it, but
                     // the writer would use the short form, so write-back is off.
                     w.String("G").Byte(11).Count(1, true).Byte(0).Count(1, true).Long(4);
                 },
                 "11 [4] s[00]", false},
        FormCase{"chart",
                 [](ArchiveWriter& w) {
                     // The text "Title" is padded to 100 bytes, and 100 zero bytes follow it.
                     w.String("C").Byte(100).Byte(0).Raw("Title" + Repeat(95, 0));
                     // Six LONGs come first, then below it a point count of 2 and then two series
                     // of 2 LONGs each.
                     w.Raw(Repeat(100, 0)).Long(2).Long(1).Long(3).Long(4).Long(5).Long(6);
                     w.Long(2).Long(10).Long(11).Long(20).Long(21);
                 },
                 "100 chart(Title 1 2 n=2 [10 11][20 21]) s00"},
        FormCase{"picture",
                 [](ArchiveWriter& w) {
                     // Picture kind 7, a byte count of 3, then the 3 bytes.
                     w.String("P").Byte(101).Byte(0).Long(7).Long(3).Raw("\x01\x02\x03");
                 },
                 "101 picture(7 n=3 [01 02 03]) s00"}),
    [](const auto& info) {
        // Spaces become underscores so the case name works as a parameter name.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ')
                c = '_';
        return n;
    });

TEST(ArchiveVariant, ValuesBuiltWithSettersSurviveWriteAndRead) {
    // Setters reach forms that the byte table does not, such as negative elements and a type-6
    // element cleared by SetDontCare after SetAVal.
    std::vector<std::function<void(CVariant&)>> makers = {
        [](CVariant& v) { v.SetVal(4, -17); },
        [](CVariant& v) { v.SetVal(9, 123456); },
        [](CVariant& v) { v.SetAVal(8, 3, 31); },
        [](CVariant& v) { v.SetAVal(111, -3, 0); },
        [](CVariant& v) { v.SetAVal(6, 1, 0), v.SetDontCare(0); },
        [](CVariant& v) { v.SetAVal(10, 3, 5); },
        [](CVariant& v) { v.SetDateTimeSpan(-40); },
        [](CVariant& v) { v.SetVal(29, 500); },
    };
    for (auto& make : makers) {
        CVariant v;
        v.SetName("Round");
        make(v);
        ArchiveWriter w;
        // The value is written twice in a row. Reading both, with nothing left over, shows that
        // each record ends exactly where it should.
        w.Value(v).Value(v);
        MemorySource src(w.bytes());
        ArchiveReader ar(src);
        CVariant a, b;
        ASSERT_EQ(ReadInto(ar, a), 0);
        ASSERT_EQ(ReadInto(ar, b), 0);
        EXPECT_EQ(Describe(a), Describe(v));
        EXPECT_EQ(Describe(b), Describe(v));
        EXPECT_EQ(a.GetName(), "Round");
        EXPECT_EQ(ar.Remaining(), 0u);
    }
}

TEST(ArchiveVariant, HexStringOf300BytesGrowsPastTheFirstBlock) {
    ArchiveWriter w;
    w.String("H").Byte(9).Byte(0).Long(300);
    for (int i = 0; i < 300; ++i)
        w.Byte(static_cast<std::uint8_t>(i * 3));
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant v;
    ASSERT_EQ(ReadInto(ar, v), 0);
    const CHexByteString* s = v.GetHexString();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetLength(), 300);
    // 300 bytes read give a capacity of 512.
    EXPECT_EQ(s->GetCapacity(), 512);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(s->GetAt(i), static_cast<BYTE>(i * 3));
}

TEST(ArchiveVariant, NonPositiveCountsReadNothingMore) {
    ArchiveWriter w;
    // The hex string has length -5; the picture has kind 1 and byte count -3.
    w.String("H").Byte(9).Byte(0).Long(-5);
    w.String("P").Byte(101).Byte(0).Long(1).Long(-3);
    // The chart has 200 bytes of text, 24 zero bytes holding its six LONGs, and a point count of
    // -1.
    w.String("C").Byte(100).Byte(0).Raw(Repeat(200, 'x')).Raw(Repeat(24, 0)).Long(-1);
    w.Byte(0x5A);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant h, p, c;
    ASSERT_EQ(ReadInto(ar, h), 0);
    ASSERT_EQ(ReadInto(ar, p), 0);
    ASSERT_EQ(ReadInto(ar, c), 0);
    EXPECT_EQ(Describe(h), "9 <> s00");
    // The negative count is stored as it is, but no bytes are read for it.
    EXPECT_EQ(Describe(p), "101 picture(1 n=-3 []) s00");
    ASSERT_NE(c.GetChart(), nullptr);
    EXPECT_EQ(c.GetChart()->pointCount, -1);
    EXPECT_TRUE(c.GetChart()->seriesA.empty());
    // A text field filled to its end has no terminator; the bytes are kept as they were.
    EXPECT_EQ(std::string(c.GetChart()->chartText1, 100), Repeat(100, 'x'));
    // The sentinel comes right after the three records. This shows that a non-positive count made
    // the reader consume nothing more.
    EXPECT_EQ(ar.ReadByte(), 0x5A);
}

// Reading into a picture that already holds data: a count of no bytes leaves no stale data
// behind a count that no longer matches it.
TEST(ArchiveVariant, PictureReadAgainWithoutBytesDropsTheOldData) {
    ArchiveWriter w;
    // The record is picture kind 2 followed by a byte count of 0.
    w.Long(2).Long(0);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CDsoPicture p;
    p.byteCount = 3;
    p.bytes = {1, 2, 3};
    ar >> p;
    EXPECT_EQ(p.pictureKind, 2);
    EXPECT_EQ(p.byteCount, 0);
    // The 3 old bytes are dropped, so byteCount and bytes agree again.
    EXPECT_TRUE(p.bytes.empty());
}

TEST(ArchiveVariant, UnsupportedTypesAreTypeMismatchAfterTheTypeByte) {
    // None of these type numbers can be read.
    for (int type : {12, 13, 16, 17, 18, 19, 30, 99, 102, 109, 113, 255}) {
        testkit::ScopedHost scope;
        ArchiveWriter w;
        w.String("Odd").Byte(static_cast<std::uint8_t>(type)).Byte(0x77);
        MemorySource src(w.bytes());
        ArchiveReader ar(src);
        CVariant v;
        v.SetVal(4, 3);
        // The read stores the name and the type and then throws CVARIANT_TYPE_MISMATCH. No value
        // is stored, so GetString stays null.
        EXPECT_EQ(ReadInto(ar, v), CVARIANT_TYPE_MISMATCH) << type;
        EXPECT_EQ(v.GetType(), type);
        EXPECT_EQ(v.GetName(), "Odd");
        EXPECT_EQ(v.GetString(), nullptr);
        EXPECT_EQ(ar.ReadByte(), 0x77) << "nothing after the type byte was read";
        // Each failure writes one trace through the host. The trace starts with
        // "BaseClass\\CVariant(" and holds the type mismatch message.
        ASSERT_EQ(scope.host.traces.size(), 1u);
        EXPECT_NE(scope.host.traces[0].find(" : CVariant class Error , operator>>, Type "
                                            "mismatch.\n"),
                  std::string::npos);
        EXPECT_EQ(scope.host.traces[0].rfind("BaseClass\\CVariant(", 0), 0u);
    }
}

TEST(ArchiveVariant, VectorValueOutsideItsRangeFailsOnlyWhenCopied) {
    testkit::ScopedHost scope;
    ArchiveWriter w;
    // Type 22 with the value 501. Reading it gives no trace, so the value is not checked at this
    // point.
    w.String("Vec").Byte(22).Byte(22).Long(501);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant v;
    ASSERT_EQ(ReadInto(ar, v), 0);
    EXPECT_TRUE(scope.host.traces.empty());
    CVariant copy;
    copy.SetVal(4, 1);
    int code = 0;
    try {
        // Copy-assignment checks the value and throws CVARIANT_INVALID_DATA. By then the target
        // already has the source's type and name.
        copy = v;
    } catch (int c) {
        code = c;
    }
    EXPECT_EQ(code, CVARIANT_INVALID_DATA);
    EXPECT_EQ(copy.GetType(), 22);
    EXPECT_EQ(copy.GetName(), "Vec");
    ASSERT_EQ(scope.host.traces.size(), 1u);
    EXPECT_NE(scope.host.traces[0].find(", operator=, Invalid Data.\n"), std::string::npos);

    // Containers relocate such a value by moving it, which checks nothing.
    std::vector<CVariant> table;
    table.push_back(std::move(v));
    // The move and the regrowth of the vector do not check the value, so 501 and type 22 survive
    // both.
    table.resize(50);
    EXPECT_EQ(table[0].GetInt(), 501);
    EXPECT_EQ(table[0].GetType(), 22);
}

// The second type byte of a vector record may name a type with owned storage; the value is then
// an empty value of that type, which copies and clears safely.
TEST(ArchiveVariant, VectorRecordWithOwnedStorageTypeIsAnEmptyValue) {
    for (int second : {4, 6, 9, 10, 100, 101, 112}) {
        ArchiveWriter w;
        // The LONG after the two type bytes is read but does not become this value's storage.
        w.String("V").Byte(20).Byte(static_cast<std::uint8_t>(second)).Long(0x41414141);
        MemorySource src(w.bytes());
        ArchiveReader ar(src);
        CVariant v;
        ASSERT_EQ(ReadInto(ar, v), 0);
        EXPECT_EQ(v.GetType(), second);
        EXPECT_EQ(v.GetString(), nullptr);
        EXPECT_EQ(v.GetElementCount(), 0);
        CVariant copy(v);
        EXPECT_EQ(copy.GetType(), second);
        // A copy of the empty value keeps its type and has no elements.
        EXPECT_LE(copy.GetArraySize(), 0);
    }
}

TEST(ArchiveVariant, StateBitZeroIsKeptBySettersAndClearedByDontCare) {
    ArchiveWriter w;
    // Every state byte of the type-7 array is 0x11. The scalar record that follows also has state
    // 0x11.
    w.String("L").Byte(7).Raw(Repeat(32, 0x11)).Raw(Elements32(0));
    w.String("I").Byte(1).Byte(0x11).Long(5);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant arr, scalar;
    ASSERT_EQ(ReadInto(ar, arr), 0);
    ASSERT_EQ(ReadInto(ar, scalar), 0);
    arr.SetAVal(7, 9, 3);
    arr.SetDontCare(4);
    // A setter leaves bit 0 and clears 0x10, giving 0x01. SetDontCare gives 0x10, clearing bit 0.
    // State 5 was not touched and keeps 0x11.
    EXPECT_EQ(arr.GetStateAt(3), 0x01);
    EXPECT_EQ(arr.GetStateAt(4), 0x10);
    EXPECT_EQ(arr.GetStateAt(5), 0x11);
    scalar.SetVal(1, 6);
    EXPECT_EQ(scalar.GetState(), 0x01);
    scalar.SetDontCare();
    EXPECT_EQ(scalar.GetState(), 0x10);
}

// SetArraySize resets the state bytes from the value array's old length, so state bytes the
// archive gave beyond the elements do not survive as marks of elements that are new.
TEST(ArchiveVariant, SetArraySizeResetsStatesFromTheValueArraysLength) {
    struct Case {
        int size;
        const char* expected;
    } cases[] = {
        {4, "11 [7 8 0*2] s[10*2 00*2]"},
        {6, "11 [7 8 0*4] s[10*2 00*4]"},
        {1, "11 [7] s[10]"},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        // 5 state bytes of 0x10 are read, but there are only 2 values.
        w.String("G").Byte(11).Count(5).Raw("\x10\x10\x10\x10\x10").Count(2).Long(7).Long(8);
        MemorySource src(w.bytes());
        ArchiveReader ar(src);
        CVariant v;
        ASSERT_EQ(ReadInto(ar, v), 0);
        ASSERT_EQ(v.GetStateCount(), 5);
        // Whatever the new size, only the first 2 states keep 0x10 and any further state is 00.
        // The 3 extra states from the archive are gone.
        ASSERT_EQ(v.SetArraySize(11, c.size), 1);
        EXPECT_EQ(Describe(v), c.expected) << "SetArraySize(11, " << c.size << ")";
    }
}

// After a read with fewer state bytes than elements, the state array grows by its own length
// and copies fill the missing state bytes with 0.
TEST(ArchiveVariant, GrowableStateArrayShorterThanItsValues) {
    ArchiveWriter w;
    // 0 states and 3 float values.
    w.String("G").Byte(10).Count(0).Count(3).Float(4).Float(5).Float(6);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant v;
    ASSERT_EQ(ReadInto(ar, v), 0);
    EXPECT_EQ(v.GetArraySize(), 3);
    CVariant copy(v);
    // The copy fills a zero state for each of the 3 values.
    EXPECT_EQ(Describe(copy), "10 [4 5 6] s[00*3]");
    v.SetAVal(10, 1, 1);
    // After setting element 1 there are 2 state bytes, both 00.
    EXPECT_EQ(Describe(v), "10 [4 1 6] s[00*2]");
    v.SetDontCare(2);
    // SetDontCare on element 2 zeroes its value and adds a third state of 0x10.
    EXPECT_EQ(Describe(v), "10 [4 1 0] s[00*2 10]");
}

TEST(ArchiveVariant, EveryCutOfARecordIsTheEndOfData) {
    CVariant chart;
    {
        ArchiveWriter w;
        // The chart has 200 bytes of text and 24 bytes for its six LONGs, then a point count of 3.
        // The 24 bytes below are the two series of 3 LONGs each.
        w.String("C").Byte(100).Byte(0).Raw(Repeat(200, 'c')).Raw(Repeat(24, 1)).Long(3);
        w.Raw(Repeat(24, 2));
        MemorySource src(w.bytes());
        ArchiveReader ar(src);
        ASSERT_EQ(ReadInto(ar, chart), 0);
    }
    std::vector<CVariant> values(6);
    values[0].SetVal(4, 123);
    values[1].SetAVal(8, 2, 3);
    values[2].SetAVal(11, 2, 3);
    values[3].SetVal(9, 12345678);
    values[4].SetVal(24, 7);
    values[5] = chart;
    for (const CVariant& value : values) {
        ArchiveWriter w;
        w.Value(value);
        // Every prefix of a record, down to zero bytes, must fail with end of data and use up what
        // there was.
        for (std::size_t cut = 0; cut < w.size(); ++cut) {
            MemorySource src(w.bytes().substr(0, cut));
            ArchiveReader ar(src);
            CVariant v;
            ASSERT_EQ(ReadInto(ar, v), -1) << Describe(value) << " cut at " << cut;
            EXPECT_EQ(ar.Remaining(), 0u);
        }
    }
}

TEST(ArchiveVariant, DataEndingInsideAnArrayLeavesWhatWasRead) {
    ArchiveWriter w;
    // Type 6 is a fixed block: 32 state bytes of 0x10 come first.
    w.String("L").Byte(6).Raw(Repeat(32, 0x10));
    // Only 2 floats follow, 8 bytes, which cannot hold the 32-element block.
    w.Float(1).Float(2);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant v;
    // The earlier type-4 value is replaced. The name "L" and the state block stay, but no element
    // block exists.
    v.SetVal(4, 5);
    ASSERT_EQ(ReadInto(ar, v), -1);
    // The element block could not be present, so it was not made; the state block was read.
    EXPECT_EQ(Describe(v), "6 [] s[10*32]");
    EXPECT_EQ(v.GetName(), "L");
}

struct HugeCase {
    const char* what;
    std::function<void(ArchiveWriter&)> write;
};

class HugeCount : public testing::TestWithParam<HugeCase> {};

// A count the remaining bytes cannot hold ends the data before anything is allocated for it.
TEST_P(HugeCount, IsEndOfDataWithoutAllocating) {
    ArchiveWriter w;
    GetParam().write(w);
    // 64 trailing bytes mean the data is not simply empty. The refusal therefore comes from the
    // count being checked against what remains.
    w.Raw(Repeat(64, 0));
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant v;
    testkit::ResetLargestAllocation();
    EXPECT_EQ(ReadInto(ar, v), -1);
    EXPECT_LT(testkit::LargestAllocation(), 4096u);
    EXPECT_EQ(ar.Remaining(), 0u);
}

// "just too many" asks for 17 LONGs, 68 bytes, but only 64 remain. 0x40000000 LONGs come to 2^32
// bytes, which a 32-bit product would wrap to 0. That case must still be refused.
INSTANTIATE_TEST_SUITE_P(
    Archive, HugeCount,
    testing::Values(
        HugeCase{"name", [](ArchiveWriter& w) { w.Raw("\xFF\xFF\xFF").Dword(0xFFFFFFF0u); }},
        HugeCase{"text value",
                 [](ArchiveWriter& w) {
                     w.String("T").Byte(4).Byte(0).Raw("\xFF\xFF\xFF").Dword(0x7FFFFFFF);
                 }},
        HugeCase{
            "16-bit text",
            [](ArchiveWriter& w) {
                w.String("T").Byte(4).Byte(0).Raw("\xFF\xFE\xFF\xFF\xFF\xFF").Dword(0x7FFFFFFF);
            }},
        HugeCase{"growable states",
                 [](ArchiveWriter& w) { w.String("G").Byte(10).Count(0xFFFFFFFFu); }},
        HugeCase{"growable values",
                 [](ArchiveWriter& w) { w.String("G").Byte(11).Count(0).Count(0x40000000); }},
        HugeCase{"growable values just too many",
                 [](ArchiveWriter& w) { w.String("G").Byte(11).Count(0).Count(17); }},
        HugeCase{"hex length",
                 [](ArchiveWriter& w) { w.String("H").Byte(9).Byte(0).Long(0x7FFFFFFF); }},
        HugeCase{"chart points",
                 [](ArchiveWriter& w) {
                     w.String("C").Byte(100).Byte(0).Raw(Repeat(224, 0)).Long(0x7FFFFFFF);
                 }},
        HugeCase{
            "picture bytes",
            [](ArchiveWriter& w) { w.String("P").Byte(101).Byte(0).Long(0).Long(0x7FFFFFFF); }}),
    [](const auto& info) {
        // Spaces and hyphens become underscores so the case name works as a parameter name.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ' || c == '-')
                c = '_';
        return n;
    });

} // namespace
