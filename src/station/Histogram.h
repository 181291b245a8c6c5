// A histogram of a stream of values in memory that does not grow with the stream: counts on a
// grid of at most kGridBins cells whose width (1 or 2 times a power of ten) doubles or grows
// fivefold when the values outgrow it. At the end the cells are summed into nice bins (1, 2 or 5
// times a power of ten) covering the values and the limits; every bin is a whole number of cells,
// so its count is exact.
//
// A value v lies in the cell floor(v / width), so a value on a bin edge belongs to the bin that
// starts there. Callers pass finite values only.
#pragma once

#include "station/ChartGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace atsreport::station {

struct HistogramBin {
    double from = 0; // inclusive
    double to = 0;   // exclusive
    std::uint64_t count = 0;
};

class StreamingHistogram {
public:
    static constexpr std::int64_t kGridBins = 1024;

    void Add(double value);
    std::uint64_t Count() const { return count_; }
    // Bins over [min, max] of the values and lo, hi when given, about `target` of them; none when
    // no value was added.
    std::vector<HistogramBin> Bins(std::optional<double> lo, std::optional<double> hi,
                                   int target = 20) const;
    NiceStep CellWidth() const { return cell_; } // for tests

private:
    void Coarsen();
    void Rebase(std::int64_t lowest, std::int64_t highest);

    NiceStep cell_{1, 0};              // grid cell width: mantissa 1 or 2
    std::vector<std::uint64_t> cells_; // counts of cells base_ .. base_ + kGridBins - 1
    std::int64_t base_ = 0;            // grid index of cells_[0]
    std::int64_t lowest_ = 0;          // lowest grid index holding a value
    std::int64_t highest_ = 0;         // highest grid index holding a value
    std::uint64_t count_ = 0;          // values added
};

} // namespace atsreport::station
