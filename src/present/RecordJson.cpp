/*
 * Turns the library's records into JSON, either as trees through the to_json overloads or streamed
 * into an OutBuffer by WriteDocumentJson, laid out as a tree dumped with an indent of 2. Records
 * with their own field list are visited by an Emit overload that calls a sink's Open, Close, Key,
 * Element, scalar and Value methods; JsonWriter writes those calls as text and TreeSink builds a
 * tree from them, so both forms hold the same fields. Other records go through their to_json and
 * are dumped whole. The names of value types come from a catalogue lent to the thread for one
 * document, or from the library when none is lent.
 */
#include "present/RecordJson.h"

#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"
#include "db/JetFormat.h"
#include "frame/Globals.h"
#include "platform/Charset.h"
#include "platform/Utf8.h"

#include <atsreport/DataTypes.h>

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>

using atsreport::present::DataTypeName;
using atsreport::present::Json;
using atsreport::present::JsonList;
using atsreport::present::OutBuffer;

namespace {

// Two upper-case hex digits a byte, e.g. {0x0A, 0xFF} gives "0AFF"; no bytes give "".
std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string s;
    for (std::uint8_t b : bytes)
        s += fmt::format("{:02X}", b);
    return s;
}

// A fixed character field's text: its bytes up to the first zero.
template <std::size_t N> std::string FixedText(const char (&field)[N]) {
    // The array's full size N is passed as the bound of the scan.
    return TpDocument::FixedText(reinterpret_cast<const std::uint8_t*>(field), N);
}

template <class T> Json OrNull(const T* record) {
    // An absent record becomes JSON null instead of being dereferenced.
    return record ? Json(*record) : Json(nullptr);
}

// Array values print their elements and states as lists, even when they hold none.
bool IsArrayValue(const CVariant& v) {
    // An array type, or a value of any type that holds elements or states, counts as an array.
    return DllIsArrayType(v.GetType()) || v.GetElementCount() > 0 || v.GetStateCount() > 0;
}

// The value part of a typed value, by its storage.
Json ValuePart(const CVariant& v) {
    using namespace datatype;
    const int t = v.GetType();
    const bool floats = HasFloatElements(t);
    // Only the elements are listed here; states are left out.
    if (IsArrayValue(v)) {
        Json elements = Json::array();
        for (int i = 0; i < v.GetElementCount(); ++i)
            elements.push_back(floats ? Json(v.GetFloatAt(i)) : Json(v.GetIntAt(i)));
        return elements;
    }
    // Pointer-held values become null when their pointer is null; every other type gives one
    // scalar, float or integer by HasFloatElements.
    switch (t) {
    case kString:
        return OrNull(v.GetString());
    case kHexString:
        return OrNull(v.GetHexString());
    case kDsoChart:
        return OrNull(v.GetChart());
    case kDsoPicture:
        return OrNull(v.GetPicture());
    default:
        return floats ? Json(v.GetFloat()) : Json(v.GetInt());
    }
}

} // namespace

void to_json(Json& j, const CString& text) {
    j = text.str();
}

void to_json(Json& j, const COleDateTime& date) {
    std::string text; // stays empty for a date that is not valid
    atsreport::present::AppendDateText(text, date);
    // The status is written as its integer, the raw m_dt beside the formatted text.
    j = {{"status", static_cast<int>(date.GetStatus())}, {"value", date.m_dt}, {"text", text}};
}

void to_json(Json& j, const CHexByteString& bytes) {
    j = Hex(bytes.GetBytes());
}

void to_json(Json& j, const CDsoChart& c) {
    // The fixed text fields are cut at their first zero byte.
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

void to_json(Json& j, const CTIVar& v) {
    // These conversions take no arguments, so they name types from the process-wide
    // g_vectorCatalogue, not from a catalogue lent for one document.
    j = atsreport::present::VarJson(g_vectorCatalogue, v);
}

void to_json(Json& j, const CVectorItem& item) {
    j = atsreport::present::VectorItemJson(g_vectorCatalogue, item);
}

void to_json(Json& j, const CTestSeqInfo& s) {
    j = {{"seqNo", s.seqNo}, {"seqType", s.seqType}, {"order", s.order}, {"name", s.name}};
}

void to_json(Json& j, const CTICatalogueEntry& e) {
    // The entry's class is looked up in the process-wide test item catalogue by its name.
    j = atsreport::present::CatalogueEntryJson(g_testItemCatalogue, e);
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

namespace {

// The elements of a list, or those of a table that the file held: the table's count says how many
// it announced (the rest are defaults, and a damaged count may announce billions).
template <class T> std::size_t ElementCount(const TpTable<T>& table) {
    return static_cast<std::size_t>(table.ReadCount());
}
template <class T> std::size_t ElementCount(const std::vector<T>& list) {
    return list.size();
}
template <class T> const T& ElementAt(const TpTable<T>& table, std::size_t k) {
    // The table is indexed by int, so k is narrowed.
    return table[static_cast<int>(k)];
}
template <class T> const T& ElementAt(const std::vector<T>& list, std::size_t k) {
    return list[k];
}

// Writes JSON laid out as the tool prints it (two spaces a level), one value at a time.
class JsonWriter {
public:
    explicit JsonWriter(OutBuffer& out) : out_(out) {}
    // The bracket goes out at once; its level starts empty so that Close knows whether its members
    // were put on lines of their own.
    void Open(char bracket) {
        out_.Text() += bracket;
        open_.push_back({bracket == '{' ? '}' : ']', true});
    }
    // The level is popped before indenting, so the closing bracket lines up with its opener: an
    // object at depth 1 with one member ends "\n  }", while an empty one prints "{}" or "[]" on
    // one line as a dump does.
    void Close() {
        const Level level = open_.back();
        open_.pop_back();
        std::string& text = out_.Text();
        if (!level.empty) {
            text += '\n';
            text.append(2 * open_.size(), ' ');
        }
        text += level.close;
        out_.Row();
    }
    // Next writes the separator and indentation; ": " is the separator dump uses between a key and
    // its value.
    void Key(std::string_view key) {
        Next();
        atsreport::present::AppendJsonString(out_.Text(), key);
        out_.Text() += ": ";
    }
    // An array element gets the same separator and indentation as a member, without a key.
    void Element() { Next(); }
    // Scalars, each exactly as the whole tree would print it.
    void Int(std::int64_t v) {
        // 24 bytes hold any int64, whose longest form, the minimum with its sign, has 20
        // characters.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out_.Text().append(buf, r.ptr);
    }
    void Float(double v) {
        // nlohmann's dump prints a value that is not finite as null, and the streamed form matches
        // it.
        if (!std::isfinite(v)) {
            out_.Text() += "null";
            return;
        }
        char buf[64];
        // The library's own shortest round-trip formatting, so the digits equal those a dump of
        // the tree would print.
        out_.Text().append(buf, nlohmann::detail::to_chars(buf, buf + sizeof buf, v));
    }
    void String(std::string_view text) {
        // Other bytes than ASCII are left to the tree's own replacement of invalid UTF-8.
        if (platform::IsAscii(text))
            atsreport::present::AppendJsonString(out_.Text(), text);
        else
            Value(Json(std::string(text)));
    }
    void Null() { out_.Text() += "null"; }
    // A value printed whole at the current level: its own lines indented by that level.
    void Value(const Json& value) {
        // With the replace handler invalid UTF-8 becomes U+FFFD instead of throwing; false keeps
        // other characters unescaped.
        dumped_ = value.dump(2, ' ', false, Json::error_handler_t::replace);
        std::string& text = out_.Text();
        const std::string_view all = dumped_;
        std::size_t from = 0;
        // dump indents relative to its own root, so each line after a newline gets 2 spaces a
        // currently open level: at depth 2 a dumped "{\n  \"a\": 1\n}" puts "a" at 6 spaces and
        // "}" at 4.
        for (std::size_t nl; (nl = all.find('\n', from)) != std::string_view::npos; from = nl + 1) {
            text.append(all.substr(from, nl + 1 - from));
            text.append(2 * open_.size(), ' ');
        }
        text.append(all.substr(from));
        out_.Row();
    }

private:
    // The bracket that closes the level, and whether nothing has been written in it yet.
    struct Level {
        char close;
        bool empty;
    };
    void Next() {
        Level& level = open_.back();
        // The first member follows a bare newline, every later one a comma and newline.
        out_.Text() += level.empty ? "\n" : ",\n";
        level.empty = false;
        // Indented by the open levels, counted after the Open that pushed this one, so members sit
        // one level deeper than their bracket.
        out_.Text().append(2 * open_.size(), ' ');
    }
    OutBuffer& out_;
    std::vector<Level> open_;
    std::string dumped_;
};

// Builds a JSON tree from the calls a JsonWriter takes, so that one list of a record's fields
// serves both the tree (`Json j = record;`) and the streamed document.
class TreeSink {
public:
    // The caller's root is filled in place.
    explicit TreeSink(Json& root) : root_(root) {}
    void Open(char bracket) {
        Json& slot = Slot();
        slot = bracket == '{' ? Json::object() : Json::array();
        // Keeping &slot relies on values going only into the top container until it closes, so no
        // parent array grows while a pointer into it is held.
        open_.push_back(&slot);
    }
    // Nothing is left to finish: each value already sits in the tree.
    void Close() { open_.pop_back(); }
    // The key waits here until the next value asks Slot for its place.
    void Key(std::string_view key) { key_ = key; }
    // Arrays get their new element in Slot, so nothing happens here.
    void Element() {}
    void Int(std::int64_t v) { Slot() = v; }
    void Float(double v) { Slot() = v; }
    void String(std::string_view text) { Slot() = std::string(text); }
    void Null() { Slot() = nullptr; }
    void Value(const Json& value) { Slot() = value; }

private:
    // Where the next value goes: the root, the object's member under the last key, or a new
    // element of the array.
    Json& Slot() {
        // A value written with nothing open replaces the root itself.
        if (open_.empty())
            return root_;
        Json& top = *open_.back();
        // A repeated key overwrites the member written before.
        if (top.is_object())
            return top[key_];
        // A null placeholder is appended and handed back for the value to overwrite.
        top.push_back(nullptr);
        return top.back();
    }
    Json& root_;
    std::vector<Json*> open_;
    std::string key_;
};

// One list of fields per record, visited by both sinks. Records the document holds by the
// thousand have their own; the rest are written as their tree.
template <class Sink, class T> void Emit(Sink& s, const T& record);
// Declared before any body, because the record types are outside this namespace and a call inside
// a template finds by argument lookup no overload that follows it; a nested call such as Emit(s,
// p.value) could otherwise bind to the generic overload.
template <class Sink> void Emit(Sink& s, const CString& text);
template <class Sink> void Emit(Sink& s, const TpIndexPair& p);
template <class Sink> void Emit(Sink& s, const CVariant& v);
template <class Sink> void Emit(Sink& s, const CVariantList& list);
template <class Sink> void Emit(Sink& s, const TpItemParam& p);
template <class Sink> void Emit(Sink& s, const CVector& v);
template <class Sink> void Emit(Sink& s, const CTestItemEntity& item);

template <class Sink, class T> void Emit(Sink& s, const T& record) {
    // A record with no field list of its own is converted by its to_json and written whole.
    s.Value(Json(record));
}

// Each element is announced with Element so that the writer places its separator; an empty list
// gives "[]".
template <class Sink, class List> void EmitList(Sink& s, const List& list) {
    s.Open('[');
    for (const auto& element : list) {
        s.Element();
        Emit(s, element);
    }
    s.Close();
}

template <class Sink> void Emit(Sink& s, const CString& text) {
    s.String(text.view());
}

// A pair is the two-element array [first, second].
template <class Sink> void Emit(Sink& s, const TpIndexPair& p) {
    s.Open('[');
    s.Element();
    s.Int(p.first);
    s.Element();
    s.Int(p.second);
    s.Close();
}

// The catalogue a document written on this thread names its values' vector types from; null for
// the library's. Values reach Emit through the records' own conversions too, which take no
// arguments, so the writer lends it for its duration.
thread_local const CVectorCatalogue* t_documentVectors = nullptr;

// With a lent catalogue the type is named from it; without one DataTypeName asks
// DllGetVarDataTypeName.
std::string ValueTypeName(int type) {
    return t_documentVectors ? ::DataTypeName(*t_documentVectors, type).str() : DataTypeName(type);
}

template <class Sink> void Emit(Sink& s, const CVariant& v) {
    using namespace datatype;
    const int t = v.GetType();
    const bool array = IsArrayValue(v);
    const bool floats = HasFloatElements(t);
    s.Open('{');
    s.Key("name");
    s.String(v.GetName().view());
    s.Key("type");
    s.Int(t);
    s.Key("typeName");
    s.String(ValueTypeName(t));
    s.Key("state");
    // An array's states are a list, even when it is empty; any other value has one state.
    if (array) {
        s.Open('[');
        for (int i = 0; i < v.GetStateCount(); ++i) {
            s.Element();
            s.Int(v.GetStateAt(i));
        }
        s.Close();
    } else {
        s.Int(v.GetState());
    }
    s.Key("value");
    if (array) {
        s.Open('[');
        for (int i = 0; i < v.GetElementCount(); ++i) {
            s.Element();
            if (floats)
                s.Float(v.GetFloatAt(i));
            else
                s.Int(v.GetIntAt(i));
        }
        s.Close();
    } else if (t == kString || t == kHexString) {
        // A missing string or byte string is null; a byte string is written as hex.
        if (t == kString && v.GetString())
            s.String(v.GetString()->view());
        else if (t == kHexString && v.GetHexString())
            s.String(Hex(v.GetHexString()->GetBytes()));
        else
            s.Null();
    } else if (t == kDsoChart || t == kDsoPicture) {
        // Charts and pictures have no fields of their own here, so their tree from ValuePart is
        // written whole.
        s.Value(ValuePart(v));
    } else if (floats) {
        s.Float(v.GetFloat());
    } else {
        s.Int(v.GetInt());
    }
    s.Close();
}

template <class Sink> void Emit(Sink& s, const CVariantList& list) {
    EmitList(s, list);
}

template <class Sink> void Emit(Sink& s, const TpItemParam& p) {
    s.Open('{');
    s.Key("linkA");
    Emit(s, p.linkA);
    s.Key("linkB");
    Emit(s, p.linkB);
    s.Key("value");
    Emit(s, p.value);
    s.Close();
}

// The stored valueCount is written as it is, apart from the listed values.
template <class Sink> void Emit(Sink& s, const CVector& v) {
    s.Open('{');
    s.Key("name");
    Emit(s, v.name);
    s.Key("valueCount");
    s.Int(v.valueCount);
    s.Key("values");
    EmitList(s, v.values);
    s.Close();
}

template <class Sink> void Emit(Sink& s, const CTestItemEntity& item) {
    auto text = [&s](const char* key, const CString& value) {
        s.Key(key);
        Emit(s, value);
    };
    // Each numeric field is widened to int64 before it is written.
    auto number = [&s](const char* key, std::int64_t value) {
        s.Key(key);
        s.Int(value);
    };
    s.Open('{');
    text("name", item.name);
    text("text1", item.text1);
    text("text2", item.text2);
    text("text3", item.text3);
    text("text4", item.text4);
    number("number1", item.number1);
    text("text5", item.text5);
    number("number2", item.number2);
    number("number3", item.number3);
    text("text6", item.text6);
    number("number4", item.number4);
    number("number5", item.number5);
    number("enabled", item.enabled);
    number("number6", item.number6);
    s.Key("valuesA");
    EmitList(s, item.valuesA);
    s.Key("valuesB");
    EmitList(s, item.valuesB);
    s.Key("params");
    EmitList(s, item.params);
    number("number7", item.number7);
    number("flag1", item.flag1);
    number("itemFormat", item.itemFormat);
    number("flag2", item.flag2);
    number("flag3", item.flag3);
    s.Key("itemDate");
    Emit(s, item.itemDate);
    number("number8", item.number8);
    s.Key("paramLists");
    EmitList(s, item.paramLists);
    s.Close();
}

// Top-level document fields: Value builds and dumps one field's tree, while Nested writes a list
// of lists record by record, so no tree of a whole list is held at once.
struct StreamFields {
    JsonWriter& w;
    template <class T> void Value(const char* key, const T& value) {
        w.Key(key);
        w.Value(Json(value));
    }
    template <class Lists> void Nested(const char* key, const Lists& lists) {
        w.Key(key);
        w.Open('[');
        for (const auto& list : lists) {
            w.Element();
            w.Open('[');
            // For a table only the records the file held are written, not the defaults past its
            // read count.
            for (std::size_t k = 0; k < ElementCount(list); ++k) {
                w.Element();
                Emit(w, ElementAt(list, k));
            }
            w.Close();
        }
        w.Close();
    }
};

// The document's fields in their order; the lists of lists are written one record at a time.
void DocumentFields(const TpDocument& d, StreamFields& f) {
    // The order of the calls is the order of the keys in the written document.
    f.Value("fileName", d.fileName);
    f.Value("filePath", d.filePath);
    f.Value("headerTexts", d.headerTexts);
    f.Value("headerText7", d.headerText7);
    f.Value("created", d.created);
    f.Value("headerText8", d.headerText8);
    f.Value("version1", d.version1);
    f.Value("version2", d.version2);
    f.Value("version3", d.version3);
    f.Value("formatVersion", d.formatVersion);
    f.Value("profileFile", d.profileFile);
    f.Value("headerValue", d.headerValue);
    f.Value("uutMode", d.uutMode);
    f.Value("uutBytes", d.uutBytes);
    f.Value("uutHeaderMark", d.uutHeaderMark);
    f.Value("extraFlag", d.extraFlag);
    f.Value("recordEncoding", d.recordEncoding);
    f.Value("uutCount", d.uutCount);
    f.Value("extraByte", d.extraByte);
    f.Value("extraText", d.extraText);
    f.Value("extraBytes", d.extraBytes);
    f.Value("modelName", d.modelName);
    f.Value("loadCount", d.loadCount);
    f.Value("loadNames", d.loadNames);
    f.Value("loadSettingsA", d.loadSettingsA);
    f.Value("loadSettingsB", d.loadSettingsB);
    f.Value("vectorCounts", d.vectorCounts);
    // Each nested list is preceded by its counts field, written as stored.
    f.Nested("vectors", d.vectors);
    f.Value("valueTableCounts", d.valueTableCounts);
    f.Nested("valueTables", d.valueTables);
    f.Nested("testItemLists", d.testItemLists);
    f.Nested("stepGroupLists", d.stepGroupLists);
    f.Value("versionText", d.versionText);
    f.Value("stationKind", d.stationKind);
    f.Value("stationText", d.stationText);
    f.Value("optionByte", d.optionByte);
    f.Value("lampCount", d.lampCount);
    f.Value("tailValue", d.tailValue);
}

// The tree of a record that has its own list of fields.
template <class T> void TreeOf(Json& j, const T& record) {
    // The record's Emit field list builds its tree, so the tree and the stream cannot drift apart
    // field by field.
    TreeSink sink(j);
    Emit(sink, record);
}

} // namespace

void to_json(Json& j, const CVariant& v) {
    TreeOf(j, v);
}

void to_json(Json& j, const TpIndexPair& p) {
    TreeOf(j, p);
}

void to_json(Json& j, const TpItemParam& p) {
    TreeOf(j, p);
}

void to_json(Json& j, const CVector& v) {
    TreeOf(j, v);
}

void to_json(Json& j, const CTestItemEntity& item) {
    TreeOf(j, item);
}

void atsreport::present::WriteDocumentJson(OutBuffer& out, const std::string& file,
                                           const TpDocument& document,
                                           const CVectorCatalogue& vectors) {
    // The previous catalogue is saved at construction and put back on every exit, an exception
    // included, so an enclosing or later document on this thread sees its own.
    struct Lent {
        const CVectorCatalogue* previous = t_documentVectors;
        ~Lent() { t_documentVectors = previous; }
    } lent;
    // Set only after lent has saved the previous value.
    t_documentVectors = &vectors;
    WriteDocumentJson(out, file, document);
}

void atsreport::present::WriteDocumentJson(OutBuffer& out, const std::string& file,
                                           const TpDocument& document) {
    // Without a lent catalogue, value types here are named by the library.
    JsonWriter writer(out);
    writer.Open('{');
    writer.Key("file");
    writer.Value(Json(file));
    writer.Key("complete");
    writer.Value(Json(document.Complete()));
    writer.Key("endedAt");
    // endedAt is null for a complete document, otherwise the value of EndedAt.
    writer.Value(document.Complete() ? Json(nullptr) : Json(document.EndedAt()));
    StreamFields fields{writer};
    DocumentFields(document, fields);
    writer.Close();
    // The document ends with a newline after its closing brace before the buffer is flushed.
    out.Text() += '\n';
    out.Flush();
}

void to_json(Json& j, const TestDateEntry& d) {
    // The date part of a log database's file name: a station's copy may name it in its code page.
    j = {{"date", platform::NameAsUtf8(d.date.view())},
         {"serialNumbers", JsonList(d.serialNumbers)}};
}

void to_json(Json& j, const TpContext& c) {
    // The flags stored as numbers become booleans by comparing with 0.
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

std::string atsreport::present::DataTypeName(int index) {
    CString name;
    DllGetVarDataTypeName(index, name);
    return name.str();
}

void to_json(Json& j, const CDaoFieldInfo& f) {
    // The field's numeric type is written by its Jet type name.
    j = {{"name", f.m_strName}, {"type", db::jet::TypeName(f.m_nType)}};
}

// The process-wide vector catalogue supplies the vector types.
Json atsreport::present::DataTypesJson() {
    return DataTypesJson(g_vectorCatalogue);
}

Json atsreport::present::DataTypesJson(const CVectorCatalogue& vectors) {
    std::set<int> indexes; // in index order, each once
    for (const datatype::FixedType& t : datatype::FixedTypes())
        indexes.insert(t.index);
    // The catalogue's vector types join the fixed ones; an index already present is kept once.
    for (const CVectorCatalogueEntry& v : vectors)
        indexes.insert(v.dataType);
    Json types = Json::array();
    // Each Dll query's result is compared with 0 to give a boolean.
    for (int i : indexes)
        types.push_back({{"index", i},
                         {"name", ::DataTypeName(vectors, i).str()},
                         {"array", DllIsArrayType(i) != 0},
                         {"loadArray", DllIsLoadArrayType(i) != 0},
                         {"trueArray", DllIsTrueArrayType(i) != 0},
                         {"lampArray", DllIsLampArrayType(i) != 0},
                         {"vector", DllIsVectorDataType(i) != 0}});
    return types;
}

// The type's name comes from the given catalogue, so a document's own vector types are named.
Json atsreport::present::VarJson(const CVectorCatalogue& vectors, const CTIVar& v) {
    return {{"callName", v.callName},
            {"showName", v.showName},
            {"id", v.id},
            {"dataType", v.dataType},
            {"dataTypeName", ::DataTypeName(vectors, v.dataType).str()},
            {"category", v.category},
            {"arraySize", v.arraySize}};
}

Json atsreport::present::VectorItemJson(const CVectorCatalogue& vectors, const CVectorItem& item) {
    return {{"id", item.id},
            {"dataType", item.dataType},
            {"dataTypeName", ::DataTypeName(vectors, item.dataType).str()},
            {"callName", item.callName},
            {"showName", item.showName},
            {"arraySize", item.arraySize}};
}

Json atsreport::present::VarsJson(const CVectorCatalogue& vectors, const CTIVarList& vars) {
    Json list = Json::array();
    for (const CTIVar& v : vars)
        list.push_back(VarJson(vectors, v));
    return list;
}

Json atsreport::present::VectorItemsJson(const CVectorCatalogue& vectors,
                                         const CVectorItemList& items) {
    Json list = Json::array();
    for (const CVectorItem& item : items)
        list.push_back(VectorItemJson(vectors, item));
    return list;
}

Json atsreport::present::CatalogueEntryJson(const CTICatalogue& testItems,
                                            const CTICatalogueEntry& e) {
    return {{"name", e.name},
            {"sourceFile", e.sourceFile},
            {"systemDefined", e.IsSystemDefined()},
            {"class", TestItemClass(testItems, e.name)}};
}

Json atsreport::present::CatalogueJson(const CTICatalogue& testItems) {
    Json list = Json::array();
    for (const CTICatalogueEntry& e : testItems)
        list.push_back(CatalogueEntryJson(testItems, e));
    return list;
}

Json atsreport::present::VectorJson(const std::string& tp, int dataType, int index,
                                    const CVectorItemList& items, const CVector& vector) {
    return VectorJson(g_vectorCatalogue, tp, dataType, index, items, vector);
}

// Items and values are paired by position and the shorter side is padded with null: 3 items and 5
// values give 5 entries, the last two with a null item.
Json atsreport::present::VectorJson(const CVectorCatalogue& vectors, const std::string& tp,
                                    int dataType, int index, const CVectorItemList& items,
                                    const CVector& vector) {
    std::vector<const CVectorItem*> byPosition;
    // Pointers let the i-th item be reached by index.
    for (const CVectorItem& item : items)
        byPosition.push_back(&item);
    const std::size_t count = std::max(byPosition.size(), vector.values.size());
    Json values = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(
            {{"item",
              i < byPosition.size() ? VectorItemJson(vectors, *byPosition[i]) : Json(nullptr)},
             {"value", i < vector.values.size() ? Json(vector.values[i]) : Json(nullptr)}});
    return {{"testProgram", tp},
            {"dataType", dataType},
            {"dataTypeName", ::DataTypeName(vectors, dataType).str()},
            {"index", index},
            {"name", vector.name},
            {"values", values}};
}
