// The JSON form of a test program's report (station/Report.h), shared by `atsreport report
// --json` and the Python module's Station.report, so both hand over the same keys and values.
#pragma once

#include "station/Report.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

namespace atsreport::present {

// JSON objects keep their keys in insertion order.
using Json = nlohmann::ordered_json;

// The keys of the JSON forms below, in the order their objects hold them: the tool's help and
// the Python module's column lists are made from these, and a test holds the forms to them.
namespace fields {
inline constexpr std::string_view kReport[] = {
    "testProgram",     "since",          "until",           "logDays",    "units",      "tests",
    "firstTested",     "carriedIn",      "retestedUnits",   "firstPass",  "secondPass", "finalPass",
    "carriedInPassed", "firstPassYield", "secondPassYield", "finalYield", "days",       "vars",
    "retested",        "unreadable"};
inline constexpr std::string_view kReportDay[] = {
    "date", "tests", "firstTested", "retestedUnits", "firstPass", "secondPass", "finalPass"};
inline constexpr std::string_view kReportVar[] = {"name", "n",   "skipped",  "mean", "stddev",
                                                  "min",  "max", "lo",       "hi",   "outOfRange",
                                                  "cp",   "cpk", "histogram"};
inline constexpr std::string_view kHistogramBin[] = {"from", "to", "count"};
inline constexpr std::string_view kRetested[] = {
    "serialNo", "tests", "firstDate", "lastDate", "firstAttempt", "lastPassed", "cohort"};
inline constexpr std::string_view kUnreadable[] = {"file", "error"};
inline constexpr std::string_view kUnitResult[] = {
    "serialNo",    "firstDate", "firstTestTime", "tests",      "firstAttempt", "firstResult",
    "firstPassed", "lastDate",  "lastTestTime",  "lastResult", "lastPassed",   "cohort"};
} // namespace fields

// The shapes as the tool's help writes them: {"testProgram", ..., "days": [{"date", ...}], ...}.
std::string ReportShape();
std::string UnitResultShape(); // one unit: {"serialNo", ...}

// {"testProgram", "since", "until", "logDays", "units", "tests", "firstTested", "carriedIn",
//  "retestedUnits", "firstPass", "secondPass", "finalPass", "carriedInPassed", "firstPassYield",
//  "secondPassYield", "finalYield", "days", "vars", "retested", "unreadable"}.
// since and until are "YYYYMMDD" or "" (null); dates are "YYYYMMDD" texts; an unreadable log
// database is {"file", "error"} with the file as found on disk.
Json ReportJson(const std::string& tp, const std::string& since, const std::string& until,
                const station::Report& report);

// ReportJson(...).dump(2) with invalid UTF-8 replaced, as the tool prints it, made without
// building the tree of the retested units, which a long period holds by the ten thousand.
std::string ReportJsonText(const std::string& tp, const std::string& since,
                           const std::string& until, const station::Report& report);

// One variable's figures as the report gives them: {"name", "n", ..., "cpk", "histogram"}.
Json ReportVarJson(const station::VarFigures& var);

// A header value typed: null for Null, true/false, numbers as numbers (not finite: null),
// dates as ISO 8601 ("2024-03-01T08:00:00"), text and bytes as text.
Json HeaderValueJson(const station::HeaderColumn& column, std::size_t row);

// One value of a unit's header row.
struct HeaderValue {
    std::string name;
    std::string text; // as the library answers it; "" for Null
    Json value;       // HeaderValueJson
    bool null;        // the value is Null: a page shows a dash
};
// A unit's header row as every client gives it: adds "header": {NAME: text} and
// "values": {NAME: value} to `unit`.
void PutHeader(Json& unit, const std::vector<HeaderValue>& values);

// One unit of a period's list: {"serialNo", "firstDate", "firstTestTime", "tests",
// "firstAttempt", "firstResult", "firstPassed", "lastDate", "lastTestTime", "lastResult",
// "lastPassed", "cohort"}, dates "YYYYMMDD", test times ISO 8601, absent values null.
Json UnitResultJson(const station::UnitResult& unit);

} // namespace atsreport::present
