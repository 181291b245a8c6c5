/*
 * Converts the library's records into JSON values, one `to_json` overload per type, so that a
 * `Json` can be built straight from any of them. Composite records build their objects from fields
 * whose own types are converted by the other overloads here. Typed values (`CVariant`) pick their
 * JSON shape at run time: a list when `IsArrayValue` holds, otherwise by stored type, through
 * `ValuePart`. Program documents print only the table elements the file actually held, through
 * `ReadElements`, next to the counts it announced.
 */
#include "Json.h"

#include "BaseClass/DataTypeTable.h"
#include "db/JetFormat.h"

#include <atsreport/DataTypes.h>

#include <fmt/core.h>

using cli::Json;
using cli::JsonList;

namespace {

// Each byte becomes two upper-case hex digits, with no separator: {0x0A, 0xFF} gives "0AFF", and
// no bytes give "".
std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string s;
    for (std::uint8_t b : bytes)
        s += fmt::format("{:02X}", b);
    return s;
}

// A fixed character field's text: its bytes up to the first zero.
template <std::size_t N> std::string FixedText(const char (&field)[N]) {
    // The field's full declared size N is passed, so the reader is bounded by the array even when
    // no zero byte ends it.
    return TpDocument::FixedText(reinterpret_cast<const std::uint8_t*>(field), N);
}

// A null pointer becomes JSON null; otherwise the record goes through its own `to_json` overload.
template <class T> Json OrNull(const T* record) {
    return record ? Json(*record) : Json(nullptr);
}

// Array values print their elements and states as lists, even when they hold none.
bool IsArrayValue(const CVariant& v) {
    // A value counts as an array when any one of these holds, so a value of scalar type that still
    // carries elements or states also prints as lists.
    return DllIsArrayType(v.GetType()) || v.GetElementCount() > 0 || v.GetStateCount() > 0;
}

// The value part of a typed value, by its storage.
Json ValuePart(const CVariant& v) {
    using namespace datatype;
    const int t = v.GetType();
    // Whether numbers are read as floats depends only on the type, in both the list branch and the
    // scalar branch.
    const bool floats = HasFloatElements(t);
    // Arrays are handled before the switch, so an array value is never read through the pointer
    // accessors below.
    if (IsArrayValue(v)) {
        Json elements = Json::array();
        for (int i = 0; i < v.GetElementCount(); ++i)
            elements.push_back(floats ? Json(v.GetFloatAt(i)) : Json(v.GetIntAt(i)));
        return elements;
    }
    switch (t) {
    case kString:
        return OrNull(v.GetString());
    case kHexString:
        return OrNull(v.GetHexString());
    case kDsoChart:
        return OrNull(v.GetChart());
    case kDsoPicture:
        return OrNull(v.GetPicture());
    // Any other type is a single number, read by the same float-or-int choice.
    default:
        return floats ? Json(v.GetFloat()) : Json(v.GetInt());
    }
}

} // namespace

void to_json(Json& j, const CString& text) {
    j = text.str();
}

void to_json(Json& j, const COleDateTime& date) {
    // All three parts are kept, so a date whose status marks it as not valid still shows its raw
    // value next to the formatted text.
    j = {{"status", static_cast<int>(date.GetStatus())},
         {"value", date.m_dt},
         {"text", date.Format("%Y-%m-%d %H:%M:%S")}};
}

void to_json(Json& j, const CHexByteString& bytes) {
    j = Hex(bytes.GetBytes());
}

void to_json(Json& j, const CDsoChart& c) {
    j = {{"chartText1", FixedText(c.chartText1)},
         {"chartText2", FixedText(c.chartText2)},
         {"chartText3", FixedText(c.chartText3)},
         {"chartValue1", c.chartValue1},
         {"chartValue2", c.chartValue2},
         {"chartValue3", c.chartValue3},
         {"chartValue4", c.chartValue4},
         {"chartValue5", c.chartValue5},
         {"chartValue6", c.chartValue6},
         {"pointCount", c.pointCount},
         {"seriesA", c.seriesA},
         {"seriesB", c.seriesB}};
}

void to_json(Json& j, const CDsoPicture& p) {
    j = {{"pictureKind", p.pictureKind}, {"byteCount", p.byteCount}, {"bytes", Hex(p.bytes)}};
}

void to_json(Json& j, const CVariant& v) {
    Json state;
    // The state takes the same shape as the value: a list for arrays, counted by the state count,
    // which can differ from the element count.
    if (IsArrayValue(v)) {
        state = Json::array();
        for (int i = 0; i < v.GetStateCount(); ++i)
            state.push_back(v.GetStateAt(i));
    } else {
        state = v.GetState();
    }
    j = {{"name", v.GetName()},
         {"type", v.GetType()},
         {"typeName", cli::DataTypeName(v.GetType())},
         {"state", state},
         {"value", ValuePart(v)}};
}

void to_json(Json& j, const CTIVar& v) {
    j = {{"callName", v.callName},
         {"showName", v.showName},
         {"id", v.id},
         {"dataType", v.dataType},
         {"dataTypeName", cli::DataTypeName(v.dataType)},
         {"category", v.category},
         {"arraySize", v.arraySize}};
}

void to_json(Json& j, const CVectorItem& item) {
    j = {{"id", item.id},
         {"dataType", item.dataType},
         {"dataTypeName", cli::DataTypeName(item.dataType)},
         {"callName", item.callName},
         {"showName", item.showName},
         {"arraySize", item.arraySize}};
}

void to_json(Json& j, const CTestSeqInfo& s) {
    j = {{"seqNo", s.seqNo}, {"seqType", s.seqType}, {"order", s.order}, {"name", s.name}};
}

void to_json(Json& j, const CTICatalogueEntry& e) {
    // "class" is looked up from the entry's name through the library, not read from the entry
    // itself.
    j = {{"name", e.name},
         {"sourceFile", e.sourceFile},
         {"systemDefined", e.IsSystemDefined()},
         {"class", DllGetTestItemType(e.name)}};
}

void to_json(Json& j, const TpIndexPair& p) {
    // The pair prints as a two-element list, [first, second].
    j = Json::array({p.first, p.second});
}

void to_json(Json& j, const TpItemParam& p) {
    j = {{"linkA", p.linkA}, {"linkB", p.linkB}, {"value", p.value}};
}

void to_json(Json& j, const CVector& v) {
    j = {{"name", v.name}, {"valueCount", v.valueCount}, {"values", v.values}};
}

void to_json(Json& j, const CTestItemEntity& item) {
    Json lists = Json::array();
    // Each parameter list becomes its own nested list, so "paramLists" holds one list per list in
    // the item.
    for (const CVariantList& list : item.paramLists)
        lists.push_back(JsonList(list));
    j = {{"name", item.name},       {"text1", item.text1},           {"text2", item.text2},
         {"text3", item.text3},     {"text4", item.text4},           {"number1", item.number1},
         {"text5", item.text5},     {"number2", item.number2},       {"number3", item.number3},
         {"text6", item.text6},     {"number4", item.number4},       {"number5", item.number5},
         {"enabled", item.enabled}, {"number6", item.number6},       {"valuesA", item.valuesA},
         {"valuesB", item.valuesB}, {"params", item.params},         {"number7", item.number7},
         {"flag1", item.flag1},     {"itemFormat", item.itemFormat}, {"flag2", item.flag2},
         {"flag3", item.flag3},     {"itemDate", item.itemDate},     {"number8", item.number8},
         {"paramLists", lists}};
}

void to_json(Json& j, const TpStep& s) {
    j = {{"stepValue", s.stepValue},
         {"name", s.name},
         {"itemNames", s.itemNames},
         {"links", s.links}};
}

void to_json(Json& j, const TpStepGroup& g) {
    j = {{"name", g.name}, {"steps", g.steps}, {"values", g.values}};
}

// The elements of a table the file held; the counts say how many it announced (the rest are
// defaults, and a damaged count may announce billions).
template <class T> Json ReadElements(const TpTable<T>& table) {
    Json list = Json::array();
    // The loop stops at the elements actually read, not at the announced count.
    for (int k = 0; k < table.ReadCount(); ++k)
        list.push_back(Json(table[k]));
    return list;
}

void to_json(Json& j, const TpDocument& d) {
    Json vectors = Json::array(), tables = Json::array();
    // The announced counts are printed separately ("vectorCounts", "valueTableCounts"), so a
    // reader can compare them with how many elements were read.
    for (const auto& table : d.vectors)
        vectors.push_back(ReadElements(table));
    for (const auto& table : d.valueTables)
        tables.push_back(ReadElements(table));
    j = {{"fileName", d.fileName},
         {"filePath", d.filePath},
         {"headerTexts", d.headerTexts},
         {"headerText7", d.headerText7},
         {"created", d.created},
         {"headerText8", d.headerText8},
         {"version1", d.version1},
         {"version2", d.version2},
         {"version3", d.version3},
         {"formatVersion", d.formatVersion},
         {"profileFile", d.profileFile},
         {"headerValue", d.headerValue},
         {"uutMode", d.uutMode},
         {"uutBytes", d.uutBytes},
         {"uutHeaderMark", d.uutHeaderMark},
         {"extraFlag", d.extraFlag},
         {"recordEncoding", d.recordEncoding},
         {"uutCount", d.uutCount},
         {"extraByte", d.extraByte},
         {"extraText", d.extraText},
         {"extraBytes", d.extraBytes},
         {"modelName", d.modelName},
         {"loadCount", d.loadCount},
         {"loadNames", d.loadNames},
         {"loadSettingsA", d.loadSettingsA},
         {"loadSettingsB", d.loadSettingsB},
         {"vectorCounts", d.vectorCounts},
         {"vectors", vectors},
         {"valueTableCounts", d.valueTableCounts},
         {"valueTables", tables},
         {"testItemLists", d.testItemLists},
         {"stepGroupLists", d.stepGroupLists},
         {"versionText", d.versionText},
         {"stationKind", d.stationKind},
         {"stationText", d.stationText},
         {"optionByte", d.optionByte},
         {"lampCount", d.lampCount},
         {"tailValue", d.tailValue}};
}

void to_json(Json& j, const TestDateEntry& d) {
    j = {{"date", d.date}, {"serialNumbers", JsonList(d.serialNumbers)}};
}

void to_json(Json& j, const TpContext& c) {
    // The integer flags are compared with zero so that they print as true or false rather than as
    // numbers.
    j = {{"name", c.name},
         {"fromLog", c.fromLog != 0},
         {"modelName", c.modelName},
         {"loadCount", c.loadCount},
         {"lampCount", c.lampCount},
         {"multiUUT", c.multiUUT != 0},
         {"released", c.released != 0},
         {"loadNames", JsonList(c.loadNames)},
         {"testDates", JsonList(c.testDates)},
         {"testSeqInfos", JsonList(c.testSeqInfos)}};
}

void to_json(Json& j, const CDaoFieldInfo& f) {
    // The field type is printed by its name in the database format, not as its numeric code.
    j = {{"name", f.m_strName}, {"type", db::jet::TypeName(f.m_nType)}};
}
