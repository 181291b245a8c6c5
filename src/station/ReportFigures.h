// The figures of a test program's report over a period: units, tests, yield by attempt, per-day
// counts, statistics of numeric header columns and the retested units. Computed once here so that
// every client (the tool's table, JSON and page, the Python module) shows the same numbers.
//
// Definitions. Each [HeadInfoSet] row is one test of the unit named by its serial number (exact
// text); [RetestTimes] is the test's running number for that serial number (1 = the unit's first
// test ever). Rows are ordered by log date, then by the order they were fed ("row order").
// - A unit's attempt 1 is its earliest row whose [RetestTimes] is 1. The units with an attempt 1
//   in the period are the cohort (firstTested); the other units tested in the period were carried
//   in (first tested before it, or [RetestTimes] Null).
// - A unit's last test is its highest row by (log date, [RetestTimes], row order); its first test
//   is attempt 1 for a cohort unit, else its lowest row by the same key.
// - A test passed when its result text equals the passing text exactly.
// - firstPass: cohort units whose attempt 1 passed; secondPass: cohort units with a passing row of
//   attempt 1 or 2; finalPass: cohort units whose last test passed. Yields are over firstTested.
// - A day counts the cohort units whose attempt 1 is in its log database, so the days add up to
//   the total; a day's firstTested and firstPass do not depend on the period, its secondPass,
//   finalPass and retestedUnits only on where the period ends.
//
// Contract: feed rows with AddTest after BeginDay of their log database; days may come in any
// order and a date may be begun again (its rows add up). Memory grows with the number of distinct
// units only (one map entry each), never with the number of rows: the variables keep running
// sums (Welford) and a histogram of fixed size.
#pragma once

#include "station/Histogram.h"

#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace atsreport::station {

// A numeric header column to describe, with the limits its values should stay within, if any.
struct ReportVar {
    std::string name;
    std::optional<double> lo; // lower limit; lo and hi come together
    std::optional<double> hi; // upper limit
};

struct ReportSpec {
    std::optional<std::string> resultColumn; // the column that says whether a test passed
    std::string passText;                    // its text for a pass
    std::vector<ReportVar> vars;
};

struct DayFigures {
    std::string date;                // YYYYMMDD
    std::uint64_t tests = 0;         // rows logged that day
    std::uint64_t firstTested = 0;   // cohort units whose attempt 1 is in that day's database
    std::uint64_t retestedUnits = 0; // ... with more than one test in the period
    // ... whose attempt 1 passed / attempt 1 or 2 passed / last test passed (with a result column)
    std::optional<std::uint64_t> firstPass, secondPass, finalPass;
    std::optional<std::uint64_t> failedFirstRetested; // ... whose attempt 1 failed, retested
};

struct VarFigures {
    std::string name;
    std::uint64_t n = 0;                          // numeric values
    std::uint64_t skipped = 0;                    // rows whose value is Null or not a number
    std::optional<double> mean, stddev, min, max; // stddev: sample (n - 1), n >= 2
    std::optional<double> lo, hi;                 // the limits, when given
    std::optional<std::uint64_t> outOfRange;      // values below lo or above hi
    std::optional<double> cp, cpk;                // with limits and a stddev above 0
    std::vector<HistogramBin> histogram;
};

struct RetestedUnit {
    std::string serialNo;
    std::uint64_t tests = 0;
    std::string firstDate; // YYYYMMDD, of its earliest and latest test in the period
    std::string lastDate;
    std::optional<int> firstAttempt; // the lowest [RetestTimes] seen; nullopt when all are Null
    std::optional<bool> lastPassed;  // with a result column
    bool cohort = false;             // false: carried in
};

// What a result column held over the period: whether any row held the passing text, and the
// distinct other texts (sorted; at most kKept, `more` beyond), so that a passing text no row
// holds can be told apart from a period of failures.
struct ResultTexts {
    static constexpr std::size_t kKept = 12;
    bool passTextSeen = false;
    std::vector<std::string> values;
    std::uint64_t more = 0;
};

class ResultTextCollector {
public:
    void Add(std::string_view text, bool passed);
    ResultTexts Finish() const;

private:
    bool passTextSeen_ = false;
    std::set<std::string, std::less<>> values_;
    std::uint64_t more_ = 0;
};

struct ReportFigures {
    std::uint64_t units = 0;
    std::uint64_t tests = 0;
    std::uint64_t firstTested = 0;   // the cohort
    std::uint64_t carriedIn = 0;     // units - firstTested
    std::uint64_t retestedUnits = 0; // cohort units with more than one test
    // With a result column:
    std::optional<std::uint64_t> firstPass, secondPass, finalPass;
    std::optional<std::uint64_t> carriedInPassed;                      // ... whose last test passed
    std::optional<double> firstPassYield, secondPassYield, finalYield; // ... and a cohort
    std::vector<DayFigures> days;                                      // in date order
    std::vector<VarFigures> vars;                                      // in the order asked
    std::vector<RetestedUnit> retested; // cohort or carried in, by first date, then serial number
    ResultTexts resultTexts;            // with a result column
};

// The warning for a passing text no row of the period holds ("" when some row holds it, or
// without a result column or rows): `no test has Result = "pass"; its values are PASS, FAIL`.
std::string PassTextWarning(const std::optional<std::string>& resultColumn,
                            std::string_view passText, std::uint64_t tests,
                            const ResultTexts& texts);

// Where a unit's tests stand, by attempt: the rows that are its attempt 1, its first and its last
// test. The one place these are decided, for the report's figures and the list of units.
struct TestKey {
    std::uint32_t date = 0; // YYYYMMDD
    std::int32_t times = 0; // [RetestTimes]; kNullTimes for Null
    std::uint32_t seq = 0;  // row order (a period holds fewer than 2^32 rows)
};
inline constexpr std::int32_t kNullTimes = INT32_MIN;

struct UnitAttempts {
    std::uint32_t tests = 0;
    bool cohort = false; // has an attempt 1
    bool attempt1Passed = false, attempt2Passed = false, lowestPassed = false, lastPassed = false;
    TestKey attempt1, lowest, last;     // lowest: by (date, times, seq); its date is the earliest
    std::int32_t minTimes = kNullTimes; // kNullTimes while every [RetestTimes] seen is Null

    // Which of the unit's rows the observed one became.
    struct Taken {
        bool attempt1 = false, lowest = false, last = false;
    };
    Taken Observe(const TestKey& key, bool passed);

    const TestKey& First() const { return cohort ? attempt1 : lowest; }
    bool SecondPassed() const { return cohort && (attempt1Passed || attempt2Passed); }
};

// A header value's text as a number: the whole text (spaces around it aside) in C locale decimal
// or exponent form, finite. Anything else is not a number.
std::optional<double> ParseHeaderNumber(std::string_view text);

class ReportAccumulator {
public:
    explicit ReportAccumulator(ReportSpec spec);

    // Rows fed from now on were logged on date (YYYYMMDD as a number, e.g. 20240305).
    void BeginDay(std::uint32_t date);
    // One test. retestTimes: nullopt when Null or absent. result: the result column's text,
    // nullopt when the row has no such column or the value is Null. values: one per
    // ReportSpec::vars, nullopt when Null, not a number or absent.
    void AddTest(std::string_view serialNo, std::optional<int> retestTimes,
                 std::optional<std::string_view> result,
                 std::span<const std::optional<double>> values);

    ReportFigures Finish() const;

    // Bytes held per distinct unit (its entry and, at most, two slots of the table, before the
    // vector's spare room); serial numbers longer than a string's inline room add their length.
    static std::size_t BytesPerUnit();

private:
    using Unit = UnitAttempts;
    struct Var {
        std::uint64_t n = 0, skipped = 0, outOfRange = 0;
        double mean = 0, m2 = 0, min = 0, max = 0;
        StreamingHistogram histogram;
    };
    struct Day {
        std::uint64_t tests = 0;
    };

    // The units by serial number: entries in chunks, found through an open-addressing table
    // of their indexes, so that a row of a known unit allocates nothing and a lookup touches two
    // cache lines, not a chain of nodes. A chunk's room is taken whole, so an entry never moves
    // as units are added; the table's place for an entry comes from the hash's high bits, which
    // the slot keeps, so the table doubles without reading the entries.
    struct Entry {
        std::string serialNo;
        Unit unit;
    };
    struct Slot {
        std::uint32_t index = 0; // entry + 1; 0: empty
        std::uint32_t hash = 0;  // the hash's high bits: the place, then compared before the text
    };
    static constexpr std::size_t kChunk = 1024;
    Unit& Find(std::string_view serialNo);
    void Grow();
    Entry& EntryAt(std::size_t index) { return chunks_[index / kChunk][index % kChunk]; }

    ReportSpec spec_;
    std::vector<std::vector<Entry>> chunks_; // each of kChunk entries' room
    std::size_t units_ = 0;
    std::vector<Slot> slots_; // a power of two, at most half full
    unsigned slotBits_ = 0;   // log2 of its size
    std::map<std::uint32_t, Day> days_;
    std::vector<Var> vars_;
    Day* day_ = nullptr;            // the day begun last
    std::uint32_t currentDate_ = 0; // its date
    std::uint64_t tests_ = 0;
    std::uint64_t seq_ = 0;
    ResultTextCollector resultTexts_;
};

// "YYYYMMDD" of a date number; the number of a "YYYYMMDD" text (nullopt unless IsYmdDate).
std::string DateText(std::uint32_t date);
std::optional<std::uint32_t> DateNumber(std::string_view text);

} // namespace atsreport::station
