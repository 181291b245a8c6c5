// atsreport prg FILE: what a test program document holds, as a summary or (--json) every field.
#include "Command.h"
#include "Output.h"

#include "BaseClass/DataTypeTable.h"
#include "tpfile/RijndaelCipher.h"
#include "tpfile/TpDocument.h"

#include <atsreport/DataTypes.h>
#include <atsreport/HostServices.h>

#include <fmt/core.h>

#include <memory>
#include <string>

namespace cli {
namespace {

std::string TypeName(int index) {
    CString name;
    DllGetVarDataTypeName(index, name);
    return name.str();
}

bool IsFloatKind(int t) {
    using namespace datatype;
    return t == kFloat || t == kFloatPercent || t == kFloatLoad || t == kFloatPercentLoad ||
           t == kFloatArray || t == kFloatLamp || t == kFloatPercentLamp;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string s;
    for (std::uint8_t b : bytes)
        s += fmt::format("{:02X}", b);
    return s;
}

// A fixed character field's text: its bytes up to the first zero.
template <std::size_t N> std::string FixedText(const char (&field)[N]) {
    return TpDocument::FixedText(reinterpret_cast<const std::uint8_t*>(field), N);
}

Json ChartJson(const CDsoChart& c) {
    return {{"chartText1", FixedText(c.chartText1)},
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

// Array values print their elements and states as lists, even when they hold none.
bool IsArrayValue(const CVariant& v) {
    const datatype::FixedType* fixed = datatype::FindFixedType(v.GetType());
    const bool arrayType = fixed && (fixed->loadArray || fixed->lampArray || fixed->trueArray);
    return arrayType || v.GetElementCount() > 0 || v.GetStateCount() > 0;
}

// The value part of a typed value, by its storage.
Json ValuePart(const CVariant& v) {
    using namespace datatype;
    const int t = v.GetType();
    if (IsArrayValue(v)) {
        Json elements = Json::array();
        for (int i = 0; i < v.GetElementCount(); ++i)
            elements.push_back(IsFloatKind(t) ? Json(v.GetFloatAt(i)) : Json(v.GetIntAt(i)));
        return elements;
    }
    switch (t) {
    case kString:
        return v.GetString() ? Json(v.GetString()->str()) : Json(nullptr);
    case kHexString:
        return v.GetHexString() ? Json(Hex(v.GetHexString()->GetBytes())) : Json(nullptr);
    case kDsoChart:
        return v.GetChart() ? ChartJson(*v.GetChart()) : Json(nullptr);
    case kDsoPicture:
        if (!v.GetPicture())
            return nullptr;
        return {{"pictureKind", v.GetPicture()->pictureKind},
                {"byteCount", v.GetPicture()->byteCount},
                {"bytes", Hex(v.GetPicture()->bytes)}};
    default:
        return IsFloatKind(t) ? Json(v.GetFloat()) : Json(v.GetInt());
    }
}

Json ValueJson(const CVariant& v) {
    Json state;
    if (IsArrayValue(v)) {
        state = Json::array();
        for (int i = 0; i < v.GetStateCount(); ++i)
            state.push_back(v.GetStateAt(i));
    } else {
        state = v.GetState();
    }
    return {{"name", v.GetName().str()},
            {"type", v.GetType()},
            {"typeName", TypeName(v.GetType())},
            {"state", state},
            {"value", ValuePart(v)}};
}

template <class Range> Json ValuesJson(const Range& values) {
    Json list = Json::array();
    for (const CVariant& v : values)
        list.push_back(ValueJson(v));
    return list;
}

Json DateJson(const COleDateTime& d) {
    return {{"status", static_cast<int>(d.GetStatus())},
            {"value", d.m_dt},
            {"text", d.Format("%Y-%m-%d %H:%M:%S").str()}};
}

Json PairJson(const TpIndexPair& p) {
    return {p.first, p.second};
}

Json ItemJson(const CTestItemEntity& item) {
    Json params = Json::array();
    for (const TpItemParam& p : item.params)
        params.push_back({{"linkA", PairJson(p.linkA)},
                          {"linkB", PairJson(p.linkB)},
                          {"value", ValueJson(p.value)}});
    Json lists = Json::array();
    for (const CVariantList& list : item.paramLists)
        lists.push_back(ValuesJson(list));
    return {{"name", item.name.str()},
            {"text1", item.text1.str()},
            {"text2", item.text2.str()},
            {"text3", item.text3.str()},
            {"text4", item.text4.str()},
            {"number1", item.number1},
            {"text5", item.text5.str()},
            {"number2", item.number2},
            {"number3", item.number3},
            {"text6", item.text6.str()},
            {"number4", item.number4},
            {"number5", item.number5},
            {"enabled", item.enabled},
            {"number6", item.number6},
            {"valuesA", ValuesJson(item.valuesA)},
            {"valuesB", ValuesJson(item.valuesB)},
            {"params", params},
            {"number7", item.number7},
            {"flag1", item.flag1},
            {"itemFormat", item.itemFormat},
            {"flag2", item.flag2},
            {"flag3", item.flag3},
            {"itemDate", DateJson(item.itemDate)},
            {"number8", item.number8},
            {"paramLists", lists}};
}

Json GroupJson(const TpStepGroup& g) {
    Json steps = Json::array();
    for (const TpStep& s : g.steps) {
        Json names = Json::array(), links = Json::array();
        for (const CString& n : s.itemNames)
            names.push_back(n.str());
        for (const TpIndexPair& l : s.links)
            links.push_back(PairJson(l));
        steps.push_back({{"stepValue", s.stepValue},
                         {"name", s.name.str()},
                         {"itemNames", names},
                         {"links", links}});
    }
    return {{"name", g.name.str()}, {"steps", steps}, {"values", ValuesJson(g.values)}};
}

Json Strings(std::span<const CString> texts) {
    Json list = Json::array();
    for (const CString& t : texts)
        list.push_back(t.str());
    return list;
}

Json DocumentJson(const TpDocument& d, const std::string& file) {
    Json vectors = Json::array(), tables = Json::array(), items = Json::array(),
         groups = Json::array();
    for (const auto& table : d.vectors) {
        Json list = Json::array();
        for (const CVector& v : table)
            list.push_back({{"name", v.name.str()},
                            {"valueCount", v.valueCount},
                            {"values", ValuesJson(v.values)}});
        vectors.push_back(list);
    }
    for (const auto& table : d.valueTables)
        tables.push_back(ValuesJson(table));
    for (const auto& list : d.testItemLists) {
        Json l = Json::array();
        for (const CTestItemEntity& item : list)
            l.push_back(ItemJson(item));
        items.push_back(l);
    }
    for (const auto& list : d.stepGroupLists) {
        Json l = Json::array();
        for (const TpStepGroup& g : list)
            l.push_back(GroupJson(g));
        groups.push_back(l);
    }
    return {{"file", file},
            {"fileName", d.fileName.str()},
            {"filePath", d.filePath.str()},
            {"headerTexts", Strings(d.headerTexts)},
            {"headerText7", d.headerText7.str()},
            {"created", DateJson(d.created)},
            {"headerText8", d.headerText8.str()},
            {"version1", d.version1},
            {"version2", d.version2},
            {"version3", d.version3},
            {"formatVersion", d.formatVersion},
            {"profileFile", d.profileFile.str()},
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
            {"modelName", d.modelName.str()},
            {"loadCount", d.loadCount},
            {"loadNames", Strings(d.loadNames)},
            {"loadSettingsA", d.loadSettingsA},
            {"loadSettingsB", d.loadSettingsB},
            {"vectorCounts", d.vectorCounts},
            {"vectors", vectors},
            {"valueTableCounts", d.valueTableCounts},
            {"valueTables", tables},
            {"testItemLists", items},
            {"stepGroupLists", groups},
            {"versionText", d.versionText.str()},
            {"stationKind", d.stationKind},
            {"stationText", d.stationText.str()},
            {"optionByte", d.optionByte},
            {"lampCount", d.lampCount},
            {"tailValue", d.tailValue}};
}

void PrintSummary(const TpDocument& d, const std::string& file) {
    fmt::print("File           {}\n", file);
    fmt::print("Versions       {}.{}.{}, format {}\n", d.version1, d.version2, d.version3,
               d.formatVersion);
    fmt::print("Profile        {}\n", ValidUtf8(d.profileFile.view()));
    fmt::print("Model          {}\n", ValidUtf8(d.modelName.view()));
    std::string loads;
    for (int i = 0; i < d.loadCount && i < tplayout::kLoadSlots; ++i)
        loads += (i ? ", " : "") + ValidUtf8(d.loadNames[static_cast<std::size_t>(i)].view());
    fmt::print("Loads          {}{}{}\n", d.loadCount, d.loadCount > 0 ? ": " : "", loads);
    fmt::print("Lamps          {}\n", d.lampCount);
    fmt::print("UUTs           {} (mode {}, header mark {}{})\n", d.uutCount, d.uutMode,
               d.uutHeaderMark, d.uutHeaderMark == 1 ? ", multi-UUT settings apply" : "");
    std::string vectors;
    for (int i = 0; i < tplayout::kVectorTables; ++i)
        if (d.vectors[static_cast<std::size_t>(i)].size() > 0)
            vectors += fmt::format("{}type {} ({}): {}", vectors.empty() ? "" : ", ", 20 + i,
                                   TypeName(20 + i), d.vectors[static_cast<std::size_t>(i)].size());
    fmt::print("Vector tables  {}\n", vectors.empty() ? "none" : vectors);
    std::string values;
    for (const auto& t : d.valueTables)
        values += (values.empty() ? "" : " ") + std::to_string(t.size());
    fmt::print("Value tables   {}\n", values);

    std::vector<std::vector<std::string>> rows;
    for (std::size_t l = 0; l < d.testItemLists.size(); ++l)
        for (std::size_t k = 0; k < d.testItemLists[l].size(); ++k) {
            const CTestItemEntity& item = d.testItemLists[l][k];
            std::string params;
            for (const TpItemParam& p : item.params)
                params += (params.empty() ? "" : ", ") + p.value.GetName().str() + ":" +
                          TypeName(p.value.GetType());
            rows.push_back({std::to_string(l), std::to_string(k), item.name.str(),
                            item.enabled ? "yes" : "no", std::to_string(item.itemFormat), params});
        }
    fmt::print("\nTest items\n");
    PrintTable({"LIST", "#", "NAME", "ENABLED", "FORMAT", "PARAMETERS"}, rows);

    rows.clear();
    for (std::size_t l = 0; l < d.stepGroupLists.size(); ++l)
        for (std::size_t k = 0; k < d.stepGroupLists[l].size(); ++k) {
            const TpStepGroup& g = d.stepGroupLists[l][k];
            rows.push_back({std::to_string(l), std::to_string(k), g.name.str(),
                            std::to_string(g.steps.size()), std::to_string(g.values.size())});
        }
    fmt::print("\nStep groups\n");
    PrintTable({"LIST", "#", "NAME", "STEPS", "VALUES"}, rows);
}

// Keeps the message box a refused document shows, to report it as the tool's error.
class CapturingHost final : public HostServices {
public:
    explicit CapturingHost(HostServices& next) : next_(next) {}
    int AppMessageBox(const CString& text, unsigned) override {
        shown += text.str();
        return IDOK;
    }
    int MessageBox(const CString& text, const CString&, unsigned) override {
        shown += text.str();
        return IDOK;
    }
    int FileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
        return next_.FileDialog(request, result);
    }
    void DebugTrace(const CString& line) override { next_.DebugTrace(line); }
    std::string shown;

private:
    HostServices& next_;
};

struct HostScope {
    CapturingHost host;
    HostScope() : host(GetHostServices()) { DllSetHostServices(&host); }
    ~HostScope() { DllSetHostServices(nullptr); }
};

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

void RunPrg(const Options& options, const std::string& file) {
    // Vector type names come from the root's catalogue, when one is given.
    InitLibrary(options, options.rootGiven);
    TpDocument doc;
    BOOL loaded = FALSE;
    {
        HostScope scope;
        try {
            loaded = doc.LoadTpDocument(CString(file));
        } catch (int code) {
            throw CliError(
                fmt::format("{}: a typed value could not be read (error {})", file, code));
        } catch (const tpfile::CipherError& e) {
            throw CliError(
                fmt::format("{}: an encrypted record could not be read: {}", file, e.what()));
        }
        if (!loaded)
            throw CliError(
                file + ": " +
                OneLine(scope.host.shown.empty() ? doc.LoadProblem() : scope.host.shown));
    }
    if (options.json)
        PrintJson(DocumentJson(doc, file));
    else
        PrintSummary(doc, file);
}

CommandRegistrar reg(40, [](CLI::App& app, const Options& options) {
    auto file = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand("prg", "Show what a test program document (.prg) holds");
    sub->add_option("FILE", *file, "The .prg file")->required()->type_name("FILE");
    return Command{sub, [&options, file] { RunPrg(options, *file); }};
});

} // namespace
} // namespace cli
