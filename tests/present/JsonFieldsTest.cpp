// The JSON forms hold exactly the keys their field lists name, in that order: the tool's help and
// the Python module's columns are made from the lists, so a key added to a form alone would be
// documented nowhere.
#include "present/ReportJson.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

namespace pr = atsreport::present;
namespace st = atsreport::station;

std::vector<std::string> Keys(const pr::Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

std::vector<std::string> Listed(std::span<const std::string_view> fields) {
    return {fields.begin(), fields.end()};
}

TEST(JsonFields, EveryFormHoldsTheKeysItsListNames) {
    st::Report report;
    st::ReportFigures& f = report.figures;
    f.days.push_back({"20240301", 3, 2, 1, 1, 2, 2, 0});
    st::VarFigures var;
    var.name = "Vout";
    var.histogram.push_back({11.9, 12.0, 3});
    f.vars.push_back(var);
    f.retested.push_back({"SN1", 2, "20240301", "20240301", 1, true, true});
    report.unreadable.push_back({{"20240302", true, "r/Log\\T\\T@20240302.mdb", true},
                                 "damaged",
                                 "r/Log/T/T@20240302.mdb"});
    const pr::Json json = pr::ReportJson("T", "20240301", "20240302", report);

    EXPECT_EQ(Keys(json), Listed(pr::fields::kReport));
    EXPECT_EQ(Keys(json["days"][0]), Listed(pr::fields::kReportDay));
    EXPECT_EQ(Keys(json["vars"][0]), Listed(pr::fields::kReportVar));
    EXPECT_EQ(Keys(json["vars"][0]["histogram"][0]), Listed(pr::fields::kHistogramBin));
    EXPECT_EQ(Keys(json["retested"][0]), Listed(pr::fields::kRetested));
    EXPECT_EQ(Keys(json["unreadable"][0]), Listed(pr::fields::kUnreadable));

    st::UnitResult unit;
    unit.serialNo = "SN1";
    EXPECT_EQ(Keys(pr::UnitResultJson(unit)), Listed(pr::fields::kUnitResult));
}

// The tool prints the report without building the retested units' tree: the text must be the
// tree's, byte for byte, whatever the serial numbers hold.
TEST(JsonFields, ReportTextIsTheTreeDumped) {
    auto dumped = [](const pr::Json& j) {
        return j.dump(2, ' ', false, pr::Json::error_handler_t::replace);
    };
    st::Report report;
    st::ReportFigures& f = report.figures;
    EXPECT_EQ(pr::ReportJsonText("T", "", "", report), dumped(pr::ReportJson("T", "", "", report)));
    f.units = 3;
    f.firstPassYield = 2.0 / 3;
    f.days.push_back({"20240301", 3, 2, 1, 1, 2, 2, 0});
    const std::string odd[] = {
        "SN1", "quote \" back\\slash", std::string("nul\0tab\t", 8), "\xff\xfe not UTF-8", "ünï€😀",
        ""};
    int n = 0;
    for (const std::string& sn : odd)
        f.retested.push_back({sn, static_cast<std::uint64_t>(n + 2), "20240301", "20240302",
                              n % 3 ? std::optional<int>(n) : std::nullopt,
                              n % 2 ? std::optional<bool>(n % 4 == 1) : std::nullopt,
                              n++ % 2 == 0});
    // A DEL, the widest count and a negative attempt, as the tree prints them.
    f.retested.push_back(
        {"del\x7f", UINT64_MAX, "20240301", "20240302", std::optional<int>(-7), false, false});
    report.unreadable.push_back(
        {{"20240303", true, "r/Log\\T\\T@20240303.mdb", true}, "x", "r/Log/T/T@20240303.mdb"});
    EXPECT_EQ(pr::ReportJsonText("T\"", "20240301", "", report),
              dumped(pr::ReportJson("T\"", "20240301", "", report)));
}

TEST(JsonFields, ShapesNestTheListsWhereTheFormsDo) {
    const std::string shape = pr::ReportShape();
    EXPECT_EQ(shape.rfind("{\"testProgram\", \"since\"", 0), 0u) << shape;
    EXPECT_NE(shape.find("\"days\": [{\"date\", \"tests\""), std::string::npos) << shape;
    EXPECT_NE(shape.find("\"cpk\", \"histogram\": [{\"from\", \"to\", \"count\"}]}]"),
              std::string::npos)
        << shape;
    EXPECT_EQ(shape.back(), '}');
    EXPECT_EQ(pr::UnitResultShape().rfind("{\"serialNo\", \"firstDate\"", 0), 0u);
}

} // namespace
