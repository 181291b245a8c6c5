#include "present/ServePages.h"

#include "present/PageParts.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace atsreport::present {
namespace {

namespace st = station;
using parts::Date;
using parts::Percentage;

constexpr const char* kServeStyle = R"(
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

// A station or program name as one path component of a link.
std::string Segment(std::string_view name) {
    return PercentEncode(name);
}

std::string ProgramHref(std::string_view station, std::string_view program) {
    return "/station/" + Segment(station) + "/program/" + Segment(program);
}

std::string ProblemsHref(std::string_view station) {
    return "/station/" + Segment(station) + "/problems";
}

std::string Head(std::string_view title, bool wide = false) {
    return fmt::format("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>{}</title>\n<style>{}{}</style>\n</head>\n<body{}>\n",
                       Escape(title), parts::Style(), kServeStyle, wide ? " class=\"wide\"" : "");
}

std::string Crumbs(std::initializer_list<std::pair<std::string, std::string>> links) {
    std::string html = "<nav class=\"crumbs\"><a href=\"/\">Plant</a>";
    for (const auto& [href, text] : links)
        html += " › " +
                (href.empty() ? Escape(text) : "<a href=\"" + href + "\">" + Escape(text) + "</a>");
    return html + " · <a href=\"/unit\">Find a unit</a></nav>\n";
}

std::string FreshLine(const Freshness& fresh) {
    std::string html;
    if (!fresh.asOf.empty())
        html += "<p class=\"fresh\">As of " + Escape(fresh.asOf) +
                ", when the newest file shown "
                "was read.</p>\n";
    return html + parts::NoticeList(
                      "Still being written (changed in the last 10 minutes), figures may grow:",
                      fresh.writing, true);
}

std::string Footer() {
    return "<footer>First-pass yield: units first tested ([RetestTimes] 1) in the period whose "
           "attempt 1 passed; final yield: whose last test up to the period's end passed; each "
           "over the first-tested units. Made by atsreport.</footer>\n</body>\n</html>\n";
}

// Days since 1970 of a "YYYYMMDD" text; nullopt for anything else.
std::optional<long> DaysOf(const std::string& ymd) {
    if (ymd.size() != 8 || ymd.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::chrono::year_month_day day{
        std::chrono::year(std::stoi(ymd.substr(0, 4))),
        std::chrono::month(static_cast<unsigned>(std::stoi(ymd.substr(4, 2)))),
        std::chrono::day(static_cast<unsigned>(std::stoi(ymd.substr(6, 2))))};
    if (!day.ok())
        return std::nullopt;
    return std::chrono::sys_days(day).time_since_epoch().count();
}

// "good", "warn", "bad" or "none" for a first-pass yield against the targets.
std::string_view Grade(std::optional<double> yield, const YieldTargets& t) {
    if (!yield)
        return "none";
    const double percent = *yield * 100;
    if (percent >= t.target)
        return "good";
    if (percent < t.alarm)
        return "bad";
    return "warn";
}

std::string YieldTitle(const YieldCell& c) {
    if (!c.firstPass)
        return fmt::format("{} first tested; no result column set", c.firstTested);
    return fmt::format("{} of {} first tested passed at attempt 1; {} passed their last test",
                       *c.firstPass, c.firstTested, *c.finalPass);
}

// A row's cells for one span of days: units, first-pass yield (graded), final yield.
std::string YieldCells(const YieldCell& c, const YieldTargets& t) {
    const auto fpy = c.FirstPassYield();
    return fmt::format("<td class=\"span-start\">{}</td><td class=\"{}\" title=\"{}\">{}</td>"
                       "<td>{}</td>",
                       c.firstTested, Grade(fpy, t), Escape(YieldTitle(c)), Percentage(fpy),
                       Percentage(c.FinalYield()));
}

// The month's daily first-pass yield as small bars, the target dashed.
std::string Sparkline(const PlantRow& row) {
    constexpr double kW = 120, kH = 24;
    std::string svg = fmt::format("<svg class=\"spark\" viewBox=\"0 0 {} {}\" role=\"img\" "
                                  "xmlns=\"http://www.w3.org/2000/svg\"><title>Daily first-pass "
                                  "yield, last 30 days</title>",
                                  kW, kH);
    if (row.daily.empty())
        return svg + "</svg>";
    // One slot per calendar day of the 30 up to the newest log date, so gaps show as gaps.
    const double slot = kW / 30.0;
    const auto newest = DaysOf(row.lastLogDate);
    for (const auto& [date, cell] : row.daily) {
        const auto back = newest ? *newest - DaysOf(date).value_or(*newest) : 0;
        if (back < 0 || back > 29)
            continue;
        const double x = kW - slot * static_cast<double>(back + 1);
        const auto fpy = cell.FirstPassYield();
        const double h = fpy ? std::max(1.0, *fpy * (kH - 2)) : 1.0;
        svg += fmt::format("<rect class=\"bar {}\" x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" "
                           "height=\"{:.1f}\"><title>{}: {}</title></rect>",
                           Grade(fpy, row.targets), x + 0.5, kH - h, std::max(slot - 1, 0.8), h,
                           Date(date), Percentage(fpy));
    }
    const double ty = kH - row.targets.target / 100 * (kH - 2);
    svg += fmt::format("<line class=\"target\" x1=\"0\" x2=\"{}\" y1=\"{:.1f}\" y2=\"{:.1f}\"/>",
                       kW, ty, ty);
    return svg + "</svg>";
}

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

Json FreshJson(const Freshness& f) {
    Json j;
    j["asOf"] = f.asOf.empty() ? Json() : Json(f.asOf);
    j["writing"] = f.writing;
    return j;
}

std::string Opt(const std::optional<double>& v, int significant = 6) {
    return v ? parts::Number(*v, significant) : "–";
}

// Yield per group: a bar per group, the targets as lines.
std::string GroupsChart(const ProgramPage& page) {
    constexpr double kW = 720, kH = 220, kLeft = 40, kRight = 10, kTop = 14, kBottom = 34;
    std::string svg =
        fmt::format("<svg class=\"chart yield\" viewBox=\"0 0 {} {}\" role=\"img\" "
                    "xmlns=\"http://www.w3.org/2000/svg\"><title>First-pass yield by {}</title>",
                    kW, kH, Escape(page.group));
    const double plotH = kH - kTop - kBottom;
    auto y = [&](double percent) { return kTop + plotH * (1 - percent / 100); };
    for (int p = 0; p <= 100; p += 25) {
        svg += fmt::format("<g class=\"grid\"><line x1=\"{}\" x2=\"{}\" y1=\"{:.1f}\" "
                           "y2=\"{:.1f}\"/></g><text x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\" "
                           "dominant-baseline=\"middle\">{} %</text>",
                           kLeft, kW - kRight, y(p), y(p), kLeft - 4, y(p), p);
    }
    const std::size_t n = page.groups.size();
    const double slot = n ? (kW - kLeft - kRight) / static_cast<double>(n) : 0;
    const std::size_t every = std::max<std::size_t>(1, (n + 11) / 12);
    for (std::size_t i = 0; i < n; ++i) {
        const GroupRow& g = page.groups[i];
        const double x = kLeft + slot * static_cast<double>(i);
        const auto fpy = g.figures.FirstPassYield();
        if (fpy) {
            const double top = y(*fpy * 100);
            svg += fmt::format("<rect class=\"yield-bar {}\" x=\"{:.1f}\" y=\"{:.1f}\" "
                               "width=\"{:.1f}\" height=\"{:.1f}\"><title>{}: {} ({} first "
                               "tested)</title></rect>",
                               Grade(fpy, page.targets), x + slot * 0.1, top, slot * 0.8,
                               y(0) - top, Escape(g.label), Percentage(fpy), g.figures.firstTested);
            // Inside the bar's top, where no target line runs above a high yield.
            if (n <= 16 && y(0) - top > 24)
                svg += fmt::format("<text class=\"bar-label\" x=\"{:.1f}\" y=\"{:.1f}\" "
                                   "text-anchor=\"middle\">{}</text>",
                                   x + slot / 2, top + 16, Percentage(fpy));
        }
        if (i % every == 0)
            svg += fmt::format("<text class=\"tick x\" x=\"{:.1f}\" y=\"{:.1f}\" "
                               "text-anchor=\"middle\">{}</text>",
                               x + slot / 2, kH - kBottom + 16, Escape(g.label));
    }
    svg += fmt::format("<line class=\"target-line\" x1=\"{0}\" x2=\"{1}\" y1=\"{2:.1f}\" "
                       "y2=\"{2:.1f}\"/><line class=\"alarm-line\" x1=\"{0}\" x2=\"{1}\" "
                       "y1=\"{3:.1f}\" y2=\"{3:.1f}\"/>",
                       kLeft, kW - kRight, y(page.targets.target), y(page.targets.alarm));
    return svg + "</svg>";
}

std::string GroupsTable(const ProgramPage& page) {
    const bool withResult = page.report.resultColumn.has_value();
    std::string html = "<div class=\"scroll\"><table class=\"groups\"><thead><tr><th>" +
                       Escape(page.group) +
                       "</th><th>tests</th><th>first tested</th>"
                       "<th>retested</th>";
    if (withResult)
        html += "<th>first pass</th><th>first-pass yield</th><th>second-pass yield</th>"
                "<th>final pass</th><th>final yield</th>";
    html += "</tr></thead><tbody>";
    for (const GroupRow& g : page.groups) {
        html += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td>", Escape(g.label),
                            g.figures.tests, g.figures.firstTested, g.retestedUnits);
        if (withResult) {
            const auto fpy = g.figures.FirstPassYield();
            html +=
                fmt::format("<td>{}</td><td class=\"{}\">{}</td><td>{}</td><td>{}</td><td>{}</td>",
                            *g.figures.firstPass, Grade(fpy, page.targets), Percentage(fpy),
                            Percentage(g.figures.SecondPassYield()), *g.figures.finalPass,
                            Percentage(g.figures.FinalYield()));
        }
        html += "</tr>";
    }
    return html + "</tbody></table></div>\n";
}

std::string ColumnsTable(const ProgramPage& page) {
    if (page.columns.empty())
        return "<p>No numeric header column in the period.</p>\n";
    std::string html =
        "<div class=\"scroll\"><table class=\"columns\"><thead><tr><th>column</th><th>n</th>"
        "<th>mean</th><th>std. deviation</th><th>min</th><th>max</th><th>limits</th>"
        "<th>out of range</th><th>Cp</th><th>Cpk</th></tr></thead><tbody>";
    for (const st::VarFigures& v : page.columns) {
        const bool poor = v.cpk && *v.cpk < 1.33;
        html += fmt::format(
            "<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
            "<td>{}</td><td>{}</td><td class=\"{}\">{}</td></tr>",
            Escape(v.name), v.n, Opt(v.mean), Opt(v.stddev, 4), Opt(v.min), Opt(v.max),
            v.lo ? parts::Number(*v.lo) + " to " + parts::Number(*v.hi) : "–",
            v.outOfRange ? std::to_string(*v.outOfRange) : "–",
            v.cp ? fmt::format("{:.2f}", *v.cp) : "–", poor ? "worse" : "",
            v.cpk ? fmt::format("{:.2f}", *v.cpk) : "–");
    }
    return html + "</tbody></table></div>\n";
}

std::string Field(std::string_view label, std::string_view name, const std::string& value,
                  std::string_view placeholder) {
    return fmt::format("<label>{}<input name=\"{}\" value=\"{}\" placeholder=\"{}\"></label>",
                       label, name, Escape(value), Escape(placeholder));
}

std::string ProgramForm(const ProgramPage& page) {
    const ReportPageInput& in = page.report;
    std::string html = "<form class=\"query\" method=\"get\">";
    html += Field("since", "since", in.since.empty() ? "" : Date(in.since), "YYYY-MM-DD");
    html += Field("until", "until", in.until.empty() ? "" : Date(in.until), "YYYY-MM-DD");
    html += "<label>group<select name=\"group\">";
    for (std::string_view g : {"day", "week", "month"})
        html += fmt::format("<option{}>{}</option>", g == page.group ? " selected" : "", g);
    html += "</select></label>";
    html += Field("result", "result", page.resultText, "COLUMN=VALUE");
    for (const std::string& var : page.varTexts)
        html += Field("variable", "var", var, "NAME=LO:HI");
    html += Field("variable", "var", "", "NAME=LO:HI");
    return html + "<button type=\"submit\">Show</button></form>\n";
}

} // namespace

std::optional<double> YieldCell::FirstPassYield() const {
    if (!firstPass || firstTested == 0)
        return std::nullopt;
    return static_cast<double>(*firstPass) / static_cast<double>(firstTested);
}

std::optional<double> YieldCell::SecondPassYield() const {
    if (!secondPass || firstTested == 0)
        return std::nullopt;
    return static_cast<double>(*secondPass) / static_cast<double>(firstTested);
}

std::optional<double> YieldCell::FinalYield() const {
    if (!finalPass || firstTested == 0)
        return std::nullopt;
    return static_cast<double>(*finalPass) / static_cast<double>(firstTested);
}

std::string PlantPageHtml(const PlantPage& page) {
    std::string html = Head("Plant yield", true);
    html += "<header>\n" + Crumbs({}) + "<h1>Plant yield</h1>\n" + FreshLine(page.fresh) +
            "</header>\n<main>\n";
    for (const PlantStation& s : page.stations)
        if (!s.problem.empty())
            html += "<div class=\"notice\"><strong>" + Escape(s.name) + ":</strong> " +
                    Escape(s.problem) + "</div>\n";
    if (page.rows.empty())
        html += "<p>No station holds a program with log databases.</p>\n";
    else {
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
            std::string name = "<a href=\"" + ProgramHref(row.station, row.program) + "\">" +
                               Escape(row.program) + "</a>";
            if (row.unreadable > 0 || !row.error.empty())
                name += fmt::format(" <a class=\"flag\" href=\"{}\" title=\"{}\">damaged</a>",
                                    ProblemsHref(row.station),
                                    Escape(row.error.empty()
                                               ? fmt::format("{} log database(s) of the last 30 "
                                                             "days not read",
                                                             row.unreadable)
                                               : row.error));
            // The program and its station in one cell that stays in view while a narrow screen
            // scrolls the figures.
            html += fmt::format("<tr><td class=\"name\">{}<div class=\"where\"><a "
                                "href=\"{}\">{}</a></div></td><td>{}</td>",
                                name, ProblemsHref(row.station), Escape(row.station),
                                row.lastLogDate.empty() ? "–" : Date(row.lastLogDate));
            html += YieldCells(row.newest, row.targets) + YieldCells(row.week, row.targets) +
                    YieldCells(row.month, row.targets);
            html += "<td class=\"span-start\">" + Sparkline(row) + "</td></tr>\n";
        }
        html += "</tbody></table></div>\n";
        html += "<ul class=\"legend\"><li><span class=\"good\">green</span> at or above the "
                "first-pass target</li><li><span class=\"warn\">orange</span> below it</li>"
                "<li><span class=\"bad\">red</span> below the alarm</li><li><span "
                "class=\"none\">–</span> no first-tested unit or no result column</li></ul>\n";
    }
    html += "<h2>Stations</h2>\n<div class=\"scroll\"><table><thead><tr><th>station</th>"
            "<th>folder</th><th>programs with logs</th><th></th></tr></thead><tbody>";
    for (const PlantStation& s : page.stations)
        html += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td><a href=\"{}\">problems"
                            "</a></td></tr>",
                            Escape(s.name), Escape(s.root), s.programs, ProblemsHref(s.name));
    html += "</tbody></table></div>\n</main>\n";
    return html + Footer();
}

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
        row["passText"] = r.resultColumn ? Json(r.passText) : Json();
        row["fpyTarget"] = r.targets.target;
        row["fpyAlarm"] = r.targets.alarm;
        row["newestDay"] = CellJson(r.newest);
        row["last7Days"] = CellJson(r.week);
        row["last30Days"] = CellJson(r.month);
        row["days"] = Json::array();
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

std::string ProgramPageHtml(const ProgramPage& page) {
    const ReportPageInput& in = page.report;
    const st::ReportFigures& f = *in.figures;
    std::string html = Head(in.testProgram + " – " + page.station);
    html += "<header>\n" +
            Crumbs({{ProblemsHref(page.station), page.station}, {"", in.testProgram}}) + "<h1>" +
            Escape(in.testProgram) +
            // A model named as its program says nothing more.
            (in.modelName.empty() || in.modelName == in.testProgram
                 ? ""
                 : "<span class=\"model\">" + Escape(in.modelName) + "</span>") +
            "</h1>\n" + ProgramForm(page) + FreshLine(page.fresh);
    const std::string api = "/api" + ProgramHref(page.station, in.testProgram);
    const std::string q = page.query.empty() ? "" : "?" + page.query;
    html += "<p class=\"links\"><a href=\"" + Escape(api + q) + "\">JSON</a><a href=\"" +
            Escape(api + (q.empty() ? "?" : q + "&") + "format=csv") + "\">CSV (groups)</a></p>\n";
    for (const std::string& w : page.warnings)
        html += "<div class=\"notice mild\">" + Escape(w) + "</div>\n";
    html += parts::LeftOutNotices(in);
    html += "</header>\n<main>\n<h2>Summary</h2>\n" + parts::SummaryCards(in);
    html += "\n<h2>Yield by " + Escape(page.group) + "</h2>\n";
    if (!in.resultColumn)
        html += "<p>Set a result column (result=COLUMN=VALUE) to see yields.</p>\n";
    else
        html += "<figure><div class=\"scroll\">" + GroupsChart(page) +
                "</div><figcaption>First-pass yield per " + Escape(page.group) +
                fmt::format("; target {} % (dashed green), alarm {} % (dotted red).",
                            parts::Number(page.targets.target), parts::Number(page.targets.alarm)) +
                "</figcaption></figure>\n";
    html += GroupsTable(page);
    html += "<h2>First-tested units per day</h2>\n<figure><div class=\"scroll\">" +
            parts::DaysFigure(in) + "</div></figure>\n";
    html += "<h2>Header columns, worst Cpk first</h2>\n" + ColumnsTable(page);
    for (const std::string& name : page.charted)
        for (const st::VarFigures& v : page.columns)
            if (v.name == name)
                html += "<section class=\"var\"><div><h3>" + Escape(v.name) +
                        "</h3><figure class=\"scroll\">" + parts::Histogram(v) +
                        "</figure></div><div><h3>&nbsp;</h3>" + parts::Stats(v) +
                        "</div></section>\n";
    // On a screen the first rows show what kind of units came back; the rest stay a click away.
    constexpr std::size_t kShownRetested = 25;
    html += "<h2>Retested units</h2>\n" + parts::Retested(f, true, "/unit?sn=", kShownRetested);
    html += "<h2>Carried-in units tested again</h2>\n" +
            parts::Retested(f, false, "/unit?sn=", kShownRetested);
    html += "</main>\n";
    return html + Footer();
}

Json ProgramJson(const ProgramPage& page, const station::Report& report) {
    Json j;
    j["station"] = page.station;
    Json r = ReportJson(page.report.testProgram, page.report.since, page.report.until, report);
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

std::string UnitPageHtml(const UnitPage& page) {
    std::string html =
        Head(page.serialNo.empty() ? std::string("Find a unit") : "Unit " + page.serialNo);
    html += "<header>\n" + Crumbs({{"", "Unit"}}) + "<h1>" +
            (page.serialNo.empty() ? std::string("Find a unit") : "Unit " + Escape(page.serialNo)) +
            "</h1>\n<form class=\"query\" method=\"get\" action=\"/unit\">" +
            Field("serial number or its beginning", "sn", page.asked, "serial number") +
            "<button type=\"submit\">Find</button></form>\n" + FreshLine(page.fresh) +
            "</header>\n<main>\n";
    if (!page.note.empty())
        html += "<div class=\"notice mild\">" + Escape(page.note) + "</div>\n";
    if (!page.serialNo.empty()) {
        html += fmt::format("<h2>{} test{}</h2>\n", page.tests.size(),
                            page.tests.size() == 1 ? "" : "s");
        for (const UnitTest& t : page.tests) {
            const std::string verdict =
                !t.passed ? (t.result ? Escape(*t.result) : std::string("–"))
                          : fmt::format("<span class=\"{}\">{}</span>", *t.passed ? "good" : "bad",
                                        Escape(t.result.value_or("")));
            html += fmt::format(
                "<section class=\"test\"><h3>{} · <a href=\"{}\">{}</a> · {} · attempt {} · {}"
                "</h3>",
                t.time ? Escape(*t.time) : Date(t.date), ProgramHref(t.station, t.program),
                Escape(t.program), Escape(t.station), t.times ? std::to_string(*t.times) : "–",
                verdict);
            html += "<div class=\"scroll\"><table class=\"stats\"><tbody>";
            for (const HeaderValue& v : t.header)
                html += "<tr><th scope=\"row\">" + Escape(v.name) + "</th><td>" +
                        (v.null ? std::string("–") : Escape(v.text)) + "</td></tr>";
            html += "</tbody></table></div></section>\n";
        }
    }
    if (!page.matches.empty()) {
        html += "<h2>Units starting with “" + Escape(page.asked) + "”</h2>\n<ul class=\"matches\">";
        for (const std::string& sn : page.matches)
            html +=
                "<li><a href=\"/unit?sn=" + PercentEncode(sn) + "\">" + Escape(sn) + "</a></li>";
        html += "</ul>\n";
        if (page.moreMatches)
            html += "<p>More units match: type more of the serial number.</p>\n";
    } else if (!page.asked.empty() && page.serialNo.empty()) {
        html += "<p>No unit's serial number is or starts with “" + Escape(page.asked) + "”.</p>\n";
    }
    html += "</main>\n";
    return html + Footer();
}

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
    j["note"] = page.note.empty() ? Json() : Json(page.note);
    j["fresh"] = FreshJson(page.fresh);
    return j;
}

std::string ProblemsPageHtml(const ProblemsPage& page) {
    std::string html = Head("Problems – " + page.station);
    html += "<header>\n" + Crumbs({{"", page.station}}) + "<h1>" + Escape(page.station) +
            ": what could not be read</h1>\n<dl class=\"facts\"><dt>Folder</dt><dd>" +
            Escape(page.root) + "</dd></dl>\n" + FreshLine(page.fresh) + "</header>\n<main>\n";
    if (page.problems.empty())
        html += "<p>Every file of this station was read.</p>\n";
    else {
        html += "<div class=\"scroll\"><table class=\"problems\"><thead><tr><th>program</th>"
                "<th>file</th><th>why</th></tr></thead><tbody>";
        for (const Problem& p : page.problems)
            html += "<tr><td>" +
                    (p.program.empty() ? std::string("–")
                                       : "<a href=\"" + ProgramHref(page.station, p.program) +
                                             "\">" + Escape(p.program) + "</a>") +
                    "</td><td class=\"name\">" + Escape(p.file) +
                    "</td><td style=\"white-space:normal\">" + Escape(p.text) + "</td></tr>";
        html += "</tbody></table></div>\n";
    }
    html += "</main>\n";
    return html + Footer();
}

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

std::string ErrorPageHtml(int status, const std::string& line) {
    return Head(fmt::format("{} – atsreport", status)) + "<header>\n" + Crumbs({}) +
           fmt::format("<h1>{}</h1>\n</header>\n<main><p>", status) + Escape(line) +
           "</p></main>\n" + Footer();
}

} // namespace atsreport::present
