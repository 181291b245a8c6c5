#include "station/Histogram.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace atsreport::station {
namespace {

// Grid indexes stay well inside int64 and exact in a double.
constexpr double kMaxIndex = 4503599627370496.0; // 2^52
constexpr double kLargest = std::numeric_limits<double>::max();

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The first cell width for a stream starting at value: a billionth of its magnitude, so that
// close values start in cells of their own.
NiceStep FirstCell(double value) {
    const double magnitude = std::fabs(value);
    int exponent = magnitude > 0 ? static_cast<int>(std::floor(std::log10(magnitude))) - 9 : -9;
    return {1, std::clamp(exponent, -300, 300)};
}

// How many cells of width `cell` make one bin of width `bin`, or nullopt when a bin is not a
// whole number of cells (or more than int64 can count).
std::optional<std::int64_t> CellsPerBin(NiceStep bin, NiceStep cell) {
    if (bin.exponent < cell.exponent)
        return std::nullopt;
    const int diff = bin.exponent - cell.exponent;
    if (diff > 17)
        return std::nullopt;
    std::int64_t units = bin.mantissa;
    for (int i = 0; i < diff; ++i)
        units *= 10;
    if (units % cell.mantissa != 0 || units < cell.mantissa)
        return std::nullopt;
    return units / cell.mantissa;
}

// A grid index of a finite value, clamped into the exact range (limits far off only).
std::int64_t GridIndex(double scaled) {
    return static_cast<std::int64_t>(std::clamp(scaled, -kMaxIndex, kMaxIndex));
}

} // namespace

void StreamingHistogram::Add(double value) {
    if (count_ == 0) {
        cell_ = FirstCell(value);
        cells_.assign(kGridBins, 0);
    }
    for (;;) {
        const double scaled = std::floor(cell_.Scaled(value));
        if (!(std::fabs(scaled) < kMaxIndex)) {
            Coarsen();
            continue;
        }
        const auto index = static_cast<std::int64_t>(scaled);
        if (count_ == 0) {
            base_ = index - kGridBins / 2;
            lowest_ = highest_ = index;
        }
        const std::int64_t lowest = std::min(lowest_, index);
        const std::int64_t highest = std::max(highest_, index);
        if (highest - lowest >= kGridBins) {
            Coarsen();
            continue;
        }
        if (index < base_ || index >= base_ + kGridBins)
            Rebase(lowest, highest);
        lowest_ = lowest;
        highest_ = highest;
        ++cells_[static_cast<std::size_t>(index - base_)];
        ++count_;
        return;
    }
}

// Cells 1 -> 2 wide merge in pairs, 2 -> 10 wide in fives, so each new cell is whole old ones.
void StreamingHistogram::Coarsen() {
    const std::int64_t factor = cell_.mantissa == 1 ? 2 : 5;
    cell_ = cell_.mantissa == 1 ? NiceStep{2, cell_.exponent} : NiceStep{1, cell_.exponent + 1};
    if (count_ == 0)
        return;
    std::vector<std::uint64_t> merged(kGridBins, 0);
    const std::int64_t newBase = FloorDiv(lowest_, factor);
    for (std::int64_t i = lowest_; i <= highest_; ++i)
        merged[static_cast<std::size_t>(FloorDiv(i, factor) - newBase)] +=
            cells_[static_cast<std::size_t>(i - base_)];
    cells_.swap(merged);
    base_ = newBase;
    lowest_ = FloorDiv(lowest_, factor);
    highest_ = FloorDiv(highest_, factor);
}

// Moves the window so that [lowest, highest] sits in its middle.
void StreamingHistogram::Rebase(std::int64_t lowest, std::int64_t highest) {
    const std::int64_t newBase = lowest - (kGridBins - 1 - (highest - lowest)) / 2;
    std::vector<std::uint64_t> moved(kGridBins, 0);
    for (std::int64_t i = lowest_; i <= highest_; ++i)
        moved[static_cast<std::size_t>(i - newBase)] = cells_[static_cast<std::size_t>(i - base_)];
    cells_.swap(moved);
    base_ = newBase;
}

std::vector<HistogramBin> StreamingHistogram::Bins(std::optional<double> lo,
                                                   std::optional<double> hi, int target) const {
    std::vector<HistogramBin> bins;
    if (count_ == 0)
        return bins;
    double low = cell_.At(lowest_);
    double high = cell_.At(highest_ + 1);
    for (const auto& limit : {lo, hi})
        if (limit && std::isfinite(*limit)) {
            low = std::min(low, *limit);
            high = std::max(high, *limit);
        }
    NiceStep bin = NiceStepFor(high - low, target);
    std::optional<std::int64_t> perBin = CellsPerBin(bin, cell_);
    while (!perBin && bin.exponent - cell_.exponent <= 17) {
        bin = NextNiceStep(bin);
        perBin = CellsPerBin(bin, cell_);
    }
    if (!perBin) {
        // The limits lie so far from the values that the cells cannot be summed exactly into bins
        // that also reach them: bins cover the values alone.
        return Bins(std::nullopt, std::nullopt, target);
    }
    std::int64_t first = FloorDiv(lowest_, *perBin);
    std::int64_t last = FloorDiv(highest_, *perBin);
    if (lo && std::isfinite(*lo))
        first = std::min(first, GridIndex(std::floor(bin.Scaled(*lo))));
    if (hi && std::isfinite(*hi))
        last = std::max(last, GridIndex(std::ceil(bin.Scaled(*hi))) - 1);
    if (last - first >= kGridBins)
        return Bins(std::nullopt, std::nullopt, target);
    bins.resize(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t i = first; i <= last; ++i) {
        auto& b = bins[static_cast<std::size_t>(i - first)];
        // The outermost edges of values near the largest double would overflow.
        b.from = std::clamp(bin.At(i), -kLargest, kLargest);
        b.to = std::clamp(bin.At(i + 1), -kLargest, kLargest);
    }
    for (std::int64_t i = lowest_; i <= highest_; ++i)
        bins[static_cast<std::size_t>(FloorDiv(i, *perBin) - first)].count +=
            cells_[static_cast<std::size_t>(i - base_)];
    return bins;
}

} // namespace atsreport::station
