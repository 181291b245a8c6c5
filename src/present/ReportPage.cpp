/*
 * Renders a test program's report as one self-contained HTML page. The page has an inline
 * stylesheet, a header with the period and notices of left-out files, and summary cards. It has an
 * SVG chart and a table of first-tested units per day, and a histogram with a statistics table for
 * each variable. It ends with the retested units, split into the cohort and the carried-in ones.
 * Figures are turned into strings first and enter through Format or Text, escaped as text, while
 * fixed markup is passed as Markup. The charts share one frame, Plot, made by MakePlot and drawn
 * by YAxis. The parts namespace hands single pieces to other pages, with the same output
 * ReportPageHtml uses.
 */
#include "present/ReportPage.h"
#include "present/PageParts.h"

#include "station/ChartGeometry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace atsreport::present {
namespace {

namespace st = station;

// Chart sizes in SVG user units; the page scales them to its width.
constexpr double kChartWidth = 720;
constexpr double kChartHeight = 260;
constexpr double kHistogramWidth = 480;
constexpr double kHistogramHeight = 240;
// Insets of the plot area: room above for the axis title and mean label, and below for the day or
// tick labels and the year.
constexpr double kMarginTop = 20;
constexpr double kMarginRight = 48; // room for the yield axis
constexpr double kMarginBottom = 36;
constexpr double kTickFont = 11;
constexpr double kCharWidth = 6.6; // of the tick font, for the left margin
// At most this many dates are written under the days chart; the others are skipped at a fixed
// stride.
constexpr int kMaxDayLabels = 12;

// The page's whole stylesheet, inlined so the page needs no other file. The legend keys' inline
// styles read its colour variables --pass, --retest, --fail and --once, and its print rules fit
// the page to A4.
constexpr char kStyle[] = R"(
:root { --ink: #1d2630; --muted: #5b6675; --rule: #d5dbe3; --pass: #2e8b57; --retest: #e0a030;
  --fail: #c8453b; --once: #7a8ca3; --accent: #2f5d8a; }
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0 auto; max-width: 62rem; padding: 1.2rem 1rem 3rem; color: var(--ink);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
h1 { font-size: 1.6rem; margin: 0 0 .2rem; }
h1 .model { color: var(--muted); font-weight: normal; font-size: 1.1rem; margin-left: .5rem; }
h2 { font-size: 1.15rem; margin: 2rem 0 .6rem; border-bottom: 1px solid var(--rule);
  padding-bottom: .2rem; }
h3 { font-size: 1rem; margin: 1.4rem 0 .4rem; }
.facts { display: grid; grid-template-columns: max-content 1fr; gap: .1rem 1rem; margin: .6rem 0;
  color: var(--muted); }
.facts dt { font-weight: 600; } .facts dd { margin: 0; overflow-wrap: anywhere; color: var(--ink); }
.cards { display: grid; grid-template-columns: repeat(auto-fit, minmax(9rem, 1fr)); gap: .6rem; }
.card { border: 1px solid var(--rule); border-radius: 6px; padding: .5rem .7rem; }
.card .value { font-size: 1.5rem; font-weight: 600; font-variant-numeric: tabular-nums; }
.card .label { color: var(--muted); font-size: .85rem; }
.card .sub { color: var(--muted); font-size: .8rem; }
.notice { border-left: 4px solid var(--fail); background: #fbeeed; padding: .5rem .8rem;
  margin: .8rem 0; overflow-wrap: anywhere; }
.notice.mild { border-color: var(--retest); background: #fdf6e7; }
figure { margin: .6rem 0 1rem; break-inside: avoid; }
figcaption { color: var(--muted); font-size: .85rem; margin-top: .2rem; }
svg.chart { width: 100%; height: auto; display: block; }
svg.chart text { font: 11px system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif;
  fill: var(--muted); }
svg.chart .grid line { stroke: var(--rule); stroke-width: 1; }
svg.chart .axis line.base { stroke: var(--muted); }
.first-pass { fill: var(--pass); } .retested { fill: var(--retest); } .failed { fill: var(--fail); }
.once { fill: var(--once); } .bin { fill: var(--accent); }
.yield-line { fill: none; stroke: var(--ink); stroke-width: 2; }
.yield-dot { fill: var(--ink); }
.limit { stroke: var(--fail); stroke-width: 1.5; stroke-dasharray: 5 3; }
.mean { stroke: var(--ink); stroke-width: 1.5; }
svg.chart text.limit-label { fill: var(--fail); } svg.chart text.mean-label { fill: var(--ink); }
div.scroll svg.units-per-day { min-width: 34rem; }
figure.scroll svg.histogram { min-width: 22rem; }
.legend { display: flex; flex-wrap: wrap; gap: .3rem 1rem; font-size: .85rem; color: var(--muted);
  margin: .2rem 0; padding: 0; list-style: none; }
.legend .key { display: inline-block; width: .8rem; height: .8rem; margin-right: .3rem;
  vertical-align: -.1rem; border-radius: 2px; }
.legend .key.line { height: 2px; vertical-align: .2rem; background: var(--ink); }
.var { display: grid; grid-template-columns: minmax(0, 2fr) minmax(12rem, 1fr); gap: 1rem;
  align-items: start; break-inside: avoid; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; font-size: .9rem; }
th, td { padding: .2rem .6rem; border-bottom: 1px solid var(--rule); text-align: right;
  white-space: nowrap; }
th:first-child, td:first-child { text-align: left; }
thead th { border-bottom: 2px solid var(--muted); }
tr { break-inside: avoid; }
table.stats { width: 100%; } table.stats th { text-align: left; font-weight: 600; }
footer { margin-top: 2.5rem; color: var(--muted); font-size: .8rem; }
@media (max-width: 40rem) {
  body { padding: .8rem .6rem 2rem; font-size: 14px; }
  .var { grid-template-columns: 1fr; }
}
@page { size: A4; margin: 14mm 12mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10.5pt; }
  h2 { break-after: avoid; }
  .scroll { overflow: visible; }
  a { color: inherit; text-decoration: none; }
}
)";

// Figures as text: they enter a page through Text or Format, escaped like any other text.
std::string Num(double v, int significant = 6) {
    // Zero is tested first because a negative zero would otherwise print as "-0". Other values use
    // %g style with the given significant digits: 1234567 gives "1.23457e+06", and 0.5 gives
    // "0.5".
    if (v == 0)
        return "0"; // not "-0"
    return fmt::format("{:.{}g}", v, significant);
}

// The shortest text that reads back as the same double: how a bin edge or tick is shown.
std::string Edge(double v) {
    // fmt's default format is the shortest round-trip text (0.1 gives "0.1"); zero is
    // special-cased so that -0 shows as 0.
    return v == 0 ? "0" : fmt::format("{}", v);
}

std::string Percent(std::optional<double> ratio) {
    // A ratio of 0.9123 gives "91.2 %"; an absent ratio gives an en dash, like every absent figure
    // on the page.
    return ratio ? fmt::format("{:.1f} %", *ratio * 100) : "–";
}

std::string Opt(const std::optional<double>& v, int significant = 6) {
    return v ? Num(*v, significant) : "–";
}

std::string Count(std::optional<std::uint64_t> v) {
    return v ? std::to_string(*v) : "–";
}

// "20240305" as "2024-03-05"; other texts unchanged. Text, not markup: it is escaped on entry.
std::string IsoDate(const std::string& ymd) {
    // Only an 8-character text is split, and its characters are not checked to be digits.
    if (ymd.size() != 8)
        return ymd;
    return ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
}

// The period asked for; an open end shows the log days' own first or last date.
std::string Period(const ReportPageInput& in) {
    const auto& days = in.figures->days;
    // An open start takes the first log day's date and an open end the last. With no log days, an
    // open end stays empty.
    const std::string first = !in.since.empty() ? in.since : days.empty() ? "" : days.front().date;
    const std::string last = !in.until.empty() ? in.until : days.empty() ? "" : days.back().date;
    // An end that is still empty means it was open and had no log day to fill it.
    if (first.empty() || last.empty())
        return "no log days";
    std::string period = IsoDate(first) + " to " + IsoDate(last);
    // The note is added only when both ends are open, that is, when both shown dates come from the
    // data.
    if (in.since.empty() && in.until.empty())
        period += " (all log days)";
    return period;
}

// The frame of a chart: plot area and a y axis with grid lines and tick labels.
struct Plot {
    // width and height are those of the whole SVG. left, right, top and bottom bound the plot area
    // inside it, with y growing downward.
    double width, height; // of the whole chart
    double left, right, top, bottom;
    // The count axis: its scale maps 0 to bottom and the top value to top, and its ticks give the
    // grid lines.
    st::NiceAxis y;
};

Plot MakePlot(double width, double height, double marginRight, double yMax, int yTicks) {
    // left starts at 0 and is set below, once the width of the tick labels is known.
    Plot plot{width, height, 0, width - marginRight, kMarginTop, height - kMarginBottom, {}};
    // A maximum of at least 1 keeps the axis from having zero span when every count is 0.
    plot.y = st::NiceLinearAxis(0, std::max(yMax, 1.0), yTicks, plot.bottom, plot.top);
    if (plot.y.ticks.step.Size() < 1) // counts: whole ticks only
        plot.y = st::NiceLinearAxis(0, std::max(yMax, 1.0), 1, plot.bottom, plot.top);
    std::size_t longest = 1;
    for (double t : plot.y.ticks.Values())
        longest = std::max(longest, Edge(t).size());
    // The left margin fits the widest tick label at kCharWidth per character, plus 10: labels up
    // to "100" give 10 + 6.6 × 3 = 29.8.
    plot.left = 10 + kCharWidth * static_cast<double>(longest);
    return plot;
}

void YAxis(Html& svg, const Plot& plot, std::string_view title) {
    svg += "<g class=\"grid axis y\">";
    // Each tick draws a grid line across the plot and its label, right-aligned 5 units left of the
    // plot.
    for (double t : plot.y.ticks.Values()) {
        const double y = plot.y.scale(t);
        svg += Format("<line x1=\"{:.1f}\" x2=\"{:.1f}\" y1=\"{:.1f}\" y2=\"{:.1f}\"/>", plot.left,
                      plot.right, y, y);
        svg += Format("<text class=\"tick\" x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\" "
                      "dominant-baseline=\"middle\">{}</text>",
                      plot.left - 5, y, Edge(t));
    }
    svg += "</g>";
    // The base line is drawn after the grid, along the plot's bottom edge.
    svg += Format("<line class=\"base\" x1=\"{0:.1f}\" x2=\"{1:.1f}\" y1=\"{2:.1f}\" "
                  "y2=\"{2:.1f}\" stroke=\"#5b6675\"/>",
                  plot.left, plot.right, plot.bottom);
    // An empty title, as the histogram passes, writes no axis title.
    if (!title.empty())
        svg += Format("<text class=\"axis-title\" x=\"{:.1f}\" y=\"{:.1f}\">{}</text>",
                      plot.left + 4, plot.top - 6, title);
}

Html SvgOpen(const Plot& plot, Markup cls, const Html& title, const Html& desc) {
    // viewBox uses the chart's own size so the page's CSS (width 100%) scales it; title and desc
    // give the image its accessible name and description.
    return Format("<svg class=\"chart {}\" viewBox=\"0 0 {} {}\" role=\"img\" "
                  "xmlns=\"http://www.w3.org/2000/svg\"><title>{}</title><desc>{}</desc>",
                  cls, plot.width, plot.height, title, desc);
}

// One stacked segment of a day's bar.
void Segment(Html& svg, Markup cls, double x, double width, double y0, double y1, const Html& tip) {
    // y0 is the segment's lower edge and y1 its upper edge in SVG coordinates, so a zero count
    // gives zero height and no rect is written.
    if (y0 - y1 <= 0)
        return;
    svg += Format("<rect class=\"bar {}\" x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" "
                  "height=\"{:.1f}\"><title>{}</title></rect>",
                  cls, x, y1, width, y0 - y1, tip);
}

// Units per day: bars stacked by how each day's units fared, the first-pass yield as a line.
Html DaysChart(const ReportPageInput& in) {
    const st::ReportFigures& f = *in.figures;
    const bool withResult = in.resultColumn.has_value();
    // The axis reaches the largest day's first-tested count, which is also the height of that
    // day's full stack.
    std::uint64_t most = 0;
    for (const auto& day : f.days)
        most = std::max(most, day.firstTested);
    Plot plot = MakePlot(kChartWidth, kChartHeight, kMarginRight, static_cast<double>(most), 5);
    Html svg = SvgOpen(plot, "units-per-day", Markup("First-tested units per day"),
                       withResult ? Markup("Units by the day of their attempt 1: passed first "
                                           "time, failed and retested, failed and not retested; "
                                           "the line is the first-pass yield.")
                                  : Markup("Units by the day of their attempt 1: tested once or "
                                           "retested."));
    YAxis(svg, plot, "units");
    // n is at least 1, so the band width stays finite when there are no days.
    const std::size_t n = std::max<std::size_t>(f.days.size(), 1);
    const double band = (plot.right - plot.left) / static_cast<double>(n);
    // Each bar takes 72% of its band, is at least 1 unit wide, and is centred by (band - width) /
    // 2.
    const double width = std::max(band * 0.72, 1.0);
    // The stride is ceil(days / 12): 30 days give 3, labelling days 0, 3, 6 and so on; 12 or fewer
    // days give 1; no days give 0, which the label check below skips.
    const std::size_t every = (f.days.size() + kMaxDayLabels - 1) / kMaxDayLabels;
    std::string line; // path data: numbers only
    Html dots;
    for (std::size_t i = 0; i < f.days.size(); ++i) {
        const auto& d = f.days[i];
        const double x = plot.left + band * static_cast<double>(i) + (band - width) / 2;
        const std::string date = IsoDate(d.date);
        double level = 0;
        // stack draws a segment from the running level up by count and then raises the level, so
        // segments sit on one another in call order.
        auto stack = [&](Markup cls, std::uint64_t count, Markup what) {
            const double top = level + static_cast<double>(count);
            Segment(svg, cls, x, width, plot.y.scale(level), plot.y.scale(top),
                    Format("{}: {} {}", date, count, what));
            level = top;
        };
        if (withResult) {
            const std::uint64_t firstPass = d.firstPass.value_or(0);
            const std::uint64_t retested = d.failedFirstRetested.value_or(0);
            stack("first-pass", firstPass, "passed first time");
            stack("retested", retested, "failed and retested");
            // The rest of the first-tested units failed and were not retested. min keeps the
            // unsigned difference from wrapping when the two counts add up to more than
            // firstTested.
            stack("failed", d.firstTested - std::min(d.firstTested, firstPass + retested),
                  "failed, not retested");
        } else {
            stack("once", d.firstTested - d.retestedUnits, "tested once");
            stack("retested", d.retestedUnits, "retested");
        }
        // The label shows month and day only (substr(5) of "2024-03-05" is "03-05"); the year is
        // written once, in the chart's corner.
        if (every > 0 && i % every == 0)
            svg += Format("<text class=\"tick x\" x=\"{:.1f}\" y=\"{:.1f}\" "
                          "text-anchor=\"middle\">{}</text>",
                          x + width / 2, plot.bottom + 15, date.substr(5));
        // A day with no first-tested units has no yield and adds no point to the line.
        if (withResult && d.firstTested > 0) {
            // The yield uses its own 0 to 100 % mapping over the plot's height, not the count
            // axis: 45 of 60 gives 0.75, so y = 20 + 204 × 0.25 = 71.
            const double y =
                plot.top + (plot.bottom - plot.top) * (1 - static_cast<double>(*d.firstPass) /
                                                               static_cast<double>(d.firstTested));
            // The first point starts the path with M; later ones add L segments.
            line += fmt::format("{}{:.1f},{:.1f}", line.empty() ? "M" : " L", x + width / 2, y);
            dots += Format(
                "<circle class=\"yield-dot\" cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"2.5\">"
                "<title>{}: first-pass yield {}</title></circle>",
                x + width / 2, y, date,
                Percent(static_cast<double>(*d.firstPass) / static_cast<double>(d.firstTested)));
        }
    }
    // The year is taken from the first day's raw YYYYMMDD date and set at the lower right.
    if (!f.days.empty())
        svg += Format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>", plot.right,
                      plot.height - 4, f.days.front().date.substr(0, 4));
    if (withResult) {
        svg += "<g class=\"axis yield\">";
        // Yield labels at 0, 25, 50, 75 and 100 % on the right margin, using the same mapping as
        // the yield line.
        for (int p = 0; p <= 100; p += 25) {
            const double y = plot.top + (plot.bottom - plot.top) * (1 - p / 100.0);
            svg += Format("<text class=\"tick\" x=\"{:.1f}\" y=\"{:.1f}\" "
                          "dominant-baseline=\"middle\">{} %</text>",
                          plot.right + 6, y, p);
        }
        svg += "</g>";
        // The dots are appended after the line so they are drawn on top of it.
        if (!line.empty())
            svg += Format("<path class=\"yield-line\" d=\"{}\"/>", line) + dots;
    }
    return svg + "</svg>";
}

Html DaysLegend(bool withResult) {
    // Each key's colour comes from the CSS variable named after its class, except "first-pass",
    // whose variable is --pass.
    auto key = [](Markup cls, Markup text) {
        return Format("<li><span class=\"key {}\" style=\"background:var(--{})\"></span>{}</li>",
                      cls, cls.Text() == "first-pass" ? Markup("pass") : cls, text);
    };
    Html html = Markup("<ul class=\"legend\">");
    if (withResult) {
        html += key("first-pass", "passed first time") + key("retest", "failed, retested") +
                key("fail", "failed, not retested") +
                "<li><span class=\"key line\"></span>first-pass yield</li>";
    } else {
        html += key("once", "tested once") + key("retest", "retested");
    }
    return html + "</ul>";
}

// A histogram of one variable's values, its limits and mean marked.
Html HistogramChart(const st::VarFigures& v) {
    // The count axis reaches the fullest bin.
    std::uint64_t most = 0;
    for (const auto& bin : v.histogram)
        most = std::max(most, bin.count);
    // The right margin is 12 because the histogram has no second axis.
    Plot plot = MakePlot(kHistogramWidth, kHistogramHeight, 12, static_cast<double>(most), 4);
    Html svg =
        SvgOpen(plot, "histogram", "Histogram of " + Text(v.name),
                Format("{} values of {} in {} bins{}", v.n, v.name, v.histogram.size(),
                       v.lo ? Format(", limits {} to {}", Edge(*v.lo), Edge(*v.hi)) : Html()));
    YAxis(svg, plot, "");
    // With no bins only the empty frame is drawn; the x scale below needs a first and a last bin.
    if (v.histogram.empty())
        return svg + "</svg>";
    // The x scale runs from the first bin's lower edge to the last bin's upper edge, inset 4 units
    // from the plot's sides.
    const st::LinearScale x{v.histogram.front().from, v.histogram.back().to, plot.left + 4,
                            plot.right - 4};
    for (const auto& bin : v.histogram) {
        const double x0 = x(bin.from), x1 = x(bin.to);
        const double y = plot.y.scale(static_cast<double>(bin.count));
        // Empty bins draw nothing; the others leave a 1-unit gap before the next bin and are at
        // least 0.5 wide.
        if (bin.count > 0)
            svg += Format("<rect class=\"bar bin\" x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" "
                          "height=\"{:.1f}\"><title>{} to {}: {}</title></rect>",
                          x0 + 0.5, y, std::max(x1 - x0 - 1, 0.5), plot.bottom - y, Edge(bin.from),
                          Edge(bin.to), bin.count);
    }
    // Ticks is asked for 6 ticks over the bins' whole range.
    const st::TickRange ticks = st::Ticks(v.histogram.front().from, v.histogram.back().to, 6);
    for (double t : ticks.Values())
        svg += Format("<text class=\"tick x\" x=\"{:.1f}\" y=\"{:.1f}\" "
                      "text-anchor=\"middle\">{}</text>",
                      x(t), plot.bottom + 15, Edge(t));
    // Limit labels sit inside the plot beside their line (LO to its right, HI to its left), the
    // mean's above the plot, so that none is cut off at the chart's edge.
    auto mark = [&](Markup cls, double value, const std::string& label, Markup anchor, double dx,
                    double y) {
        // Each mark is a vertical line over the plot's full height at the value, with its label
        // shifted by dx from the line.
        const double at = x(value);
        svg += Format("<line class=\"{0}\" x1=\"{1:.1f}\" x2=\"{1:.1f}\" y1=\"{2:.1f}\" "
                      "y2=\"{3:.1f}\"/><text class=\"{0}-label\" x=\"{4:.1f}\" "
                      "y=\"{5:.1f}\" text-anchor=\"{6}\">{7}</text>",
                      cls, at, plot.top, plot.bottom, at + dx, y, anchor, label);
    };
    if (v.lo)
        mark("limit", *v.lo, "LO " + Edge(*v.lo), "start", 4, plot.top + 10);
    if (v.hi)
        mark("limit", *v.hi, "HI " + Edge(*v.hi), "end", -4, plot.top + 10);
    if (v.mean)
        mark("mean", *v.mean, "mean " + Num(*v.mean), "middle", 0, plot.top - 6);
    return svg + "</svg>";
}

// Limits, the out-of-range count, Cp and Cpk are shown only when the variable has a lower limit.
Html StatsTable(const st::VarFigures& v) {
    Html rows;
    auto row = [&](Markup name, const std::string& value) {
        rows += Format("<tr><th scope=\"row\">{}</th><td>{}</td></tr>", name, value);
    };
    row("values", std::to_string(v.n));
    row("skipped", std::to_string(v.skipped));
    row("mean", Opt(v.mean));
    // The standard deviation keeps 4 significant digits; the other figures keep 6.
    row("std. deviation", Opt(v.stddev, 4));
    row("min", Opt(v.min));
    row("max", Opt(v.max));
    if (v.lo) {
        row("limits", Edge(*v.lo) + " to " + Edge(*v.hi));
        row("out of range", Count(v.outOfRange));
        row("Cp", v.cp ? fmt::format("{:.2f}", *v.cp) : "–");
        row("Cpk", v.cpk ? fmt::format("{:.2f}", *v.cpk) : "–");
    }
    return "<table class=\"stats\"><tbody>" + rows + "</tbody></table>";
}

// The sub line is left out when it is empty.
Html Card(Markup label, const std::string& value, const std::string& sub = "") {
    return Format("<div class=\"card\"><div class=\"value\">{}</div><div class=\"label\">{}"
                  "</div>{}</div>",
                  value, label, sub.empty() ? Html() : Format("<div class=\"sub\">{}</div>", sub));
}

Html Summary(const ReportPageInput& in) {
    const st::ReportFigures& f = *in.figures;
    Html html = Markup("<div class=\"cards\">");
    // Yield cards appear only when a result column defines passing, and each counts against the
    // first-tested units.
    if (in.resultColumn) {
        const std::string of = fmt::format(" of {} first tested", f.firstTested);
        html += Card("first-pass yield", Percent(f.firstPassYield), Count(f.firstPass) + of);
        html += Card("second-pass yield", Percent(f.secondPassYield), Count(f.secondPass) + of);
        html += Card("final yield", Percent(f.finalYield), Count(f.finalPass) + of);
    }
    html += Card("first tested", std::to_string(f.firstTested), "attempt 1 in the period");
    html += Card("retested units", std::to_string(f.retestedUnits), "of those first tested");
    // Without a result column there is no pass to count, so the carried-in card explains the term
    // instead.
    html +=
        Card("carried in", std::to_string(f.carriedIn),
             in.resultColumn ? fmt::format("{} passed their last test", Count(f.carriedInPassed))
                             : std::string("first tested before the period"));
    html += Card("units", std::to_string(f.units));
    html += Card("tests", std::to_string(f.tests));
    return html + "</div>";
}

// What the figures leave out: the log databases not read, and those whose date part is no date.
Html LeftOut(const ReportPageInput& in) {
    // NoticeList writes nothing for an empty list, so a list with no files leaves no trace; the
    // second notice uses the milder style.
    return parts::NoticeList("Not read, left out of every figure:", in.unreadable) +
           parts::NoticeList("Not a dated log database, left out so that no test counts twice:",
                             in.leftOut, true);
}

Html Head(const ReportPageInput& in) {
    // The stylesheet goes in as Markup, so it is written unescaped; the test program, period and
    // model name enter as text.
    Html html = Format(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>{} – test report, {}</title>\n<style>{}</style>\n</head>\n<body>\n<header>\n"
        "<h1>{}{}</h1>\n",
        in.testProgram, Period(in), Markup(kStyle), in.testProgram,
        in.modelName.empty() ? Html() : Format("<span class=\"model\">{}</span>", in.modelName));
    html += "<dl class=\"facts\">";
    auto fact = [&](Markup name, const std::string& value) {
        html += Format("<dt>{}</dt><dd>{}</dd>", name, value);
    };
    // The Model fact appears only with a model name, like the heading's model span.
    if (!in.modelName.empty())
        fact("Model", in.modelName);
    fact("Period", Period(in));
    fact("Log days", std::to_string(in.figures->days.size()));
    fact("Station", in.station);
    // The pass rule is shown as column = text, and only when a result column is set.
    if (in.resultColumn)
        fact("Passed when", *in.resultColumn + " = " + in.passText);
    html += "</dl>\n</header>\n";
    // The notices of left-out files follow the header.
    return html + LeftOut(in);
}

Html DaysTable(const ReportPageInput& in) {
    const bool withResult = in.resultColumn.has_value();
    Html html = Markup("<div class=\"scroll\"><table class=\"days\"><thead><tr><th>date</th>"
                       "<th>tests</th><th>first tested</th><th>retested</th>");
    // The four result columns appear only with a result column, matching the cells added to each
    // row below.
    if (withResult)
        html += "<th>first pass</th><th>second pass</th><th>final pass</th>"
                "<th>first-pass yield</th>";
    html += "</tr></thead><tbody>";
    for (const auto& d : in.figures->days) {
        html += Format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td>", IsoDate(d.date), d.tests,
                       d.firstTested, d.retestedUnits);
        // A day's yield is firstPass over firstTested; a day with none first tested shows a dash.
        if (withResult)
            html += Format("<td>{}</td><td>{}</td><td>{}</td><td>{}</td>", Count(d.firstPass),
                           Count(d.secondPass), Count(d.finalPass),
                           d.firstTested ? Percent(static_cast<double>(*d.firstPass) /
                                                   static_cast<double>(d.firstTested))
                                         : "–");
        html += "</tr>";
    }
    return html + "</tbody></table></div>\n";
}

// The units tested more than once in the period, of the cohort or carried in.
Html RetestedTable(const st::ReportFigures& f, bool cohort, const Url& unitHref = {},
                   std::size_t shown = SIZE_MAX) {
    // The group's rows are built first, so their count can decide whether the list is folded.
    std::vector<Html> rows;
    for (const auto& u : f.retested) {
        if (u.cohort != cohort)
            continue;
        // With a unit link, the serial number becomes a link to the URL that
        // Url(unitHref).Component makes from a copy of unitHref and the serial number; without
        // one, it is plain escaped text.
        rows.push_back(Format(
            "<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>",
            unitHref.Empty()
                ? Text(u.serialNo)
                : Format("<a href=\"{}\">{}</a>", Url(unitHref).Component(u.serialNo), u.serialNo),
            u.tests, IsoDate(u.firstDate), IsoDate(u.lastDate),
            u.firstAttempt ? std::to_string(*u.firstAttempt) : "–",
            u.lastPassed ? (*u.lastPassed ? "passed" : "failed") : "–"));
    }
    // An empty group gets a sentence instead of an empty table.
    if (rows.empty())
        return cohort ? Markup("<p>No unit first tested in the period was tested more than once."
                               "</p>\n")
                      : Markup("<p>No unit carried in was tested more than once.</p>\n");
    // table writes rows [from, to) in a table of its own, so a folded list repeats the column
    // headings inside details.
    auto table = [&](std::size_t from, std::size_t to) {
        Html html = Markup("<div class=\"scroll\"><table class=\"retested\"><thead><tr>"
                           "<th>serial number</th><th>tests</th><th>first test</th>"
                           "<th>last test</th><th>first attempt</th><th>last result</th></tr>"
                           "</thead><tbody>");
        for (std::size_t i = from; i < to; ++i)
            html += rows[i];
        return html + "</tbody></table></div>\n";
    };
    // Folding a handful away would hide more than it saves.
    if (shown >= rows.size() || rows.size() - shown < 10)
        return table(0, rows.size());
    // Reached only when 10 or more rows would be hidden. 40 rows with shown 20 give a table of 20
    // and a details element holding the other 20; 25 rows with shown 20 stay in one table. The
    // default shown, SIZE_MAX, never folds.
    return table(0, shown) +
           Format("<details class=\"more\"><summary>{} more units</summary>", rows.size() - shown) +
           table(shown, rows.size()) + "</details>\n";
}

} // namespace

// Sections in page order: header and notices, summary, days chart with legend and table, one
// section per variable, then the cohort's retested units and the carried-in ones, with no links
// and no folding.
Html ReportPageHtml(const ReportPageInput& in) {
    const st::ReportFigures& f = *in.figures;
    Html html = Head(in);
    html += "<main>\n<h2>Summary</h2>\n" + Summary(in);
    html += "\n<h2>First-tested units per day</h2>\n<figure><div class=\"scroll\">" +
            DaysChart(in) + "</div>" + DaysLegend(in.resultColumn.has_value()) +
            "<figcaption>Each unit counts on the day of its attempt 1 ([RetestTimes] 1); units "
            "first tested before the period are carried in and counted apart.</figcaption>"
            "</figure>\n" +
            DaysTable(in);
    // Each variable's histogram and statistics sit side by side; the empty h3 in the second column
    // lines the table up with the chart.
    for (const auto& v : f.vars) {
        html += Format("<section class=\"var\"><div><h3>{}</h3><figure class=\"scroll\">{}"
                       "</figure></div><div><h3>&nbsp;</h3>{}</div></section>\n",
                       v.name, HistogramChart(v), StatsTable(v));
    }
    html += "<h2>Retested units</h2>\n" + RetestedTable(f, true);
    html += "<h2>Carried-in units tested again</h2>\n" + RetestedTable(f, false);
    html += "</main>\n<footer>A unit is one serial number; a test is one row of its header "
            "table, and [RetestTimes] is its running number for that unit. Units whose attempt 1 "
            "([RetestTimes] 1) lies in the period are first tested; the others were carried in. "
            "First-pass yield: first-tested units whose attempt 1 passed; second-pass yield: "
            "whose attempt 1 or 2 passed; final yield: whose last test in the period passed; "
            "each over the first-tested units. A day's first-pass figures do not depend on the "
            "period; its second-pass and final figures see retests up to the period's end only. "
            "Made by atsreport.</footer>\n"
            "</body>\n</html>\n";
    return html;
}

namespace parts {

// These give other pages the pieces above; Number, Percentage and Date wrap their text in Text, as
// the file's note on figures asks.
Html Style() {
    return Markup(kStyle);
}
Html Number(double v, int significant) {
    return Text(Num(v, significant));
}
Html Percentage(std::optional<double> ratio) {
    return Text(Percent(ratio));
}
Html Date(const std::string& ymd) {
    return Text(IsoDate(ymd));
}
Html Histogram(const station::VarFigures& v) {
    return HistogramChart(v);
}
Html Stats(const station::VarFigures& v) {
    return StatsTable(v);
}
Html SummaryCards(const ReportPageInput& in) {
    return Summary(in);
}
Html LeftOutNotices(const ReportPageInput& in) {
    return LeftOut(in);
}
Html DaysFigure(const ReportPageInput& in) {
    return DaysChart(in) + DaysLegend(in.resultColumn.has_value());
}
// Returns empty Html for no items, so callers can add it unconditionally; each item is written as
// text in its own list entry.
Html NoticeList(std::string_view heading, const std::vector<std::string>& items, bool mild) {
    if (items.empty())
        return {};
    Html html = Format("<div class=\"notice{}\"><strong>{}</strong><ul>",
                       mild ? Markup(" mild") : Markup(""), heading);
    for (const std::string& item : items)
        html += Format("<li>{}</li>", item);
    return html + "</ul></div>\n";
}

// Unlike ReportPageHtml, a caller here can link serial numbers through unitHref and fold long
// lists through shown.
Html Retested(const station::ReportFigures& f, bool cohort, const Url& unitHref,
              std::size_t shown) {
    return RetestedTable(f, cohort, unitHref, shown);
}

} // namespace parts

} // namespace atsreport::present
