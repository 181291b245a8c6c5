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

} // namespace platform
