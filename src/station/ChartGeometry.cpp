#include "station/ChartGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace atsreport::station {
namespace {

constexpr int kMinExponent = -300;
constexpr int kMaxExponent = 308;

// Every histogram value is scaled by one: kept, not worked out each time (std::pow's own values,
// so every grid stays as it was).
double Pow10(int exponent) {
    static const std::array<double, kMaxExponent + 1> powers = [] {
        std::array<double, kMaxExponent + 1> p{};
        for (int e = 0; e <= kMaxExponent; ++e)
            p[static_cast<std::size_t>(e)] = std::pow(10.0, e);
        return p;
    }();
    return exponent >= 0 && exponent <= kMaxExponent ? powers[static_cast<std::size_t>(exponent)]
                                                     : std::pow(10.0, exponent);
}

// Grid positions must stay exact integers: beyond 2^52 a double cannot tell neighbours apart.
constexpr double kMaxGridIndex = 4503599627370496.0;

// The step, made coarser until lo and hi both have exact grid positions and the grid between them
// stays about count long (it cannot grow longer, whatever rounding did to the span).
NiceStep Representable(NiceStep step, double lo, double hi, int count) {
    const double most = 4.0 * std::max(count, 1) + 4;
    while (step.exponent < kMaxExponent && (!(std::fabs(step.Scaled(lo)) < kMaxGridIndex) ||
                                            !(std::fabs(step.Scaled(hi)) < kMaxGridIndex) ||
                                            !(step.Scaled(hi) - step.Scaled(lo) <= most)))
        step = NextNiceStep(step);
    return step;
}

} // namespace

double NiceStep::Size() const {
    return exponent >= 0 ? mantissa * Pow10(exponent) : mantissa / Pow10(-exponent);
}

double NiceStep::At(std::int64_t i) const {
    const double units = static_cast<double>(i) * mantissa;
    // Dividing by an exact power of ten rounds once; multiplying by 0.1 would round twice.
    return exponent >= 0 ? units * Pow10(exponent) : units / Pow10(-exponent);
}

double NiceStep::Scaled(double value) const {
    return exponent >= 0 ? value / (mantissa * Pow10(exponent))
                         : value * Pow10(-exponent) / mantissa;
}

NiceStep NextNiceStep(NiceStep step) {
    switch (step.mantissa) {
    case 1:
        return {2, step.exponent};
    case 2:
        return {5, step.exponent};
    default:
        return {1, std::min(step.exponent + 1, kMaxExponent)};
    }
}

NiceStep NiceStepFor(double span, int count) {
    if (span == std::numeric_limits<double>::infinity())
        span = std::numeric_limits<double>::max(); // the difference of two huge finite bounds
    if (!(span > 0) || !std::isfinite(span))
        span = 1;
    const double raw = span / std::max(count, 1);
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    exponent = std::clamp(exponent, kMinExponent, kMaxExponent);
    const double error = raw / NiceStep{1, exponent}.Size();
    NiceStep step{1, exponent};
    if (error >= std::sqrt(50.0))
        step = {1, std::min(exponent + 1, kMaxExponent)};
    else if (error >= std::sqrt(10.0))
        step = {5, exponent};
    else if (error >= std::sqrt(2.0))
        step = {2, exponent};
    return step;
}

std::vector<double> TickRange::Values() const {
    std::vector<double> values;
    if (last >= first)
        values.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t i = first; i <= last; ++i)
        values.push_back(step.At(i));
    return values;
}

TickRange Ticks(double lo, double hi, int count) {
    if (lo > hi)
        std::swap(lo, hi);
    TickRange range;
    range.step = Representable(NiceStepFor(hi - lo, count), lo, hi, count);
    range.first = static_cast<std::int64_t>(std::ceil(range.step.Scaled(lo)));
    range.last = static_cast<std::int64_t>(std::floor(range.step.Scaled(hi)));
    return range;
}

double LinearScale::operator()(double value) const {
    if (d1 == d0)
        return (r0 + r1) / 2;
    return r0 + (value - d0) / (d1 - d0) * (r1 - r0);
}

NiceAxis NiceLinearAxis(double lo, double hi, int count, double r0, double r1) {
    if (lo > hi)
        std::swap(lo, hi);
    NiceAxis axis;
    axis.ticks.step = Representable(NiceStepFor(hi - lo, count), lo, hi, count);
    axis.ticks.first = static_cast<std::int64_t>(std::floor(axis.ticks.step.Scaled(lo)));
    axis.ticks.last = static_cast<std::int64_t>(std::ceil(axis.ticks.step.Scaled(hi)));
    if (axis.ticks.last == axis.ticks.first)
        ++axis.ticks.last;
    axis.scale = {axis.ticks.step.At(axis.ticks.first), axis.ticks.step.At(axis.ticks.last), r0,
                  r1};
    return axis;
}

} // namespace atsreport::station
