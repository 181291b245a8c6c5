/*
 * Builds a test program's report figures, or its list of units, from one pass over a period's log
 * databases. Each query asks ScanHeaderRows for SerialNo and RetestTimes first, then its own
 * columns; ScanPeriod hands every day read without error to a callback and afterwards records
 * unreadable days, asked columns no read day had, messages and whether the program is known.
 * ComputeReport's callback feeds rows to a ReportAccumulator. ComputeUnitResults keeps per serial
 * number the rows Observe marks as attempt 1, lowest and last, then filters, builds and sorts one
 * UnitResult per unit.
 */
#include "station/Report.h"

#include "db/Collation.h"
#include "platform/DateParts.h"
#include "platform/FileSystem.h"
#include "platform/Utf8.h"
#include "station/Programs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <tuple>
#include <unordered_map>

namespace atsreport::station {
namespace {

// Both queries put these two columns first; ScanPeriod skips exactly the first two names when it
// looks for missing columns.
constexpr std::string_view kSerialNo = "SerialNo";
constexpr std::string_view kRetestTimes = "RetestTimes";

// Column names are matched as the engine matches them.
bool SameName(std::string_view a, std::string_view b) {
    return db::EqualNoCase(a, b);
}

// nullptr when the day's database lacks the column; callers then treat every row of that day as
// having no value.
const HeaderColumn* Find(const HeaderDay& day, std::string_view name) {
    for (const HeaderColumn& column : day.columns)
        if (SameName(column.name, name))
            return &column;
    return nullptr;
}

// The value's text as DllGetHeaderVarValue formats it; text columns hand theirs over without a
// copy.
std::string_view TextAt(const HeaderColumn& column, std::size_t row, std::string& buffer) {
    // A Null text gives an empty view, as does a missing SerialNo column, so both fall under the
    // same serial key as an empty serial number. For other kinds the view points into `buffer` and
    // holds only until the next call with it, hence separate buffers for serial and result.
    if (column.kind == ValueKind::Text)
        return column.null[row] ? std::string_view() : std::string_view(column.str[row]);
    buffer = column.Text(row);
    return buffer;
}

// A float as the decimal it is shown as, not the binary fraction it holds (12.001f, not
// 12.0010004043579).
double ShownFloat(float value) {
    char text[32];
    // to_chars writes the shortest text that reads back as the same float; from_chars reads that
    // text as a double, and on failure `shown` keeps the widened float.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double shown = value;
    std::from_chars(text, written.ptr, shown);
    return shown;
}

std::optional<double> NumberAt(const HeaderColumn& column, std::size_t row) {
    if (column.null[row])
        return std::nullopt;
    switch (column.kind) {
    case ValueKind::Bool:
    case ValueKind::Byte:
        return column.u8[row];
    case ValueKind::Short:
        return column.i16[row];
    case ValueKind::Long:
        return column.i32[row];
    case ValueKind::Currency:
        // Currency is fixed point with four decimals: a stored 123456 gives 12.3456.
        return static_cast<double>(column.i64[row]) / 10000.0;
    case ValueKind::Single:
        return ShownFloat(column.f32[row]);
    case ValueKind::Double:
        return column.f64[row];
    case ValueKind::Text:
    case ValueKind::Decimal:
        return ParseHeaderNumber(column.str[row]);
    default: // a date or bytes: their text is no number
        return std::nullopt;
    }
}

// [RetestTimes] as a whole number; Null, absent or not a whole number in range is nullopt.
std::optional<int> TimesAt(const HeaderColumn* column, std::size_t row) {
    if (column == nullptr)
        return std::nullopt;
    const std::optional<double> times = NumberAt(*column, row);
    // A NaN fails the floor check; 2.0 gives 2 and 3.5 gives nullopt; the bounds leave out the
    // lowest int.
    if (!times || *times != std::floor(*times) || *times < -2147483647.0 || *times > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(*times);
}

// Feeds one log database's rows.
void FeedDay(ReportAccumulator& acc, const ReportSpec& spec, const HeaderDay& day) {
    // Columns are found once per day, not per row, and `values` is reused for every row.
    const HeaderColumn* serial = Find(day, kSerialNo);
    const HeaderColumn* times = Find(day, kRetestTimes);
    const HeaderColumn* result = spec.resultColumn ? Find(day, *spec.resultColumn) : nullptr;
    std::vector<const HeaderColumn*> vars;
    for (const ReportVar& var : spec.vars)
        vars.push_back(Find(day, var.name));
    std::vector<std::optional<double>> values(vars.size());
    std::string serialBuffer, resultBuffer;
    for (std::size_t row = 0; row < day.rows; ++row) {
        const std::string_view serialNo =
            serial ? TextAt(*serial, row, serialBuffer) : std::string_view();
        std::optional<std::string_view> resultText;
        if (result && !result->null[row])
            resultText = TextAt(*result, row, resultBuffer);
        for (std::size_t i = 0; i < vars.size(); ++i)
            values[i] = vars[i] ? NumberAt(*vars[i], row) : std::nullopt;
        // The views passed point into the day's columns or the buffers and hold only during this
        // call.
        acc.AddTest(serialNo, TimesAt(times, row), resultText, values);
    }
}

// Scans the period's log databases for the columns asked (SerialNo and RetestTimes first),
// hands each day read whole to `feed`, and fills what the scan met.
void ScanPeriod(const Station& station, std::string_view tp, HeaderQuery headers, PeriodRead& read,
                const std::function<void(const HeaderDay&)>& feed) {
    // Days with an error are not fed; they are recorded from scan.days once the scan ends.
    HeaderScan scan = ScanHeaderRows(station, tp, headers, [&](const HeaderDay& day) {
        if (day.error.empty())
            feed(day);
    });
    bool anyRead = false;
    // SerialNo and RetestTimes are never reported missing; for unit results the third name,
    // TestTime, is checked and then removed by the caller.
    std::vector<std::string> asked(headers.columns.begin() + 2, headers.columns.end());
    std::vector<bool> seen(asked.size(), false);
    for (const HeaderScan::Day& day : scan.days) {
        if (!day.error.empty()) {
            read.unreadable.push_back({day.day, day.error, ShownLogPath(day.day)});
            continue;
        }
        anyRead = true;
        // A column counts as present if any day read has it under a name equal but for case.
        for (std::size_t i = 0; i < asked.size(); ++i)
            for (const std::string& name : day.columns)
                seen[i] = seen[i] || SameName(name, asked[i]);
    }
    // With nothing read there is no table to hold a column: an empty period is no error.
    for (std::size_t i = 0; anyRead && i < asked.size(); ++i)
        if (!seen[i] && std::find(read.missingColumns.begin(), read.missingColumns.end(),
                                  asked[i]) == read.missingColumns.end())
            read.missingColumns.push_back(asked[i]);
    read.notDates = std::move(scan.notDates);
    read.messages = std::move(scan.messages);
    // Asked only when the scan met no log database at all; otherwise the default true stands.
    if (scan.days.empty() && read.notDates.empty())
        read.programKnown = KnowsProgram(station, tp, read.messages);
}

constexpr std::string_view kTestTime = "TestTime";

} // namespace

std::optional<std::string> IsoDateTime(double oleDate) {
    platform::DateParts p{};
    // A value SplitDate cannot turn into a date gives nullopt rather than a malformed text.
    if (!platform::SplitDate(COleDateTime(oleDate), p))
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}

std::optional<std::string> TestTimeAt(const HeaderColumn* column, std::size_t row) {
    if (column == nullptr || column->null[row])
        return std::nullopt;
    if (column->kind == ValueKind::Date)
        return IsoDateTime(column->f64[row]);
    // A column of any other kind gives its text as HeaderColumn::Text formats it.
    return column->Text(row);
}

Report ComputeReport(const Station& station, std::string_view tp, const ReportQuery& query) {
    HeaderQuery headers{query.since,
                        query.until,
                        {std::string(kSerialNo), std::string(kRetestTimes)},
                        query.jobs,
                        query.cache};
    if (query.spec.resultColumn)
        headers.columns.push_back(*query.spec.resultColumn);
    for (const ReportVar& var : query.spec.vars)
        headers.columns.push_back(var.name);

    Report report;
    ReportAccumulator acc(query.spec);
    ScanPeriod(station, tp, headers, report, [&](const HeaderDay& day) {
        const std::optional<std::uint32_t> date = DateNumber(day.day.datePart);
        // A date part DateNumber cannot read is fed as day 0.
        acc.BeginDay(date.value_or(0));
        FeedDay(acc, query.spec, day);
    });
    report.figures = acc.Finish();
    return report;
}

UnitResults ComputeUnitResults(const Station& station, std::string_view tp,
                               const UnitQuery& query) {
    HeaderQuery headers{query.since,
                        query.until,
                        {std::string(kSerialNo), std::string(kRetestTimes), std::string(kTestTime)},
                        query.jobs,
                        query.cache};
    if (query.resultColumn)
        headers.columns.push_back(*query.resultColumn);

    // The rows that are a unit's attempt 1, lowest and last test, with what the list shows of
    // them; the strings are kept per unit, so memory follows the units, not the rows.
    struct Row {
        std::optional<std::string> testTime, result;
        bool passed = false;
    };
    struct Tracked {
        UnitAttempts attempts;
        Row attempt1, lowest, last;
    };
    // Serial numbers are looked up as views, so a row of a known unit builds no string.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // The transparent hash with std::equal_to<> lets find take the string_view, so only a new
    // serial number builds a string.
    std::unordered_map<std::string, Tracked, TextHash, std::equal_to<>> units;
    ResultTextCollector texts;
    std::uint32_t seq = 0;
    std::uint64_t tests = 0;
    UnitResults out;
    ScanPeriod(station, tp, headers, out, [&](const HeaderDay& day) {
        const std::uint32_t date = DateNumber(day.day.datePart).value_or(0);
        const HeaderColumn* serial = Find(day, kSerialNo);
        const HeaderColumn* times = Find(day, kRetestTimes);
        const HeaderColumn* time = Find(day, kTestTime);
        const HeaderColumn* result = query.resultColumn ? Find(day, *query.resultColumn) : nullptr;
        std::string serialBuffer, resultBuffer;
        // `tests` counts every row read, whatever its serial number or result.
        for (std::size_t r = 0; r < day.rows; ++r, ++tests) {
            const std::string_view serialNo =
                serial ? TextAt(*serial, r, serialBuffer) : std::string_view();
            Row row;
            if (result && !result->null[r]) {
                row.result = std::string(TextAt(*result, r, resultBuffer));
                // A row passes only when its result text equals passText exactly; a Null result
                // leaves `result` nullopt and `passed` false.
                row.passed = *row.result == query.passText;
                texts.Add(*row.result, row.passed);
            }
            row.testTime = TestTimeAt(time, r);
            const std::optional<int> t = TimesAt(times, r);
            auto found = units.find(serialNo);
            if (found == units.end())
                found = units.emplace(std::string(serialNo), Tracked{}).first;
            Tracked& unit = found->second;
            const UnitAttempts::Taken taken =
                unit.attempts.Observe({date, t ? *t : kNullTimes, seq++}, row.passed);
            // attempt1 and lowest are copies because the same row may also become the last, which
            // is moved last, after the copies.
            if (taken.attempt1)
                unit.attempt1 = row;
            if (taken.lowest)
                unit.lowest = row;
            if (taken.last)
                unit.last = std::move(row);
        }
    });
    out.tests = tests;
    if (query.resultColumn)
        out.resultTexts = texts.Finish();
    // [TestTime] is shown where the log databases have it; its absence is no error.
    std::erase_if(out.missingColumns,
                  [](const std::string& name) { return SameName(name, kTestTime); });

    // firstUntil that is no date gives no upper bound; a `since` that is no date gives 0, so no
    // lower bound.
    const std::optional<std::uint32_t> cohortTo =
        query.firstTested ? DateNumber(query.firstUntil) : std::nullopt;
    const std::uint32_t cohortFrom = DateNumber(query.since).value_or(0);
    std::vector<std::pair<TestKey, UnitResult>> listed;
    for (auto& [serialNo, unit] : units) {
        const UnitAttempts& a = unit.attempts;
        // With since 20240101 and firstUntil 20240131, a unit whose attempt 1 lies on 20240205, or
        // that is no cohort unit, is left out.
        if (query.firstTested && (!a.cohort || a.attempt1.date < cohortFrom ||
                                  (cohortTo && a.attempt1.date > *cohortTo)))
            continue;
        if (query.failedFirst && (!a.cohort || a.attempt1Passed))
            continue;
        // A unit outside the cohort has no attempt 1, so its lowest row stands as its first test.
        const Row& first = a.cohort ? unit.attempt1 : unit.lowest;
        UnitResult u;
        u.serialNo = serialNo;
        u.firstDate = DateText(a.First().date);
        u.firstTestTime = first.testTime;
        u.tests = a.tests;
        // firstAttempt stays nullopt when every row of the unit had kNullTimes.
        if (a.minTimes != kNullTimes)
            u.firstAttempt = a.minTimes;
        u.lastDate = DateText(a.last.date);
        u.lastTestTime = unit.last.testTime;
        // Without a result column all four result fields stay nullopt.
        if (query.resultColumn) {
            u.firstResult = first.result;
            u.firstPassed = first.passed;
            u.lastResult = unit.last.result;
            u.lastPassed = unit.last.passed;
        }
        u.cohort = a.cohort;
        listed.push_back({a.First(), std::move(u)});
    }
    // The map's order is unspecified, so units are sorted by their first test's log date, then by
    // seq, its place in reading order.
    std::sort(listed.begin(), listed.end(), [](const auto& x, const auto& y) {
        return std::tie(x.first.date, x.first.seq) < std::tie(y.first.date, y.first.seq);
    });
    for (auto& entry : listed)
        out.units.push_back(std::move(entry.second));
    return out;
}

std::string ShownLogPath(const LogDay& day) {
    // Turns the stations' composed path into the path as found on disk.
    return platform::MapToOsPath(day.path);
}

std::string UnknownProgramError(const PeriodRead& report, std::string_view tp) {
    // programKnown is nullopt when KnowsProgram could not tell, which gives the third message.
    if (report.programKnown == true)
        return "";
    // tp is passed through ValidUtf8 before it is put into the message.
    const std::string name = platform::ValidUtf8(tp);
    if (report.programKnown == false)
        return "the station has no test program \"" + name + "\"";
    return "test program \"" + name +
           "\" has no program file or log folder, and the user database cannot be read";
}

} // namespace atsreport::station
