// The report's figures from header rows fed one at a time: units, the cohort by attempt, yields,
// days, variables and the retested units.
#include "station/ReportFigures.h"
#include "testkit/AllocationProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>

namespace {

using atsreport::station::ReportAccumulator;
using atsreport::station::ReportFigures;
using atsreport::station::ReportSpec;

struct Row {
    std::uint32_t date;
    std::string serialNo;
    std::optional<int> times;            // nullopt: [RetestTimes] Null
    std::optional<std::string> result{}; // nullopt: the row has no result column
    std::vector<std::optional<double>> values{};
};

ReportFigures Figures(const ReportSpec& spec, const std::vector<Row>& rows,
                      const std::vector<std::uint32_t>& emptyDays = {}) {
    ReportAccumulator acc(spec);
    for (std::uint32_t day : emptyDays)
        acc.BeginDay(day);
    for (const Row& row : rows) {
        acc.BeginDay(row.date);
        std::optional<std::string_view> result;
        if (row.result)
            result = *row.result;
        acc.AddTest(row.serialNo, row.times, result, row.values);
    }
    return acc.Finish();
}

ReportSpec WithResult() {
    ReportSpec spec;
    spec.resultColumn = "Result";
    spec.passText = "PASS";
    return spec;
}

// Three days. A fails on day 1, passes its retest on day 2. B passes on day 1. C passes on day 2,
// is tested again on day 3 and fails. D fails twice on day 3 (retest times 1 and 2, fed in reverse
// order). E's only row has no result column: not a pass.
const std::vector<Row> kStation = {
    {20240301, "A", 1, "FAIL"}, {20240301, "B", 1, "PASS"},       {20240302, "A", 2, "PASS"},
    {20240302, "C", 1, "PASS"}, {20240303, "C", 2, "FAIL"},       {20240303, "D", 2, "FAIL"},
    {20240303, "D", 1, "FAIL"}, {20240303, "E", 1, std::nullopt},
};

TEST(ReportFigures, YieldByAttempt) {
    const ReportFigures f = Figures(WithResult(), kStation);
    EXPECT_EQ(f.units, 5u);
    EXPECT_EQ(f.tests, 8u);
    EXPECT_EQ(f.firstTested, 5u);
    EXPECT_EQ(f.carriedIn, 0u);
    EXPECT_EQ(f.retestedUnits, 3u); // A, C, D
    EXPECT_EQ(f.firstPass, 2u);     // B, C
    EXPECT_EQ(f.secondPass, 3u);    // A (attempt 2), B, C
    EXPECT_EQ(f.finalPass, 2u);     // A, B; C failed its last test
    EXPECT_EQ(f.carriedInPassed, 0u);
    ASSERT_TRUE(f.firstPassYield && f.secondPassYield && f.finalYield);
    EXPECT_DOUBLE_EQ(*f.firstPassYield, 0.4);
    EXPECT_DOUBLE_EQ(*f.secondPassYield, 0.6);
    EXPECT_DOUBLE_EQ(*f.finalYield, 0.4);

    ASSERT_EQ(f.retested.size(), 3u);
    const std::string expected[][3] = {{"A", "20240301", "20240302"},
                                       {"C", "20240302", "20240303"},
                                       {"D", "20240303", "20240303"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.retested[i].serialNo, expected[i][0]);
        EXPECT_EQ(f.retested[i].firstDate, expected[i][1]);
        EXPECT_EQ(f.retested[i].lastDate, expected[i][2]);
        EXPECT_EQ(f.retested[i].tests, 2u);
        EXPECT_EQ(f.retested[i].firstAttempt, 1);
        EXPECT_TRUE(f.retested[i].cohort);
    }
    EXPECT_EQ(f.retested[0].lastPassed, true);
    EXPECT_EQ(f.retested[1].lastPassed, false);
    // D's rows were fed attempt 2 first: its last test is still attempt 2, by [RetestTimes].
    EXPECT_EQ(f.retested[2].lastPassed, false);
}

TEST(ReportFigures, UnitsFirstTestedBeforeThePeriodAreCarriedIn) {
    // The period 03-24 alone: P's only row is attempt 2 (its attempt 1, a fail, was on the 23rd),
    // Q's row has [RetestTimes] Null, R is tested twice, attempts 3 and 4. None is first tested;
    // S is.
    const ReportFigures f = Figures(WithResult(), {{20240324, "P", 2, "PASS"},
                                                   {20240324, "Q", std::nullopt, "PASS"},
                                                   {20240324, "R", 4, "PASS"},
                                                   {20240324, "R", 3, "FAIL"},
                                                   {20240324, "S", 1, "FAIL"}});
    EXPECT_EQ(f.units, 4u);
    EXPECT_EQ(f.firstTested, 1u);
    EXPECT_EQ(f.carriedIn, 3u);
    EXPECT_EQ(f.firstPass, 0u);
    EXPECT_EQ(f.secondPass, 0u);
    EXPECT_EQ(f.finalPass, 0u);
    EXPECT_EQ(f.carriedInPassed, 3u); // R's last test is attempt 4, fed first
    EXPECT_EQ(f.firstPassYield, 0.0);
    EXPECT_EQ(f.retestedUnits, 0u); // R is carried in
    ASSERT_EQ(f.days.size(), 1u);
    EXPECT_EQ(f.days[0].firstTested, 1u);
    EXPECT_EQ(f.days[0].tests, 5u);
    ASSERT_EQ(f.retested.size(), 1u);
    EXPECT_EQ(f.retested[0].serialNo, "R");
    EXPECT_FALSE(f.retested[0].cohort);
    EXPECT_EQ(f.retested[0].firstAttempt, 3);
    EXPECT_EQ(f.retested[0].lastPassed, true);

    // Only carried-in units: no cohort, no yield rather than a division by zero.
    const ReportFigures carried = Figures(WithResult(), {{20240324, "P", 2, "PASS"}});
    EXPECT_EQ(carried.firstTested, 0u);
    EXPECT_FALSE(carried.firstPassYield);
    EXPECT_FALSE(carried.finalYield);
}

TEST(ReportFigures, AUnitWithSeveralFirstAttemptsCountsOnceOnItsEarliest) {
    // Counted once, on the earliest row of [RetestTimes] 1 by log date then row order.
    const ReportFigures f = Figures(
        WithResult(),
        {{20240302, "U", 1, "PASS"}, {20240301, "U", 1, "FAIL"}, {20240301, "U", 1, "PASS"}});
    EXPECT_EQ(f.firstTested, 1u);
    EXPECT_EQ(f.firstPass, 0u); // the 03-01 fail came first
    ASSERT_EQ(f.days.size(), 2u);
    EXPECT_EQ(f.days[0].firstTested, 1u);
    EXPECT_EQ(f.days[1].firstTested, 0u);
    EXPECT_EQ(f.finalPass, 1u); // the 03-02 row is the last
}

TEST(ReportFigures, ADaysFirstPassDoesNotDependOnThePeriod) {
    // The days' figures of a long period and of each day alone agree on first tested and first
    // pass; second pass and final pass only see retests up to the period's end.
    const std::vector<Row> rows = {{20240301, "A", 1, "FAIL"}, {20240301, "B", 1, "PASS"},
                                   {20240302, "A", 2, "PASS"}, {20240302, "C", 1, "FAIL"},
                                   {20240302, "B", 2, "FAIL"}, {20240303, "C", 2, "FAIL"},
                                   {20240303, "C", 3, "PASS"}, {20240303, "D", 2, "PASS"}};
    const ReportFigures whole = Figures(WithResult(), rows);
    std::uint64_t firstTested = 0;
    for (const auto& day : whole.days) {
        std::vector<Row> alone;
        for (const Row& row : rows)
            if (std::to_string(row.date) == day.date)
                alone.push_back(row);
        const ReportFigures one = Figures(WithResult(), alone);
        SCOPED_TRACE(day.date);
        EXPECT_EQ(one.days[0].firstTested, day.firstTested);
        EXPECT_EQ(one.days[0].firstPass, day.firstPass);
        firstTested += day.firstTested;
    }
    EXPECT_EQ(firstTested, whole.firstTested);
    EXPECT_EQ(whole.firstTested, 3u);        // D is carried in
    EXPECT_EQ(whole.days[0].secondPass, 2u); // A on 03-02, B
    EXPECT_EQ(whole.days[0].finalPass, 1u);  // B failed its last test
    EXPECT_EQ(whole.days[1].finalPass, 1u);  // C passed attempt 3
    EXPECT_EQ(whole.days[1].secondPass, 0u);
    EXPECT_EQ(whole.carriedInPassed, 1u);
}

TEST(ReportFigures, DaysCountTheUnitsWhoseAttemptOneWasThatDay) {
    // An empty log database is a day too, in date order wherever it was fed.
    const ReportFigures f = Figures(WithResult(), kStation, {20240304, 20240228});
    struct Day {
        const char* date;
        std::uint64_t tests, firstTested, retested, firstPass, secondPass, finalPass;
    };
    const Day expected[] = {{"20240228", 0, 0, 0, 0, 0, 0},
                            {"20240301", 2, 2, 1, 1, 2, 2}, // A (retested, passes at last), B
                            {"20240302", 2, 1, 1, 1, 1, 0}, // C (passes first, fails last)
                            {"20240303", 4, 2, 1, 0, 0, 0}, // D, E
                            {"20240304", 0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(f.days.size(), std::size(expected));
    std::uint64_t units = 0;
    for (std::size_t i = 0; i < f.days.size(); ++i) {
        SCOPED_TRACE(expected[i].date);
        EXPECT_EQ(f.days[i].date, expected[i].date);
        EXPECT_EQ(f.days[i].tests, expected[i].tests);
        EXPECT_EQ(f.days[i].firstTested, expected[i].firstTested);
        EXPECT_EQ(f.days[i].retestedUnits, expected[i].retested);
        EXPECT_EQ(f.days[i].firstPass, expected[i].firstPass);
        EXPECT_EQ(f.days[i].secondPass, expected[i].secondPass);
        EXPECT_EQ(f.days[i].finalPass, expected[i].finalPass);
        units += f.days[i].firstTested;
    }
    EXPECT_EQ(units, f.firstTested);
}

TEST(ReportFigures, OrderOfDaysDoesNotMatter) {
    // Days may come in any order; within a day the rows keep theirs.
    std::vector<Row> reversed;
    for (std::uint32_t date : {20240303u, 20240302u, 20240301u})
        for (const Row& row : kStation)
            if (row.date == date)
                reversed.push_back(row);
    const ReportFigures a = Figures(WithResult(), kStation);
    const ReportFigures b = Figures(WithResult(), reversed);
    EXPECT_EQ(a.firstPass, b.firstPass);
    EXPECT_EQ(a.secondPass, b.secondPass);
    EXPECT_EQ(a.finalPass, b.finalPass);
    ASSERT_EQ(a.days.size(), b.days.size());
    for (std::size_t i = 0; i < a.days.size(); ++i) {
        EXPECT_EQ(a.days[i].date, b.days[i].date);
        EXPECT_EQ(a.days[i].firstPass, b.days[i].firstPass);
        EXPECT_EQ(a.days[i].finalPass, b.days[i].finalPass);
    }
}

TEST(ReportFigures, APassingTextNoRowHoldsIsNamedWithTheValuesSeen) {
    using atsreport::station::PassTextWarning;
    ReportSpec spec = WithResult();
    spec.passText = "pass";
    const ReportFigures f = Figures(spec, kStation);
    EXPECT_EQ(PassTextWarning(spec.resultColumn, spec.passText, f.tests, f.resultTexts),
              "no test has Result = \"pass\"; its values are FAIL, PASS");
    const ReportFigures held = Figures(WithResult(), kStation);
    EXPECT_EQ(PassTextWarning(spec.resultColumn, "PASS", held.tests, held.resultTexts), "");
    EXPECT_EQ(PassTextWarning(std::nullopt, "PASS", f.tests, f.resultTexts), "");
    // Many distinct texts: the first few by byte order, and how many more.
    std::vector<Row> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({1, "u" + std::to_string(i), 1, "E" + std::to_string(100 + i)});
    const ReportFigures m = Figures(spec, many);
    const std::string text =
        PassTextWarning(spec.resultColumn, spec.passText, m.tests, m.resultTexts);
    EXPECT_NE(text.find("E100, E101"), std::string::npos) << text;
    EXPECT_NE(text.find(" and 8 more"), std::string::npos) << text;
}

TEST(ReportFigures, ResultComparedExactlyAndAbsentWithoutAResultColumn) {
    // Letter case and surrounding text count; "1" is how a Yes/No column reads.
    ReportSpec spec = WithResult();
    spec.passText = "1";
    const ReportFigures yesNo =
        Figures(spec, {{1, "a", 1, "1"}, {1, "b", 1, "0"}, {1, "c", 1, ""}, {1, "d", 1, " 1"}});
    EXPECT_EQ(yesNo.firstPass, 1u);
    EXPECT_EQ(yesNo.finalPass, 1u);
    spec.passText = "PASS";
    EXPECT_EQ(Figures(spec, {{1, "a", 1, "pass"}}).firstPass, 0u);

    const ReportFigures none = Figures(ReportSpec{}, kStation);
    EXPECT_EQ(none.units, 5u);
    EXPECT_EQ(none.firstTested, 5u);
    EXPECT_FALSE(none.firstPass);
    EXPECT_FALSE(none.secondPass);
    EXPECT_FALSE(none.finalPass);
    EXPECT_FALSE(none.carriedInPassed);
    EXPECT_FALSE(none.firstPassYield);
    EXPECT_FALSE(none.days[0].firstPass);

    const ReportFigures empty = Figures(WithResult(), {});
    EXPECT_EQ(empty.units, 0u);
    EXPECT_EQ(empty.firstPass, 0u);
    EXPECT_FALSE(empty.firstPassYield); // no unit: no yield rather than a division by zero
}

TEST(ReportFigures, SerialNumbersAreExactText) {
    const ReportFigures f = Figures(
        ReportSpec{}, {{1, "PSU1", 1}, {1, "psu1", 1}, {1, "PSU1 ", 1}, {1, "", 1}, {2, "", 2}});
    EXPECT_EQ(f.units, 4u);
    EXPECT_EQ(f.retestedUnits, 1u);
    ASSERT_EQ(f.retested.size(), 1u);
    EXPECT_EQ(f.retested[0].serialNo, "");
}

TEST(ReportFigures, VariableStatistics) {
    ReportSpec spec;
    spec.vars = {{"Vout", 3.0, 7.0}, {"Iout", std::nullopt, std::nullopt}};
    std::vector<Row> rows;
    int i = 0;
    for (double v : {2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0})
        rows.push_back({1, "u" + std::to_string(i++), 1, std::nullopt, {v, std::nullopt}});
    rows.push_back({1, "x", 1, std::nullopt, {std::nullopt, 1.5}});
    rows.push_back({1, "y", 1, std::nullopt, {std::nan(""), std::nullopt}});
    rows.push_back({1, "z", 1, std::nullopt, {}}); // a log database without these columns
    const ReportFigures f = Figures(spec, rows);
    ASSERT_EQ(f.vars.size(), 2u);
    const auto& vout = f.vars[0];
    EXPECT_EQ(vout.name, "Vout");
    EXPECT_EQ(vout.n, 8u);
    EXPECT_EQ(vout.skipped, 3u);
    EXPECT_DOUBLE_EQ(*vout.mean, 5.0);
    EXPECT_DOUBLE_EQ(*vout.stddev, std::sqrt(32.0 / 7.0));
    EXPECT_EQ(*vout.min, 2.0);
    EXPECT_EQ(*vout.max, 9.0);
    EXPECT_EQ(vout.outOfRange, 2u); // 2 below, 9 above; 7 on the limit is inside
    EXPECT_DOUBLE_EQ(*vout.cp, 4.0 / (6 * *vout.stddev));
    EXPECT_DOUBLE_EQ(*vout.cpk, 2.0 / (3 * *vout.stddev));
    std::uint64_t binned = 0;
    for (const auto& bin : vout.histogram)
        binned += bin.count;
    EXPECT_EQ(binned, 8u);
    EXPECT_LE(vout.histogram.front().from, 2.0);
    EXPECT_GT(vout.histogram.back().to, 9.0);

    const auto& iout = f.vars[1];
    EXPECT_EQ(iout.n, 1u);
    EXPECT_EQ(iout.skipped, 10u);
    EXPECT_EQ(*iout.mean, 1.5);
    EXPECT_FALSE(iout.stddev); // one value: no sample deviation
    EXPECT_FALSE(iout.lo);
    EXPECT_FALSE(iout.outOfRange);
    EXPECT_FALSE(iout.cp);
}

TEST(ReportFigures, NoSpreadOrNoValueLeavesCapabilityOpen) {
    ReportSpec spec;
    spec.vars = {{"V", 0.0, 1.0}};
    const ReportFigures flat = Figures(spec, {{1, "a", 1, {}, {0.5}}, {1, "b", 1, {}, {0.5}}});
    EXPECT_EQ(*flat.vars[0].stddev, 0.0);
    EXPECT_FALSE(flat.vars[0].cp); // not a division by zero
    EXPECT_FALSE(flat.vars[0].cpk);
    const ReportFigures none = Figures(spec, {{1, "a", 1, {}, {std::nullopt}}});
    EXPECT_EQ(none.vars[0].n, 0u);
    EXPECT_FALSE(none.vars[0].mean);
    EXPECT_FALSE(none.vars[0].min);
    EXPECT_EQ(none.vars[0].outOfRange, 0u);
    EXPECT_TRUE(none.vars[0].histogram.empty());
}

TEST(ReportFigures, DeviationStaysAccurateFarFromZero) {
    // Sums of squares would cancel to nothing here; the running deviation does not.
    ReportSpec spec;
    spec.vars = {{"V", std::nullopt, std::nullopt}};
    std::vector<Row> rows;
    for (double d : {4.0, 7.0, 13.0, 16.0})
        rows.push_back({1, "u", 1, {}, {1e9 + d}});
    const ReportFigures f = Figures(spec, rows);
    EXPECT_DOUBLE_EQ(*f.vars[0].mean, 1e9 + 10);
    EXPECT_NEAR(*f.vars[0].stddev, std::sqrt(30.0), 1e-6);
}

TEST(ReportFigures, ManyUnitsAreEachFoundAgain) {
    // Tens of thousands of units, past many doublings of the lookup table and many chunks of
    // entries, some serial numbers too long for a string's inline room: every row of a unit must
    // reach that unit's entry, whichever order they come in. A std::map counts alongside.
    std::map<std::string, std::uint64_t> tests;
    ReportAccumulator acc(ReportSpec{});
    constexpr int kUnits = 40000;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < kUnits; ++k) {
            const int u = round == 1 ? kUnits - 1 - k : (k * 7919) % kUnits;
            if (round > 0 && u % (round + 2) != 0)
                continue; // a third of the units come twice, some three times
            const std::string sn =
                u % 5 == 0 ? "a serial number longer than inline room " + std::to_string(u)
                           : "SN" + std::to_string(u);
            ++tests[sn];
            acc.BeginDay(20240301 + static_cast<std::uint32_t>(round));
            acc.AddTest(sn, round + 1, std::nullopt, {});
        }
    const ReportFigures f = acc.Finish();
    EXPECT_EQ(f.units, tests.size());
    EXPECT_EQ(f.tests,
              std::accumulate(tests.begin(), tests.end(), std::uint64_t{0},
                              [](std::uint64_t n, const auto& t) { return n + t.second; }));
    std::vector<std::pair<std::string, std::uint64_t>> expected;
    for (const auto& [sn, n] : tests)
        if (n > 1)
            expected.emplace_back(sn, n);
    std::vector<std::pair<std::string, std::uint64_t>> got;
    for (const auto& unit : f.retested)
        got.emplace_back(unit.serialNo, unit.tests);
    EXPECT_EQ(got, expected); // by serial number, with their counts
}

TEST(ReportFigures, RowsOfKnownUnitsAllocateNothing) {
    // Memory grows with units, not rows: once every unit and value range has been seen, a
    // million more rows take no memory at all.
    ReportSpec spec = WithResult();
    spec.vars = {{"V", 11.0, 13.0}};
    ReportAccumulator acc(spec);
    auto feed = [&](int rounds) {
        for (int r = 0; r < rounds; ++r)
            for (int u = 0; u < 100; ++u) {
                acc.BeginDay(20240301 + static_cast<std::uint32_t>(r % 28));
                const std::optional<double> value = 12.0 + (u % 10) * 0.01;
                acc.AddTest("PSU24" + std::to_string(1000 + u), r, u % 3 ? "PASS" : "FAIL",
                            std::span(&value, 1));
            }
    };
    feed(28);
    testkit::ResetLargestAllocation();
    feed(10000);
    // The serial numbers built above fit a string's inline room; only the map could allocate.
    EXPECT_EQ(testkit::LargestAllocation(), 0u);
    EXPECT_EQ(acc.Finish().units, 100u);
}

TEST(ReportFigures, HeaderTextsAsNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.001", 12.001},
        {" 3 ", 3.0},
        {"+4", 4.0},
        {"-0.5", -0.5},
        {"1E-3", 0.001},
        {"1", 1.0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
        {"2024-03-04 09:59:00", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(atsreport::station::ParseHeaderNumber(c.text), c.value);
    }
}

TEST(ReportFigures, DatesAreEightDigitsOfACalendarDay) {
    EXPECT_EQ(atsreport::station::DateNumber("20240229"), 20240229u);
    for (const char* bad :
         {"20230229", "2024030", "202403011", "2024-301", "20241301", "20240100", "2024030a"})
        EXPECT_FALSE(atsreport::station::DateNumber(bad)) << bad;
    EXPECT_EQ(atsreport::station::DateText(20240305), "20240305");
    EXPECT_EQ(atsreport::station::DateText(990101), "00990101");
}

} // namespace
