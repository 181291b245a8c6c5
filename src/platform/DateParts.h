// A date's components from one split of its value. Each COleDateTime getter splits the whole
// value again; a caller that needs several at once (a date printed on every row of a table)
// splits once here.
#pragma once

#include <atsreport/COleDateTime.h>

namespace platform {

struct DateParts {
    int year, month, day, hour, minute, second;
    int dayOfWeek; // 1 = Sunday
    int dayOfYear;
    long long unixSeconds; // the rounded value as seconds since 1970-01-01 00:00:00
};

// False when the date is not valid, where the getters answer -1.
bool SplitDate(const COleDateTime& date, DateParts& out);

// A Jet date's stored value (days since 1899-12-30; before that day the day counts backwards
// while the fraction still runs forward) to the millisecond, for clients that keep fractions of a
// second: the fraction without its sign, rounded to the nearest millisecond, is the time of day
// (COleDateTime rounds to the second, as the framework does). `unixMs` is the same wall-clock time
// read as UTC, in milliseconds since 1970-01-01 00:00. False outside the years 100 to 9999.
struct JetTime {
    DateParts parts;
    int millisecond;
    long long unixMs;
};
bool SplitJetDate(double days, JetTime& out);

} // namespace platform
