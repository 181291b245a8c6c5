// Whatever a station's files say reaches a page as text: each hostile text, put in every place a
// station's text can reach, comes out escaped, and no page can take runtime text as markup.
#include "present/Html.h"
#include "present/PageParts.h"
#include "present/ReportPage.h"
#include "present/ServePages.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

namespace pr = atsreport::present;
namespace st = atsreport::station;

// Only a literal makes markup; text of any runtime type does not, and neither does a pattern.
static_assert(!std::is_constructible_v<pr::Markup, std::string>);
// Neither a view nor a pointer can become markup, HTML, a pattern or a URL, so a string taken from
// a file cannot reach a page unescaped through a constructor.
static_assert(!std::is_constructible_v<pr::Markup, std::string_view>);
static_assert(!std::is_constructible_v<pr::Markup, const char*>);
static_assert(!std::is_constructible_v<pr::Html, std::string>);
static_assert(!std::is_constructible_v<pr::Html, std::string_view>);
static_assert(!std::is_constructible_v<pr::Html, const char*>);
// Not even implicitly: passing a std::string where Html is expected must not compile.
static_assert(!std::is_convertible_v<const std::string&, pr::Html>);
static_assert(!std::is_constructible_v<pr::Pattern<>, std::string>);
static_assert(!std::is_constructible_v<pr::Pattern<>, const char*>);
static_assert(!std::is_constructible_v<pr::Url, std::string>);

TEST(Html, TextIsEscapedMarkupAndNumbersAreNot) {
    // All five characters that can end element content or a quoted attribute are replaced: angle
    // brackets, both quotes and the ampersand.
    EXPECT_EQ(pr::Text("<a href=\"x\" title='y'>&</a>").View(),
              "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
    // Text also repairs bytes that are not UTF-8: the lone 0xFF becomes U+FFFD between the two
    // letters.
    EXPECT_EQ(pr::Text("A\xff"
                       "B")
                  .View(),
              "A\xef\xbf\xbd"
              "B");
    const std::string text = "<i>";
    // A std::string argument is escaped, an argument already built as Text goes in as it is, and
    // numbers are formatted by their spec: 1.25 with {:.1f} reads 1.2 and 7 reads 7.
    EXPECT_EQ(pr::Format("<b>{}</b>{}|{:.1f}|{}", text, pr::Text("<u>"), 1.25, 7).View(),
              "<b>&lt;i&gt;</b>&lt;u&gt;|1.2|7");
    pr::Url url("/unit?sn=");
    // Component percent-encodes every character shown here, the slash included, so a name cannot
    // add a path segment or end the attribute.
    url.Component("a b/<\"&");
    EXPECT_EQ(pr::Html(url).View(), "/unit?sn=a%20b%2F%3C%22%26");
    pr::Url query("/x?");
    // Query keeps = and & and an existing %20 as they are but encodes #, the double quote and <,
    // so the text cannot start a fragment; turning the URL into Html then writes each & as &amp;.
    query.Query("a=1&b=%20#\"<");
    EXPECT_EQ(pr::Html(query).View(), "/x?a=1&amp;b=%20%23%22%3C");
}

// A hostile text and what it must read as in a page. Each carries markup that would break out of
// element content or a quoted attribute if it went in raw.
struct Hostile {
    // Used as the parameter's printed name and as the test's name suffix.
    const char* name;
    std::string text;
    std::string escaped;
    // A piece of the unescaped text; finding it anywhere in the page means the text went in raw.
    std::string raw; // what the page must not hold anywhere
};

// The NotUtf8 case needs both escaping and repair: 0xFF and 0xC0 each become one U+FFFD and <b>
// becomes &lt;b&gt;.
const Hostile kHostile[] = {
    {"Script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;", "<script"},
    {"DoubleQuote", "x\" onmouseover=\"alert(1)", "x&quot; onmouseover=&quot;alert(1)",
     "\" onmouseover"},
    {"SingleQuote", "x' onclick='alert(1)", "x&#39; onclick=&#39;alert(1)", "' onclick"},
    {"Ampersand", "R&D &lt;b&gt;", "R&amp;D &amp;lt;b&amp;gt;", "R&D"},
    {"NotUtf8", "S\xff\xc0<b>", "S\xef\xbf\xbd\xef\xbf\xbd&lt;b&gt;", "<b>"},
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name;
}

// Every input of the pages, benign, with one station text replaced by a test.
struct Pages {
    // Every page's input starts from these benign values; each test builds a fresh Pages, so one
    // place's text never leaks into another place's check.
    st::ReportFigures figures;
    pr::ReportPageInput report;
    pr::PlantPage plant;
    pr::ProgramPage program;
    pr::UnitPage unit;
    pr::ProblemsPage problems;
    std::string errorLine = "no such program";

    Pages() {
        figures.units = 2;
        figures.tests = 3;
        figures.firstTested = 2;
        figures.firstPass = figures.secondPass = figures.finalPass = 1;
        figures.carriedInPassed = 0;
        figures.firstPassYield = figures.secondPassYield = figures.finalYield = 0.5;
        figures.days.push_back({"20240301", 3, 2, 1, 1, 1, 1, 1});
        st::VarFigures var;
        var.name = "Vout";
        var.n = 3;
        var.mean = 12;
        var.lo = 11.9;
        var.hi = 12.1;
        var.histogram.push_back({11.9, 12.1, 3});
        figures.vars.push_back(var);
        figures.retested.push_back({"SN1", 2, "20240301", "20240301", 1, true, true});
        figures.retested.push_back({"SN2", 2, "20240301", "20240301", 1, false, false});

        report.testProgram = "PSU-200";
        report.modelName = "Model";
        report.station = "/data/north";
        report.resultColumn = "Result";
        report.passText = "PASS";
        report.unreadable = {"PSU-200@20240302.mdb: damaged"};
        report.leftOut = {"PSU-200@copy.mdb"};
        // The report only points at the figures, so the figures must outlive the report and places
        // that edit figures change what it shows.
        report.figures = &figures;

        pr::PlantRow row;
        row.station = "north";
        row.program = "PSU-200";
        row.lastLogDate = "20240301";
        row.newest = row.week = row.month = {2, 3, 1, 1, 1};
        row.daily = {{"20240301", row.newest}};
        row.resultColumn = "Result";
        row.passText = "PASS";
        row.error = "cannot be read";
        plant.rows.push_back(row);
        plant.stations.push_back({"north", "/data/north", "", 1});
        plant.stations.push_back({"south", "/data/south", "not mounted", 0});
        plant.fresh = {"2024-03-01 08:00:00", {"PSU-200@20240301.mdb"}};

        program.station = "north";
        // A copy of the report input, figures pointer included.
        program.report = report;
        program.group = "day";
        program.groups.push_back({"2024-03-01", "20240301", "20240301", row.newest, 1});
        program.columns = figures.vars;
        program.charted = {"Vout"};
        program.lastLogDate = "20240301";
        program.query = "since=20240301";
        program.resultText = "Result=PASS";
        program.varTexts = {"Vout=11.9:12.1"};
        program.warnings = {"no test has Result = \"pass\""};
        program.fresh = plant.fresh;

        unit.asked = "SN";
        unit.serialNo = "SN1";
        pr::UnitTest test{"north", "PSU-200", "20240301", std::nullopt, std::nullopt, 1,
                          "PASS",  true,      {}};
        // The second header column is the one the UnitColumn places replace.
        test.header = {{"SerialNo", "SN1", "SN1", false}, {"Vout", "12.0", 12.0, false}};
        unit.tests = {test, test};
        unit.tests[1].time = "2024-03-01T08:00:00";
        unit.matches = {"SN1", "SN2"};
        unit.fresh = plant.fresh;

        problems.station = "north";
        problems.root = "/data/north";
        // The second problem has no program and no file, so the page also renders a problem that
        // carries only text.
        problems.problems = {{"PSU-200", "PSU-200@20240302.mdb", "damaged"}, {"", "", "no TP"}};
        problems.fresh = plant.fresh;
    }
};

enum class Page { Report, Plant, Program, Unit, Problems, Error };

// Renders one page from the shared inputs; the trailing empty return is reached only for a value
// outside the enum.
std::string Render(Pages& p, Page which) {
    switch (which) {
    case Page::Report:
        return pr::ReportPageHtml(p.report).Str();
    case Page::Plant:
        return pr::PlantPageHtml(p.plant).Str();
    case Page::Program:
        // Points the program page's report at this object's figures before rendering, so edits a
        // place makes to p.figures show on the program page.
        p.program.report.figures = &p.figures;
        return pr::ProgramPageHtml(p.program).Str();
    case Page::Unit:
        return pr::UnitPageHtml(p.unit).Str();
    case Page::Problems:
        return pr::ProblemsPageHtml(p.problems).Str();
    case Page::Error:
        return pr::ErrorPageHtml(404, p.errorLine).Str();
    }
    return "";
}

// One spot where station text can reach a page: put writes the text into that spot of a Pages, and
// page names which page to render to see it.
struct Place {
    const char* name;
    Page page;
    std::function<void(Pages&, const std::string&)> put;
};

// Built once on first call and shared by every hostile text's run.
const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        {"ReportProgram", Page::Report, [](Pages& p, auto& t) { p.report.testProgram = t; }},
        {"ReportModel", Page::Report, [](Pages& p, auto& t) { p.report.modelName = t; }},
        {"ReportStation", Page::Report, [](Pages& p, auto& t) { p.report.station = t; }},
        {"ReportResultColumn", Page::Report, [](Pages& p, auto& t) { p.report.resultColumn = t; }},
        {"ReportPassText", Page::Report, [](Pages& p, auto& t) { p.report.passText = t; }},
        {"ReportUnreadable", Page::Report, [](Pages& p, auto& t) { p.report.unreadable = {t}; }},
        {"ReportLeftOut", Page::Report, [](Pages& p, auto& t) { p.report.leftOut = {t}; }},
        {"ReportVariable", Page::Report, [](Pages& p, auto& t) { p.figures.vars[0].name = t; }},
        {"ReportSerialNo", Page::Report,
         [](Pages& p, auto& t) { p.figures.retested[0].serialNo = t; }},
        {"ReportCarriedInSerialNo", Page::Report,
         [](Pages& p, auto& t) { p.figures.retested[1].serialNo = t; }},
        {"PlantStation", Page::Plant,
         [](Pages& p, auto& t) { p.plant.stations[0].name = p.plant.rows[0].station = t; }},
        {"PlantFolder", Page::Plant, [](Pages& p, auto& t) { p.plant.stations[0].root = t; }},
        {"PlantStationProblem", Page::Plant,
         [](Pages& p, auto& t) { p.plant.stations[1].problem = t; }},
        {"PlantProgram", Page::Plant, [](Pages& p, auto& t) { p.plant.rows[0].program = t; }},
        {"PlantProgramError", Page::Plant, [](Pages& p, auto& t) { p.plant.rows[0].error = t; }},
        {"PlantAsOf", Page::Plant, [](Pages& p, auto& t) { p.plant.fresh.asOf = t; }},
        {"PlantWriting", Page::Plant, [](Pages& p, auto& t) { p.plant.fresh.writing = {t}; }},
        {"ProgramStation", Page::Program, [](Pages& p, auto& t) { p.program.station = t; }},
        {"ProgramName", Page::Program, [](Pages& p, auto& t) { p.program.report.testProgram = t; }},
        {"ProgramModel", Page::Program, [](Pages& p, auto& t) { p.program.report.modelName = t; }},
        {"ProgramGroup", Page::Program, [](Pages& p, auto& t) { p.program.group = t; }},
        {"ProgramGroupLabel", Page::Program,
         [](Pages& p, auto& t) { p.program.groups[0].label = t; }},
        {"ProgramColumn", Page::Program,
         [](Pages& p, auto& t) {
             // The column name is also the charted name, so the text reaches both the table and
             // the chart.
             p.program.columns[0].name = t;
             p.program.charted = {t};
         }},
        {"ProgramResultField", Page::Program, [](Pages& p, auto& t) { p.program.resultText = t; }},
        {"ProgramVarField", Page::Program, [](Pages& p, auto& t) { p.program.varTexts = {t}; }},
        {"ProgramWarning", Page::Program, [](Pages& p, auto& t) { p.program.warnings = {t}; }},
        {"ProgramUnreadable", Page::Program,
         [](Pages& p, auto& t) { p.program.report.unreadable = {t}; }},
        {"ProgramSerialNo", Page::Program,
         [](Pages& p, auto& t) { p.figures.retested[0].serialNo = t; }},
        {"UnitAsked", Page::Unit,
         [](Pages& p, auto& t) {
             p.unit.asked = t;
             // With no resolved serial number the page shows what was asked instead.
             p.unit.serialNo.clear();
         }},
        {"UnitAskedNoMatch", Page::Unit,
         [](Pages& p, auto& t) {
             p.unit.asked = t;
             p.unit.serialNo.clear();
             // Clearing the matches too takes the no-match path, which shows the asked text in a
             // different part of the page.
             p.unit.matches.clear();
         }},
        {"UnitSerialNo", Page::Unit, [](Pages& p, auto& t) { p.unit.serialNo = t; }},
        {"UnitMatch", Page::Unit, [](Pages& p, auto& t) { p.unit.matches = {t}; }},
        {"UnitStation", Page::Unit, [](Pages& p, auto& t) { p.unit.tests[0].station = t; }},
        {"UnitProgram", Page::Unit, [](Pages& p, auto& t) { p.unit.tests[0].program = t; }},
        {"UnitTime", Page::Unit, [](Pages& p, auto& t) { p.unit.tests[1].time = t; }},
        {"UnitResultPassed", Page::Unit, [](Pages& p, auto& t) { p.unit.tests[0].result = t; }},
        {"UnitResultUnjudged", Page::Unit,
         [](Pages& p, auto& t) {
             p.unit.tests[0].result = t;
             // Without a verdict the result text is shown on the unjudged path rather than the
             // passed one.
             p.unit.tests[0].passed.reset();
         }},
        {"UnitColumnName", Page::Unit,
         [](Pages& p, auto& t) { p.unit.tests[0].header[1].name = t; }},
        {"UnitColumnValue", Page::Unit,
         [](Pages& p, auto& t) { p.unit.tests[0].header[1].text = t; }},
        {"ProblemsStation", Page::Problems, [](Pages& p, auto& t) { p.problems.station = t; }},
        {"ProblemsFolder", Page::Problems, [](Pages& p, auto& t) { p.problems.root = t; }},
        {"ProblemsProgram", Page::Problems,
         [](Pages& p, auto& t) { p.problems.problems[0].program = t; }},
        {"ProblemsFile", Page::Problems,
         [](Pages& p, auto& t) { p.problems.problems[0].file = t; }},
        {"ProblemsText", Page::Problems,
         [](Pages& p, auto& t) { p.problems.problems[0].text = t; }},
        {"ErrorLine", Page::Error, [](Pages& p, auto& t) { p.errorLine = t; }},
    };
    return places;
}

class HostileText : public ::testing::TestWithParam<Hostile> {};

// For each hostile text, every place in turn gets the text, its page is rendered, and the page
// must hold the escaped form, never the raw piece, and be valid UTF-8.
TEST_P(HostileText, ComesOutEscapedWhereverItIsPut) {
    const Hostile& h = GetParam();
    for (const Place& place : Places()) {
        SCOPED_TRACE(place.name);
        Pages pages;
        // Marked, so that each place is seen to hold the text and not another place.
        const std::string mark = std::string("~") + place.name;
        place.put(pages, h.text + mark);
        const std::string page = Render(pages, place.page);
        EXPECT_NE(page.find(h.escaped + mark), std::string::npos) << page;
        EXPECT_EQ(page.find(h.raw), std::string::npos) << page;
        // A page equal to its own repair holds only valid UTF-8, so no invalid byte from the text
        // survived.
        EXPECT_EQ(platform::ValidUtf8(page), page);
    }
}

// Names each instance after its hostile text, as in
// Pages/HostileText.ComesOutEscapedWhereverItIsPut/Script.
INSTANTIATE_TEST_SUITE_P(Pages, HostileText, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A date is shown as YYYY-MM-DD only when it is eight characters: a date part the station layer
// did not check, of that length or another, is still text.
TEST(HostileDate, ComesOutEscapedWhereverADateIsShown) {
    struct Date {
        std::string text, shown;
    };
    // Each eight-character text is split four, two and two with dashes and each part escaped:
    // "2024<b>1" reads 2024-&lt;b-&gt;1; the seven-character "2024<b>" gets no dashes and is only
    // escaped.
    const Date dates[] = {{"2024<b>1", "2024-&lt;b-&gt;1"},
                          {"2024<b>", "2024&lt;b&gt;"},
                          {"2024\"'&<", "2024-&quot;&#39;-&amp;&lt;"}};
    // Local to this test, unlike Places, since only these spots take a date.
    const std::vector<Place> places = {
        {"ReportSince", Page::Report, [](Pages& p, auto& t) { p.report.since = t; }},
        {"ReportUntil", Page::Report, [](Pages& p, auto& t) { p.report.until = t; }},
        {"ReportDay", Page::Report, [](Pages& p, auto& t) { p.figures.days[0].date = t; }},
        {"ReportRetestedFirst", Page::Report,
         [](Pages& p, auto& t) { p.figures.retested[0].firstDate = t; }},
        {"ReportRetestedLast", Page::Report,
         [](Pages& p, auto& t) { p.figures.retested[1].lastDate = t; }},
        {"PlantLastLog", Page::Plant, [](Pages& p, auto& t) { p.plant.rows[0].lastLogDate = t; }},
        {"PlantDay", Page::Plant, [](Pages& p, auto& t) { p.plant.rows[0].daily[0].first = t; }},
        {"ProgramSince", Page::Program, [](Pages& p, auto& t) { p.program.report.since = t; }},
        {"ProgramUntil", Page::Program, [](Pages& p, auto& t) { p.program.report.until = t; }},
        {"ProgramDay", Page::Program, [](Pages& p, auto& t) { p.figures.days[0].date = t; }},
        {"UnitTestDate", Page::Unit, [](Pages& p, auto& t) { p.unit.tests[0].date = t; }},
    };
    for (const Date& d : dates)
        for (const Place& place : places) {
            SCOPED_TRACE(d.text + " " + place.name);
            Pages pages;
            place.put(pages, d.text);
            const std::string page = Render(pages, place.page);
            EXPECT_NE(page.find(d.shown), std::string::npos) << page;
            // The page holds neither the raw tag nor the raw run of quote, apostrophe, ampersand
            // and bracket from the third date.
            EXPECT_EQ(page.find("<b>"), std::string::npos);
            EXPECT_EQ(page.find("\"'&<"), std::string::npos);
        }
}

// Names reach links percent-encoded, then escaped for the attribute; a query string as a request
// carried it cannot close the attribute or start a fragment.
TEST(HostileLink, HoldsNamesPercentEncoded) {
    Pages pages;
    pages.plant.rows[0].station = "n\"o<rth";
    pages.plant.rows[0].program = "P S/U&'";
    const std::string plant = Render(pages, Page::Plant);
    // Both names become path segments: the quote reads %22, < reads %3C, the space %20, the slash
    // %2F, & %26 and the apostrophe %27, so the program name cannot add a segment.
    EXPECT_NE(plant.find("href=\"/station/n%22o%3Crth/program/P%20S%2FU%26%27\""),
              std::string::npos)
        << plant;
    // The station's problems link encodes the station the same way.
    EXPECT_NE(plant.find("href=\"/station/n%22o%3Crth/problems\""), std::string::npos);

    pages.figures.retested[0].serialNo = "<s>\"'&";
    pages.program.query = "since=20240301&x=\"><script>#";
    const std::string program = Render(pages, Page::Program);
    // A serial number goes into the unit link's query as one component, so its quote, apostrophe
    // and & cannot end the attribute or start another parameter.
    EXPECT_NE(program.find("href=\"/unit?sn=%3Cs%3E%22%27%26\""), std::string::npos) << program;
    // The request's query is carried into the API link: since=20240301 is kept, the quote, > and <
    // and # are percent-encoded, and the & between parameters is written as &amp; for the
    // attribute.
    EXPECT_NE(program.find("href=\"/api/station/north/program/PSU-200?since=20240301&amp;x=%22%3E"
                           "%3Cscript%3E%23\""),
              std::string::npos)
        << program;
    // The CSV link adds format=csv after the same carried query.
    EXPECT_NE(program.find("?since=20240301&amp;x=%22%3E%3Cscript%3E%23&amp;format=csv\""),
              std::string::npos);

    pages.unit.matches = {"a b\"<"};
    const std::string unit = Render(pages, Page::Unit);
    // The same text appears twice in one link: percent-encoded in the href and HTML-escaped as the
    // link's text.
    EXPECT_NE(unit.find("<a href=\"/unit?sn=a%20b%22%3C\">a b&quot;&lt;</a>"), std::string::npos)
        << unit;
}

} // namespace
