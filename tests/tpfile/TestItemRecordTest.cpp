// One test item record: its byte layout, the parameter lists its itemFormat stores or derives,
// the data ending inside those lists, the TestResult rule and the derivation of every type family.
#include "testkit/AllocationProbe.h"
#include "testkit/PrgTestSupport.h"

#include "testkit/DocumentCompare.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

using prgtest::Value;
using testkit::ArchiveWriter;

// Written right after a record, so reading it back shows the reader stopped exactly where the
// record ends.
constexpr std::int32_t kSentinel = 0x5A5A5A5A;

// When fields is given, the writer also fills in the name and byte range of each field it writes,
// prefixed with "item"; the tests below use these ranges to cut or patch the bytes.
std::string RecordBytes(const CTestItemEntity& item,
                        std::vector<testkit::PrgField>* fields = nullptr) {
    ArchiveWriter w;
    testkit::WriteTestItem(w, item, {fields, "item"});
    return w.bytes();
}

// Reads one record from the bytes; `consumed` gets the bytes the record took.
CTestItemEntity ReadRecord(const std::string& bytes, std::uint64_t* consumed = nullptr) {
    // Position after the read is the number of bytes the record took, because the source starts at
    // the record.
    MemorySource source(bytes);
    ArchiveReader ar(source);
    CTestItemEntity item;
    ar >> item;
    if (consumed)
        *consumed = ar.Position();
    return item;
}

std::vector<std::string> Names(const CVariantList& list) {
    std::vector<std::string> names;
    for (const CVariant& v : list)
        names.push_back(v.GetName().str());
    return names;
}

// The 71 bytes add up as 7 empty strings at 1 byte each, 12 longs at 4 bytes (48), 4 single bytes
// and a 12-byte date (a 4-byte status and an 8-byte value): 7 + 48 + 4 + 12 = 71.
TEST(TestItemRecord, EmptyRecordTakes71BytesFieldByField) {
    ArchiveWriter w;
    w.String("")          // 1 name
        .String("")       // 2 text1
        .String("")       // 3 text2
        .String("")       // 4 text3
        .String("")       // 5 text4
        .Long(-1)         // 6 number1
        .String("")       // 7 text5
        .Long(-1)         // 8 number2
        .Long(0)          // 9 number3
        .String("")       // 10 text6
        .Long(-1)         // 11 number4
        .Long(0)          // 12 number5
        .Long(1)          // 13 enabled
        .Long(1)          // 14 number6
        .Long(0)          // 15 valuesA: count 0
        .Long(0)          // 16 valuesB: count 0
        .Long(0)          // 17 params: count 0
        .Long(-1)         // 18 number7
        .Byte(0)          // 19 flag1
        .Byte(110)        // 20 itemFormat: six lists, but no parameters
        .Byte(0)          // 21 flag2
        .Byte(0)          // 22 flag3
        .Date(0, 36161.0) // 23 itemDate: 1999-01-01 00:00, valid
        .Long(0);         // 24 number8
    ASSERT_EQ(w.size(), 71u);
    // A default-constructed record must serialise to exactly these bytes.
    EXPECT_EQ(RecordBytes(CTestItemEntity()), w.bytes()) << "the writer's new record";

    std::uint64_t consumed = 0;
    // The appended "tail" shows the reader stops at byte 71 and leaves the rest unread.
    CTestItemEntity read = ReadRecord(w.bytes() + "tail", &consumed);
    EXPECT_EQ(consumed, 71u);
    EXPECT_EQ(testkit::DiffTestItem(read, CTestItemEntity()), "");
}

TEST(TestItemRecord, NewRecordDefaults) {
    CTestItemEntity item;
    EXPECT_EQ(item.name, "");
    EXPECT_EQ(item.number1, -1);
    EXPECT_EQ(item.number2, -1);
    EXPECT_EQ(item.number3, 0);
    EXPECT_EQ(item.number4, -1);
    EXPECT_EQ(item.number5, 0);
    EXPECT_EQ(item.enabled, 1);
    EXPECT_EQ(item.number6, 1);
    EXPECT_EQ(item.number7, -1);
    EXPECT_EQ(item.itemFormat, 110);
    EXPECT_EQ(item.itemDate.GetYear(), 1999);
    EXPECT_EQ(item.itemDate.GetMonth(), 1);
    EXPECT_EQ(item.itemDate.GetDay(), 1);
    EXPECT_EQ(item.itemDate.GetHour(), 0);
    EXPECT_EQ(item.itemDate.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(item.number8, 0);
    // itemFormat 110 by default, yet a new record has no parameters and six empty lists, and a new
    // TpItemParam has both links at -1, -1 and a value of type 0.
    EXPECT_TRUE(item.valuesA.empty() && item.valuesB.empty() && item.params.empty());
    for (const auto& list : item.paramLists)
        EXPECT_TRUE(list.IsEmpty());
    TpItemParam p;
    EXPECT_EQ(p.linkA, (TpIndexPair{-1, -1}));
    EXPECT_EQ(p.linkB, (TpIndexPair{-1, -1}));
    EXPECT_EQ(p.value.GetType(), 0);
}

TEST(TestItemRecord, EveryFieldRoundTrips) {
    CTestItemEntity item = prgtest::MakeItem("Item", 2);
    item.text1 = "t1";
    item.text2 = "t2";
    item.text3 = "t3";
    item.text4 = "t4";
    item.text5 = "t5";
    item.text6 = "t6";
    item.number1 = 11;
    item.number2 = 12;
    item.number3 = 13;
    item.number4 = 14;
    item.number5 = 15;
    item.enabled = 0;
    item.number6 = 16;
    item.valuesA.push_back(prgtest::Text("a", "alpha"));
    item.valuesB.push_back(prgtest::Growable("b", 10, 4));
    item.valuesB.push_back(Value("c", 21, 7));
    item.number7 = 17;
    item.flag1 = 1;
    item.flag2 = 2;
    item.flag3 = 3;
    // A leap day with nonzero seconds checks that the whole date value, not just the day,
    // round-trips.
    item.itemDate = COleDateTime(2020, 2, 29, 23, 59, 58);
    item.number8 = 18;
    std::uint64_t consumed = 0;
    std::string bytes = RecordBytes(item);
    CTestItemEntity read = ReadRecord(bytes, &consumed);
    // Reading must take every byte written, so the reader and the writer agree on the length of a
    // fully populated record.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(testkit::DiffTestItem(read, item), "");
}

// How many lists a record stores, by its format byte; a sentinel after the record shows the
// reader stops exactly at its end.
TEST(TestItemRecord, ItemFormatDecidesWhichListsAreRead) {
    struct Case {
        int itemFormat;
        int storedLists;
    } cases[] = {{0, 0}, {99, 0}, {100, 3}, {105, 3}, {109, 3}, {110, 6}, {111, 6}, {255, 6}};
    for (auto c : cases) {
        SCOPED_TRACE("itemFormat " + std::to_string(c.itemFormat));
        CTestItemEntity item = prgtest::MakeItem("Item", 2);
        item.itemFormat = static_cast<unsigned char>(c.itemFormat);
        std::string bytes = RecordBytes(item);
        bytes += ArchiveWriter().Long(kSentinel).bytes();

        MemorySource source(bytes);
        ArchiveReader ar(source);
        CTestItemEntity read;
        ar >> read;
        EXPECT_EQ(ar.ReadLong(), kSentinel) << "the record ends where the writer ended it";
        // Every list ends up with one entry per parameter; stored lists keep the names written to
        // the file ("p0/L1"), while derived ones take the parameter names ("p0").
        for (int list = 0; list < CTestItemEntity::kParamLists; ++list) {
            const auto& got = read.paramLists[static_cast<std::size_t>(list)];
            ASSERT_EQ(got.GetCount(), 2) << "list " << list + 1;
            std::string suffix = "/L" + std::to_string(list + 1);
            if (list < c.storedLists)
                EXPECT_EQ(Names(got), (std::vector<std::string>{"p0" + suffix, "p1" + suffix}))
                    << "list " << list + 1 << " is read in file order";
            else
                EXPECT_EQ(Names(got), (std::vector<std::string>{"p0", "p1"}))
                    << "list " << list + 1 << " is derived from the parameters";
        }
    }
}

// Lists 4 to 6 of a three-list record are C, A, A; lists 1 to 3 of a record without lists are
// A, A, B. Shown with an "Integer[L]" parameter, whose A, B and C all differ.
TEST(TestItemRecord, DerivedListsTakeTheirRoles) {
    struct Case {
        int itemFormat;
        const char* roles; // per list: 'R' read, or A / B / C
    } cases[] = {{105, "RRRCAA"}, {99, "AABCAA"}};
    for (auto c : cases) {
        SCOPED_TRACE("itemFormat " + std::to_string(c.itemFormat));
        CTestItemEntity item;
        TpItemParam& p = item.params.emplace_back();
        // The same value goes into the parameter and into all six lists, so a 'R' list returns it
        // unchanged: element 3 holds 8 with state 0.
        p.value = prgtest::Fixed("v", 7, 5);
        for (auto& list : item.paramLists)
            list.AddTail(p.value);
        item.itemFormat = static_cast<unsigned char>(c.itemFormat);
        CTestItemEntity read = ReadRecord(RecordBytes(item));
        for (int list = 0; list < 6; ++list) {
            const CVariant& v = read.paramLists[static_cast<std::size_t>(list)].GetHead();
            SCOPED_TRACE("list " + std::to_string(list + 1));
            // A keeps the type but zeroes the element with state 0x10; B and C both become type 6,
            // B holding 1.0 with state 0 and C holding 0.0 with state 0x10.
            switch (c.roles[list]) {
            case 'R':
                EXPECT_EQ(v.GetType(), 7);
                EXPECT_EQ(v.GetIntAt(3), 8);
                EXPECT_EQ(v.GetStateAt(3), 0);
                break;
            case 'A':
                EXPECT_EQ(v.GetType(), 7);
                EXPECT_EQ(v.GetIntAt(3), 0);
                EXPECT_EQ(v.GetStateAt(3), 0x10);
                break;
            case 'B':
                EXPECT_EQ(v.GetType(), 6);
                EXPECT_EQ(v.GetFloatAt(3), 1.0f);
                EXPECT_EQ(v.GetStateAt(3), 0);
                break;
            case 'C':
                EXPECT_EQ(v.GetType(), 6);
                EXPECT_EQ(v.GetFloatAt(3), 0.0f);
                EXPECT_EQ(v.GetStateAt(3), 0x10);
                break;
            }
        }
    }
}

// Where the data ends inside the stored lists, the record still counts as read and every list is
// derived; the next read of the stream then meets the end.
TEST(TestItemRecord, DataEndingInsideTheListsDerivesAllSix) {
    struct Case {
        int itemFormat;
        // Format 110 stores 2 × 6 = 12 values and 105 stores 2 × 3 = 6, so 11 and 5 cut off just
        // the last value and 0 cuts at the start of the lists.
        int valuesPresent; // of 2 × stored lists
    } cases[] = {{110, 0}, {110, 1}, {110, 7}, {110, 11}, {105, 0}, {105, 4}, {105, 5}};
    for (auto c : cases) {
        SCOPED_TRACE("itemFormat " + std::to_string(c.itemFormat) + ", values present " +
                     std::to_string(c.valuesPresent));
        CTestItemEntity item = prgtest::MakeItem("Item", 2, 0);
        item.itemFormat = static_cast<unsigned char>(c.itemFormat);
        std::vector<testkit::PrgField> fields;
        std::string bytes = RecordBytes(item, &fields);
        // The byte offset where the stored lists begin, taken from the writer's field map.
        std::size_t listsBegin = 0;
        for (const auto& f : fields)
            if (f.name == "item.paramLists")
                listsBegin = f.begin;
        // The stored values in file order: list by list, parameter by parameter.
        ArchiveWriter present;
        int k = 0;
        // Re-encodes the first valuesPresent values in file order to learn how many bytes they
        // take, so the cut below lands exactly on a value boundary inside the lists.
        for (const auto& list : item.paramLists)
            for (const CVariant& v : list)
                if (k++ < c.valuesPresent)
                    testkit::WriteVariant(present, v);
        bytes.resize(listsBegin + present.size());

        MemorySource source(bytes);
        ArchiveReader ar(source);
        CTestItemEntity read;
        // The truncated record still reads without throwing, and its six lists are all derived as
        // AABCAA, whatever its format stored.
        ASSERT_NO_THROW(ar >> read);
        const char* roles = "AABCAA";
        for (int list = 0; list < 6; ++list) {
            const auto& got = read.paramLists[static_cast<std::size_t>(list)];
            ASSERT_EQ(got.GetCount(), 2);
            EXPECT_EQ(Names(got), (std::vector<std::string>{"p0", "p1"}));
            const CVariant& v = got.GetHead();
            float expected = roles[list] == 'B' ? 1.0f : 0.0f;
            EXPECT_EQ(v.GetFloat(), expected) << "list " << list + 1;
            EXPECT_EQ(v.GetState(), roles[list] == 'B' ? 0 : 0x10) << "list " << list + 1;
        }
        // The data is used up, so the next read of the stream must hit the end.
        EXPECT_THROW(ar.ReadLong(), CArchiveException);
    }
}

TEST(TestItemRecord, OnlyTheFirstTestResultOfListOneStays) {
    CTestItemEntity item;
    // Parameters 0, 2 and 3 are named TestResult, so list 1 receives three of them.
    const char* names[] = {"TestResult", "Other", "TestResult", "TestResult"};
    for (int p = 0; p < 4; ++p) {
        TpItemParam& param = item.params.emplace_back();
        param.value = Value(names[p], 1, p);
        for (int list = 0; list < 6; ++list) {
            CVariant v = Value(names[p], 1, 100 * list + p);
            item.paramLists[static_cast<std::size_t>(list)].AddTail(v);
        }
    }
    // Two records in a row: the rule starts over with each record.
    std::string bytes = RecordBytes(item) + RecordBytes(item);
    MemorySource source(bytes);
    ArchiveReader ar(source);
    for (int record = 0; record < 2; ++record) {
        SCOPED_TRACE("record " + std::to_string(record + 1));
        CTestItemEntity read;
        ar >> read;
        std::vector<const CVariant*> list1;
        for (const CVariant& v : read.paramLists[0])
            list1.push_back(&v);
        ASSERT_EQ(list1.size(), 4u);
        EXPECT_EQ(list1[0]->GetName(), "TestResult");
        EXPECT_EQ(list1[0]->GetType(), 1);
        EXPECT_EQ(list1[0]->GetInt(), 0);
        EXPECT_EQ(list1[1]->GetName(), "Other");
        EXPECT_EQ(list1[1]->GetInt(), 1);
        // The second and later TestResult entries of list 1 are replaced by an ElapsedTime value
        // of type 14 holding 0; the first one keeps its value.
        for (int i : {2, 3}) {
            EXPECT_EQ(list1[static_cast<std::size_t>(i)]->GetName(), "ElapsedTime");
            EXPECT_EQ(list1[static_cast<std::size_t>(i)]->GetType(), 14);
            EXPECT_EQ(list1[static_cast<std::size_t>(i)]->GetInt(), 0);
        }
        // The rule is list 1's alone.
        EXPECT_EQ(Names(read.paramLists[1]),
                  (std::vector<std::string>{"TestResult", "Other", "TestResult", "TestResult"}));
    }
}

TEST(TestItemRecord, TestResultComparesCaseSensitively) {
    CTestItemEntity item;
    for (const char* name : {"TestResult", "testresult", "TESTRESULT"}) {
        item.params.emplace_back().value = Value(name, 1, 3);
        for (auto& list : item.paramLists) {
            CVariant v = Value(name, 1, 3);
            list.AddTail(v);
        }
    }
    // Only the exact spelling "TestResult" matches; there is just one here, so nothing is replaced
    // and all three names remain in list 1.
    CTestItemEntity read = ReadRecord(RecordBytes(item));
    EXPECT_EQ(Names(read.paramLists[0]),
              (std::vector<std::string>{"TestResult", "testresult", "TESTRESULT"}));
}

// What each derived value looks like: its type, and for every element (or the scalar) the value
// and the state byte. Elements 0 means a scalar; a null shape means "a copy of the parameter".
struct Shape {
    int type;
    int elements;
    float value;
    int state;
};

// Types 0, 2, 6, 8, 10, 110 and 112 are compared as floats and all others as ints. For arrays,
// both the element count and the state count must equal elements, and every element must carry the
// same value and state.
void ExpectShape(const CVariant& v, const Shape& s) {
    EXPECT_EQ(v.GetType(), s.type);
    const bool isFloat = s.type == 0 || s.type == 2 || s.type == 6 || s.type == 8 || s.type == 10 ||
                         s.type == 110 || s.type == 112;
    if (s.elements == 0) {
        EXPECT_EQ(isFloat ? v.GetFloat() : static_cast<float>(v.GetInt()), s.value);
        EXPECT_EQ(v.GetState(), s.state);
        return;
    }
    ASSERT_EQ(v.GetElementCount(), s.elements);
    ASSERT_EQ(v.GetStateCount(), s.elements);
    for (int i = 0; i < s.elements; ++i) {
        float got = isFloat ? v.GetFloatAt(i) : static_cast<float>(v.GetIntAt(i));
        if (got != s.value || v.GetStateAt(i) != s.state) {
            // Stops at the first mismatching element, so an array of 64 elements does not produce
            // 64 failures.
            ADD_FAILURE() << "element " << i << ": " << got << "/" << int(v.GetStateAt(i))
                          << " expected " << s.value << "/" << s.state;
            return;
        }
    }
}

// Builds a raw archive with the name, type byte 6, 32 state bytes of 0x11 and 32 floats of 2.5,
// then reads it as a value of 32 elements.
CVariant FloatLoadWithMarks() {
    // "Float[L]" whose state bytes carry the mark the setters keep (bit 0) besides don't care.
    ArchiveWriter w;
    w.String("marked").Byte(6);
    for (int i = 0; i < 32; ++i)
        w.Byte(0x11);
    for (int i = 0; i < 32; ++i)
        w.Float(2.5f);
    return prgtest::FromArchive(w.bytes());
}

// Format 99 stores no lists, so all six are derived from the single parameter as A, A, B, C, A, A.
TEST(TestItemRecord, DerivationOfEveryTypeFamily) {
    struct Case {
        const char* what;
        CVariant v;
        std::optional<Shape> a, b, c; // none: an unchanged copy of v
    };
    // The A and C shape of a plain Float: type 0, value 0, state 0x10.
    const Shape dc0{0, 0, 0, 0x10};
    std::vector<Case> cases;
    cases.push_back({"Float", Value("x", 0, 5), dc0, Shape{0, 0, 1, 0}, dc0});
    // An Integer keeps its type in A but becomes a Float in B and C; for example, 5 gives A = 0
    // with state 0x10, B = 1.0 with state 0, and C = 0.0 with state 0x10.
    cases.push_back({"Integer", Value("x", 1, 5), Shape{1, 0, 0, 0x10}, Shape{0, 0, 1, 0}, dc0});
    cases.push_back({"Float(%)", Value("x", 2, 5), Shape{2, 0, 0, 0x10}, Shape{0, 0, 1, 0}, dc0});
    cases.push_back({"Short", Value("x", 3, 70000), Shape{3, 0, 0, 0x10}, Shape{0, 0, 1, 0}, dc0});
    // Types 6, 7 and 8 are 32-element arrays; A keeps the type, and B and C become type 6 with the
    // same element count.
    for (int t : {6, 7, 8})
        cases.push_back({"load array", prgtest::Fixed("x", t, 3), Shape{t, 32, 0, 0x10},
                         Shape{6, 32, 1, 0}, Shape{6, 32, 0, 0x10}});
    // Of the 0x11 state bits, B keeps bit 0 and clears the rest, so its states become 0x01; A and
    // C still set 0x10.
    cases.push_back({"Float[L] with kept marks", FloatLoadWithMarks(), Shape{6, 32, 0, 0x10},
                     Shape{6, 32, 1, 0x01}, Shape{6, 32, 0, 0x10}});
    for (int t : {10, 11})
        cases.push_back({"growable of 3", prgtest::Growable("x", t, 3), Shape{t, 3, 0, 0x10},
                         Shape{10, 3, 1, 0}, Shape{10, 3, 0, 0x10}});
    // An empty growable array, like the String, Byte, HexString, type 21 and DateTimeSpan cases
    // below, has no shape: every list gets an unchanged copy.
    for (int t : {10, 11})
        cases.push_back({"growable of 0", prgtest::Growable("x", t, 0), {}, {}, {}});
    for (int t : {110, 111, 112})
        cases.push_back({"lamp array", prgtest::Fixed("x", t, 3), Shape{t, 64, 0, 0x10},
                         Shape{110, 64, 1, 0}, Shape{110, 64, 0, 0x10}});
    cases.push_back({"String", prgtest::Text("x", "abc"), {}, {}, {}});
    cases.push_back({"Byte", Value("x", 5, 7), {}, {}, {}});
    cases.push_back({"HexString", Value("x", 9, 1234), {}, {}, {}});
    cases.push_back({"vector reference", Value("x", 21, 3), {}, {}, {}});
    CVariant span;
    span.SetName("x");
    span.SetDateTimeSpan(77);
    cases.push_back({"DateTimeSpan", span, {}, {}, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(c.v.GetType()));
        CTestItemEntity item;
        item.params.emplace_back().value = c.v;
        item.itemFormat = 99;
        CTestItemEntity read = ReadRecord(RecordBytes(item));
        const char* roles = "AABCAA";
        for (int list = 0; list < 6; ++list) {
            SCOPED_TRACE("list " + std::to_string(list + 1));
            ASSERT_EQ(read.paramLists[static_cast<std::size_t>(list)].GetCount(), 1);
            const CVariant& got = read.paramLists[static_cast<std::size_t>(list)].GetHead();
            EXPECT_EQ(got.GetName(), c.v.GetName());
            // Picks the expected shape by the list's role; an empty optional means an unchanged
            // copy of the parameter.
            const auto& shape = roles[list] == 'A' ? c.a : roles[list] == 'B' ? c.b : c.c;
            if (shape)
                ExpectShape(got, *shape);
            else
                EXPECT_EQ(testkit::DiffVariant(got, c.v), "");
        }
    }
}

TEST(TestItemRecord, NoParametersMeansSixEmptyLists) {
    for (int format : {0, 99, 100, 105, 110, 200}) {
        CTestItemEntity item;
        item.itemFormat = static_cast<unsigned char>(format);
        std::uint64_t consumed = 0;
        std::string bytes = RecordBytes(item);
        // With no parameters the record is 71 bytes for every format, so even formats that store
        // three or six lists write no list bytes.
        EXPECT_EQ(bytes.size(), 71u);
        CTestItemEntity read = ReadRecord(bytes + "more", &consumed);
        EXPECT_EQ(consumed, 71u) << "itemFormat " << format;
        for (const auto& list : read.paramLists)
            EXPECT_TRUE(list.IsEmpty()) << "itemFormat " << format;
    }
}

TEST(TestItemRecord, ReadingReplacesWhatTheRecordHeld) {
    CTestItemEntity full = prgtest::MakeItem("Full", 3);
    full.valuesA.push_back(Value("a", 1, 1));
    CTestItemEntity empty;
    empty.name = "Empty";
    CTestItemEntity read = full;
    MemorySource source(RecordBytes(empty));
    ArchiveReader ar(source);
    // Reading over a populated record must replace its parameters and lists, not append to them;
    // the result must equal the empty record exactly.
    ar >> read;
    EXPECT_EQ(testkit::DiffTestItem(read, empty), "");
}

// A negative count of the record's arrays ends the load as a failed one; a count beyond the bytes
// that remain reads until the data ends (the document then drops the record), allocating nothing
// for the elements never read.
TEST(TestItemRecord, ArrayCountsNegativeOrBeyondTheData) {
    CTestItemEntity item = prgtest::MakeItem("Item", 1);
    item.valuesA.push_back(Value("a", 1, 1));
    item.valuesB.push_back(Value("b", 1, 1));
    std::vector<testkit::PrgField> fields;
    std::string bytes = RecordBytes(item, &fields);
    for (const char* run : {"item.valuesA.count", "item.valuesB.count", "item.params.count"}) {
        const testkit::PrgField* f = nullptr;
        for (const auto& x : fields)
            if (x.name == run)
                f = &x;
        ASSERT_NE(f, nullptr) << run;
        // The number of bytes after the count field, so left + 1 claims more elements than the
        // data could hold even at one byte each.
        const auto left = static_cast<std::int32_t>(bytes.size() - f->end);
        struct Case {
            std::int32_t count;
            bool refused;
        };
        for (Case c : {Case{-1, true}, Case{INT32_MIN, true}, Case{left + 1, false},
                       Case{INT32_MAX, false}}) {
            SCOPED_TRACE(std::string(run) + " = " + std::to_string(c.count));
            // PatchLong writes the chosen count over the four bytes of the count field and leaves
            // every other byte as it was.
            MemorySource source(prgtest::PatchLong(bytes, f->begin, c.count));
            ArchiveReader ar(source);
            CTestItemEntity read;
            // Clears the allocation probe so that the check below sees only what this read
            // allocates.
            testkit::ResetLargestAllocation();
            // Beyond the data, the bytes after the count are read as values until one is not
            // a value (a typed value's error) or the data ends.
            enum { kRefused, kEnded, kNotAValue, kOther } outcome = kOther;
            try {
                ar >> read;
            } catch (const TpLoadFailed&) {
                outcome = kRefused;
            } catch (const CArchiveException&) {
                outcome = kEnded;
            } catch (int code) {
                // A typed value's error arrives as an int code; only CVARIANT_TYPE_MISMATCH counts
                // as meeting a byte that is not a value.
                outcome = code == CVARIANT_TYPE_MISMATCH ? kNotAValue : kOther;
            }
            if (c.refused) {
                EXPECT_EQ(outcome, kRefused);
            } else {
                EXPECT_TRUE(outcome == kEnded || outcome == kNotAValue) << outcome;
                // The largest single allocation stays under 4096 bytes, so a huge count, such as
                // INT32_MAX, is not used to reserve space before its elements are read.
                EXPECT_LT(testkit::LargestAllocation(), 4096u);
            }
        }
    }
}

} // namespace
