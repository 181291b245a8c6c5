#include "station/Report.h"

#include "db/Collation.h"
#include "platform/Utf8.h"
#include "station/Programs.h"

#include <algorithm>
#include <charconv>

namespace atsreport::station {
namespace {

constexpr std::string_view kSerialNo = "SerialNo";
constexpr std::string_view kRetestTimes = "RetestTimes";

// Column names are matched as the engine matches them.
bool SameName(std::string_view a, std::string_view b) {
    return db::EqualNoCase(a, b);
}

const HeaderColumn* Find(const HeaderDay& day, std::string_view name) {
    for (const HeaderColumn& column : day.columns)
        if (SameName(column.name, name))
            return &column;
    return nullptr;
}

// The value's text as DllGetHeaderVarValue formats it; text columns hand theirs over without a
// copy.
std::string_view TextAt(const HeaderColumn& column, std::size_t row, std::string& buffer) {
    if (column.kind == ValueKind::Text)
        return column.null[row] ? std::string_view() : std::string_view(column.str[row]);
    buffer = column.Text(row);
    return buffer;
}

// A float as the decimal it is shown as, not the binary fraction it holds (12.001f, not
// 12.0010004043579).
double ShownFloat(float value) {
    char text[32];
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

int TimesAt(const HeaderColumn* column, std::size_t row) {
    if (column == nullptr)
        return 0;
    const std::optional<double> times = NumberAt(*column, row);
    return times ? static_cast<int>(*times) : 0;
}

// Feeds one log database's rows.
void FeedDay(ReportAccumulator& acc, const ReportSpec& spec, const HeaderDay& day) {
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
        if (result)
            resultText = TextAt(*result, row, resultBuffer);
        for (std::size_t i = 0; i < vars.size(); ++i)
            values[i] = vars[i] ? NumberAt(*vars[i], row) : std::nullopt;
        acc.AddTest(serialNo, TimesAt(times, row), resultText, values);
    }
}

} // namespace

Report ComputeReport(const Station& station, std::string_view tp, const ReportQuery& query) {
    HeaderQuery headers{
        query.since, query.until, {std::string(kSerialNo), std::string(kRetestTimes)}};
    if (query.spec.resultColumn)
        headers.columns.push_back(*query.spec.resultColumn);
    for (const ReportVar& var : query.spec.vars)
        headers.columns.push_back(var.name);

    Report report;
    ReportAccumulator acc(query.spec);
    HeaderScan scan = ScanHeaderRows(station, tp, headers, [&](const HeaderDay& day) {
        if (!day.error.empty())
            return;
        const std::optional<std::uint32_t> date = DateNumber(day.day.datePart);
        acc.BeginDay(date.value_or(0));
        FeedDay(acc, query.spec, day);
    });
    report.figures = acc.Finish();

    bool anyRead = false;
    std::vector<std::string> asked(headers.columns.begin() + 2, headers.columns.end());
    std::vector<bool> seen(asked.size(), false);
    for (const HeaderScan::Day& day : scan.days) {
        if (!day.error.empty()) {
            report.unreadable.push_back({day.day, day.error});
            continue;
        }
        anyRead = true;
        for (std::size_t i = 0; i < asked.size(); ++i)
            for (const std::string& name : day.columns)
                seen[i] = seen[i] || SameName(name, asked[i]);
    }
    // With nothing read there is no table to hold a column: an empty period is no error.
    for (std::size_t i = 0; anyRead && i < asked.size(); ++i)
        if (!seen[i] && std::find(report.missingColumns.begin(), report.missingColumns.end(),
                                  asked[i]) == report.missingColumns.end())
            report.missingColumns.push_back(asked[i]);
    report.notDates = std::move(scan.notDates);
    report.messages = std::move(scan.messages);
    if (scan.days.empty() && report.notDates.empty())
        report.programKnown = KnowsProgram(station, tp, report.messages);
    return report;
}

std::string UnknownProgramError(const Report& report, std::string_view tp) {
    if (report.programKnown == true)
        return "";
    const std::string name = platform::ValidUtf8(tp);
    if (report.programKnown == false)
        return "the station has no test program \"" + name + "\"";
    return "test program \"" + name +
           "\" has no program file or log folder, and the user database cannot be read";
}

} // namespace atsreport::station
