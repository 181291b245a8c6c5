// The setters: one table of starting value, operation, resulting value and error.
#include "VariantFixture.h"

#include <cctype>
#include <climits>

using testkit::Describe;

namespace {

// One row: setup builds the starting value and op is the call under test. loads and lamps are put
// into the globals just before op; success rows leave code 0 and the empty signature.
struct SetterCase {
    const char* what;
    std::function<void(CVariant&)> setup;
    std::function<void(CVariant&)> op;
    std::string expected; // Describe() of the value afterwards
    int code = 0;         // the int thrown, 0 for none
    const char* signature = "";
    int loads = 1; // g_activeLoadCount during op
    int lamps = 1; // g_activeLampCount during op
};

// Leaves the default value, type 0.
void Nothing(CVariant&) {}
// A text value, type 4 "abc", so that rows can show the setter replacing it.
void Text(CVariant& v) {
    v.SetValToCString("abc", 4);
}
// An integer 3 with its don't-care mark set, shown as s10.
void DontCareInt(CVariant& v) {
    v.SetVal(1, 3);
    v.SetDontCare();
}

class Setter : public VariantTest, public testing::WithParamInterface<SetterCase> {};

// The name "Var" is set before setup and must survive every op. Because traces are cleared after
// setup, success rows must leave none at all.
TEST_P(Setter, GivesTheValueOrTheError) {
    const SetterCase& c = GetParam();
    CVariant v;
    v.SetName("Var");
    c.setup(v);
    scope.host.traces.clear();
    // Set only after setup, so that the counts apply to op.
    g_activeLoadCount = c.loads;
    g_activeLampCount = c.lamps;
    EXPECT_EQ(CodeOf([&] { c.op(v); }), c.code);
    EXPECT_EQ(Describe(v), c.expected);
    EXPECT_EQ(v.GetName(), "Var");
    if (c.code)
        ExpectOneTrace(c.code, c.signature);
    else
        EXPECT_TRUE(scope.host.traces.empty());
}

// Any character that is not a letter or digit becomes '_': "load count -1 over range" gives
// "load_count__1_over_range".
std::string Name(const testing::TestParamInfo<SetterCase>& info) {
    std::string n = info.param.what;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

// Trace signatures. Element-range errors from SetAVal are traced as kSeAtVal, type errors as
// kSetAVal.
const char* kSetVal = "SetVal(type,nVal)";
const char* kSetAVal = "SetAVal(type,nVal,nIdx)";
const char* kSeAtVal = "SeAtVal(type,nVal,nIdx)";

// Worked numbers: a byte keeps 300 mod 256 = 44, and -1 becomes 255. 16777217 has no float form
// and rounds to 16777216. Hex of 1234 gives bytes 12 34, while one digit or a negative gives no
// bytes. Vector types accept -1..500 and leave 0 on invalid data. Load and lamp SetVal fill the
// first active-count elements, with the rest 1, and a count of 0 still sets element 0. Counts of
// 32 (lamps 64) or -1 are over range and leave an empty block. Refused kinds still take the new
// type.
INSTANTIATE_TEST_SUITE_P(
    SetVal, Setter,
    testing::Values(
        SetterCase{"integer over text", Text, [](CVariant& v) { v.SetVal(1, 7); }, "1 7 s00"},
        SetterCase{"integer clears dont care", DontCareInt, [](CVariant& v) { v.SetVal(1, 8); },
                   "1 8 s00"},
        SetterCase{"short keeps 32 bits", Nothing, [](CVariant& v) { v.SetVal(3, 70000); },
                   "3 70000 s00"},
        SetterCase{"byte keeps low 8 bits", Nothing, [](CVariant& v) { v.SetVal(5, 300); },
                   "5 44 s00"},
        SetterCase{"byte of minus one", Nothing, [](CVariant& v) { v.SetVal(5, -1); }, "5 255 s00"},
        SetterCase{"float rounds to nearest", Nothing, [](CVariant& v) { v.SetVal(0, 16777217); },
                   "0 16777216 s00"},
        SetterCase{"percent float", Nothing, [](CVariant& v) { v.SetVal(2, -3); }, "2 -3 s00"},
        SetterCase{"string of negative", Nothing, [](CVariant& v) { v.SetVal(4, -12); },
                   "4 \"-12\" s00"},
        SetterCase{"string of int min", Nothing, [](CVariant& v) { v.SetVal(4, INT_MIN); },
                   "4 \"-2147483648\" s00"},
        SetterCase{"hex of negative is empty", Nothing, [](CVariant& v) { v.SetVal(9, -12); },
                   "9 <> s00"},
        SetterCase{"hex of 1234", Nothing, [](CVariant& v) { v.SetVal(9, 1234); }, "9 <12 34> s00"},
        SetterCase{"hex of one digit", Nothing, [](CVariant& v) { v.SetVal(9, 5); }, "9 <> s00"},
        SetterCase{"placeholder stays 0", Nothing, [](CVariant& v) { v.SetVal(15, 9); },
                   "15 0 s00"},
        SetterCase{"vector 501 is invalid", Nothing, [](CVariant& v) { v.SetVal(21, 501); },
                   "21 0 s00", CVARIANT_INVALID_DATA, kSetVal},
        SetterCase{"vector -2 is invalid", Nothing, [](CVariant& v) { v.SetVal(29, -2); },
                   "29 0 s00", CVARIANT_INVALID_DATA, kSetVal},
        SetterCase{"vector -1 and 500 accepted", Nothing,
                   [](CVariant& v) {
                       // Both bounds are accepted; only the later value remains.
                       v.SetVal(20, -1);
                       v.SetVal(20, 500);
                   },
                   "20 500 s00"},
        SetterCase{"load array sets active elements", Nothing, [](CVariant& v) { v.SetVal(6, 2); },
                   "6 [2 1*31] s[00*32]"},
        SetterCase{"load count 0 sets element 0", Nothing, [](CVariant& v) { v.SetVal(7, 5); },
                   "7 [5 1*31] s[00*32]", 0, "", 0},
        SetterCase{"load count 3", Nothing, [](CVariant& v) { v.SetVal(8, -4); },
                   "8 [-4*3 1*29] s[00*32]", 0, "", 3},
        SetterCase{"load count 31", Nothing, [](CVariant& v) { v.SetVal(7, 9); },
                   "7 [9*31 1] s[00*32]", 0, "", 31},
        SetterCase{"load count 32 over range", Text, [](CVariant& v) { v.SetVal(7, 9); },
                   "7 [] s[]", CVARIANT_OVER_RANGE, kSetVal, 32},
        SetterCase{"load count -1 over range", Nothing, [](CVariant& v) { v.SetVal(6, 9); },
                   "6 [] s[]", CVARIANT_OVER_RANGE, kSetVal, -1},
        SetterCase{"lamp array", Nothing, [](CVariant& v) { v.SetVal(112, 3); },
                   "112 [3 1*63] s[00*64]"},
        SetterCase{"lamp count 63", Nothing, [](CVariant& v) { v.SetVal(111, 4); },
                   "111 [4*63 1] s[00*64]", 0, "", 1, 63},
        SetterCase{"lamp count 64 over range", Nothing, [](CVariant& v) { v.SetVal(110, 4); },
                   "110 [] s[]", CVARIANT_OVER_RANGE, kSetVal, 1, 64},
        SetterCase{"growable is set by element", Nothing, [](CVariant& v) { v.SetVal(10, 1); },
                   "10 [] s[]", CVARIANT_TYPE_MISMATCH, kSetVal},
        SetterCase{"time span mismatch", Nothing, [](CVariant& v) { v.SetVal(14, 1); }, "14 0 s00",
                   CVARIANT_TYPE_MISMATCH, kSetVal},
        SetterCase{"chart mismatch", Nothing, [](CVariant& v) { v.SetVal(100, 1); }, "100 none s00",
                   CVARIANT_TYPE_MISMATCH, kSetVal},
        SetterCase{"picture mismatch", Nothing, [](CVariant& v) { v.SetVal(101, 1); },
                   "101 none s00", CVARIANT_TYPE_MISMATCH, kSetVal},
        SetterCase{"index list mismatch", Text, [](CVariant& v) { v.SetVal(17, 1); }, "17 -",
                   CVARIANT_TYPE_MISMATCH, kSetVal},
        SetterCase{"load names mismatch", Nothing, [](CVariant& v) { v.SetVal(18, 1); }, "18 -",
                   CVARIANT_TYPE_MISMATCH, kSetVal},
        SetterCase{"unnamed index mismatch", Nothing, [](CVariant& v) { v.SetVal(12, 1); }, "12 -",
                   CVARIANT_TYPE_MISMATCH, kSetVal}),
    Name);

// Growable arrays grow to index+1, filling with ones, and never shrink. Load indexes stop at 31
// and lamp indexes at 63; beyond those the block is left empty. Writing an element clears its
// mark. Moving between types 7 and 6 rebuilds the block, so the 5 written at element 0 is lost.
INSTANTIATE_TEST_SUITE_P(
    SetAVal, Setter,
    testing::Values(
        SetterCase{"grows integer array with ones", Nothing,
                   [](CVariant& v) { v.SetAVal(11, 9, 3); }, "11 [1*3 9] s[00*4]"},
        SetterCase{"never shrinks", [](CVariant& v) { v.SetAVal(10, 2, 4); },
                   [](CVariant& v) { v.SetAVal(10, 7, 1); }, "10 [1 7 1*2 2] s[00*5]"},
        SetterCase{"load element", Nothing, [](CVariant& v) { v.SetAVal(6, 5, 31); },
                   "6 [1*31 5] s[00*32]"},
        SetterCase{"load index 32", Nothing, [](CVariant& v) { v.SetAVal(6, 1, 32); }, "6 [] s[]",
                   CVARIANT_OVER_RANGE, kSeAtVal},
        SetterCase{"load index -1", Nothing, [](CVariant& v) { v.SetAVal(7, 1, -1); }, "7 [] s[]",
                   CVARIANT_OVER_RANGE, kSeAtVal},
        SetterCase{"lamp element 63", Nothing, [](CVariant& v) { v.SetAVal(110, 7, 63); },
                   "110 [1*63 7] s[00*64]"},
        SetterCase{"lamp int element", Nothing, [](CVariant& v) { v.SetAVal(111, -7, 2); },
                   "111 [1*2 -7 1*61] s[00*64]"},
        SetterCase{"lamp index 64", Nothing, [](CVariant& v) { v.SetAVal(111, 1, 64); },
                   "111 [] s[]", CVARIANT_OVER_RANGE, kSeAtVal},
        SetterCase{"growable index -1", Nothing, [](CVariant& v) { v.SetAVal(10, 1, -1); },
                   "10 [] s[]", CVARIANT_OVER_RANGE, kSeAtVal},
        SetterCase{"scalar type mismatch", Nothing, [](CVariant& v) { v.SetAVal(2, 1, 0); },
                   "2 0 s00", CVARIANT_TYPE_MISMATCH, kSetAVal},
        SetterCase{"element dont care cleared",
                   [](CVariant& v) {
                       // Element 5 is marked, so the op's write to element 5 must clear that mark.
                       v.SetAVal(7, 1, 0);
                       v.SetDontCare(5);
                   },
                   [](CVariant& v) { v.SetAVal(7, 8, 5); }, "7 [1*5 8 1*26] s[00*32]"},
        SetterCase{"other type is cleared first", Text, [](CVariant& v) { v.SetAVal(8, 3, 0); },
                   "8 [3 1*31] s[00*32]"},
        SetterCase{"float family switch rebuilds the block",
                   [](CVariant& v) { v.SetAVal(7, 5, 0); }, [](CVariant& v) { v.SetAVal(6, 2, 1); },
                   "6 [1 2 1*30] s[00*32]"}),
    Name);

// The range setters take value, type, first and last index, with both indexes included: 7 over
// 2..4 gives 7*3. For a fixed block, start after end sets nothing, while a growable array still
// grows to end+1, two elements here. A negative end sets the start alone. Types 6 and 8 keep the
// existing block (element 0 stays 4). A mismatched type or an index outside the block is refused;
// the text or default value stays, or the block stays all ones.
INSTANTIATE_TEST_SUITE_P(
    RangeSetters, Setter,
    testing::Values(
        SetterCase{"load float range", Nothing, [](CVariant& v) { v.SetValToLAFloat(7, 8, 2, 4); },
                   "8 [1*2 7*3 1*27] s[00*32]"},
        SetterCase{"start after end sets nothing", Nothing,
                   [](CVariant& v) { v.SetValToLAInt(7, 7, 5, 2); }, "7 [1*32] s[00*32]"},
        SetterCase{"negative end sets start only", Nothing,
                   [](CVariant& v) { v.SetValToLampAInt(3, 111, 10, -5); },
                   "111 [1*10 3 1*53] s[00*64]"},
        SetterCase{"growable start after end grows only", Nothing,
                   [](CVariant& v) { v.SetValToTAFloat(5, 10, 3, 1); }, "10 [1*2] s[00*2]"},
        SetterCase{"growable range", Nothing, [](CVariant& v) { v.SetValToTAInt(6, 11, 1, 3); },
                   "11 [1 6*3] s[00*4]"},
        SetterCase{"same float family keeps the block", [](CVariant& v) { v.SetAVal(6, 4, 0); },
                   [](CVariant& v) { v.SetValToLAFloat(9, 8, 1, -1); }, "8 [4 9 1*30] s[00*32]"},
        SetterCase{"text replaced by block", Text,
                   [](CVariant& v) { v.SetValToLAFloat(3, 6, 0, 1); }, "6 [3*2 1*30] s[00*32]"},
        SetterCase{"text setter", Nothing, [](CVariant& v) { v.SetValToCString("x y", 4); },
                   "4 \"x y\" s00"},
        SetterCase{"hex setter", Nothing, [](CVariant& v) { v.SetValToHexString("0a 0b", 9); },
                   "9 <0A 0B> s00"},
        // A type that the setter does not fill is refused: it would name storage it lacks.
        SetterCase{"load setter with integer type", Text,
                   [](CVariant& v) { v.SetValToLAFloat(1, 7, 0, 0); }, "4 \"abc\" s00",
                   CVARIANT_TYPE_MISMATCH, "SetValToLAFloat(xSrc,dtSrc,nIStart,nIEnd)"},
        SetterCase{"growable setter with text type", Nothing,
                   [](CVariant& v) { v.SetValToTAInt(1, 4, 0, 0); }, "0 0 s00",
                   CVARIANT_TYPE_MISMATCH, "SetValToTAInt(xSrc,dtSrc,nIStart,nIEnd)"},
        SetterCase{"text setter with byte type", Nothing,
                   [](CVariant& v) { v.SetValToCString("1", 5); }, "0 0 s00",
                   CVARIANT_TYPE_MISMATCH, "SetValToCString(strSrc,dtSrc)"},
        // Indexes outside a fixed block are refused instead of written past it.
        SetterCase{"load range past the block", Nothing,
                   [](CVariant& v) { v.SetValToLAInt(2, 7, 30, 32); }, "7 [1*32] s[00*32]",
                   CVARIANT_OVER_RANGE, "SetValToLAInt(xSrc,dtSrc,nIStart,nIEnd)"},
        SetterCase{"lamp range before the block", Nothing,
                   [](CVariant& v) { v.SetValToLampAFloat(2, 110, -1, 3); }, "110 [1*64] s[00*64]",
                   CVARIANT_OVER_RANGE, "SetValToLampAFloat(xSrc,dtSrc,nIStart,nIEnd)"},
        SetterCase{"growable negative start", Nothing,
                   [](CVariant& v) { v.SetValToTAInt(1, 11, -2, -1); }, "11 [] s[]",
                   CVARIANT_OVER_RANGE, "SetValToTAInt(xSrc,dtSrc,nIStart,nIEnd)"}),
    Name);

} // namespace
