/*
 * Builds the JSON forms of a report, of one variable's figures, of a typed header value and of a
 * unit result, plus the help's shape texts made from the fields key lists. ReportJson builds the
 * whole tree. ReportJsonText gives the same text as dumping that tree, but writes the retested
 * units straight into the string: it dumps the tree with a placeholder in their place, then
 * splices the list in. Absent figures and open period ends become null. Objects are ordered_json,
 * so keys come out in the order written here, which matches each fields list.
 */
#include "present/ReportJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace atsreport::present {
namespace {

namespace st = station;

// An absent figure becomes JSON null rather than being left out, so every key is present in every
// object.
Json Opt(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json Opt(const std::optional<std::uint64_t>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// An open end of the period arrives as "" and shows as null.
Json DateOrNull(const std::string& ymd) {
    return ymd.empty() ? Json(nullptr) : Json(ymd);
}

// {"a", "b", "list": [{...}]}: a key named in `nested` is followed by its list's shape.
std::string Shape(std::span<const std::string_view> keys,
                  std::initializer_list<std::pair<std::string_view, std::string>> nested = {}) {
    std::string text = "{";
    for (const std::string_view key : keys) {
        // A size above 1 means a key already follows the opening brace, so a separator is needed.
        // Example: keys {"a", "b"} with nested {"b", "{\"c\"}"} give {"a", "b": [{"c"}]}.
        if (text.size() > 1)
            text += ", ";
        text += "\"" + std::string(key) + "\"";
        // Each key is checked against every nested entry, and any match appends that entry's list
        // shape after the key.
        for (const auto& [name, shape] : nested)
            if (name == key)
                text += ": [" + shape + "]";
    }
    return text + "}";
}

} // namespace

// Nests the day, variable (with its histogram bins), retested and unreadable shapes under their
// keys, the same nesting ReportTree builds.
std::string ReportShape() {
    return Shape(fields::kReport, {{"days", Shape(fields::kReportDay)},
                                   {"vars", Shape(fields::kReportVar,
                                                  {{"histogram", Shape(fields::kHistogramBin)}})},
                                   {"retested", Shape(fields::kRetested)},
                                   {"unreadable", Shape(fields::kUnreadable)}});
}

std::string UnitResultShape() {
    return Shape(fields::kUnitResult);
}

// Bins keep the order the figures hold them, each one written as {from, to, count}.
Json ReportVarJson(const st::VarFigures& v) {
    Json bins = Json::array();
    for (const auto& b : v.histogram)
        bins.push_back({{"from", b.from}, {"to", b.to}, {"count", b.count}});
    return {{"name", v.name},          {"n", v.n},
            {"skipped", v.skipped},    {"mean", Opt(v.mean)},
            {"stddev", Opt(v.stddev)}, {"min", Opt(v.min)},
            {"max", Opt(v.max)},       {"lo", Opt(v.lo)},
            {"hi", Opt(v.hi)},         {"outOfRange", Opt(v.outOfRange)},
            {"cp", Opt(v.cp)},         {"cpk", Opt(v.cpk)},
            {"histogram", bins}};
}

Json HeaderValueJson(const st::HeaderColumn& c, std::size_t row) {
    // A row past the column's end is treated like a Null value, so a short column is never read
    // out of range.
    if (row >= c.size() || c.null[row])
        return nullptr;
    // NaN and infinities have no JSON form, so they become null.
    auto number = [](double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); };
    switch (c.kind) {
    case st::ValueKind::Bool:
        return c.u8[row] != 0;
    case st::ValueKind::Byte:
        return c.u8[row];
    case st::ValueKind::Short:
        return c.i16[row];
    case st::ValueKind::Long:
        return c.i32[row];
    case st::ValueKind::Currency:
        // Currency is held scaled by 10000 in a 64-bit integer: 12345 gives 1.2345.
        return static_cast<double>(c.i64[row]) / 10000.0;
    case st::ValueKind::Single: {
        // The single's own shortest digits, so 1.1 stays 1.1 rather than 1.100000023841858.
        const float f = c.f32[row];
        if (!std::isfinite(f))
            return nullptr;
        char digits[32];
        // to_chars without a precision writes the shortest digits that read back as the same
        // float. Parsing those digits as a double gives the decimal that was meant, not the
        // float's binary value widened.
        const auto end = std::to_chars(digits, digits + sizeof digits, f).ptr;
        return std::strtod(std::string(digits, end).c_str(), nullptr);
    }
    case st::ValueKind::Double:
        return number(c.f64[row]);
    case st::ValueKind::Date: {
        // A date is stored as a double and written as ISO 8601 text; a value IsoDateTime cannot
        // turn into a date gives null.
        const std::optional<std::string> iso = st::IsoDateTime(c.f64[row]);
        return iso ? Json(*iso) : Json(nullptr);
    }
    case st::ValueKind::Decimal: {
        const std::string& text = c.str[row];
        char* end = nullptr;
        // A decimal is held as text. It becomes a number only when strtod consumes the whole
        // non-empty text ("12.50" gives 12.5); otherwise the text itself is kept ("" or "12 V"
        // stay text).
        const double v = std::strtod(text.c_str(), &end);
        return end && *end == '\0' && !text.empty() ? number(v) : Json(text);
    }
    case st::ValueKind::Text:
    case st::ValueKind::Bytes:
        return c.str[row];
    }
    return nullptr;
}

// Both objects are filled in the values' order. A name given twice keeps its first position and
// its last value in each object.
void PutHeader(Json& unit, const std::vector<HeaderValue>& values) {
    Json header = Json::object(), typed = Json::object();
    for (const HeaderValue& v : values) {
        header[v.name] = v.text;
        typed[v.name] = v.value;
    }
    unit["header"] = std::move(header);
    unit["values"] = std::move(typed);
}

namespace {

// The report's tree; without its retested units when told, for ReportJsonText to write them.
Json ReportTree(const std::string& tp, const std::string& since, const std::string& until,
                const st::Report& report, bool withRetested) {
    const st::ReportFigures& f = report.figures;
    Json days = Json::array(), vars = Json::array(), retested = Json::array(),
         unreadable = Json::array();
    for (const auto& d : f.days)
        days.push_back({{"date", d.date},
                        {"tests", d.tests},
                        {"firstTested", d.firstTested},
                        {"retestedUnits", d.retestedUnits},
                        {"firstPass", Opt(d.firstPass)},
                        {"secondPass", Opt(d.secondPass)},
                        {"finalPass", Opt(d.finalPass)}});
    for (const auto& v : f.vars)
        vars.push_back(ReportVarJson(v));
    // When withRetested is false, the loop runs over an empty temporary, leaving "retested" as []
    // for ReportJsonText to replace. The temporary lives for the whole loop.
    for (const auto& u : withRetested ? f.retested : std::vector<st::RetestedUnit>{})
        retested.push_back(
            {{"serialNo", u.serialNo},
             {"tests", u.tests},
             {"firstDate", u.firstDate},
             {"lastDate", u.lastDate},
             {"firstAttempt", u.firstAttempt ? Json(*u.firstAttempt) : Json(nullptr)},
             {"lastPassed", u.lastPassed ? Json(*u.lastPassed) : Json(nullptr)},
             {"cohort", u.cohort}});
    for (const auto& u : report.unreadable)
        unreadable.push_back({{"file", u.file}, {"error", u.error}});
    // logDays is the number of day entries, not the length of the period.
    return {{"testProgram", tp},
            {"since", DateOrNull(since)},
            {"until", DateOrNull(until)},
            {"logDays", f.days.size()},
            {"units", f.units},
            {"tests", f.tests},
            {"firstTested", f.firstTested},
            {"carriedIn", f.carriedIn},
            {"retestedUnits", f.retestedUnits},
            {"firstPass", Opt(f.firstPass)},
            {"secondPass", Opt(f.secondPass)},
            {"finalPass", Opt(f.finalPass)},
            {"carriedInPassed", Opt(f.carriedInPassed)},
            {"firstPassYield", Opt(f.firstPassYield)},
            {"secondPassYield", Opt(f.secondPassYield)},
            {"finalYield", Opt(f.finalYield)},
            {"days", days},
            {"vars", vars},
            {"retested", retested},
            {"unreadable", unreadable}};
}

// A placeholder string put under "retested" before dumping; its dumped, quoted form is then found
// in the text and replaced by the hand-written list.
constexpr std::string_view kRetestedMark = "\x01retested\x01";

// The one dump setting every text here uses: indent 2, no ASCII escaping, and invalid UTF-8
// replaced rather than thrown on.
std::string Dumped(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

} // namespace

Json ReportJson(const std::string& tp, const std::string& since, const std::string& until,
                const st::Report& report) {
    // Keeps the retested units in the tree, for callers that want the JSON value itself.
    return ReportTree(tp, since, until, report, true);
}

std::string ReportJsonText(const std::string& tp, const std::string& since,
                           const std::string& until, const st::Report& report) {
    Json tree = ReportTree(tp, since, until, report, false);
    const auto& retested = report.figures.retested;
    // With no retested units the tree already holds [] there, and its plain dump is the whole
    // answer.
    if (retested.empty())
        return Dumped(tree);
    tree["retested"] = std::string(kRetestedMark);
    const std::string text = Dumped(tree);
    const std::string mark = Dumped(Json(std::string(kRetestedMark)));
    // find gives the first occurrence of the quoted placeholder; the text before and after it is
    // kept as it stands.
    const std::size_t at = text.find(mark);
    // The list as dump(2) sets it at depth 1: items indented 4, their members 6.
    std::string out;
    // About 200 bytes per unit, so a long list needs no repeated regrowing of the string.
    out.reserve(text.size() + retested.size() * 200);
    out.append(text, 0, at);
    out += '[';
    // A text of printable ASCII other than the quote and backslash is dumped as it stands.
    auto quoted = [&](const std::string& value) {
        const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        });
        // Any other text goes through the JSON library, so its escaping and replacement of invalid
        // UTF-8 match the rest of the dump.
        if (!plain) {
            out += Dumped(Json(value));
            return;
        }
        out += '"';
        out += value;
        out += '"';
    };
    // A member's key, after the comma that ends the member before it.
    auto key = [&](std::string_view name, bool first = false) {
        out += first ? "\n      \"" : ",\n      \"";
        out += name;
        out += "\": ";
    };
    char digits[24];
    auto number = [&](auto value) {
        // to_chars writes integers as plain digits, the same as the library's dump of a number.
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    };
    for (std::size_t i = 0; i < retested.size(); ++i) {
        const st::RetestedUnit& u = retested[i];
        // Items after the first are preceded by a comma, as dump(2) separates array elements.
        out += i == 0 ? "\n    {" : ",\n    {";
        key("serialNo", true);
        quoted(u.serialNo);
        key("tests");
        number(u.tests);
        key("firstDate");
        quoted(u.firstDate);
        key("lastDate");
        quoted(u.lastDate);
        key("firstAttempt");
        if (u.firstAttempt)
            number(*u.firstAttempt);
        else
            out += "null";
        key("lastPassed");
        // lastPassed is an optional bool: absent gives null, as in ReportJson.
        out += u.lastPassed ? (*u.lastPassed ? "true" : "false") : "null";
        key("cohort");
        out += u.cohort ? "true" : "false";
        out += "\n    }";
    }
    // Closes the array at the indentation of the report's own members (2 spaces), then appends
    // everything after the placeholder, including the comma and "unreadable".
    out += "\n  ]";
    out.append(text, at + mark.size());
    return out;
}

// Optional times, results and flags become null when absent; keys follow fields::kUnitResult in
// order.
Json UnitResultJson(const st::UnitResult& u) {
    auto text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
    auto flag = [](const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); };
    return {{"serialNo", u.serialNo},
            {"firstDate", u.firstDate},
            {"firstTestTime", text(u.firstTestTime)},
            {"tests", u.tests},
            {"firstAttempt", u.firstAttempt ? Json(*u.firstAttempt) : Json(nullptr)},
            {"firstResult", text(u.firstResult)},
            {"firstPassed", flag(u.firstPassed)},
            {"lastDate", u.lastDate},
            {"lastTestTime", text(u.lastTestTime)},
            {"lastResult", text(u.lastResult)},
            {"lastPassed", flag(u.lastPassed)},
            {"cohort", u.cohort}};
}

} // namespace atsreport::present
