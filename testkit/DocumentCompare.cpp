/*
 * Builds a one-line description of the first mismatch between two values, records or whole
 * documents, for test assertions. The Show overloads turn each field type into text, and the Same
 * overloads decide equality. Differ chains field checks and keeps only the first difference, so
 * every later check becomes a no-op. Nested records yield a dotted path such as "values[2].name:
 * ...", built by Sub and Each from the inner function's own result. DiffDocument calls DiffVector,
 * DiffTestItem and DiffStepGroup, and these call DiffVariant.
 */
#include "testkit/DocumentCompare.h"

#include <cstring>
#include <sstream>

namespace testkit {
namespace {

// Fallback for any type that can be streamed to an ostream.
template <class T> std::string Show(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
std::string Show(const CString& v) {
    return "\"" + v.str() + "\"";
}
// std::uint8_t is a character type, so operator<< would print a character; to_string prints the
// number, e.g. 65 rather than "A".
std::string Show(std::uint8_t v) {
    return std::to_string(v);
}
// Prints the stored day count and the status, so two dates that look alike on screen can still be
// told apart.
std::string Show(const COleDateTime& d) {
    return Show(d.m_dt) + "/status " + std::to_string(d.GetStatus());
}
// Renders a pair as, e.g., "(3,7)".
std::string Show(const TpIndexPair& p) {
    std::string out(1, '(');
    out += std::to_string(p.first);
    out += ',';
    out += std::to_string(p.second);
    return out + ')';
}

template <class T> bool Same(const T& a, const T& b) {
    return a == b;
}
// Bit for bit: a date read from a file may be a NaN, which is the same as itself here.
bool Same(const COleDateTime& a, const COleDateTime& b) {
    // memcmp compares bytes, so +0.0 and -0.0 count as different, while two NaNs with the same
    // bits count as equal, unlike ==.
    return std::memcmp(&a.m_dt, &b.m_dt, sizeof a.m_dt) == 0 && a.GetStatus() == b.GetStatus();
}

// Compares one field; the first difference wins.
class Differ {
public:
    // Records "name: a vs b" only while no difference has been found yet, e.g. Field("count", 3,
    // 4) gives "count: 3 vs 4"; returns *this so calls chain.
    template <class T> Differ& Field(const std::string& name, const T& a, const T& b) {
        if (diff_.empty() && !Same(a, b))
            diff_ = name + ": " + Show(a) + " vs " + Show(b);
        return *this;
    }
    // Prefixes a nested result with name and a dot, e.g. "chart" plus "chart records differ" gives
    // "chart.chart records differ"; an empty nested result means equal and is ignored.
    Differ& Sub(const std::string& name, const std::string& diff) {
        if (diff_.empty() && !diff.empty())
            diff_ = name + "." + diff;
        return *this;
    }
    template <class T, class F>
    Differ& Each(const std::string& name, const T& a, const T& b, F diff) {
        // Walks both sequences in step and stops at the first element pair whose diff is
        // non-empty, e.g. "values[2].name: ...".
        if (!diff_.empty())
            return *this;
        auto ia = a.begin(), ib = b.begin();
        int i = 0;
        for (; ia != a.end() && ib != b.end(); ++ia, ++ib, ++i)
            if (Sub(name + "[" + std::to_string(i) + "]", diff(*ia, *ib)), !diff_.empty())
                return *this;
        // True only when one side ran out before the other, e.g. three equal elements against five
        // give "values: lengths differ at 3".
        if ((ia == a.end()) != (ib == b.end()))
            diff_ = name + ": lengths differ at " + std::to_string(i);
        return *this;
    }
    std::string str() const { return diff_; }

private:
    // Empty while every check has agreed; once set, it is never overwritten.
    std::string diff_;
};

// Null on both sides counts as equal; otherwise the charts are compared whole with operator==, so
// the result says only that they differ, not where.
std::string DiffChart(const CDsoChart* a, const CDsoChart* b) {
    if (!a || !b)
        return (!a && !b) ? "" : "chart present on one side only";
    return *a == *b ? "" : "chart records differ";
}

} // namespace

// The header and presence flags come first, so a missing payload is reported before any
// dereference; each payload is then compared only when both sides hold it.
std::string DiffVariant(const CVariant& a, const CVariant& b) {
    Differ d;
    d.Field("name", a.GetName(), b.GetName())
        .Field("type", a.GetType(), b.GetType())
        .Field("state", a.GetState(), b.GetState())
        .Field("raw value", a.GetRawValue(), b.GetRawValue())
        .Field("has text", a.GetString() != nullptr, b.GetString() != nullptr)
        .Field("has hex", a.GetHexString() != nullptr, b.GetHexString() != nullptr)
        .Field("has picture", a.GetPicture() != nullptr, b.GetPicture() != nullptr)
        .Field("elements", a.GetElementCount(), b.GetElementCount())
        .Field("states", a.GetStateCount(), b.GetStateCount());
    if (a.GetString() && b.GetString())
        d.Field("text", *a.GetString(), *b.GetString());
    if (a.GetHexString() && b.GetHexString())
        d.Field("hex bytes", *a.GetHexString() == *b.GetHexString(), true);
    if (a.GetPicture() && b.GetPicture())
        d.Field("picture", *a.GetPicture() == *b.GetPicture(), true);
    d.Sub("chart", DiffChart(a.GetChart(), b.GetChart()));
    // Bounded by the smaller count; a count mismatch was already recorded under "elements", so
    // these checks add detail only when the counts agree.
    for (int i = 0; i < a.GetElementCount() && i < b.GetElementCount(); ++i)
        d.Field("element " + std::to_string(i), a.GetRawAt(i), b.GetRawAt(i));
    for (int i = 0; i < a.GetStateCount() && i < b.GetStateCount(); ++i)
        d.Field("state " + std::to_string(i), a.GetStateAt(i), b.GetStateAt(i));
    return d.str();
}

std::string DiffVector(const CVector& a, const CVector& b) {
    // The stored valueCount and the actual values list are checked separately, so a stale count is
    // caught even when the lists match.
    return Differ()
        .Field("name", a.name, b.name)
        .Field("valueCount", a.valueCount, b.valueCount)
        .Each("values", a.values, b.values, DiffVariant)
        .str();
}

std::string DiffTestItem(const CTestItemEntity& a, const CTestItemEntity& b) {
    Differ d;
    d.Field("name", a.name, b.name)
        .Field("text1", a.text1, b.text1)
        .Field("text2", a.text2, b.text2)
        .Field("text3", a.text3, b.text3)
        .Field("text4", a.text4, b.text4)
        .Field("number1", a.number1, b.number1)
        .Field("text5", a.text5, b.text5)
        .Field("number2", a.number2, b.number2)
        .Field("number3", a.number3, b.number3)
        .Field("text6", a.text6, b.text6)
        .Field("number4", a.number4, b.number4)
        .Field("number5", a.number5, b.number5)
        .Field("enabled", a.enabled, b.enabled)
        .Field("number6", a.number6, b.number6)
        .Each("valuesA", a.valuesA, b.valuesA, DiffVariant)
        .Each("valuesB", a.valuesB, b.valuesB, DiffVariant)
        .Each("params", a.params, b.params,
              [](const TpItemParam& x, const TpItemParam& y) {
                  // Each parameter compares its two links, then its value, reported as e.g.
                  // "params[1].value.name: ...".
                  return Differ()
                      .Field("linkA", x.linkA, y.linkA)
                      .Field("linkB", x.linkB, y.linkB)
                      .Sub("value", DiffVariant(x.value, y.value))
                      .str();
              })
        .Field("number7", a.number7, b.number7)
        .Field("flag1", a.flag1, b.flag1)
        .Field("itemFormat", a.itemFormat, b.itemFormat)
        .Field("flag2", a.flag2, b.flag2)
        .Field("flag3", a.flag3, b.flag3)
        .Field("itemDate", a.itemDate, b.itemDate)
        .Field("number8", a.number8, b.number8);
    // Each list is prefixed with its index, e.g. "paramLists[0][3].type: ...".
    for (std::size_t i = 0; i < a.paramLists.size(); ++i)
        d.Each("paramLists[" + std::to_string(i) + "]", a.paramLists[i], b.paramLists[i],
               DiffVariant);
    return d.str();
}

std::string DiffStepGroup(const TpStepGroup& a, const TpStepGroup& b) {
    return Differ()
        .Field("name", a.name, b.name)
        .Each("steps", a.steps, b.steps,
              [](const TpStep& x, const TpStep& y) {
                  return Differ()
                      .Field("stepValue", x.stepValue, y.stepValue)
                      .Field("name", x.name, y.name)
                      .Each("itemNames", x.itemNames, y.itemNames,
                            [](const CString& p, const CString& q) {
                                // An empty string tells Each the pair matches.
                                return p == q ? std::string() : Show(p) + " vs " + Show(q);
                            })
                      .Each("links", x.links, y.links,
                            [](const TpIndexPair& p, const TpIndexPair& q) {
                                return p == q ? std::string() : Show(p) + " vs " + Show(q);
                            })
                      .str();
              })
        .Each("values", a.values, b.values, DiffVariant)
        .str();
}

// Header fields come first, then the indexed tables, then the trailer fields; the report names the
// first field in that order that differs.
std::string DiffDocument(const TpDocument& a, const TpDocument& b) {
    Differ d;
    for (std::size_t i = 0; i < a.headerTexts.size(); ++i)
        d.Field("headerTexts[" + std::to_string(i) + "]", a.headerTexts[i], b.headerTexts[i]);
    d.Field("headerText7", a.headerText7, b.headerText7)
        .Field("created", a.created, b.created)
        .Field("headerText8", a.headerText8, b.headerText8)
        .Field("version1", a.version1, b.version1)
        .Field("version2", a.version2, b.version2)
        .Field("version3", a.version3, b.version3)
        .Field("formatVersion", a.formatVersion, b.formatVersion)
        .Field("profileFile", a.profileFile, b.profileFile)
        .Field("headerValue", a.headerValue, b.headerValue)
        .Field("uutMode", a.uutMode, b.uutMode)
        .Field("uutBytes", a.uutBytes == b.uutBytes, true)
        .Field("uutHeaderMark", a.uutHeaderMark, b.uutHeaderMark)
        .Field("extraFlag", a.extraFlag, b.extraFlag)
        .Field("recordEncoding", a.recordEncoding, b.recordEncoding)
        .Field("uutCount", a.uutCount, b.uutCount)
        .Field("extraByte", a.extraByte, b.extraByte)
        .Field("extraText", a.extraText == b.extraText, true)
        .Field("extraBytes", a.extraBytes == b.extraBytes, true)
        .Field("modelName", a.modelName, b.modelName)
        .Field("loadCount", a.loadCount, b.loadCount);
    for (std::size_t i = 0; i < a.loadNames.size(); ++i) {
        d.Field("loadNames[" + std::to_string(i) + "]", a.loadNames[i], b.loadNames[i])
            .Field("loadSettingsA[" + std::to_string(i) + "]", a.loadSettingsA[i],
                   b.loadSettingsA[i])
            .Field("loadSettingsB[" + std::to_string(i) + "]", a.loadSettingsB[i],
                   b.loadSettingsB[i]);
    }
    // For each list, the stored count, the real size and then the elements are checked in that
    // order, so a size mismatch is reported before "lengths differ".
    for (std::size_t i = 0; i < a.vectors.size(); ++i)
        d.Field("vectorCounts[" + std::to_string(i) + "]", a.vectorCounts[i], b.vectorCounts[i])
            .Field("vectors[" + std::to_string(i) + "].size", a.vectors[i].size(),
                   b.vectors[i].size())
            .Each("vectors[" + std::to_string(i) + "]", a.vectors[i], b.vectors[i], DiffVector);
    for (std::size_t i = 0; i < a.valueTables.size(); ++i)
        d.Field("valueTableCounts[" + std::to_string(i) + "]", a.valueTableCounts[i],
                b.valueTableCounts[i])
            .Field("valueTables[" + std::to_string(i) + "].size", a.valueTables[i].size(),
                   b.valueTables[i].size())
            .Each("valueTables[" + std::to_string(i) + "]", a.valueTables[i], b.valueTables[i],
                  DiffVariant);
    for (std::size_t i = 0; i < a.testItemLists.size(); ++i)
        d.Each("testItemLists[" + std::to_string(i) + "]", a.testItemLists[i], b.testItemLists[i],
               DiffTestItem);
    for (std::size_t i = 0; i < a.stepGroupLists.size(); ++i)
        d.Each("stepGroupLists[" + std::to_string(i) + "]", a.stepGroupLists[i],
               b.stepGroupLists[i], DiffStepGroup);
    // Trailer fields come last; str() is "" only when every check agreed.
    return d.Field("versionText", a.versionText, b.versionText)
        .Field("stationKind", a.stationKind, b.stationKind)
        .Field("stationText", a.stationText, b.stationText)
        .Field("optionByte", a.optionByte, b.optionByte)
        .Field("lampCount", a.lampCount, b.lampCount)
        .Field("tailValue", a.tailValue, b.tailValue)
        .str();
}

} // namespace testkit
