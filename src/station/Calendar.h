// The calendar the figures are grouped and windowed by: log days as "YYYYMMDD" (IsYmdDate), ISO
// weeks from Monday, calendar months. One place for every client, so a week or a 30-day window
// means the same on every page, table and frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::station {

// Days since 1970-01-01 of a "YYYYMMDD" naming a calendar day; nothing for any other text.
std::optional<long> DayNumber(std::string_view ymd);

// The day `days` after (before, when negative) a valid "YYYYMMDD".
std::string AddDays(std::string_view ymd, int days);

// The days that end on `last` and reach `days` back: the first is AddDays(last, 1 - days).
struct DayWindow {
    std::string since, until; // "YYYYMMDD", both included
    bool Holds(std::string_view ymd) const { return ymd >= since && ymd <= until; }
};
DayWindow TrailingDays(std::string_view last, int days);

enum class Grouping { Day, IsoWeek, Month };
// "day", "week" or "month"; nothing for any other text.
std::optional<Grouping> GroupingNamed(std::string_view name);

// The group a valid "YYYYMMDD" belongs to, as people read it: "2024-03-05", "2024-W10" (the
// ISO week, with the ISO year, which may differ from the day's at the turn of a year),
// "2024-03".
std::string GroupLabel(std::string_view ymd, Grouping grouping);

// First and last day of the group that holds the day.
DayWindow GroupBounds(std::string_view ymd, Grouping grouping);

// Consecutive days of one group, in the order given.
struct DayGroup {
    std::string label;
    std::string from, to;  // the first and last of the days given that fall in it
    std::size_t first = 0; // index of its first day in the list given
    std::size_t count = 0; // days of the list in it
    bool partial = false;  // the group reaches beyond the period: its figures cover part of it
};

// The days (ascending "YYYYMMDD") in groups. A group is partial when its calendar span reaches
// outside [since, until] (an empty bound is open).
std::vector<DayGroup> GroupDays(const std::vector<std::string>& days, Grouping grouping,
                                std::string_view since = {}, std::string_view until = {});

} // namespace atsreport::station
