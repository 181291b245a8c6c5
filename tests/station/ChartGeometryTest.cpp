// Nice steps, ticks and scales of the report's charts, and the histogram that bins header values.
#include "station/ChartGeometry.h"
#include "station/Histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <random>
#include <string>

namespace {

using atsreport::station::HistogramBin;
using atsreport::station::NiceStep;
using atsreport::station::StreamingHistogram;

std::string Shortest(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    // The shortest text that reads back as v, as a person expects to see the tick.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, v);
        if (std::strtod(text, nullptr) == v)
            break;
    }
    return text;
}

TEST(ChartGeometry, NiceStepSnapsToOneTwoFiveTimesAPowerOfTen) {
    struct Case {
        double span;
        int count;
        NiceStep step;
    };
    const Case cases[] = {
        {10, 10, {1, 0}},     {1, 10, {1, -1}},
        {0.3, 10, {2, -2}},   {73, 10, {1, 1}},
        {35, 10, {5, 0}},     {1.5e6, 5, {2, 5}},
        {0.0004, 4, {1, -4}}, {0, 10, {1, -1}},
        {-3, 10, {1, -1}},    {std::nan(""), 10, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "span " << c.span << " count " << c.count);
        EXPECT_EQ(atsreport::station::NiceStepFor(c.span, c.count), c.step);
    }
}

TEST(ChartGeometry, TicksReadAsTheDecimalsTheyStandFor) {
    const auto ticks = atsreport::station::Ticks(0, 1, 10).Values();
    ASSERT_EQ(ticks.size(), 11u);
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(Shortest(ticks[i]), i == 10 ? "1" : i == 0 ? "0" : "0." + std::to_string(i));
    // Reversed bounds and a range that does not start on the grid.
    EXPECT_EQ(atsreport::station::Ticks(11.98, 12.07, 5).Values(),
              (std::vector<double>{11.98, 12.0, 12.02, 12.04, 12.06}));
    EXPECT_EQ(atsreport::station::Ticks(7, -7, 3).Values(), (std::vector<double>{-5, 0, 5}));
}

TEST(ChartGeometry, TicksFarFromZeroStayFewAndExact) {
    // A step of 1 near 1e17 cannot be told apart on a double: the ticks become coarser instead of
    // billions of equal values.
    const auto range = atsreport::station::Ticks(1e17, 1e17 + 10, 10);
    EXPECT_LE(range.last - range.first, 2);
    const auto huge = atsreport::station::Ticks(-1.7e308, 1.7e308, 10);
    EXPECT_LE(huge.last - huge.first, 20);
    for (double v : huge.Values())
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ChartGeometry, ScalesMapDomainsAndWidenToNiceTicks) {
    const atsreport::station::LinearScale scale{10, 20, 100, 0};
    EXPECT_DOUBLE_EQ(scale(10), 100);
    EXPECT_DOUBLE_EQ(scale(15), 50);
    EXPECT_DOUBLE_EQ(scale(20), 0);
    EXPECT_DOUBLE_EQ((atsreport::station::LinearScale{5, 5, 0, 40})(5), 20); // empty domain: the middle

    const auto axis = atsreport::station::NiceLinearAxis(3, 97, 5, 0, 200);
    EXPECT_EQ(axis.scale.d0, 0);
    EXPECT_EQ(axis.scale.d1, 100);
    EXPECT_EQ(axis.ticks.Values(), (std::vector<double>{0, 20, 40, 60, 80, 100}));
    // A single value still gets an axis with room around it.
    const auto flat = atsreport::station::NiceLinearAxis(0, 0, 5, 0, 100);
    EXPECT_LT(flat.scale.d0, flat.scale.d1);
}

// Contiguous bins whose counts add up to the values added.
void ExpectWellFormed(const std::vector<HistogramBin>& bins, std::uint64_t n) {
    ASSERT_FALSE(bins.empty());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        EXPECT_LT(bins[i].from, bins[i].to);
        if (i > 0) {
            EXPECT_EQ(bins[i - 1].to, bins[i].from);
        }
        total += bins[i].count;
    }
    EXPECT_EQ(total, n);
}

TEST(Histogram, ValuesOnEdgesBelongToTheBinStartingThere) {
    StreamingHistogram h;
    for (int v = 0; v <= 100; ++v)
        h.Add(v);
    const auto bins = h.Bins(std::nullopt, std::nullopt, 10);
    ExpectWellFormed(bins, 101);
    ASSERT_EQ(bins.size(), 11u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(bins[i].from, 10.0 * static_cast<double>(i));
        EXPECT_EQ(bins[i].count, 10u) << i;
    }
    EXPECT_EQ(bins[10].from, 100);
    EXPECT_EQ(bins[10].count, 1u);
}

TEST(Histogram, CountsMatchABruteForceCountAfterCoarsening) {
    // Values spread over ever wider ranges make the grid coarsen many times; every bin must still
    // count exactly the values inside it. Values within a hair of an edge are left out: which side
    // they fall on is a matter of rounding.
    std::mt19937_64 random(7);
    for (double spread : {1e-6, 0.05, 3.0, 1e4, 1e12}) {
        SCOPED_TRACE(spread);
        std::normal_distribution<double> normal(12.0, spread);
        std::vector<double> values;
        StreamingHistogram h;
        for (int i = 0; i < 20000; ++i) {
            double v = normal(random);
            values.push_back(v);
            h.Add(v);
        }
        const auto bins = h.Bins(std::nullopt, std::nullopt);
        ExpectWellFormed(bins, values.size());
        EXPECT_LE(bins.size(), 40u);
        EXPECT_LE(bins.front().from, *std::min_element(values.begin(), values.end()));
        EXPECT_GT(bins.back().to, *std::max_element(values.begin(), values.end()));
        for (const HistogramBin& bin : bins) {
            const double hair = (bin.to - bin.from) * 1e-9;
            std::uint64_t inside = 0, nearEdge = 0;
            for (double v : values) {
                if (std::fabs(v - bin.from) < hair || std::fabs(v - bin.to) < hair)
                    ++nearEdge;
                else if (v > bin.from && v < bin.to)
                    ++inside;
            }
            EXPECT_GE(bin.count, inside);
            EXPECT_LE(bin.count, inside + nearEdge);
        }
    }
}

TEST(Histogram, BinsReachTheLimits) {
    StreamingHistogram h;
    for (double v : {11.95, 12.0, 12.01, 12.02, 12.05})
        h.Add(v);
    const auto bins = h.Bins(11.5, 12.5);
    ExpectWellFormed(bins, 5);
    EXPECT_LE(bins.front().from, 11.5);
    EXPECT_GE(bins.back().to, 12.5);
    EXPECT_EQ(bins.back().to, 12.5); // a limit on an edge ends the last bin
    EXPECT_LE(bins.size(), 20u);

    // Limits so far off that bins reaching them could not be exact: bins cover the values.
    const auto far = h.Bins(-1e200, 1e200);
    ExpectWellFormed(far, 5);
    EXPECT_LE(far.size(), 40u);
}

TEST(Histogram, OneValueAndNoValue) {
    StreamingHistogram none;
    EXPECT_TRUE(none.Bins(0, 1).empty());
    for (double v : {12.0, 0.0, -3.5e-7, 1.7e308, -1.7e308, 4.9e-324}) {
        SCOPED_TRACE(v);
        StreamingHistogram h;
        h.Add(v);
        h.Add(v);
        const auto bins = h.Bins(std::nullopt, std::nullopt);
        ExpectWellFormed(bins, 2);
        ASSERT_EQ(bins.size(), 1u);
        EXPECT_LE(bins[0].from, v);
        EXPECT_GT(bins[0].to, v);
    }
}

TEST(Histogram, ExtremesTogetherStayFinite) {
    StreamingHistogram h;
    for (double v : {1e-300, 1.7e308, -1.7e308, 0.0, 5.0})
        h.Add(v);
    const auto bins = h.Bins(std::nullopt, std::nullopt);
    ExpectWellFormed(bins, 5);
    for (const HistogramBin& bin : bins) {
        EXPECT_TRUE(std::isfinite(bin.from));
        EXPECT_TRUE(std::isfinite(bin.to));
    }
}

} // namespace
