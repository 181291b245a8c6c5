/*
 * Date arithmetic on "YYYYMMDD" text through std::chrono day counts: text is parsed by DayOf,
 * shifted and written back by YmdOf. Group labels and bounds for days, ISO weeks and months use
 * the same helpers. GroupDays walks an ascending list of days and starts a new group whenever the
 * label changes.
 */
#include "station/Calendar.h"

#include <chrono>
#include <cstdio>

namespace atsreport::station {

namespace {

using std::chrono::sys_days;

// Non-digit characters are not rejected here, and reading stops at the end of the text; only
// DayNumber checks its input first.
int Digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count && i < text.size(); ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// No validation happens here; the callers' input must already be a valid date.
sys_days DayOf(std::string_view ymd) {
    return sys_days(std::chrono::year(Digits(ymd, 0, 4)) /
                    std::chrono::month(static_cast<unsigned>(Digits(ymd, 4, 2))) /
                    std::chrono::day(static_cast<unsigned>(Digits(ymd, 6, 2))));
}

std::string YmdOf(sys_days day) {
    const std::chrono::year_month_day ymd(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

// c_encoding counts Sunday as 0, so Monday steps back 0 days and Sunday steps back (0+6)%7 = 6.
sys_days MondayOf(sys_days day) {
    const std::chrono::weekday wd(day);
    return day - std::chrono::days((wd.c_encoding() + 6) % 7);
}

} // namespace

std::optional<long> DayNumber(std::string_view ymd) {
    if (ymd.size() != 8 || ymd.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::chrono::year_month_day day{
        std::chrono::year(Digits(ymd, 0, 4)),
        std::chrono::month(static_cast<unsigned>(Digits(ymd, 4, 2))),
        std::chrono::day(static_cast<unsigned>(Digits(ymd, 6, 2)))};
    // Rejects digit strings that name no day, such as a 30th of February.
    if (!day.ok())
        return std::nullopt;
    return sys_days(day).time_since_epoch().count();
}

std::string AddDays(std::string_view ymd, int days) {
    return YmdOf(DayOf(ymd) + std::chrono::days(days));
}

DayWindow TrailingDays(std::string_view last, int days) {
    // For 7 days ending 20240310 the window starts at AddDays(last, -6), which is 20240304.
    return {AddDays(last, 1 - days), std::string(last)};
}

std::optional<Grouping> GroupingNamed(std::string_view name) {
    if (name == "day")
        return Grouping::Day;
    if (name == "week")
        return Grouping::IsoWeek;
    if (name == "month")
        return Grouping::Month;
    return std::nullopt;
}

std::string GroupLabel(std::string_view ymd, Grouping grouping) {
    const std::string y(ymd.substr(0, 4)), m(ymd.substr(4, 2));
    switch (grouping) {
    case Grouping::Month:
        return y + "-" + m;
    case Grouping::IsoWeek: {
        // The ISO week is the one that holds its Thursday, and so is its year.
        using namespace std::chrono;
        // Worked example: 20241230 is a Monday, its Thursday is 20250102, and that Thursday is 1
        // day after January 1. Then 1/7 = 0, plus 1 gives week 1, so the label is "2025-W01".
        const sys_days thursday = MondayOf(DayOf(ymd)) + days(3);
        const year_month_day t(thursday);
        const int week =
            static_cast<int>((thursday - sys_days(t.year() / January / 1)).count() / 7) + 1;
        char text[32];
        std::snprintf(text, sizeof text, "%04d-W%02d", static_cast<int>(t.year()), week);
        return text;
    }
    // The Day case leaves the switch and takes the full-date label below.
    case Grouping::Day:
        break;
    }
    return y + "-" + m + "-" + std::string(ymd.substr(6, 2));
}

DayWindow GroupBounds(std::string_view ymd, Grouping grouping) {
    using namespace std::chrono;
    switch (grouping) {
    case Grouping::IsoWeek: {
        const sys_days monday = MondayOf(DayOf(ymd));
        return {YmdOf(monday), YmdOf(monday + days(6))};
    }
    case Grouping::Month: {
        const year_month_day d(DayOf(ymd));
        // last is the month's final day, including February 29 in a leap year.
        return {YmdOf(sys_days(d.year() / d.month() / 1)),
                YmdOf(sys_days(d.year() / d.month() / last))};
    }
    case Grouping::Day:
        break;
    }
    return {std::string(ymd), std::string(ymd)};
}

std::vector<DayGroup> GroupDays(const std::vector<std::string>& days, Grouping grouping,
                                std::string_view since, std::string_view until) {
    std::vector<DayGroup> groups;
    for (std::size_t i = 0; i < days.size(); ++i) {
        std::string label = GroupLabel(days[i], grouping);
        // Only neighbouring days with the same label merge, which is why the days must be
        // ascending.
        if (groups.empty() || groups.back().label != label) {
            const DayWindow span = GroupBounds(days[i], grouping);
            // Plain string comparison is enough for same-length YYYYMMDD text. With since
            // 20240306, the week of 20240306 starts 20240304, so that group is partial.
            const bool partial =
                (!since.empty() && span.since < since) || (!until.empty() && span.until > until);
            // The count starts at 0 and the lines below raise it, including for this first day.
            groups.push_back({std::move(label), days[i], days[i], i, 0, partial});
        }
        groups.back().to = days[i];
        ++groups.back().count;
    }
    return groups;
}

} // namespace atsreport::station
