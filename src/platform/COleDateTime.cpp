/*
 * Converts between COleDateTime's stored day number and calendar parts. The number counts days
 * from 1899-12-30, with the time of day as its fraction. SetDateTime checks the parts and builds
 * the number through DaysFromCivil. SplitDate rounds the number to the second and turns it back
 * through CivilFromDays; every getter and Format call it afresh and answer -1 or an empty string
 * for an invalid date. SplitJetDate does the same split to the millisecond. Both directions pass
 * through days since 1970-01-01, and kOleEpoch shifts between the two origins.
 */
#include <atsreport/COleDateTime.h>

#include "platform/DateParts.h"

#include <cmath>
#include <ctime>

namespace {

// Day numbers of 0100-01-01 and 9999-12-31 relative to 1899-12-30.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.999999;
constexpr double kHalfSecond = 1.0 / 172800.0;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days from the civil date to 1970-01-01 (proleptic Gregorian), after H. Hinnant's algorithm.
long DaysFromCivil(long y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls last. For 1970-01-01, y becomes 1969,
    // era 4, yoe 369, doy 306 and doe 135080, and 4 × 146097 + 135080 − 719468 gives 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Inverse of DaysFromCivil: it finds the era, the year within it and the March-based month and
// day, then moves January and February into the next calendar year.
void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long>(yoe) + era * 400 + (m <= 2));
}

// 1899-12-30 as days from 1970-01-01.
const long kOleEpoch = DaysFromCivil(1899, 12, 30);

} // namespace

COleDateTime::COleDateTime(double oleDate) : m_dt(oleDate) {
    // The test is negated so that NaN, which fails every comparison, is also marked invalid.
    if (!(oleDate >= kMinDate && oleDate <= kMaxDate))
        status_ = invalid;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years run 100 to 9999, February has a 29th only in leap years, and seconds stop at 59; any
    // failure zeroes the value, marks it invalid and returns 1.
    bool ok = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
              day <= kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0) && hour >= 0 &&
              hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    if (!ok) {
        m_dt = 0.0;
        status_ = invalid;
        return 1;
    }
    long days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch;
    double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch the day counts backwards but the time of day still counts forwards.
    m_dt = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    status_ = valid;
    return 0;
}

bool platform::SplitDate(const COleDateTime& dt, DateParts& out) {
    const double value = dt.m_dt;
    if (dt.GetStatus() != COleDateTime::valid || !(value >= kMinDate && value <= kMaxDate))
        return false;
    // Round to the nearest second, away from the epoch as the day number runs.
    double date = value + (value >= 0 ? kHalfSecond : -kHalfSecond);
    long days = static_cast<long>(date); // toward zero: the day part
    double frac = std::fabs(date - static_cast<double>(days));
    long secs = static_cast<long>(frac * 86400.0);
    if (secs >= 86400)
        secs = 86399;
    long z = days + kOleEpoch;
    CivilFromDays(z, out.year, out.month, out.day);
    out.hour = static_cast<int>(secs / 3600);
    out.minute = static_cast<int>(secs / 60 % 60);
    out.second = static_cast<int>(secs % 60);
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    out.dayOfWeek = static_cast<int>(((z % 7) + 7 + 4) % 7) + 1;
    out.dayOfYear = static_cast<int>(z - DaysFromCivil(out.year, 1, 1) + 1);
    out.unixSeconds = static_cast<long long>(z) * 86400 + secs;
    return true;
}

bool platform::SplitJetDate(double days, JetTime& out) {
    // Every value of a day from 0100-01-01 to 9999-12-31.
    constexpr double kDayAfterLast = 2958466.0;
    if (!(days >= kMinDate && days < kDayAfterLast))
        return false;
    const double whole = std::trunc(days);
    auto ms = static_cast<long>(std::llround(std::fabs(days - whole) * 86400000.0));
    auto day = static_cast<long>(whole);
    // A fraction that rounds up to a whole day carries into the next day: 0.9999999999 becomes day
    // 1 at 00:00:00.000.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    const long z = day + kOleEpoch;
    DateParts& p = out.parts;
    CivilFromDays(z, p.year, p.month, p.day);
    const long secs = ms / 1000;
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    p.dayOfWeek = static_cast<int>(((z % 7) + 7 + 4) % 7) + 1;
    p.dayOfYear = static_cast<int>(z - DaysFromCivil(p.year, 1, 1) + 1);
    out.millisecond = static_cast<int>(ms % 1000);
    out.unixMs = static_cast<long long>(z) * 86400000 + ms;
    return true;
}

int COleDateTime::GetYear() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.year : -1;
}
int COleDateTime::GetMonth() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.month : -1;
}
int COleDateTime::GetDay() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.day : -1;
}
int COleDateTime::GetHour() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.hour : -1;
}
int COleDateTime::GetMinute() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.minute : -1;
}
int COleDateTime::GetSecond() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.second : -1;
}
int COleDateTime::GetDayOfWeek() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.dayOfWeek : -1;
}
int COleDateTime::GetDayOfYear() const {
    platform::DateParts p;
    return platform::SplitDate(*this, p) ? p.dayOfYear : -1;
}

CString COleDateTime::Format(const char* format) const {
    platform::DateParts p;
    if (!platform::SplitDate(*this, p))
        return CString();
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_wday = p.dayOfWeek - 1;
    tm.tm_yday = p.dayOfYear - 1;
    char buf[256];
    size_t n = std::strftime(buf, sizeof buf, format, &tm);
    // strftime returns 0 when the text does not fit in 256 bytes, and the length constructor then
    // yields an empty string.
    return CString(buf, static_cast<int>(n));
}
