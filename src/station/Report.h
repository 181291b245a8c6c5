// A test program's report over a period, read from its log databases: the figures of
// station/ReportFigures.h and what kept files out of them. The one computation behind the tool's
// report (table, JSON, page) and the Python module's.
#pragma once

#include "station/Headers.h"
#include "station/ReportFigures.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::station {

struct ReportQuery {
    std::string since; // "YYYYMMDD" or "" (inclusive, by the log database's date)
    std::string until;
    ReportSpec spec;
    unsigned jobs = 1; // log databases read at once (HeaderQuery::jobs; 0: one per core)
    HeaderDayCache* cache = nullptr; // as HeaderQuery::cache
};

struct UnreadableLog {
    LogDay day;
    std::string error;
    std::string file; // the log database as found on disk (ShownLogPath)
};

// A date as ISO 8601 ("2024-03-01T08:00:00"); nullopt for one that is no valid date.
std::optional<std::string> IsoDateTime(double oleDate);
// [TestTime] at a row: ISO 8601 for a date column, else its text; nullopt for Null or no column.
std::optional<std::string> TestTimeAt(const HeaderColumn* column, std::size_t row);

// A log database as the user finds it on disk, not in the stations' composed form.
std::string ShownLogPath(const LogDay& day);

// What reading a period's log databases met, apart from the figures.
struct PeriodRead {
    std::vector<UnreadableLog> unreadable;   // log databases of the period that could not be read
    std::vector<LogDay> notDates;            // log databases whose date part is no date: left out
    std::vector<std::string> missingColumns; // asked for, in no log database read (as asked)
    Messages messages;                       // what the library showed while reading
    // Whether the station knows the program (KnowsProgram); asked only when the period had no
    // log database, so a program with logs is known without reading the user database.
    std::optional<bool> programKnown = true;
};

struct Report : PeriodRead {
    ReportFigures figures; // from the log databases read whole
};

// Why the answer for tp is not made because its program is unknown; "" when it is known.
std::string UnknownProgramError(const PeriodRead& read, std::string_view tp);

// Reads [HeadInfoSet] of every log database of tp in the period once, one day at a time, and
// computes the report's figures. Memory: one day's columns plus the figures' per-unit entries.
Report ComputeReport(const Station& station, std::string_view tp, const ReportQuery& query);

// ---- the units of a period, one row each ----

struct UnitQuery {
    std::string since; // the period, as ReportQuery's; with firstTested, `since` is its start
    std::string until;
    // The cohort whose attempt 1 lies in [since, firstUntil] (YYYYMMDD): only its units are
    // listed, their later tests seen up to `until`.
    bool firstTested = false;
    std::string firstUntil;
    std::optional<std::string> resultColumn;
    std::string passText;
    bool failedFirst = false; // only cohort units whose attempt 1 failed (needs resultColumn)
    unsigned jobs = 1;        // as ReportQuery's
    HeaderDayCache* cache = nullptr;
};

// One unit tested in the period. Its first test is attempt 1 for a cohort unit, else its lowest
// row (ReportFigures.h); its last test the highest.
struct UnitResult {
    std::string serialNo;
    std::string firstDate;                    // YYYYMMDD
    std::optional<std::string> firstTestTime; // [TestTime] of that row (ISO 8601), nullopt: Null
                                              // or no such column
    std::uint64_t tests = 0;
    std::optional<int> firstAttempt;        // the lowest [RetestTimes] seen
    std::optional<std::string> firstResult; // the result column's text (nullopt: Null, no column)
    std::optional<bool> firstPassed;        // with a result column
    std::string lastDate;
    std::optional<std::string> lastTestTime;
    std::optional<std::string> lastResult;
    std::optional<bool> lastPassed;
    bool cohort = false;
};

struct UnitResults : PeriodRead {
    std::vector<UnitResult> units; // by their first test (log date, then row order)
    std::uint64_t tests = 0;       // rows read
    ResultTexts resultTexts;       // with a result column
};

UnitResults ComputeUnitResults(const Station& station, std::string_view tp, const UnitQuery& query);

} // namespace atsreport::station
