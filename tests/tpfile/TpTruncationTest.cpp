// A small document cut at every byte offset. For each cut the expected outcome is worked out from
// the writer's map of the fields, by the rules of the layout: a field holds the file's value when
// all its bytes are present, else its default; tables keep their full count; a list keeps its
// complete elements (a test item also when only its parameter lists are cut); the tail is read
// only after everything before it. A count larger than the bytes after it is read until the
// data ends, like any other.
#include "testkit/DocumentCompare.h"
#include "testkit/PrgTestSupport.h"

#include <gtest/gtest.h>

namespace {

using prgtest::NewDocument;
using prgtest::Value;
using testkit::PrgField;
using testkit::PrgWriter;

// The lists a record of this format holds once read, for "Integer" parameters, made by hand from
// the derivation rule: A is "Integer" 0 don't care, B "Float" 1, C "Float" 0 don't care.
void DeriveByHand(CTestItemEntity& item) {
    // Picks one role per parameter list by format. Below 100 gives "AABCAA", 100 to 109 gives
    // "RRRCAA", and 110 or more gives all 'R'. For example, item b (format 99) has all six lists
    // rebuilt, while item c (format 105) keeps lists 0 to 2 and has lists 3 to 5 rebuilt.
    const char* roles = item.itemFormat < 100   ? "AABCAA"
                        : item.itemFormat < 110 ? "RRRCAA"
                                                : "RRRRRR";
    for (int list = 0; list < 6; ++list) {
        if (roles[list] == 'R')
            continue;
        auto& l = item.paramLists[static_cast<std::size_t>(list)];
        // Clears the list before refilling it, so each rebuilt list holds exactly one entry per
        // parameter, in parameter order.
        l.RemoveAll();
        for (const TpItemParam& p : item.params) {
            const char* name = p.value.GetName().c_str();
            CVariant v = roles[list] == 'A'   ? Value(name, 1, 0)
                         : roles[list] == 'B' ? Value(name, 0, 1)
                                              : Value(name, 0, 0);
            // Only role 'B' entries stay cared-for; 'A' and 'C' entries are marked don't care.
            if (roles[list] != 'B')
                v.SetDontCare();
            l.AddTail(v);
        }
    }
}

// Builds the written document with non-default values in most header, table, list and tail fields,
// so a cut that drops a field changes what is read. Arrays are set at an early and a late index
// (for example uutBytes 0 and 19, extraBytes 0 and 88), so a cut inside an array is visible
// element by element.
std::unique_ptr<TpDocument> SmallDocument() {
    auto d = NewDocument();
    d->headerTexts[0] = "h0";
    d->headerTexts[5] = "h5";
    d->headerText7 = "h7";
    d->created = COleDateTime(2010, 5, 6, 7, 8, 9);
    d->headerText8 = "h8";
    d->version1 = 5;
    d->version2 = 6;
    d->version3 = 7;
    d->profileFile = "P.rpf";
    d->headerValue = 3;
    d->uutMode = 2;
    d->uutBytes[0] = 1;
    d->uutBytes[19] = 2;
    d->uutHeaderMark = 1;
    d->extraFlag = 4;
    d->uutCount = 3;
    d->extraByte = 9;
    d->extraText[0] = 'X';
    d->extraText[1] = 'Y';
    d->extraBytes[0] = 1;
    d->extraBytes[88] = 2;
    d->modelName = "M";
    d->loadCount = 2;
    d->loadNames[0] = "A";
    d->loadNames[1] = "B";
    d->loadSettingsA[0] = 5;
    d->loadSettingsA[31] = 6;
    d->loadSettingsB[1] = 7;
    CVector v;
    v.name = "vec";
    v.values = {Value("x", 1, 4)};
    v.valueCount = 1;
    // Reset(2) comes before the two appends. v is copied for "vec", then renamed and moved in as
    // "w", giving a two-element table.
    d->vectors[2].Reset(2);
    d->vectors[2].Append(CVector(v));
    v.name = "w";
    d->vectors[2].Append(std::move(v));
    d->valueTables[1].Reset(2);
    d->valueTables[1].Append(Value("t0", 0, 1));
    d->valueTables[1].Append(Value("t1", 5, 2));
    // Item a keeps the format MakeItem gives it. Items b and c are set to two different format
    // ranges, and their parameter lists are put into the derived form.
    CTestItemEntity a = prgtest::MakeItem("A", 1);
    CTestItemEntity b = prgtest::MakeItem("B", 1);
    b.itemFormat = 99;
    CTestItemEntity c = prgtest::MakeItem("C", 1);
    c.itemFormat = 105;
    DeriveByHand(b);
    DeriveByHand(c);
    d->testItemLists[0].push_back(std::move(a));
    d->testItemLists[0].push_back(std::move(b));
    d->testItemLists[2].push_back(std::move(c));
    TpStepGroup g;
    g.name = "G";
    // A single step with one item name and one link, so the step group has content past its name.
    TpStep& s = g.steps.emplace_back();
    s.itemNames = {"i"};
    s.links = {{1, 2}};
    d->stepGroupLists[1].push_back(std::move(g));
    d->versionText = "V";
    d->stationKind = 2;
    d->stationText = "S";
    d->optionByte = 7;
    d->lampCount = 4;
    d->tailValue = 8;
    return d;
}

// Builds the expected document for a cut at L.
class Oracle {
public:
    // Holds references only: the written document and the writer must outlive the oracle. The
    // writer must already have written, because every lookup goes through its field map.
    Oracle(const TpDocument& w, const PrgWriter& writer) : w_(w), writer_(writer) {}

    // Expected document for a cut at L. Items whose parameter lists are cut
    // are listed in `derived` (list, index): their lists are derived, not the file's.
    std::unique_ptr<TpDocument> Expected(std::size_t L,
                                         std::vector<std::pair<int, int>>& derived) const {
        auto e = NewDocument();
        // A field counts as read only when its end is within the cut. For example, a field at
        // begin 10, end 14 is taken for L = 14 but left at its default for L = 13.
        auto done = [&](const std::string& name) { return Field(name).end <= L; };
        // When the field is not done, dst keeps the value NewDocument gave it.
        auto take = [&](const std::string& name, auto& dst, const auto& src) {
            if (done(name))
                dst = src;
        };
        for (int i = 0; i < 6; ++i)
            take("headerTexts[" + std::to_string(i) + "]", e->headerTexts[i], w_.headerTexts[i]);
        take("headerText7", e->headerText7, w_.headerText7);
        take("created", e->created, w_.created);
        take("headerText8", e->headerText8, w_.headerText8);
        take("version1", e->version1, w_.version1);
        take("version2", e->version2, w_.version2);
        take("version3", e->version3, w_.version3);
        take("formatVersion", e->formatVersion, w_.formatVersion);
        take("profileFile", e->profileFile, w_.profileFile);
        take("headerValue", e->headerValue, w_.headerValue);
        take("uutMode", e->uutMode, w_.uutMode);
        TakeBytes("uutBytes", e->uutBytes, w_.uutBytes, L);
        take("uutHeaderMark", e->uutHeaderMark, w_.uutHeaderMark);
        take("extraFlag", e->extraFlag, w_.extraFlag);
        take("recordEncoding", e->recordEncoding, w_.recordEncoding);
        take("uutCount", e->uutCount, w_.uutCount);
        take("extraByte", e->extraByte, w_.extraByte);
        TakeBytes("extraText", e->extraText, w_.extraText, L);
        TakeBytes("extraBytes", e->extraBytes, w_.extraBytes, L);
        take("modelName", e->modelName, w_.modelName);
        take("loadCount", e->loadCount, w_.loadCount);
        for (int i = 0; i < 32; ++i)
            take("loadNames[" + std::to_string(i) + "]", e->loadNames[i], w_.loadNames[i]);
        // These are read in 4-byte elements. Element i is present when begin + 4i + 4 <= L; with
        // begin 100, element 0 needs L >= 104 and element 31 needs L >= 228.
        for (std::size_t i = 0; i < 32; ++i) {
            if (Field("loadSettingsA").begin + 4 * i + 4 <= L)
                e->loadSettingsA[i] = w_.loadSettingsA[i];
            if (Field("loadSettingsB").begin + 4 * i + 4 <= L)
                e->loadSettingsB[i] = w_.loadSettingsB[i];
        }
        Tables(*e, L);
        Lists(*e, L, derived);
        // Tail's own defaults apply only once the cut reaches the start of versionText. For
        // shorter cuts, the tail fields keep NewDocument's values.
        if (L >= Field("versionText").begin)
            Tail(*e, L);
        return e;
    }

private:
    // Returns null for names the writer never emitted, such as element 0 of an empty table. Field
    // is used where the name must exist.
    const PrgField* Find(const std::string& name) const {
        for (const PrgField& f : writer_.Fields())
            if (f.name == name)
                return &f;
        return nullptr;
    }
    const PrgField& Field(const std::string& name) const { return writer_.Field(name); }

    template <std::size_t N>
    void TakeBytes(const std::string& name, std::array<std::uint8_t, N>& dst,
                   const std::array<std::uint8_t, N>& src, std::size_t L) const {
        // Byte i is present once the cut covers it, when begin + i + 1 <= L.
        for (std::size_t i = 0; i < N; ++i)
            if (Field(name).begin + i + 1 <= L)
                dst[i] = src[i];
    }

    // A count is expected when its own field is complete, and it is taken from the table's size. A
    // table appears as soon as the cut reaches its first element's begin, even with none of that
    // element's bytes present. It is then sized to the full count, and only complete elements are
    // appended. A table with no element 0 stays at its default.
    void Tables(TpDocument& e, std::size_t L) const {
        for (std::size_t i = 0; i < 10; ++i) {
            if (Field("vectorCounts[" + std::to_string(i) + "]").end <= L)
                e.vectorCounts[i] = w_.vectors[i].size(); // the writer counts the table
            const PrgField* first = Find("vectors[" + std::to_string(i) + "][0]");
            if (!first || first->begin > L)
                continue;
            e.vectors[i].Reset(w_.vectors[i].size());
            for (int k = 0; k < w_.vectors[i].size(); ++k)
                if (Field("vectors[" + std::to_string(i) + "][" + std::to_string(k) + "]").end <= L)
                    e.vectors[i].Append(CVector(w_.vectors[i][k]));
        }
        for (std::size_t i = 0; i < 6; ++i) {
            if (Field("valueTableCounts[" + std::to_string(i) + "]").end <= L)
                e.valueTableCounts[i] = w_.valueTables[i].size();
            const PrgField* first = Find("valueTables[" + std::to_string(i) + "][0]");
            if (!first || first->begin > L)
                continue;
            e.valueTables[i].Reset(w_.valueTables[i].size());
            for (int k = 0; k < w_.valueTables[i].size(); ++k)
                if (Field("valueTables[" + std::to_string(i) + "][" + std::to_string(k) + "]")
                        .end <= L)
                    e.valueTables[i].Append(CVariant(w_.valueTables[i][k]));
        }
    }

    // A list is skipped entirely until its count is complete. Items are kept in order until one
    // whose parameter lists have not yet begun. An item reached but not finished is still kept and
    // recorded in derived.
    void Lists(TpDocument& e, std::size_t L, std::vector<std::pair<int, int>>& derived) const {
        for (std::size_t i = 0; i < 3; ++i) {
            std::string list = "testItemLists[" + std::to_string(i) + "]";
            if (Field(list + ".count").end > L)
                continue;
            for (std::size_t k = 0; k < w_.testItemLists[i].size(); ++k) {
                std::string item = list + "[" + std::to_string(k) + "]";
                if (Field(item + ".paramLists").begin > L)
                    break;
                e.testItemLists[i].push_back(w_.testItemLists[i][k]);
                if (Field(item).end > L)
                    derived.emplace_back(static_cast<int>(i), static_cast<int>(k));
            }
        }
        for (std::size_t i = 0; i < 3; ++i) {
            std::string list = "stepGroupLists[" + std::to_string(i) + "]";
            if (Field(list + ".count").end > L)
                continue;
            // Only whole step groups are kept. Because groups lie in order, the first incomplete
            // one ends the kept prefix.
            for (std::size_t k = 0; k < w_.stepGroupLists[i].size(); ++k)
                if (Field(list + "[" + std::to_string(k) + "]").end <= L)
                    e.stepGroupLists[i].push_back(w_.stepGroupLists[i][k]);
        }
    }

    void Tail(TpDocument& e, std::size_t L) const {
        auto done = [&](const char* name) { return Field(name).end <= L; };
        // stationKind and stationText both wait for stationText to end, so a cut inside the
        // station text loses the kind too. The optionByte default follows the kind that was read:
        // 0 when it is 2, else 255.
        e.versionText = done("versionText") ? w_.versionText : CString();
        bool station = done("stationText");
        e.stationKind = station ? w_.stationKind : 0;
        e.stationText = station ? w_.stationText : CString();
        e.optionByte = done("optionByte") ? w_.optionByte : (e.stationKind == 2 ? 0 : 255);
        e.lampCount = done("lampCount") ? w_.lampCount : 1;
        e.tailValue = done("tailValue") ? w_.tailValue : 0;
    }

    const TpDocument& w_;
    const PrgWriter& writer_;
};

// Cuts the written bytes at every length from 0 to the full size and compares each read against
// the oracle.
TEST(TpTruncation, EveryByteOffsetGivesTheRuledResult) {
    auto written = SmallDocument();
    PrgWriter writer;
    const std::string bytes = writer.Write(*written);
    Oracle oracle(*written, writer);
    // Counts every item whose parameter lists were cut, across all cuts.
    int partial = 0;
    for (std::size_t L = 0; L <= bytes.size(); ++L) {
        SCOPED_TRACE("cut at " + std::to_string(L) + " of " + std::to_string(bytes.size()));
        auto doc = NewDocument();
        // Read must accept every prefix; on failure, the document's load problem is printed.
        BOOL result = prgtest::Read(*doc, bytes.substr(0, L));
        ASSERT_EQ(result, TRUE) << doc->LoadProblem();
        // Only the whole file is complete; a cut one says where the data ended.
        EXPECT_EQ(doc->Complete(), L == bytes.size());
        // EndedAt is 0 for the full file and equals the cut length otherwise.
        EXPECT_EQ(doc->EndedAt(), L == bytes.size() ? 0 : L);
        std::vector<std::pair<int, int>> derived;
        auto expected = oracle.Expected(L, derived);
        // For each item cut inside its parameter lists, the test checks that the reader kept it
        // and that list 0 holds exactly one entry, named after the first parameter. It then clears
        // every parameter list on both sides, so the diff compares only the rest.
        for (auto [list, k] : derived) {
            ++partial;
            ASSERT_LT(static_cast<std::size_t>(k), doc->testItemLists[list].size())
                << "an item cut inside its parameter lists is kept";
            CTestItemEntity& got = doc->testItemLists[list][k];
            ASSERT_EQ(got.paramLists[0].GetCount(), 1);
            EXPECT_EQ(got.paramLists[0].GetHead().GetName(), got.params[0].value.GetName())
                << "a cut in the parameter lists derives them";
            for (auto* item : {&got, &expected->testItemLists[list][k]})
                for (auto& l : item->paramLists)
                    l.RemoveAll();
        }
        // An empty diff string means the read document matches the expected one field for field.
        ASSERT_EQ(testkit::DiffDocument(*doc, *expected), "");
    }
    // Some cuts fell inside an item's parameter lists.
    EXPECT_GT(partial, 0);
}

} // namespace
