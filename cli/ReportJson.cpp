/*
 * Turns a station report into one JSON object whose keys keep the order written here: first the
 * period and the totals, then arrays of daily figures, per-variable statistics with histogram
 * bins, retested units and unreadable databases. An absent optional figure, and an open bound of
 * the period, are written as null, so the object has the same keys whether or not a value exists.
 * ShownLogPath maps a log day's path to the operating system's form for display.
 */
#include "ReportJson.h"

#include "platform/FileSystem.h"

#include <optional>

namespace cli {
namespace {

namespace st = atsreport::station;

// An absent figure becomes null, so the key is still written.
Json Opt(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json Opt(const std::optional<std::uint64_t>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// An empty date is an open end of the period, shown as null; any other date is written as the text
// it is.
Json DateOrNull(const std::string& ymd) {
    return ymd.empty() ? Json(nullptr) : Json(ymd);
}

} // namespace

Json ReportJson(const std::string& tp, const std::string& since, const std::string& until,
                const st::Report& report) {
    const st::ReportFigures& f = report.figures;
    Json days = Json::array(), vars = Json::array(), retested = Json::array(),
         unreadable = Json::array();
    for (const auto& d : f.days)
        days.push_back({{"date", d.date},
                        {"tests", d.tests},
                        {"units", d.units},
                        {"retestedUnits", d.retestedUnits},
                        {"firstPass", Opt(d.firstPass)},
                        {"finalPass", Opt(d.finalPass)}});
    for (const auto& v : f.vars) {
        Json bins = Json::array();
        for (const auto& b : v.histogram)
            bins.push_back({{"from", b.from}, {"to", b.to}, {"count", b.count}});
        vars.push_back({{"name", v.name},
                        {"n", v.n},
                        {"skipped", v.skipped},
                        {"mean", Opt(v.mean)},
                        {"stddev", Opt(v.stddev)},
                        {"min", Opt(v.min)},
                        {"max", Opt(v.max)},
                        {"lo", Opt(v.lo)},
                        {"hi", Opt(v.hi)},
                        {"outOfRange", Opt(v.outOfRange)},
                        {"cp", Opt(v.cp)},
                        {"cpk", Opt(v.cpk)},
                        {"histogram", bins}});
    }
    for (const auto& u : f.retested)
        retested.push_back({{"serialNo", u.serialNo},
                            {"tests", u.tests},
                            {"firstDate", u.firstDate},
                            {"lastDate", u.lastDate}});
    // Each unreadable database is named by its displayed path, with the error text as the report
    // holds it.
    for (const auto& u : report.unreadable)
        unreadable.push_back({{"file", ShownLogPath(u.day)}, {"error", u.error}});
    // logDays is the number of daily entries above; the report holds no separate figure for it.
    return {{"testProgram", tp},
            {"since", DateOrNull(since)},
            {"until", DateOrNull(until)},
            {"logDays", f.days.size()},
            {"units", f.units},
            {"tests", f.tests},
            {"retestedUnits", f.retestedUnits},
            {"firstPass", Opt(f.firstPass)},
            {"finalPass", Opt(f.finalPass)},
            {"firstPassYield", Opt(f.firstPassYield)},
            {"finalYield", Opt(f.finalYield)},
            {"days", days},
            {"vars", vars},
            {"retested", retested},
            {"unreadable", unreadable}};
}

std::string ShownLogPath(const st::LogDay& day) {
    return platform::MapToOsPath(day.path);
}

} // namespace cli
