/*
 * Writes a program file whose model name is eight-bit text and runs the prg command on it three
 * ways. With --codepage CP936, the JSON holds the name converted to UTF-8. With no code page, the
 * raw bytes reach the JSON writer. An unknown code page is a usage error.
 */
#include "testkit/PrgWriter.h"
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(ToolCodePage, ConvertsEightBitTextFromTheStationsCodePage) {
    testkit::TempDir dir;
    TpDocument doc;
    doc.modelName = "\xB2\xE2\xCA\xD4"; // "测试" in GBK
    const std::string file =
        testkit::PrgWriter().WriteFile(doc, dir.path() / "Program" / "Gbk.prg").string();

    auto converted =
        testkit::RunTool(ATSREPORT_TOOL_PATH, {"--codepage", "CP936", "--json", "prg", file});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(nlohmann::json::parse(converted.out)["modelName"], "\xE6\xB5\x8B\xE8\xAF\x95");

    // Without a code page the bytes pass through, and the JSON output replaces what is not UTF-8.
    auto raw = testkit::RunTool(ATSREPORT_TOOL_PATH, {"--json", "prg", file});
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    EXPECT_EQ(nlohmann::json::parse(raw.out)["modelName"],
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");

    auto unknown =
        testkit::RunTool(ATSREPORT_TOOL_PATH, {"--codepage", "NO-SUCH-PAGE", "prg", file});
    // Status 2 is the usage-error status that the other tool tests also expect.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("NO-SUCH-PAGE"), std::string::npos);
}

} // namespace
