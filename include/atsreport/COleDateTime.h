// COleDateTime: a date and time held as an OLE automation date.
//
// The value is days since 1899-12-30 00:00; the fraction is the time of day. Before that day the
// integer part counts days backwards while the fraction still runs forward from midnight, so
// -1.25 is 1899-12-29 06:00. Components are rounded to the nearest second. Valid dates lie
// between the years 100 and 9999; outside them the status is invalid.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>

class ATSREPORT_API COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(double oleDate);
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    DateTimeStatus GetStatus() const { return status_; }
    void SetStatus(DateTimeStatus status) { status_ = status; }
    double m_dt = 0.0;

    // Returns 0 on success; an impossible date leaves the value invalid and returns 1.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    // Components; -1 (as the framework answers) when the value is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday
    int GetDayOfYear() const;

    // strftime-style text of the components; "" when not valid.
    CString Format(const char* format) const;

    operator double() const { return m_dt; }
    friend bool operator==(const COleDateTime& a, const COleDateTime& b) {
        return a.status_ == b.status_ && a.m_dt == b.m_dt;
    }

private:
    DateTimeStatus status_ = valid;
};
