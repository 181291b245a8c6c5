// Chart geometry of the report: nice steps, tick positions and linear scales. Plain numbers with
// no markup, so the figures' histogram bins and the page's axes follow one rule and are tested
// apart from the SVG they become.
//
// A nice step is 1, 2 or 5 times a power of ten. Values on a step's grid are formed as an integer
// times the step (divided by a power of ten for steps below one), never by repeated addition, so a
// tick reads 0.3 rather than 0.30000000000000004.
#pragma once

#include <cstdint>
#include <vector>

namespace atsreport::station {

struct NiceStep {
    int mantissa = 1; // 1, 2 or 5
    int exponent = 0; // power of ten, within [-300, 308]

    double Size() const;
    // i times the step, rounded once.
    double At(std::int64_t i) const;
    // value / step, the position of value on the step's grid.
    double Scaled(double value) const;
    bool operator==(const NiceStep&) const = default;
};

// The next larger nice step: 1 -> 2 -> 5 -> 10.
NiceStep NextNiceStep(NiceStep step);

// The nice step that divides span into about count intervals (at most about 1.4 * count),
// by the rule of snapping span / count to 1, 2, 5 or 10 times a power of ten. A span that is
// zero, negative or not finite is treated as 1.
NiceStep NiceStepFor(double span, int count);

// Ticks at every multiple of step within [lo, hi] (inclusive): indexes first..last, so tick k is
// step.At(first + k).
struct TickRange {
    NiceStep step;
    std::int64_t first = 0;
    std::int64_t last = -1; // last < first: no tick

    std::vector<double> Values() const;
};

// About count ticks over [lo, hi] (the bounds in either order); coarser where the bounds are so
// far from zero that finer ticks could not be told apart. lo and hi must be finite.
TickRange Ticks(double lo, double hi, int count);

// Maps the domain [d0, d1] onto the range [r0, r1]; an empty domain maps to the middle of the
// range.
struct LinearScale {
    double d0 = 0, d1 = 1;
    double r0 = 0, r1 = 1;

    double operator()(double value) const;
};

// A scale whose domain covers [lo, hi] widened to the nice ticks around it, with those ticks.
struct NiceAxis {
    LinearScale scale;
    TickRange ticks;
};
NiceAxis NiceLinearAxis(double lo, double hi, int count, double r0, double r1);

} // namespace atsreport::station
