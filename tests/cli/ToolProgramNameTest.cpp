// Program names typed as the tool shows them: a station that wrote its names in CP1252.
#include "testkit/NamedValues.h"
#include "testkit/RunTool.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"
#include "tpfile/TpDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace st = testkit::station;
namespace jet = testkit::jet;
using testkit::RunTool;

const std::string kOnDisk = "Pr\xFC"
                            "f"; // "Prüf" in CP1252, as its files are named
const std::string kTyped = "Pr\xC3\xBC"
                           "f"; // "Prüf" as a user types it
const std::string kOther = "Pr\xFD"
                           "f"; // "Prýf" in CP1252
// How both show without a code page: one U+FFFD for the byte that is not UTF-8.
const std::string kShownBare = "Pr\xEF\xBF\xBD"
                               "f";

// Prüf: program file storing a "Curve" vector, TestInfo.mdb and one log day with unit U1. Prýf:
// a log folder only.
class ToolProgramNames : public ::testing::Test {
protected:
    void SetUp() override {
        st::Program pruef;
        pruef.name = kOnDisk;
        pruef.file = st::ProgramFile{.modelName = "M-1"};
        pruef.file->edit = [](TpDocument& doc) {
            CVector curve;
            curve.name = "flat";
            curve.values = {testkit::NamedValue("X", 0, 5)};
            curve.valueCount = 1;
            doc.vectorCounts[1] = 1;
            doc.vectors[1].Reset(1);
            doc.vectors[1].Append(std::move(curve));
        };
        pruef.testInfo = st::TestInfo{st::TpInfoRows("M-1", {"L1"}, 1, false),
                                      {{"U1", st::Date(2024, 3, 5, 9), 1}}};
        st::LogDb day;
        day.date = "20240305";
        day.headerColumns = {{"Operator", jet::ColType::Text, 50}};
        day.heads = {{"U1", 1, {std::string("ann")}}};
        day.spcVars = st::SequenceRows({"Voltage"});
        pruef.logs = {day};
        st::Program other;
        other.name = kOther;
        other.logFolder = true;
        st::Station s;
        s.programs = {pruef, other};
        s.vectors = std::vector<testkit::catalogue::VectorDef>{
            {1, "Curve", 21, "Curve", {{1, 0, "X", "Position", 0}}}};
        st::WriteStation(dir.path(), s);
    }
    testkit::ToolResult Tool(std::vector<std::string> args, bool codePage) {
        args.insert(args.begin(), {"--root", dir.path().string(), "--json"});
        if (codePage)
            args.insert(args.begin(), {"--codepage", "CP1252"});
        return RunTool(ATSREPORT_TOOL_PATH, args);
    }
    testkit::TempDir dir;
};

// Every command that takes a program name; TP stands for it.
struct Case {
    std::vector<std::string> args;
    const char* unknown; // part of the error for a program the station does not have; "" when
                         // the command answers (paths composes the name as given)
};
constexpr const char* kNoNope = "the station has no test program \"Nope\"; it has ";
const Case kCases[] = {
    {{"program", "TP"}, kNoNope},  {{"program", "TP", "--log"}, kNoNope},
    {{"logs", "TP"}, kNoNope},     {{"unit", "TP", "U1"}, kNoNope},
    {{"report", "TP"}, kNoNope},   {{"vector", "TP", "Curve", "0"}, kNoNope},
    {{"paths", "--tp", "TP"}, ""},
};

std::vector<std::string> Naming(std::vector<std::string> args, const std::string& tp) {
    for (std::string& a : args)
        if (a == "TP")
            a = tp;
    return args;
}

TEST_F(ToolProgramNames, ShownNameWorksAsTheBytesOnDiskDo) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 2 ? " " + c.args[2] : ""));
        const auto bytes = Tool(Naming(c.args, kOnDisk), true);
        ASSERT_EQ(bytes.exitCode, 0) << bytes.err;
        if (c.args[0] == "program") {
            EXPECT_NE(bytes.out.find("M-1"), std::string::npos) << bytes.out;
        }
        const auto typed = Tool(Naming(c.args, kTyped), true);
        EXPECT_EQ(typed.exitCode, 0) << typed.err;
        EXPECT_EQ(typed.out, bytes.out);
        EXPECT_EQ(typed.err, bytes.err);
        // The bytes on disk work without a code page too.
        const auto bare = Tool(Naming(c.args, kOnDisk), false);
        EXPECT_EQ(bare.exitCode, 0) << bare.err;
        EXPECT_EQ(bare.out, bytes.out);
    }
}

TEST_F(ToolProgramNames, ShownNameOfSeveralProgramsIsAnError) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args[0]);
        const auto r = Tool(Naming(c.args, kShownBare), false);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "atsreport: the test program name \"" + kShownBare +
                             "\" fits several programs as shown: \"Pr\\xFCf\", \"Pr\\xFDf\"; name "
                             "one by its bytes, or in the code page its name was written in\n");
        // With the code page the two show apart: "Prýf" is the program with only a log folder.
        const auto other = Tool(Naming(c.args, "Pr\xC3\xBD"
                                               "f"),
                                true);
        const auto otherBytes = Tool(Naming(c.args, kOther), true);
        EXPECT_EQ(other.exitCode, otherBytes.exitCode);
        EXPECT_EQ(other.out, otherBytes.out);
        EXPECT_EQ(other.err, otherBytes.err);
    }
}

TEST_F(ToolProgramNames, UnknownNameKeepsItsError) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args[0]);
        for (bool codePage : {false, true}) {
            const auto r = Tool(Naming(c.args, "Nope"), codePage);
            if (*c.unknown == '\0') {
                EXPECT_EQ(r.exitCode, 0) << r.err;
                EXPECT_NE(r.out.find("Nope"), std::string::npos) << r.out;
                continue;
            }
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find(c.unknown), std::string::npos) << r.err;
        }
    }
}

} // namespace
