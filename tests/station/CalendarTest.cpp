/*
 * Tests the station calendar on day strings of the form YYYYMMDD: the label and calendar bounds of
 * the day, ISO week or month holding a day, trailing windows and day arithmetic, which texts count
 * as real days, the names that pick a grouping, and how listed days are split into groups. Each
 * grouping case is checked for both its label and its bounds.
 */
#include "station/Calendar.h"

#include <gtest/gtest.h>

namespace st = atsreport::station;

namespace {

// One row of the table below: a day and a grouping, the label expected for them, and the first and
// last calendar days of that group.
struct LabelCase {
    const char* day;
    st::Grouping grouping;
    const char* label;
    const char* from; // the group's calendar bounds
    const char* to;
};

// ISO weeks at the turns of years (the week's year is its Thursday's), leap days and months of
// every length.
const LabelCase kLabels[] = {
    {"20240305", st::Grouping::Day, "2024-03-05", "20240305", "20240305"},
    {"20240305", st::Grouping::IsoWeek, "2024-W10", "20240304", "20240310"},
    {"20240101", st::Grouping::IsoWeek, "2024-W01", "20240101", "20240107"},
    {"20210103", st::Grouping::IsoWeek, "2020-W53", "20201228", "20210103"},
    {"20191230", st::Grouping::IsoWeek, "2020-W01", "20191230", "20200105"},
    {"20261231", st::Grouping::IsoWeek, "2026-W53", "20261228", "20270103"},
    {"20240229", st::Grouping::Month, "2024-02", "20240201", "20240229"},
    {"20230215", st::Grouping::Month, "2023-02", "20230201", "20230228"},
    {"20241231", st::Grouping::Month, "2024-12", "20241201", "20241231"},
};

// For example, 20210103 is a Sunday whose week runs from Monday 28 December 2020 and holds
// Thursday 31 December, so the label takes the year 2020 and reads 2020-W53.
TEST(Calendar, GroupsAndTheirBounds) {
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(std::string(c.day) + " " + c.label);
        EXPECT_EQ(st::GroupLabel(c.day, c.grouping), c.label);
        const st::DayWindow bounds = st::GroupBounds(c.day, c.grouping);
        EXPECT_EQ(bounds.since, c.from);
        EXPECT_EQ(bounds.until, c.to);
    }
}

// TrailingDays(end, n) covers n days ending on and including end: 7 days back from 20240301 start
// at 20240224, and n of 1 gives end itself. Holds is inclusive at both bounds.
TEST(Calendar, TrailingWindowsCrossMonthsAndYears) {
    EXPECT_EQ(st::TrailingDays("20240301", 7).since, "20240224");
    EXPECT_EQ(st::TrailingDays("20240301", 30).since, "20240201"); // 2024 is a leap year
    EXPECT_EQ(st::TrailingDays("20240105", 30).since, "20231207");
    EXPECT_EQ(st::TrailingDays("20240105", 1).since, "20240105");
    const st::DayWindow week = st::TrailingDays("20240301", 7);
    EXPECT_TRUE(week.Holds("20240224"));
    EXPECT_TRUE(week.Holds("20240301"));
    EXPECT_FALSE(week.Holds("20240223"));
    EXPECT_FALSE(week.Holds("20240302"));
    EXPECT_EQ(st::AddDays("20231231", 1), "20240101");
    EXPECT_EQ(st::AddDays("20240301", -1), "20240229");
}

// Day 0 is 19700101. Impossible dates, a wrong length, separators and stray characters give no
// value.
TEST(Calendar, DayNumbersOfCalendarDaysOnly) {
    EXPECT_EQ(st::DayNumber("19700101"), 0);
    EXPECT_EQ(st::DayNumber("20240301").value() - st::DayNumber("20240229").value(), 1);
    for (const char* text : {"20240230", "20241301", "2024030", "2024-03-01", "", "2024030x"})
        EXPECT_FALSE(st::DayNumber(text)) << text;
}

// Names are matched exactly, so a capital letter or an empty name picks no grouping.
TEST(Calendar, GroupingNames) {
    EXPECT_EQ(st::GroupingNamed("day"), st::Grouping::Day);
    EXPECT_EQ(st::GroupingNamed("week"), st::Grouping::IsoWeek);
    EXPECT_EQ(st::GroupingNamed("month"), st::Grouping::Month);
    EXPECT_FALSE(st::GroupingNamed("Week"));
    EXPECT_FALSE(st::GroupingNamed(""));
}

// Days with gaps fall into their calendar groups; a group whose span reaches beyond the period
// is partial, the others are not.
TEST(Calendar, DaysInGroupsWithPartialEnds) {
    const std::vector<std::string> days = {"20240229", "20240301", "20240304",
                                           "20240310", "20240311", "20240331"};
    const std::vector<st::DayGroup> weeks =
        st::GroupDays(days, st::Grouping::IsoWeek, "20240229", "20240331");
    // W09 holds 29 February and 1 March, W10 holds the 4th and the 10th, W11 the 11th, W13 the
    // 31st; W12 holds none of the days and makes no group.
    ASSERT_EQ(weeks.size(), 4u);
    EXPECT_EQ(weeks[0].label, "2024-W09");
    EXPECT_EQ(weeks[0].from, "20240229");
    EXPECT_EQ(weeks[0].to, "20240301");
    EXPECT_EQ(weeks[0].first, 0u);
    EXPECT_EQ(weeks[0].count, 2u);
    EXPECT_TRUE(weeks[0].partial); // Monday 26 February lies before the period
    EXPECT_EQ(weeks[1].label, "2024-W10");
    EXPECT_EQ(weeks[1].count, 2u);
    EXPECT_FALSE(weeks[1].partial);
    EXPECT_EQ(weeks[2].label, "2024-W11");
    EXPECT_EQ(weeks[2].first, 4u);
    EXPECT_FALSE(weeks[2].partial);
    EXPECT_EQ(weeks[3].label, "2024-W13");
    EXPECT_FALSE(weeks[3].partial); // 25 to 31 March, wholly in the period
    // Partial means the group's calendar span starts before the period's first day or ends after
    // its last.
    const std::vector<st::DayGroup> endsEarly =
        st::GroupDays(days, st::Grouping::IsoWeek, "20240226", "20240329");
    EXPECT_FALSE(endsEarly.front().partial); // W09 begins on 26 February
    EXPECT_TRUE(endsEarly.back().partial);   // W13 ends after 29 March

    // February holds only the 29th and the period covers all of it; starting the period on the
    // 15th makes February partial.
    const std::vector<st::DayGroup> months =
        st::GroupDays(days, st::Grouping::Month, "20240201", "20240331");
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].count, 1u);
    EXPECT_FALSE(months[0].partial);
    EXPECT_EQ(months[1].count, 5u);
    EXPECT_FALSE(months[1].partial);
    EXPECT_TRUE(st::GroupDays(days, st::Grouping::Month, "20240215", "20240331")[0].partial);
    EXPECT_TRUE(st::GroupDays({}, st::Grouping::Day).empty());
}

} // namespace
