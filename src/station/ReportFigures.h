// The figures of a test program's report over a period: units, tests, retests, first-pass and
// final yield, per-day counts, statistics of numeric header columns and the retested units.
// Computed once here so that every client (the tool's table, JSON and page, the Python module)
// shows the same numbers.
//
// Definitions. Each [HeadInfoSet] row is one test of the unit named by its serial number (exact
// text). A unit's first test is its row with the lowest (log date, retest times), its last test
// the highest; of equal keys the first fed is the first test and the last fed the last. A unit is
// retested when it has more than one test. A test passed when its result text equals the passing
// text exactly. A day's units are those whose first test was that day, so the days' units add up
// to the total.
//
// Contract: feed rows with AddTest after BeginDay of their log database; days may come in any
// order and a date may be begun again (its rows add up). Memory grows with the number of distinct
// units only (one map entry each), never with the number of rows: the variables keep running
// sums (Welford) and a histogram of fixed size.
#pragma once

#include "station/Histogram.h"

#include <cstdint>
#include <map>
#include <optional>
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
    std::string date;                       // YYYYMMDD
    std::uint64_t tests = 0;                // rows logged that day
    std::uint64_t units = 0;                // units whose first test was that day
    std::uint64_t retestedUnits = 0;        // ... with more than one test in the period
    std::optional<std::uint64_t> firstPass; // ... whose first test passed (with a result column)
    std::optional<std::uint64_t> finalPass; // ... whose last test passed (with a result column)
    std::optional<std::uint64_t> failedFirstRetested; // ... whose first test failed, retested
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
    std::string firstDate; // YYYYMMDD
    std::string lastDate;
};

struct ReportFigures {
    std::uint64_t units = 0;
    std::uint64_t tests = 0;
    std::uint64_t retestedUnits = 0;
    std::optional<std::uint64_t> firstPass, finalPass; // with a result column
    std::optional<double> firstPassYield, finalYield;  // ... and at least one unit
    std::vector<DayFigures> days;                      // in date order
    std::vector<VarFigures> vars;                      // in the order asked
    std::vector<RetestedUnit> retested;                // by first date, then serial number
};

// A header value's text as a number: the whole text (spaces around it aside) in C locale decimal
// or exponent form, finite. Anything else is not a number.
std::optional<double> ParseHeaderNumber(std::string_view text);

class ReportAccumulator {
public:
    explicit ReportAccumulator(ReportSpec spec);

    // Rows fed from now on were logged on date (YYYYMMDD as a number, e.g. 20240305).
    void BeginDay(std::uint32_t date);
    // One test. result: the result column's text, nullopt when the row has no such column.
    // values: one per ReportSpec::vars, nullopt when Null, not a number or absent.
    void AddTest(std::string_view serialNo, int retestTimes, std::optional<std::string_view> result,
                 std::span<const std::optional<double>> values);

    ReportFigures Finish() const;

    // Bytes held per distinct unit (a map node and bucket, before allocator overhead); serial
    // numbers longer than a string's inline room add their length.
    static std::size_t BytesPerUnit();

private:
    struct Unit {
        std::uint32_t firstDate = 0; // YYYYMMDD
        std::uint32_t lastDate = 0;
        std::int32_t firstTimes = 0; // [RetestTimes] of the first test
        std::int32_t lastTimes = 0;
        std::uint32_t tests = 0;
        bool firstPassed = false;
        bool lastPassed = false;
    };
    struct Var {
        std::uint64_t n = 0, skipped = 0, outOfRange = 0;
        double mean = 0, m2 = 0, min = 0, max = 0;
        StreamingHistogram histogram;
    };
    struct Day {
        std::uint64_t tests = 0;
    };

    // Serial numbers are looked up as views, so a row of a known unit allocates nothing.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    ReportSpec spec_;
    std::unordered_map<std::string, Unit, TextHash, std::equal_to<>> units_;
    std::map<std::uint32_t, Day> days_;
    std::vector<Var> vars_;
    Day* day_ = nullptr;            // the day begun last
    std::uint32_t currentDate_ = 0; // its date
    std::uint64_t tests_ = 0;
};

// "YYYYMMDD" of a date number; the number of a "YYYYMMDD" text (nullopt unless IsYmdDate).
std::string DateText(std::uint32_t date);
std::optional<std::uint32_t> DateNumber(std::string_view text);

} // namespace atsreport::station
