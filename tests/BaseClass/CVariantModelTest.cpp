// The value model: construction, clearing, array sizes, don't care, deep copies, error lines.
#include "VariantFixture.h"

#include <vector>

using testkit::Describe;

namespace {

// A fresh value is type 0 with array size -1 (no array), not a vector, and has an empty name.
// Describe shows it as "0 0 s00".
TEST_F(VariantTest, NewValueIsAnEmptyFloat) {
    CVariant v;
    EXPECT_EQ(v.GetType(), 0);
    EXPECT_EQ(v.GetArraySize(), -1);
    EXPECT_EQ(v.IsVectorType(), 0);
    EXPECT_EQ(v.GetName(), "");
    EXPECT_EQ(Describe(v), "0 0 s00");
}

// Each kind is set, then cleared. Text and hex kinds show "none", array kinds an empty list, and
// scalars 0. The integer case was marked don't care before clearing, and its mark goes back to
// s00. The name set before the value survives every clear.
TEST_F(VariantTest, ClearValueKeepsTypeAndName) {
    struct {
        std::function<void(CVariant&)> set;
        std::string cleared;
    } cases[] = {
        {[](CVariant& v) { v.SetVal(4, 12); }, "4 none s00"},
        {[](CVariant& v) { v.SetVal(9, 1234); }, "9 none s00"},
        {[](CVariant& v) { v.SetAVal(111, 3, 5); }, "111 [] s[]"},
        {[](CVariant& v) { v.SetAVal(10, 3, 5); }, "10 [] s[]"},
        {[](CVariant& v) { v.SetVal(1, 3), v.SetDontCare(); }, "1 0 s00"},
        {[](CVariant& v) { v.SetDateTimeSpan(99); }, "14 0 s00"},
    };
    for (auto& c : cases) {
        CVariant v;
        v.SetName("N");
        c.set(v);
        v.ClearValue();
        EXPECT_EQ(Describe(v), c.cleared);
        EXPECT_EQ(v.GetName(), "N");
    }
}

// GetArraySize of a fixed array reads the active count from g_activeLoadCount or
// g_activeLampCount, so changing the global changes the answer without touching v. A growable
// array reports its element count: index 6 gives 7. The scalar types in the loop refuse
// SetArraySize and keep -1.
TEST_F(VariantTest, ArraySizeByKind) {
    CVariant v;
    v.SetAVal(7, 1, 0);
    EXPECT_EQ(v.GetArraySize(), 1); // the active count, not the 32 stored
    g_activeLoadCount = 17;
    EXPECT_EQ(v.GetArraySize(), 17);
    v.SetAVal(112, 1, 0);
    g_activeLampCount = 40;
    EXPECT_EQ(v.GetArraySize(), 40);
    v.ClearValue();
    EXPECT_EQ(v.GetArraySize(), 0); // a fixed array without storage
    v.SetAVal(11, 1, 6);
    EXPECT_EQ(v.GetArraySize(), 7);
    for (int t : {0, 4, 9, 14, 15, 21, 100, 101}) {
        CVariant s;
        s.SetArraySize(t, 1);
        EXPECT_EQ(s.GetArraySize(), -1) << t;
    }
}

// Shrinking a growable array keeps its leading elements and their marks. Elements 7, 8, 9 with
// index 1 marked become [7 0] s[00 10]; the marked element reads 0. Growing adds unmarked zeros,
// and switching to type 11 discards the old contents.
TEST_F(VariantTest, SetArraySizeResizesGrowableArrays) {
    CVariant v;
    ASSERT_EQ(v.SetArraySize(10, 5), 1);
    EXPECT_EQ(Describe(v), "10 [0*5] s[00*5]");
    for (int i = 0; i < 3; ++i)
        v.SetAVal(10, 7 + i, i);
    v.SetDontCare(1);
    ASSERT_EQ(v.SetArraySize(10, 2), 1);
    EXPECT_EQ(Describe(v), "10 [7 0] s[00 10]");
    ASSERT_EQ(v.SetArraySize(10, 4), 1); // new elements 0, not 1 as the setters make them
    EXPECT_EQ(Describe(v), "10 [7 0*3] s[00 10 00*2]");
    ASSERT_EQ(v.SetArraySize(10, 0), 1);
    EXPECT_EQ(v.GetArraySize(), 0);
    ASSERT_EQ(v.SetArraySize(11, 2), 1); // another type starts from nothing
    EXPECT_EQ(Describe(v), "11 [0*2] s[00*2]");
    EXPECT_TRUE(scope.host.traces.empty());
}

// Refusal returns 0 and leaves a trace instead of throwing. The value still changes to type 4,
// with no text ("none").
TEST_F(VariantTest, SetArraySizeRefusesWithoutThrowing) {
    CVariant v;
    v.SetVal(0, 3);
    EXPECT_EQ(v.SetArraySize(4, 3), 0);
    EXPECT_EQ(Describe(v), "4 none s00"); // the type change stays
    ExpectOneTrace(CVARIANT_TYPE_MISMATCH, "SetArraySize(type, nSize)");

    // A negative length has no array; it is refused the same way.
    scope.host.traces.clear();
    // A one-element growable array [5], so the refused negative length can be seen to leave it as
    // it was.
    v.SetAVal(11, 5, 0);
    EXPECT_EQ(v.SetArraySize(11, -1), 0);
    EXPECT_EQ(Describe(v), "11 [5] s[00]");
    ExpectOneTrace(CVARIANT_OVER_RANGE, "SetArraySize(type, nSize)");
}

// A new span keeps the don't-care mark only when the value already is type 14: s10 survives the
// change to -6. Coming from a marked integer, the mark is dropped.
TEST_F(VariantTest, DateTimeSpanKeepsItsStateOnlyWithinItsType) {
    CVariant v;
    v.SetDateTimeSpan(5);
    v.SetDontCare();
    v.SetDateTimeSpan(-6);
    EXPECT_EQ(Describe(v), "14 -6 s10");
    v.SetVal(1, 2);
    v.SetDontCare();
    v.SetDateTimeSpan(7);
    EXPECT_EQ(Describe(v), "14 7 s00");
}

// One row for the don't-care table. setup builds the starting value; the listed index calls
// SetDontCare(index), and -100 calls the form without an index. expected is Describe afterwards;
// code is the int thrown (0 for none) and signature is the traced call.
struct DontCareCase {
    const char* what;
    std::function<void(CVariant&)> setup;
    int index; // -100 for SetDontCare()
    std::string expected;
    int code;
    const char* signature;
};

class DontCare : public VariantTest, public testing::WithParamInterface<DontCareCase> {};

// Traces are cleared after setup, so ExpectOneTrace counts only the trace of the SetDontCare call
// itself.
TEST_P(DontCare, MarksOrRefuses) {
    const DontCareCase& c = GetParam();
    CVariant v;
    c.setup(v);
    scope.host.traces.clear();
    int code = CodeOf([&] {
        if (c.index == -100)
            v.SetDontCare();
        else
            v.SetDontCare(c.index);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(Describe(v), c.expected);
    if (c.code)
        ExpectOneTrace(c.code, c.signature);
}

// SetArraySize with length 0 leaves the type without storage. A later SetDontCare on a fixed array
// then builds the full block of ones, 32 for type 6 and 64 for type 111, before marking.
void Empty(int type, CVariant& v) {
    v.SetArraySize(type, 0); // the type without storage
}

// The integer and byte scalars take the whole-value mark and keep their value. Text, placeholder
// and vector kinds refuse it. Load indexes run 0..31 and lamp indexes 0..63; index 32 is over
// range. A growable array grows with ones to reach the index, and the marked element reads 0.
// Negative indexes are refused.
INSTANTIATE_TEST_SUITE_P(
    Variant, DontCare,
    testing::Values(
        DontCareCase{"integer", [](CVariant& v) { v.SetVal(1, 4); }, -100, "1 4 s10", 0, ""},
        DontCareCase{"byte", [](CVariant& v) { v.SetVal(5, 4); }, -100, "5 4 s10", 0, ""},
        DontCareCase{"string", [](CVariant& v) { v.SetVal(4, 4); }, -100, "4 \"4\" s00",
                     CVARIANT_TYPE_MISMATCH, "SetDontCare()"},
        DontCareCase{"placeholder", [](CVariant& v) { v.SetVal(15, 4); }, -100, "15 0 s00",
                     CVARIANT_TYPE_MISMATCH, "SetDontCare()"},
        DontCareCase{"vector", [](CVariant& v) { v.SetVal(22, 4); }, -100, "22 4 s00",
                     CVARIANT_TYPE_MISMATCH, "SetDontCare()"},
        DontCareCase{"load index 31", [](CVariant& v) { v.SetVal(6, 4); }, 31,
                     "6 [4 1*31] s[00*31 10]", 0, ""},
        DontCareCase{"load index 32", [](CVariant& v) { v.SetVal(6, 4); }, 32,
                     "6 [4 1*31] s[00*32]", CVARIANT_OVER_RANGE, "SetDontCare(nIdx)"},
        DontCareCase{"load without storage", [](CVariant& v) { Empty(6, v); }, 0,
                     "6 [1*32] s[10 00*31]", 0, ""},
        DontCareCase{"lamp index 63", [](CVariant& v) { Empty(111, v); }, 63,
                     "111 [1*64] s[00*63 10]", 0, ""},
        DontCareCase{"lamp index -1", [](CVariant& v) { Empty(111, v); }, -1, "111 [] s[]",
                     CVARIANT_OVER_RANGE, "SetDontCare(nIdx)"},
        DontCareCase{"growable grows", [](CVariant& v) { Empty(11, v); }, 4,
                     "11 [1*4 0] s[00*4 10]", 0, ""},
        DontCareCase{"growable inside", [](CVariant& v) { v.SetAVal(10, 5, 2); }, 1,
                     "10 [1 0 5] s[00 10 00]", 0, ""},
        DontCareCase{"growable index -1", [](CVariant& v) { Empty(10, v); }, -1, "10 [] s[]",
                     CVARIANT_OVER_RANGE, "SetDontCare(nIdx)"},
        DontCareCase{"string element", [](CVariant& v) { v.SetVal(4, 1); }, 0, "4 \"1\" s00",
                     CVARIANT_TYPE_MISMATCH, "SetDontCare(nIdx)"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "lamp index -1" becomes
        // "lamp_index__1".
        std::string n = info.param.what;
        for (char& ch : n)
            if (ch == ' ' || ch == '-')
                ch = '_';
        return n;
    });

// Every kind, copied, then the copy changed: the source must not move.
TEST_F(VariantTest, CopiesAreDeep) {
    // One maker per stored kind: text, hex, load block, lamp block, growable array, time span,
    // marked scalar, and type 25.
    std::vector<std::function<void(CVariant&)>> makers = {
        [](CVariant& v) { v.SetVal(4, 123); },
        [](CVariant& v) { v.SetVal(9, 1234); },
        [](CVariant& v) { v.SetAVal(8, 5, 3); },
        [](CVariant& v) { v.SetAVal(111, 5, 60); },
        [](CVariant& v) { v.SetAVal(11, 5, 3); },
        [](CVariant& v) { v.SetDateTimeSpan(77); },
        [](CVariant& v) { v.SetVal(2, -9), v.SetDontCare(); },
        [](CVariant& v) { v.SetVal(25, 400); },
    };
    // Each source is copied twice, by assignment over a text target and by copy construction. Both
    // copies are checked, then changed, and the source must still describe the same.
    for (auto& make : makers) {
        CVariant a;
        a.SetName("Src");
        make(a);
        const std::string before = Describe(a);
        CVariant b;
        b.SetVal(4, 1); // a target holding something else
        b = a;
        EXPECT_EQ(Describe(b), before);
        EXPECT_EQ(b.GetName(), "Src");
        CVariant c(a);
        EXPECT_EQ(Describe(c), before);
        // Change the copies in place, keeping their type.
        if (b.GetElementCount() > 0) {
            // Array kinds overwrite element 0 in b and mark element 0 in c. Text and hex take a
            // new value, and the other kinds are cleared.
            b.SetAVal(b.GetType(), 99, 0);
            c.SetDontCare(0);
        } else if (b.GetType() == 4 || b.GetType() == 9) {
            b.SetVal(b.GetType(), 4321);
        } else {
            b.ClearValue();
        }
        b.SetName("Other");
        EXPECT_EQ(Describe(a), before);
        EXPECT_EQ(a.GetName(), "Src");
    }
}

// The copy keeps all 32 stored elements, element 20 included. GetArraySize still reports the
// active count, which is 1 here.
TEST_F(VariantTest, CopyOfLoadArrayHasTheActiveSize) {
    CVariant a;
    a.SetAVal(6, 3, 20);
    CVariant b;
    b = a;
    EXPECT_EQ(b.GetArraySize(), 1);
    EXPECT_EQ(b.GetElementCount(), 32);
    EXPECT_EQ(b.GetFloatAt(20), 3.0f);
}

// SetVal of a negative hex value gives empty bytes ("<>"). Assigning that must drop the target's
// bytes 12 34, not keep them.
TEST_F(VariantTest, EmptyHexStringAssignedEmptiesTheTarget) {
    CVariant empty;
    empty.SetVal(9, -1);
    CVariant target;
    target.SetVal(9, 1234);
    target = empty;
    EXPECT_EQ(Describe(target), "9 <> s00");
}

// SetVal refuses type 17 but leaves the value as type 17 ("17 -"). Assigning such a value carries
// its type and name over, then throws a mismatch traced as operator=(b). The target's old text is
// gone.
TEST_F(VariantTest, CopyOfUnsupportedTypeKeepsTypeAndName) {
    CVariant odd;
    odd.SetName("Odd");
    EXPECT_EQ(CodeOf([&] { odd.SetVal(17, 0); }), CVARIANT_TYPE_MISMATCH);
    scope.host.traces.clear();
    CVariant target;
    target.SetVal(4, 5);
    EXPECT_EQ(CodeOf([&] { target = odd; }), CVARIANT_TYPE_MISMATCH);
    EXPECT_EQ(Describe(target), "17 -");
    EXPECT_EQ(target.GetName(), "Odd");
    ExpectOneTrace(CVARIANT_TYPE_MISMATCH, "operator=(b)");
}

// A value of an owned-storage type that has no storage yet copies as such, instead of
// reading storage that is not there.
TEST_F(VariantTest, CopyOfValuesWithoutStorage) {
    // Each source is set to its type with length 0, so it has no storage. The target first holds a
    // one-element block, type 6 when the source is 6 and otherwise 7. The copy must show the
    // source's empty form and report the same array size.
    struct {
        int type;
        std::string copied;
    } cases[] = {{4, "4 \"\" s00"},
                 {9, "9 <> s00"},
                 {6, "6 [] s[]"},
                 {112, "112 [] s[]"},
                 {10, "10 [] s[]"},
                 {100, "100 chart( 0 0 n=0 [][]) s00"},
                 {101, "101 picture(0 n=0 []) s00"}};
    for (const auto& c : cases) {
        CVariant src;
        src.SetArraySize(c.type, 0);
        CVariant dst;
        dst.SetAVal(c.type == 6 ? 6 : 7, 1, 0);
        dst = src;
        EXPECT_EQ(Describe(dst), c.copied) << c.type;
        EXPECT_EQ(dst.GetArraySize(), src.GetArraySize());
    }
}

// Assigning through a reference to itself must not clear the value first; the marked element and
// the name must stay.
TEST_F(VariantTest, SelfAssignmentKeepsTheValue) {
    CVariant v;
    v.SetName("Me");
    v.SetAVal(10, 4, 2);
    v.SetDontCare(0);
    const std::string before = Describe(v);
    CVariant& same = v;
    v = same;
    EXPECT_EQ(Describe(v), before);
    EXPECT_EQ(v.GetName(), "Me");
}

// After the move, forty more elements force the vector to reallocate. values[0] must still
// describe the source, and the moved-from value reads as a fresh one: type 0, empty name.
TEST_F(VariantTest, MovingHandsStorageOverWithoutChecks) {
    CVariant src;
    src.SetName("Moved");
    src.SetAVal(111, 6, 9);
    const std::string before = Describe(src);
    std::vector<CVariant> values;
    values.push_back(std::move(src));
    for (int i = 0; i < 40; ++i) // relocations move, never copy
        values.emplace_back();
    EXPECT_EQ(Describe(values[0]), before);
    EXPECT_EQ(values[0].GetName(), "Moved");
    EXPECT_EQ(Describe(src), "0 0 s00");
    EXPECT_EQ(src.GetName(), "");
    EXPECT_TRUE(scope.host.traces.empty());
}

// Ordinary successful calls, including a copy construction, must leave no trace at all.
TEST_F(VariantTest, NoTraceWithoutError) {
    CVariant v;
    v.SetVal(6, 1);
    v.SetAVal(10, 1, 3);
    v.SetDontCare(2);
    CVariant w(v);
    EXPECT_TRUE(scope.host.traces.empty());
}

// Without the fixture, the default host is used. The error is still thrown as an int, even though
// no trace is kept.
TEST(VariantDefaultHost, DiscardsTheTraceAndStillThrows) {
    CVariant v;
    int code = 0;
    try {
        v.SetVal(10, 1);
    } catch (int c) {
        code = c;
    }
    EXPECT_EQ(code, CVARIANT_TYPE_MISMATCH);
}

} // namespace
