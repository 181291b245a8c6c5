/*
 * Renders the report server's pages as HTML and their data as JSON: the plant overview, one
 * program's report, a unit lookup, a station's unreadable files, and an error page. Each public
 * HTML function joins the same pieces in order: Head, then a header with Crumbs and FreshLine,
 * then the page body, then Footer, which closes the tags Head opened. Yield figures come from
 * YieldCell ratios. Grade turns them into the CSS class names good, warn, bad or none, which
 * kServeStyle colours and the tables, sparklines and charts share. Each JSON function reads the
 * same page struct as its HTML twin and writes null where an optional is unset or a string is
 * empty.
 */
#include "present/ServePages.h"

#include "present/PageParts.h"
#include "station/Calendar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace atsreport::present {
namespace {

namespace st = station;
using parts::Date;
using parts::Percentage;

// Page-specific CSS that Head puts after parts::Style(), so these rules override the shared ones.
// The classes good, warn, bad and none are the strings Grade returns. span-start draws the rule
// between the plant table's column groups, worse marks a low Cpk, and target-line and alarm-line
// draw GroupsChart's threshold lines.
constexpr char kServeStyle[] = R"(
a { color: var(--accent); }
table.retested { width: 100%; min-width: 46rem; table-layout: fixed; }
table.retested th:first-child, table.retested td:first-child { width: 28%; overflow: hidden;
  text-overflow: ellipsis; }
details.more summary { cursor: pointer; color: var(--accent); margin: .4rem 0; }
details.more table.retested thead { visibility: collapse; }
nav.crumbs { font-size: .9rem; margin-bottom: .6rem; color: var(--muted); }
form.query { display: flex; flex-wrap: wrap; gap: .4rem .8rem; align-items: end; margin: .6rem 0;
  padding: .6rem; border: 1px solid var(--rule); border-radius: 6px; }
form.query label { display: flex; flex-direction: column; font-size: .8rem; color: var(--muted); }
form.query input, form.query select { font: inherit; padding: .2rem .3rem; width: 9rem;
  min-width: 100%; height: 2rem; }
form.query button { font: inherit; padding: .25rem .9rem; height: 2rem; }
td.good, span.good { background: #e3f3e9; color: #1b5e3a; }
td.warn, span.warn { background: #fdf0d9; color: #7a4d00; }
td.bad, span.bad { background: #fbe3e1; color: #8a221b; }
td.none, span.none { color: var(--muted); }
span.good, span.warn, span.bad { padding: 0 .3rem; border-radius: 3px; }
table.plant td, table.plant th { vertical-align: middle; }
table.plant td.name { white-space: normal; overflow-wrap: anywhere; }
svg.spark { width: 8rem; height: 1.6rem; display: block; }
svg.spark .bar.good { fill: var(--pass); } svg.spark .bar.warn { fill: var(--retest); }
svg.spark .bar.bad { fill: var(--fail); } svg.spark .target { stroke: var(--ink); stroke-width: 1;
  stroke-dasharray: 2 2; }
.flag { color: var(--fail); font-weight: 600; }
.links a { margin-right: 1rem; }
table.columns td.worse { color: var(--fail); font-weight: 600; }
.target-line { stroke: var(--pass); stroke-width: 1.5; stroke-dasharray: 6 3; }
.alarm-line { stroke: var(--fail); stroke-width: 1.5; stroke-dasharray: 3 3; }
.yield-bar { fill: var(--accent); }
.yield-bar.good { fill: var(--pass); } .yield-bar.warn { fill: var(--retest); }
.yield-bar.bad { fill: var(--fail); }
ul.matches { columns: 14rem; }
body.wide { max-width: 84rem; }
table.plant td.name, table.plant th.name { text-align: left; }
table.plant .where { font-size: .8rem; color: var(--muted); }
table.plant .where a { color: inherit; }
table.plant td.name, table.plant th.name { position: sticky; left: 0; z-index: 1;
  background: #fff; max-width: 12rem; box-shadow: 1px 0 0 var(--rule); }
table.plant thead th[colspan] { text-align: center; border-bottom: 1px solid var(--rule); }
table.plant td.span-start, table.plant th.span-start { border-left: 1px solid var(--rule); }
svg.chart text.bar-label { fill: #fff; font-weight: 600; }
div.scroll svg.chart.yield { min-width: 34rem; }
section.test table.stats { width: auto; min-width: 20rem; }
)";

// Builds /station/<station>/program/<program>, passing each name through Component rather than
// appending it with the fixed path text. ProgramPageHtml puts /api in front of it for the JSON and
// CSV links.
Url ProgramHref(std::string_view station, std::string_view program) {
    Url url("/station/");
    url.Component(station);
    url += "/program/";
    url.Component(program);
    return url;
}

// Builds /station/<station>/problems. The station's name links here from the crumbs, the plant
// rows, the stations table and the damaged flag.
Url ProblemsHref(std::string_view station) {
    Url url("/station/");
    url.Component(station);
    url += "/problems";
    return url;
}

// Opens the document up to and including the body tag. Only the plant page passes wide, which adds
// class wide; kServeStyle widens that body to 84rem for the many-column table.
Html Head(std::string_view title, bool wide = false) {
    return Format("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                  "<title>{}</title>\n<style>{}{}</style>\n</head>\n<body{}>\n",
                  title, parts::Style(), Markup(kServeStyle),
                  wide ? Markup(" class=\"wide\"") : Markup(""));
}

// The trail of links above a page; an empty Url marks the page itself.
Html Crumbs(std::initializer_list<std::pair<Url, std::string>> links) {
    // Always starts with the Plant link to / and ends with the unit search link, so an empty list
    // (plant and error pages) gives just those two.
    Html html = Markup("<nav class=\"crumbs\"><a href=\"/\">Plant</a>");
    // A pair whose Url is empty is the current page and is shown as plain text; every other pair
    // becomes a link.
    for (const auto& [href, text] : links)
        html += " › " + (href.Empty() ? Text(text) : Format("<a href=\"{}\">{}</a>", href, text));
    return html + " · <a href=\"/unit\">Find a unit</a></nav>\n";
}

// The As-of sentence appears only when asOf is set. The list of files still being written goes to
// parts::NoticeList.
Html FreshLine(const Freshness& fresh) {
    Html html;
    if (!fresh.asOf.empty())
        html += Format("<p class=\"fresh\">As of {}, when the newest file shown was read.</p>\n",
                       fresh.asOf);
    return html + parts::NoticeList(
                      "Still being written (changed in the last 10 minutes), figures may grow:",
                      fresh.writing, true);
}

// Closes the body and html elements opened by Head, so every page must end with it. It also
// defines both yields for the reader.
Html Footer() {
    return Markup("<footer>First-pass yield: units first tested ([RetestTimes] 1) in the period "
                  "whose attempt 1 passed; final yield: whose last test up to the period's end "
                  "passed; each over the first-tested units. Made by atsreport.</footer>\n"
                  "</body>\n</html>\n");
}

// "good", "warn", "bad" or "none" for a first-pass yield against the targets: a class name.
Markup Grade(std::optional<double> yield, const YieldTargets& t) {
    // An unset yield (no result column, or no first-tested unit) gets the muted none class.
    if (!yield)
        return "none";
    // The yield is a fraction but the targets are percentages. With target 95 and alarm 90: 0.95
    // gives 95, which is good because the boundary counts as met; 0.92 is warn; 0.899 becomes
    // 89.9, which is below the alarm and so bad. The target is tested first, so it wins if the
    // alarm were ever set above it.
    const double percent = *yield * 100;
    if (percent >= t.target)
        return "good";
    if (percent < t.alarm)
        return "bad";
    return "warn";
}

// Tooltip for a first-pass cell. When firstPass is set it also dereferences finalPass, so it
// relies on both being filled together.
std::string YieldTitle(const YieldCell& c) {
    if (!c.firstPass)
        return fmt::format("{} first tested; no result column set", c.firstTested);
    return fmt::format("{} of {} first tested passed at attempt 1; {} passed their last test",
                       *c.firstPass, c.firstTested, *c.finalPass);
}

// A row's cells for one span of days: units, first-pass yield (graded), final yield.
Html YieldCells(const YieldCell& c, const YieldTargets& t) {
    // Emits exactly three cells, matching the three sub-columns under each colspan=3 heading of
    // the plant table. The first carries span-start so each span is divided from the one before.
    const auto fpy = c.FirstPassYield();
    return Format("<td class=\"span-start\">{}</td><td class=\"{}\" title=\"{}\">{}</td>"
                  "<td>{}</td>",
                  c.firstTested, Grade(fpy, t), YieldTitle(c), Percentage(fpy),
                  Percentage(c.FinalYield()));
}

// The month's daily first-pass yield as small bars, the target dashed.
Html Sparkline(const PlantRow& row) {
    // Drawn in a 120 by 24 user space; the spark CSS scales it to 8rem by 1.6rem.
    constexpr double kW = 120, kH = 24;
    Html svg = Format("<svg class=\"spark\" viewBox=\"0 0 {} {}\" role=\"img\" "
                      "xmlns=\"http://www.w3.org/2000/svg\"><title>Daily first-pass "
                      "yield, last 30 days</title>",
                      kW, kH);
    // With no daily figures only the title is emitted, with no bars and no target line.
    if (row.daily.empty())
        return svg + "</svg>";
    // One slot per calendar day of the 30 up to the newest log date, so gaps show as gaps.
    const double slot = kW / 30.0;
    // If lastLogDate cannot be turned into a day number, back is 0 for every day and all bars land
    // in the rightmost slot.
    const auto newest = st::DayNumber(row.lastLogDate);
    for (const auto& [date, cell] : row.daily) {
        // back counts days before the newest. An unparseable date falls back to the newest day,
        // giving 0. Example: newest day 100 and date day 95 give back 5.
        const auto back = newest ? *newest - st::DayNumber(date).value_or(*newest) : 0;
        // Days after the newest log date or more than 29 days before it fall outside the 30 slots
        // and are dropped.
        if (back < 0 || back > 29)
            continue;
        // slot is 4, so back 5 gives x = 120 − 4×6 = 96 and back 0 gives 116, the rightmost slot.
        // Each bar starts half a unit into its slot and is 3 wide.
        const double x = kW - slot * static_cast<double>(back + 1);
        const auto fpy = cell.FirstPassYield();
        // Heights scale to 22 of the 24 units. A yield of 0.5 is 11 high at y 13. A zero yield
        // still shows 1 unit, as does a day with no yield, which is graded none.
        const double h = fpy ? std::max(1.0, *fpy * (kH - 2)) : 1.0;
        svg += Format("<rect class=\"bar {}\" x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" "
                      "height=\"{:.1f}\"><title>{}: {}</title></rect>",
                      Grade(fpy, row.targets), x + 0.5, kH - h, std::max(slot - 1, 0.8), h,
                      Date(date), Percentage(fpy));
    }
    // Uses the same scale as the bars: a 95 % target gives 24 − 0.95×22 = 3.1.
    const double ty = kH - row.targets.target / 100 * (kH - 2);
    svg += Format("<line class=\"target\" x1=\"0\" x2=\"{}\" y1=\"{:.1f}\" y2=\"{:.1f}\"/>", kW, ty,
                  ty);
    return svg + "</svg>";
}

// Counts and ratios of one cell for the JSON responses. Ratios are null both when their count is
// unset and when firstTested is 0, following the YieldCell methods.
Json CellJson(const YieldCell& c) {
    Json j;
    j["firstTested"] = c.firstTested;
    j["tests"] = c.tests;
    j["firstPass"] = c.firstPass ? Json(*c.firstPass) : Json();
    j["secondPass"] = c.secondPass ? Json(*c.secondPass) : Json();
    j["finalPass"] = c.finalPass ? Json(*c.finalPass) : Json();
    const auto fpy = c.FirstPassYield(), spy = c.SecondPassYield(), fy = c.FinalYield();
    j["firstPassYield"] = fpy ? Json(*fpy) : Json();
    j["secondPassYield"] = spy ? Json(*spy) : Json();
    j["finalYield"] = fy ? Json(*fy) : Json();
    return j;
}

// asOf becomes null rather than an empty string when nothing was read.
Json FreshJson(const Freshness& f) {
    Json j;
    j["asOf"] = f.asOf.empty() ? Json() : Json(f.asOf);
    j["writing"] = f.writing;
    return j;
}

// A dash for a missing figure. Otherwise parts::Number with the given significant digits: 6 by
// default, 4 for the standard deviation.
Html Opt(const std::optional<double>& v, int significant = 6) {
    return v ? parts::Number(*v, significant) : Text("–");
}

// Yield per group: a bar per group, the targets as lines.
Html GroupsChart(const ProgramPage& page) {
    // The plot runs from x 40 to 710 and from y 14 to 186, leaving room for percent labels on the
    // left and group labels below.
    constexpr double kW = 720, kH = 220, kLeft = 40, kRight = 10, kTop = 14, kBottom = 34;
    Html svg = Format("<svg class=\"chart yield\" viewBox=\"0 0 {} {}\" role=\"img\" "
                      "xmlns=\"http://www.w3.org/2000/svg\"><title>First-pass yield by {}</title>",
                      kW, kH, page.group);
    const double plotH = kH - kTop - kBottom;
    // Maps a percentage to a y coordinate: 100 gives 14, 50 gives 100 and 0 gives 186, the
    // baseline.
    auto y = [&](double percent) { return kTop + plotH * (1 - percent / 100); };
    // Five gridlines at 0, 25, 50, 75 and 100 %, each labelled just left of the plot.
    for (int p = 0; p <= 100; p += 25) {
        svg += Format("<g class=\"grid\"><line x1=\"{}\" x2=\"{}\" y1=\"{:.1f}\" "
                      "y2=\"{:.1f}\"/></g><text x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\" "
                      "dominant-baseline=\"middle\">{} %</text>",
                      kLeft, kW - kRight, y(p), y(p), kLeft - 4, y(p), p);
    }
    const std::size_t n = page.groups.size();
    // Splits the 670-unit width evenly: 10 groups get 67 each. With no groups slot is 0 and the
    // bar loop never runs.
    const double slot = n ? (kW - kLeft - kRight) / static_cast<double>(n) : 0;
    // Thins the x labels to about twelve: n 30 gives (30+11)/12 = 3, so every third group is
    // labelled; 12 or fewer groups are all labelled.
    const std::size_t every = std::max<std::size_t>(1, (n + 11) / 12);
    for (std::size_t i = 0; i < n; ++i) {
        const GroupRow& g = page.groups[i];
        const double x = kLeft + slot * static_cast<double>(i);
        const auto fpy = g.figures.FirstPassYield();
        // A group without a yield gets no bar but keeps its slot and, if due, its label, so it
        // shows as a gap.
        if (fpy) {
            const double top = y(*fpy * 100);
            // The bar fills the middle 80 % of its slot and reaches from the yield down to the
            // baseline y(0).
            svg += Format("<rect class=\"yield-bar {}\" x=\"{:.1f}\" y=\"{:.1f}\" "
                          "width=\"{:.1f}\" height=\"{:.1f}\"><title>{}: {} ({} first "
                          "tested)</title></rect>",
                          Grade(fpy, page.targets), x + slot * 0.1, top, slot * 0.8, y(0) - top,
                          g.label, Percentage(fpy), g.figures.firstTested);
            // Inside the bar's top, where no target line runs above a high yield.
            if (n <= 16 && y(0) - top > 24)
                svg += Format("<text class=\"bar-label\" x=\"{:.1f}\" y=\"{:.1f}\" "
                              "text-anchor=\"middle\">{}</text>",
                              x + slot / 2, top + 16, Percentage(fpy));
        }
        // Labels go under slots 0, every, 2×every and so on, centred, 16 units below the plot.
        if (i % every == 0)
            svg += Format("<text class=\"tick x\" x=\"{:.1f}\" y=\"{:.1f}\" "
                          "text-anchor=\"middle\">{}</text>",
                          x + slot / 2, kH - kBottom + 16, g.label);
    }
    // Drawn after the bars so both threshold lines lie on top of them. The positional fields reuse
    // each y for both ends of its line.
    svg += Format("<line class=\"target-line\" x1=\"{0}\" x2=\"{1}\" y1=\"{2:.1f}\" "
                  "y2=\"{2:.1f}\"/><line class=\"alarm-line\" x1=\"{0}\" x2=\"{1}\" "
                  "y1=\"{3:.1f}\" y2=\"{3:.1f}\"/>",
                  kLeft, kW - kRight, y(page.targets.target), y(page.targets.alarm));
    return svg + "</svg>";
}

// The first-pass, yield and final columns appear only when the report has a result column. In that
// case it dereferences firstPass and finalPass for each group, so they must then be set.
Html GroupsTable(const ProgramPage& page) {
    const bool withResult = page.report.resultColumn.has_value();
    Html html = Format("<div class=\"scroll\"><table class=\"groups\"><thead><tr><th>{}</th>"
                       "<th>tests</th><th>first tested</th><th>retested</th>",
                       page.group);
    if (withResult)
        html += "<th>first pass</th><th>first-pass yield</th><th>second-pass yield</th>"
                "<th>final pass</th><th>final yield</th>";
    html += "</tr></thead><tbody>";
    for (const GroupRow& g : page.groups) {
        html += Format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td>", g.label, g.figures.tests,
                       g.figures.firstTested, g.retestedUnits);
        if (withResult) {
            const auto fpy = g.figures.FirstPassYield();
            html += Format("<td>{}</td><td class=\"{}\">{}</td><td>{}</td><td>{}</td><td>{}</td>",
                           *g.figures.firstPass, Grade(fpy, page.targets), Percentage(fpy),
                           Percentage(g.figures.SecondPassYield()), *g.figures.finalPass,
                           Percentage(g.figures.FinalYield()));
        }
        html += "</tr>";
    }
    return html + "</tbody></table></div>\n";
}

// With no numeric columns the table is replaced by one sentence. Rows are shown in the order of
// page.columns.
Html ColumnsTable(const ProgramPage& page) {
    if (page.columns.empty())
        return Markup("<p>No numeric header column in the period.</p>\n");
    Html html =
        Markup("<div class=\"scroll\"><table class=\"columns\"><thead><tr><th>column</th><th>n</th>"
               "<th>mean</th><th>std. deviation</th><th>min</th><th>max</th><th>limits</th>"
               "<th>out of range</th><th>Cp</th><th>Cpk</th></tr></thead><tbody>");
    for (const st::VarFigures& v : page.columns) {
        // A Cpk below 1.33 marks its cell worse (red, bold); an unset Cpk is never marked.
        const bool poor = v.cpk && *v.cpk < 1.33;
        // Limits show only when lo is set, and hi is then dereferenced too. Cp and Cpk are shown
        // to two decimals, and every missing figure as a dash.
        html += Format(
            "<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
            "<td>{}</td><td>{}</td><td class=\"{}\">{}</td></tr>",
            v.name, v.n, Opt(v.mean), Opt(v.stddev, 4), Opt(v.min), Opt(v.max),
            v.lo ? parts::Number(*v.lo) + " to " + parts::Number(*v.hi) : Text("–"),
            v.outOfRange ? std::to_string(*v.outOfRange) : "–",
            v.cp ? fmt::format("{:.2f}", *v.cp) : "–", poor ? Markup("worse") : Markup(""),
            v.cpk ? fmt::format("{:.2f}", *v.cpk) : "–");
    }
    return html + "</tbody></table></div>\n";
}

// One labelled text input. The value is Html, so callers hand in Text or Date output, or an empty
// Html to leave only the placeholder.
Html Field(Markup label, Markup name, const Html& value, Markup placeholder) {
    return Format("<label>{}<input name=\"{}\" value=\"{}\" placeholder=\"{}\"></label>", label,
                  name, value, placeholder);
}

// GET form that resubmits the program page with since, until, group, result and any number of var
// parameters.
Html ProgramForm(const ProgramPage& page) {
    const ReportPageInput& in = page.report;
    Html html = Markup("<form class=\"query\" method=\"get\">");
    // An empty since or until leaves the input empty so its placeholder shows; otherwise the date
    // goes through parts::Date.
    html += Field("since", "since", in.since.empty() ? Html() : Date(in.since), "YYYY-MM-DD");
    html += Field("until", "until", in.until.empty() ? Html() : Date(in.until), "YYYY-MM-DD");
    html += "<label>group<select name=\"group\">";
    // Offers day, week and month, preselecting the one equal to page.group.
    for (Markup g : {Markup("day"), Markup("week"), Markup("month")})
        html += Format("<option{}>{}</option>",
                       g.Text() == page.group ? Markup(" selected") : Markup(""), g);
    html += "</select></label>";
    html += Field("result", "result", Text(page.resultText), "COLUMN=VALUE");
    // One input per variable already asked for, then always one empty input so another can be
    // added. All are named var, so the query repeats the parameter.
    for (const std::string& var : page.varTexts)
        html += Field("variable", "var", Text(var), "NAME=LO:HI");
    html += Field("variable", "var", Html(), "NAME=LO:HI");
    return html + "<button type=\"submit\">Show</button></form>\n";
}

} // namespace

// Share of first-tested units that passed at attempt 1, for example 46 of 50 gives 0.92. It is
// unset when no result count exists or nothing was first tested, which avoids dividing by zero.
std::optional<double> YieldCell::FirstPassYield() const {
    if (!firstPass || firstTested == 0)
        return std::nullopt;
    return static_cast<double>(*firstPass) / static_cast<double>(firstTested);
}

// The same ratio for second-pass counts, still over first-tested units.
std::optional<double> YieldCell::SecondPassYield() const {
    if (!secondPass || firstTested == 0)
        return std::nullopt;
    return static_cast<double>(*secondPass) / static_cast<double>(firstTested);
}

// The same ratio for units whose last test passed, over first-tested units.
std::optional<double> YieldCell::FinalYield() const {
    if (!finalPass || firstTested == 0)
        return std::nullopt;
    return static_cast<double>(*finalPass) / static_cast<double>(firstTested);
}

// Builds the plant overview. Station problems are listed first, then the per-program yield table,
// then the stations table.
Html PlantPageHtml(const PlantPage& page) {
    Html html = Head("Plant yield", true);
    html += "<header>\n" + Crumbs({}) + "<h1>Plant yield</h1>\n" + FreshLine(page.fresh) +
            "</header>\n<main>\n";
    // A notice for each station that reported a problem, shown above the table.
    for (const PlantStation& s : page.stations)
        if (!s.problem.empty())
            html +=
                Format("<div class=\"notice\"><strong>{}:</strong> {}</div>\n", s.name, s.problem);
    if (page.rows.empty())
        html += "<p>No station holds a program with log databases.</p>\n";
    else {
        // Two header rows. Name, last log and sparkline span both rows. Each of the three periods
        // spans three sub-columns, in the same order that YieldCells emits them below.
        html += "<div class=\"scroll\"><table class=\"plant\"><thead><tr><th rowspan=\"2\" "
                "class=\"name\">program<div class=\"where\">station</div></th><th "
                "rowspan=\"2\">last log</th>"
                "<th colspan=\"3\" class=\"span-start\">newest log day</th><th colspan=\"3\" "
                "class=\"span-start\">last 7 days</th><th colspan=\"3\" class=\"span-start\">"
                "last 30 days</th><th rowspan=\"2\" class=\"span-start\">daily first-pass "
                "yield</th></tr><tr><th class=\"span-start\">units</th><th>first pass</th>"
                "<th>final</th><th class=\"span-start\">units</th><th>first pass</th><th>final"
                "</th><th class=\"span-start\">units</th><th>first pass</th><th>final</th></tr>"
                "</thead><tbody>\n";
        for (const PlantRow& row : page.rows) {
            Html name =
                Format("<a href=\"{}\">{}</a>", ProgramHref(row.station, row.program), row.program);
            // A program gets a damaged link to its station's problems when any recent database was
            // unreadable or an error was recorded. The tooltip prefers the error text over the
            // count.
            if (row.unreadable > 0 || !row.error.empty())
                name += Format(" <a class=\"flag\" href=\"{}\" title=\"{}\">damaged</a>",
                               ProblemsHref(row.station),
                               row.error.empty() ? fmt::format("{} log database(s) of the last 30 "
                                                               "days not read",
                                                               row.unreadable)
                                                 : row.error);
            // The program and its station in one cell that stays in view while a narrow screen
            // scrolls the figures.
            html += Format("<tr><td class=\"name\">{}<div class=\"where\"><a "
                           "href=\"{}\">{}</a></div></td><td>{}</td>",
                           name, ProblemsHref(row.station), row.station,
                           row.lastLogDate.empty() ? Text("–") : Date(row.lastLogDate));
            // Newest day, last 7 days and last 30 days, in the order of the header.
            html += YieldCells(row.newest, row.targets) + YieldCells(row.week, row.targets) +
                    YieldCells(row.month, row.targets);
            html += "<td class=\"span-start\">" + Sparkline(row) + "</td></tr>\n";
        }
        html += "</tbody></table></div>\n";
        // Explains the four classes Grade returns.
        html += "<ul class=\"legend\"><li><span class=\"good\">green</span> at or above the "
                "first-pass target</li><li><span class=\"warn\">orange</span> below it</li>"
                "<li><span class=\"bad\">red</span> below the alarm</li><li><span "
                "class=\"none\">–</span> no first-tested unit or no result column</li></ul>\n";
    }
    // Listed even when no program rows exist, so each station's problems page stays reachable.
    html += "<h2>Stations</h2>\n<div class=\"scroll\"><table><thead><tr><th>station</th>"
            "<th>folder</th><th>programs with logs</th><th></th></tr></thead><tbody>";
    for (const PlantStation& s : page.stations)
        html += Format("<tr><td>{}</td><td>{}</td><td>{}</td><td><a href=\"{}\">problems"
                       "</a></td></tr>",
                       s.name, s.root, s.programs, ProblemsHref(s.name));
    html += "</tbody></table></div>\n</main>\n";
    return html + Footer();
}

// Stations and rows as on the HTML page. Each row also carries its daily cells, the targets and
// its result settings.
Json PlantJson(const PlantPage& page) {
    Json j;
    j["stations"] = Json::array();
    for (const PlantStation& s : page.stations)
        j["stations"].push_back({{"name", s.name},
                                 {"root", s.root},
                                 {"problem", s.problem.empty() ? Json() : Json(s.problem)},
                                 {"programs", s.programs}});
    j["rows"] = Json::array();
    for (const PlantRow& r : page.rows) {
        Json row;
        row["station"] = r.station;
        row["testProgram"] = r.program;
        row["lastLogDate"] = r.lastLogDate;
        row["resultColumn"] = r.resultColumn ? Json(*r.resultColumn) : Json();
        // passText is null whenever no result column is set, even if a pass text is stored.
        row["passText"] = r.resultColumn ? Json(r.passText) : Json();
        row["fpyTarget"] = r.targets.target;
        row["fpyAlarm"] = r.targets.alarm;
        row["newestDay"] = CellJson(r.newest);
        row["last7Days"] = CellJson(r.week);
        row["last30Days"] = CellJson(r.month);
        row["days"] = Json::array();
        // Each daily cell is written as CellJson plus its date.
        for (const auto& [date, cell] : r.daily) {
            Json d = CellJson(cell);
            d["date"] = date;
            row["days"].push_back(std::move(d));
        }
        row["unreadable"] = r.unreadable;
        row["error"] = r.error.empty() ? Json() : Json(r.error);
        j["rows"].push_back(std::move(row));
    }
    j["fresh"] = FreshJson(page.fresh);
    return j;
}

// Builds one program's report page for the period and grouping in page.report.
Html ProgramPageHtml(const ProgramPage& page) {
    const ReportPageInput& in = page.report;
    // Dereferences figures without a check, so the caller must have filled it.
    const st::ReportFigures& f = *in.figures;
    Html html = Head(in.testProgram + " – " + page.station);
    html += "<header>\n" +
            Crumbs({{ProblemsHref(page.station), page.station}, {Url(), in.testProgram}}) +
            Format("<h1>{}{}</h1>\n", in.testProgram,
                   // A model named as its program says nothing more.
                   in.modelName.empty() || in.modelName == in.testProgram
                       ? Html()
                       : Format("<span class=\"model\">{}</span>", in.modelName)) +
            ProgramForm(page) + FreshLine(page.fresh);
    // The JSON link is /api followed by the page's own path, plus the page's query when there is
    // one.
    Url json("/api");
    json += ProgramHref(page.station, in.testProgram);
    // Copied before the query is added, because the CSV link gets its own query.
    Url csv = json;
    if (!page.query.empty()) {
        json += "?";
        json.Query(page.query);
    }
    // The CSV link always ends in format=csv, after the page's query and an & when there is one:
    // ?since=…&format=csv, or ?format=csv alone.
    csv += "?";
    if (!page.query.empty()) {
        csv.Query(page.query);
        csv += "&";
    }
    csv += "format=csv";
    html +=
        Format("<p class=\"links\"><a href=\"{}\">JSON</a><a href=\"{}\">CSV (groups)</a></p>\n",
               json, csv);
    for (const std::string& w : page.warnings)
        html += Format("<div class=\"notice mild\">{}</div>\n", w);
    html += parts::LeftOutNotices(in);
    html += "</header>\n<main>\n<h2>Summary</h2>\n" + parts::SummaryCards(in);
    html += Format("\n<h2>Yield by {}</h2>\n", page.group);
    // Without a result column there is nothing to chart, so a hint replaces the figure; the groups
    // table still follows.
    if (!in.resultColumn)
        html += "<p>Set a result column (result=COLUMN=VALUE) to see yields.</p>\n";
    else
        html += Format("<figure><div class=\"scroll\">{}</div><figcaption>First-pass yield per {}; "
                       "target {} % (dashed green), alarm {} % (dotted red).</figcaption>"
                       "</figure>\n",
                       GroupsChart(page), page.group, parts::Number(page.targets.target),
                       parts::Number(page.targets.alarm));
    html += GroupsTable(page);
    html += "<h2>First-tested units per day</h2>\n<figure><div class=\"scroll\">" +
            parts::DaysFigure(in) + "</div></figure>\n";
    html += "<h2>Header columns, worst Cpk first</h2>\n" + ColumnsTable(page);
    // A histogram and stats for each charted name, in charted order. A name with no matching
    // column adds nothing.
    for (const std::string& name : page.charted)
        for (const st::VarFigures& v : page.columns)
            if (v.name == name)
                html += Format("<section class=\"var\"><div><h3>{}</h3><figure class=\"scroll\">"
                               "{}</figure></div><div><h3>&nbsp;</h3>{}</div></section>\n",
                               v.name, parts::Histogram(v), parts::Stats(v));
    // On a screen the first rows show what kind of units came back; the rest stay a click away.
    constexpr std::size_t kShownRetested = 25;
    // parts::Retested gets this base and the cap of 25 for each list: units retested in the
    // period, then carried-in units tested again.
    const Url unitHref("/unit?sn=");
    html += "<h2>Retested units</h2>\n" + parts::Retested(f, true, unitHref, kShownRetested);
    html += "<h2>Carried-in units tested again</h2>\n" +
            parts::Retested(f, false, unitHref, kShownRetested);
    html += "</main>\n";
    return html + Footer();
}

// The report's JSON plus the program page's groups, columns, targets, warnings and freshness.
Json ProgramJson(const ProgramPage& page, const station::Report& report) {
    Json j;
    j["station"] = page.station;
    Json r = ReportJson(page.report.testProgram, page.report.since, page.report.until, report);
    // Copies every top-level key of the report JSON. The keys written afterwards replace any with
    // the same name.
    for (auto it = r.begin(); it != r.end(); ++it)
        j[it.key()] = it.value();
    j["group"] = page.group;
    j["groups"] = Json::array();
    for (const GroupRow& g : page.groups) {
        Json row = CellJson(g.figures);
        row["label"] = g.label;
        row["from"] = g.from;
        row["to"] = g.to;
        row["retestedUnits"] = g.retestedUnits;
        j["groups"].push_back(std::move(row));
    }
    j["columns"] = Json::array();
    for (const st::VarFigures& v : page.columns)
        j["columns"].push_back(ReportVarJson(v));
    j["fpyTarget"] = page.targets.target;
    j["fpyAlarm"] = page.targets.alarm;
    j["warnings"] = page.warnings;
    j["fresh"] = FreshJson(page.fresh);
    return j;
}

// Without a found serial number the page is only the search form, with matches or a no-match note.
Html UnitPageHtml(const UnitPage& page) {
    Html html = Head(page.serialNo.empty() ? std::string("Find a unit") : "Unit " + page.serialNo);
    html +=
        "<header>\n" + Crumbs({{Url(), "Unit"}}) +
        Format("<h1>{}</h1>\n<form class=\"query\" method=\"get\" action=\"/unit\">{}"
               "<button type=\"submit\">Find</button></form>\n",
               page.serialNo.empty() ? Html(Markup("Find a unit")) : "Unit " + Text(page.serialNo),
               Field("serial number or its beginning", "sn", Text(page.asked), "serial number")) +
        FreshLine(page.fresh) + "</header>\n<main>\n";
    // Test details appear only when one unit was found; the heading counts its tests and
    // pluralises from one.
    if (!page.serialNo.empty()) {
        html += Format("<h2>{} test{}</h2>\n", page.tests.size(),
                       page.tests.size() == 1 ? Markup("") : Markup("s"));
        for (const UnitTest& t : page.tests) {
            // With passed unset the result text, or a dash, is shown plain. With passed set it is
            // wrapped in good or bad and a missing result shows as empty.
            const Html verdict = !t.passed ? (t.result ? Text(*t.result) : Text("–"))
                                           : Format("<span class=\"{}\">{}</span>",
                                                    *t.passed ? Markup("good") : Markup("bad"),
                                                    t.result.value_or(""));
            html += Format(
                "<section class=\"test\"><h3>{} · <a href=\"{}\">{}</a> · {} · attempt {} · {}"
                "</h3>",
                t.time ? Text(*t.time) : Date(t.date), ProgramHref(t.station, t.program), t.program,
                t.station, t.times ? std::to_string(*t.times) : "–", verdict);
            html += "<div class=\"scroll\"><table class=\"stats\"><tbody>";
            for (const HeaderValue& v : t.header)
                html += Format("<tr><th scope=\"row\">{}</th><td>{}</td></tr>", v.name,
                               v.null ? std::string("–") : v.text);
            html += "</tbody></table></div></section>\n";
        }
    }
    // Each match links to /unit?sn= with the serial number added through Component. moreMatches
    // adds a hint to type more.
    if (!page.matches.empty()) {
        html += Format("<h2>Units starting with “{}”</h2>\n<ul class=\"matches\">", page.asked);
        for (const std::string& sn : page.matches)
            html += Format("<li><a href=\"{}\">{}</a></li>", Url("/unit?sn=").Component(sn), sn);
        html += "</ul>\n";
        if (page.moreMatches)
            html += "<p>More units match: type more of the serial number.</p>\n";
    } else if (!page.asked.empty() && page.serialNo.empty()) {
        html += Format("<p>No unit's serial number is or starts with “{}”.</p>\n", page.asked);
    }
    html += "</main>\n";
    return html + Footer();
}

// The unit search result for the API. testTime uses isoTime, not the display time, and header
// values go through PutHeader.
Json UnitJson(const UnitPage& page) {
    Json j;
    j["asked"] = page.asked;
    j["serialNo"] = page.serialNo.empty() ? Json() : Json(page.serialNo);
    j["tests"] = Json::array();
    for (const UnitTest& t : page.tests) {
        Json test;
        test["station"] = t.station;
        test["testProgram"] = t.program;
        test["date"] = t.date;
        test["testTime"] = t.isoTime ? Json(*t.isoTime) : Json();
        test["retestTimes"] = t.times ? Json(*t.times) : Json();
        test["result"] = t.result ? Json(*t.result) : Json();
        test["passed"] = t.passed ? Json(*t.passed) : Json();
        PutHeader(test, t.header);
        j["tests"].push_back(std::move(test));
    }
    j["matches"] = page.matches;
    j["moreMatches"] = page.moreMatches;
    j["fresh"] = FreshJson(page.fresh);
    return j;
}

// Lists the station's unreadable files, or one sentence when there are none.
Html ProblemsPageHtml(const ProblemsPage& page) {
    Html html = Head("Problems – " + page.station);
    html += "<header>\n" + Crumbs({{Url(), page.station}}) +
            Format("<h1>{}: what could not be read</h1>\n<dl class=\"facts\"><dt>Folder</dt>"
                   "<dd>{}</dd></dl>\n",
                   page.station, page.root) +
            FreshLine(page.fresh) + "</header>\n<main>\n";
    if (page.problems.empty())
        html += "<p>Every file of this station was read.</p>\n";
    else {
        html += "<div class=\"scroll\"><table class=\"problems\"><thead><tr><th>program</th>"
                "<th>file</th><th>why</th></tr></thead><tbody>";
        // A file with no program shows a dash; otherwise the program links to its report page.
        for (const Problem& p : page.problems)
            html +=
                Format("<tr><td>{}</td><td class=\"name\">{}</td><td "
                       "style=\"white-space:normal\">{}</td></tr>",
                       p.program.empty() ? Text("–")
                                         : Format("<a href=\"{}\">{}</a>",
                                                  ProgramHref(page.station, p.program), p.program),
                       p.file, p.text);
        html += "</tbody></table></div>\n";
    }
    html += "</main>\n";
    return html + Footer();
}

// Empty program and file names become null; the problem text is always written.
Json ProblemsJson(const ProblemsPage& page) {
    Json j;
    j["station"] = page.station;
    j["root"] = page.root;
    j["problems"] = Json::array();
    for (const Problem& p : page.problems)
        j["problems"].push_back({{"testProgram", p.program.empty() ? Json() : Json(p.program)},
                                 {"file", p.file.empty() ? Json() : Json(p.file)},
                                 {"text", p.text}});
    j["fresh"] = FreshJson(page.fresh);
    return j;
}

// A minimal page with the status as title and heading, the given line as its body, and the usual
// crumbs and footer.
Html ErrorPageHtml(int status, const std::string& line) {
    return Head(fmt::format("{} – atsreport", status)) + "<header>\n" + Crumbs({}) +
           Format("<h1>{}</h1>\n</header>\n<main><p>{}</p></main>\n", status, line) + Footer();
}

} // namespace atsreport::present
