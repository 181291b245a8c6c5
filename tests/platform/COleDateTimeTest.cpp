#include <atsreport/COleDateTime.h>

#include <gtest/gtest.h>

namespace {

struct DateCase {
    double ole;
    int year, month, day, hour, minute, second;
};

// Expected components computed independently (calendar arithmetic from 1899-12-30).
const DateCase kDates[] = {
    {0.0, 1899, 12, 30, 0, 0, 0},
    {1.0, 1899, 12, 31, 0, 0, 0},
    {2.5, 1900, 1, 1, 12, 0, 0},
    {-1.25, 1899, 12, 29, 6, 0, 0}, // before the epoch the time still runs forward
    {-0.5, 1899, 12, 30, 12, 0, 0},
    {-36522.25, 1800, 1, 1, 6, 0, 0},
    {60.0, 1900, 2, 28, 0, 0, 0}, // 1900 is no leap year
    {61.0, 1900, 3, 1, 0, 0, 0},
    {43890.75, 2020, 2, 29, 18, 0, 0}, // a leap day
    {45352.5, 2024, 3, 1, 12, 0, 0},
    {36526.999999, 2000, 1, 2, 0, 0, 0}, // rounds to the next second, past midnight
    {45351.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0, 2024, 2, 29, 13, 14, 15},
    {-657434.0, 100, 1, 1, 0, 0, 0},
    {2958465.0, 9999, 12, 31, 0, 0, 0},
};

TEST(COleDateTime, ComponentsOfOleDates) {
    for (const DateCase& c : kDates) {
        COleDateTime t(c.ole);
        SCOPED_TRACE(c.ole);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(t.GetYear(), c.year);
        EXPECT_EQ(t.GetMonth(), c.month);
        EXPECT_EQ(t.GetDay(), c.day);
        EXPECT_EQ(t.GetHour(), c.hour);
        EXPECT_EQ(t.GetMinute(), c.minute);
        EXPECT_EQ(t.GetSecond(), c.second);
    }
}

TEST(COleDateTime, BuildingFromComponentsRoundTrips) {
    for (const DateCase& c : kDates) {
        if (c.ole == 36526.999999 || c.ole == -0.5)
            continue; // not the canonical value of its components
        COleDateTime t(c.year, c.month, c.day, c.hour, c.minute, c.second);
        SCOPED_TRACE(c.ole);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
        EXPECT_NEAR(t.m_dt, c.ole, 1e-9);
    }
}

TEST(COleDateTime, InvalidAndNullValues) {
    EXPECT_EQ(COleDateTime(2023, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2024, 13, 1, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2024, 1, 1, 24, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(-700000.0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(3e6).GetYear(), -1);
    COleDateTime n(100.0);
    n.SetStatus(COleDateTime::null);
    EXPECT_EQ(n.GetYear(), -1);
    EXPECT_EQ(n.Format("%Y"), "");
}

TEST(COleDateTime, FormatsItsComponents) {
    EXPECT_EQ(COleDateTime(-1.25).Format("%Y-%m-%d %H:%M:%S"), "1899-12-29 06:00:00");
    EXPECT_EQ(COleDateTime(43890.75).Format("%Y-%m-%d %H:%M:%S"), "2020-02-29 18:00:00");
    EXPECT_EQ(COleDateTime(45352.5).GetDayOfWeek(), 6); // 2024-03-01 was a Friday
    EXPECT_EQ(COleDateTime(43890.0).GetDayOfYear(), 60);
}

} // namespace
