#include "testkit/DemoRoot.h"

#include "testkit/CatalogueWriter.h"
#include "testkit/NamedValues.h"
#include "testkit/PrgWriter.h"
#include "tpfile/TpDocument.h"

namespace testkit {
namespace {

using catalogue::TestItemFile;
using catalogue::VarRow;
using catalogue::VectorDef;

VarRow Var(const char* item, const char* call, const char* show, int id, int type, int size = 0) {
    return VarRow{item ? catalogue::Text(item) : std::nullopt, call, show, id, type, size};
}

TestItemFile SystemItems() {
    TestItemFile f;
    f.globalParameters = {Var(nullptr, "LoadCount", "Number of loads", 1, 1),
                          Var(nullptr, "Operator", "Operator", 2, 4),
                          Var(nullptr, "Internal", "Internal flag", 3, 97)};
    f.testConditions = {
        Var("Voltage", "VSet", "Set voltage (V)", 1, 0),
        Var("Voltage", "VLimit", "Limits per load", 2, 6, 32),
        Var("Current", "ISet", "Set current (A)", 1, 0),
        Var("Insulation", "Duration", "Duration", 1, 14),
        Var("Lamps", "Brightness", "Brightness per lamp", 1, 110, 64),
    };
    f.testResults = {
        Var("Voltage", "VOut", "Output voltage", 10, 6, 32),
        Var("Current", "IOut", "Output current", 11, 0),
        Var("Insulation", "Resistance", "Resistance (MOhm)", 12, 0),
        Var("Waveform", "Trace", "Output waveform", 13, 100),
        Var("Lamps", "LampOk", "Lamp passed", 14, 111, 64),
    };
    return f;
}

TestItemFile UserItems() {
    TestItemFile f;
    f.testConditions = {Var("Burn-in", "Hours", "Hours", 1, 1),
                        Var("Burn-in", "Profile", "Temperature profile", 2, 21)};
    f.testResults = {Var("Burn-in", "Samples", "Samples", 1, 10),
                     Var("Label", "SerialCode", "Serial code", 2, 9)};
    return f;
}

std::vector<VectorDef> Vectors() {
    return {
        {1,
         "Temperature profile",
         21,
         "TempProfile",
         {{1, 0, "Temp", "Temperature", 0}, {2, 14, "Hold", "Hold time", 0}}},
        {2,
         "Load map",
         22,
         "LoadMap",
         {{1, 18, "Name", "Load name", 32}, {2, 1, "Slot", "Slot", 0}}},
    };
}

CTestItemEntity Item(const char* name, std::vector<CVariant> params, bool enabled = true) {
    CTestItemEntity item;
    item.name = name;
    item.enabled = enabled ? 1 : 0;
    for (CVariant& v : params) {
        TpItemParam p;
        p.value = v;
        item.params.push_back(p);
    }
    // One entry per parameter in each of the value lists the record stores.
    for (auto& list : item.paramLists)
        for (const CVariant& v : params)
            list.AddTail(v);
    return item;
}

// A three-load power supply test: a pre-test check, then the unit tests.
void WriteDemoProgram(const std::filesystem::path& path) {
    TpDocument doc;
    doc.modelName = "PSU-200";
    doc.loadCount = 3;
    doc.loadNames[0] = "Output 1";
    doc.loadNames[1] = "Output 2";
    doc.loadNames[2] = "Aux";
    doc.lampCount = 4;
    CVariant duration;
    duration.SetName("Duration");
    duration.SetDateTimeSpan(60);
    doc.testItemLists[0] = {Item("Insulation", {duration})};
    doc.testItemLists[1] = {
        Item("Voltage", {NamedValue("VSet", 1, 12), NamedText("Operator", "line A")}),
        Item("Current", {NamedValue("ISet", 1, 2)}),
        Item("Burn-in", {NamedValue("Hours", 1, 8)}, false)};
    PrgWriter().WriteFile(doc, path);
}

} // namespace

void WriteDemoRoot(const std::filesystem::path& root) {
    catalogue::TestItemFiles files;
    files[0] = SystemItems();
    files[1] = TestItemFile{};
    files[2] = TestItemFile{};
    files[3] = UserItems();
    files[4] = TestItemFile{};
    files[5] = TestItemFile{};
    catalogue::WriteCatalogues(root, files, Vectors());
    WriteDemoProgram(root / "Program" / "Demo.prg");
}

} // namespace testkit
