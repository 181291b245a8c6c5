// The report page as a person sees it: the demo station's report rendered by headless Chromium.
// Chromium is installed by make test (scripts/install-deps.sh); without it this test fails.
#include "testkit/DemoRoot.h"
#include "testkit/PngImage.h"
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using testkit::RunTool;

// The browser's full path from PATH, "" when none is found.
std::string FindChromium() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
            if (!candidate.empty() && fs::exists(candidate))
                return candidate.string();
        }
        start = end + 1;
    }
    return "";
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class PageRender : public ::testing::Test {
protected:
    void SetUp() override {
        chromium = FindChromium();
        ASSERT_FALSE(chromium.empty()) << "chromium is not installed: run scripts/install-deps.sh";
        testkit::WriteDemoRoot(dir.path() / "demo-root");
        page = dir.path() / "report.html";
        const auto r = RunTool(ATSREPORT_TOOL_PATH,
                               {"--root", (dir.path() / "demo-root").string(), "report", "PSU-200",
                                "--result", "Result=PASS", "--var", "Vout=11.9:12.1", "--var",
                                "Iout", "--html", page.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // Headless Chromium with a profile of its own, so that parallel runs do not share one.
    testkit::ToolResult Browser(std::vector<std::string> args) {
        std::vector<std::string> all = {
            "--headless",     "--no-sandbox",
            "--disable-gpu",  "--hide-scrollbars",
            "--no-first-run", "--user-data-dir=" + (dir.path() / "profile").string()};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("file://" + page.string());
        return RunTool(chromium, all);
    }

    testkit::TempDir dir;
    std::string chromium;
    fs::path page;
};

TEST_F(PageRender, ChartsAreInTheRenderedDocument) {
    const auto r = Browser({"--dump-dom"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r.out, "<svg class=\"chart units-per-day\""), 1u);
    EXPECT_EQ(Count(r.out, "<svg class=\"chart histogram\""), 2u);
    EXPECT_EQ(Count(r.out, "class=\"limit\""), 2u);                 // Vout's LO and HI
    EXPECT_GE(Count(r.out, "<rect class=\"bar first-pass\""), 30u); // a bar a day
    EXPECT_NE(r.out.find("yield-line"), std::string::npos);
    EXPECT_EQ(r.out.find("<script"), std::string::npos);
}

TEST_F(PageRender, ScreenshotShowsThePage) {
    // Wide as a desk and narrow as a phone: both must show the charts' colours, not a blank page.
    for (const char* size : {"1200,1600", "390,1600"}) {
        SCOPED_TRACE(size);
        const fs::path png = dir.path() / "page.png";
        fs::remove(png);
        const auto r =
            Browser({std::string("--window-size=") + size, "--screenshot=" + png.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const testkit::PngImage image = testkit::ReadPng(png);
        const testkit::Rgb background = image.At(0, 0);
        std::size_t drawn = 0, passBars = 0;
        for (const testkit::Rgb& p : image.pixels) {
            drawn += p == background ? 0 : 1;
            passBars += p == testkit::Rgb{0x2e, 0x8b, 0x57} ? 1 : 0; // first-pass green
        }
        EXPECT_EQ(background, (testkit::Rgb{255, 255, 255}));
        EXPECT_GT(drawn, image.pixels.size() / 20) << "the page looks blank";
        EXPECT_GT(passBars, 2000u) << "no bars of the units-per-day chart";
    }
}

} // namespace
