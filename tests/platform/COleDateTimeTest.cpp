#include <atsreport/COleDateTime.h>

#include "platform/DateParts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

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

// The millisecond split clients with fractions of a second use, and its Unix time: the wall-clock
// time of the date read as UTC.
TEST(JetDates, ToTheMillisecondAndUnixTime) {
    const struct {
        double days;
        const char* text; // YYYY-MM-DD HH:MM:SS.mmm; nullptr outside the years 100..9999
        long long unixMs;
    } cases[] = {
        {25569.0, "1970-01-01 00:00:00.000", 0},
        {25569.5, "1970-01-01 12:00:00.000", 43200000},
        {45352.0 + 1.5 / 86400, "2024-03-01 00:00:01.500", 1709251201500},
        {45352.99999999999, "2024-03-02 00:00:00.000", 1709337600000}, // rounds into the next day
        {-1.25, "1899-12-29 06:00:00.000", -2209226400000},            // the fraction runs forward
        {-657434.0, "0100-01-01 00:00:00.000", -59011459200000},
        {-657434.5, nullptr, 0},
        {2958466.0, nullptr, 0},
        {std::numeric_limits<double>::quiet_NaN(), nullptr, 0},
    };
    for (const auto& c : cases) {
        platform::JetTime t{};
        ASSERT_EQ(platform::SplitJetDate(c.days, t), c.text != nullptr) << c.days;
        if (!c.text)
            continue;
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.parts.year,
                      t.parts.month, t.parts.day, t.parts.hour, t.parts.minute, t.parts.second,
                      t.millisecond);
        EXPECT_STREQ(text, c.text) << c.days;
        EXPECT_EQ(t.unixMs, c.unixMs) << c.days;
    }
}
