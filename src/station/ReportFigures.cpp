#include "station/ReportFigures.h"

#include "station/Programs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace atsreport::station {
namespace {

constexpr std::size_t kDateDigits = 8;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// (date, times) orders tests; a unit's first and last tests are the extremes.
bool Before(std::uint32_t dateA, std::int32_t timesA, std::uint32_t dateB, std::int32_t timesB) {
    return std::tie(dateA, timesA) < std::tie(dateB, timesB);
}

std::optional<double> Ratio(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0)
        return std::nullopt;
    return static_cast<double>(part) / static_cast<double>(whole);
}

} // namespace

std::string DateText(std::uint32_t date) {
    std::string text(kDateDigits, '0');
    for (std::size_t i = kDateDigits; i-- > 0; date /= 10)
        text[i] = static_cast<char>('0' + date % 10);
    return text;
}

std::optional<std::uint32_t> DateNumber(std::string_view text) {
    if (text.size() != kDateDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (!IsYmdDate(text))
        return std::nullopt;
    return value;
}

std::optional<double> ParseHeaderNumber(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

ReportAccumulator::ReportAccumulator(ReportSpec spec)
    : spec_(std::move(spec)), vars_(spec_.vars.size()) {}

void ReportAccumulator::BeginDay(std::uint32_t date) {
    day_ = &days_[date];
    currentDate_ = date;
}

void ReportAccumulator::AddTest(std::string_view serialNo, int retestTimes,
                                std::optional<std::string_view> result,
                                std::span<const std::optional<double>> values) {
    if (day_ == nullptr)
        BeginDay(0);
    ++day_->tests;
    ++tests_;
    const bool passed = spec_.resultColumn && result && *result == spec_.passText;
    const auto times = static_cast<std::int32_t>(retestTimes);
    auto it = units_.find(serialNo);
    const bool inserted = it == units_.end();
    if (inserted)
        it = units_.emplace(std::string(serialNo), Unit{}).first;
    Unit& unit = it->second;
    if (inserted) {
        unit = {currentDate_, currentDate_, times, times, 0, passed, passed};
    } else {
        if (Before(currentDate_, times, unit.firstDate, unit.firstTimes)) {
            unit.firstDate = currentDate_;
            unit.firstTimes = times;
            unit.firstPassed = passed;
        }
        if (!Before(currentDate_, times, unit.lastDate, unit.lastTimes)) {
            unit.lastDate = currentDate_;
            unit.lastTimes = times;
            unit.lastPassed = passed;
        }
    }
    ++unit.tests;

    for (std::size_t i = 0; i < vars_.size(); ++i) {
        Var& var = vars_[i];
        const std::optional<double> value = i < values.size() ? values[i] : std::nullopt;
        if (!value || !std::isfinite(*value)) {
            ++var.skipped;
            continue;
        }
        const double x = *value;
        ++var.n;
        // Welford: the running mean and sum of squared deviations stay accurate where
        // sum and sum of squares would cancel (values far from zero, close together).
        const double delta = x - var.mean;
        var.mean += delta / static_cast<double>(var.n);
        var.m2 += delta * (x - var.mean);
        var.min = var.n == 1 ? x : std::min(var.min, x);
        var.max = var.n == 1 ? x : std::max(var.max, x);
        const ReportVar& spec = spec_.vars[i];
        if ((spec.lo && x < *spec.lo) || (spec.hi && x > *spec.hi))
            ++var.outOfRange;
        var.histogram.Add(x);
    }
}

ReportFigures ReportAccumulator::Finish() const {
    ReportFigures figures;
    const bool withResult = spec_.resultColumn.has_value();
    figures.units = units_.size();
    figures.tests = tests_;

    std::map<std::uint32_t, DayFigures> days;
    for (const auto& [date, day] : days_) {
        DayFigures& out = days[date];
        out.date = DateText(date);
        out.tests = day.tests;
        if (withResult)
            out.firstPass = out.finalPass = out.failedFirstRetested = 0;
    }
    std::uint64_t firstPass = 0, finalPass = 0;
    for (const auto& [serialNo, unit] : units_) {
        DayFigures& day = days[unit.firstDate];
        ++day.units;
        if (unit.tests > 1) {
            ++day.retestedUnits;
            ++figures.retestedUnits;
            figures.retested.push_back(
                {serialNo, unit.tests, DateText(unit.firstDate), DateText(unit.lastDate)});
        }
        if (withResult) {
            *day.firstPass += unit.firstPassed ? 1 : 0;
            *day.finalPass += unit.lastPassed ? 1 : 0;
            *day.failedFirstRetested += !unit.firstPassed && unit.tests > 1 ? 1 : 0;
            firstPass += unit.firstPassed ? 1 : 0;
            finalPass += unit.lastPassed ? 1 : 0;
        }
    }
    for (auto& [date, day] : days)
        figures.days.push_back(std::move(day));
    std::sort(figures.retested.begin(), figures.retested.end(),
              [](const RetestedUnit& a, const RetestedUnit& b) {
                  return std::tie(a.firstDate, a.serialNo) < std::tie(b.firstDate, b.serialNo);
              });
    if (withResult) {
        figures.firstPass = firstPass;
        figures.finalPass = finalPass;
        figures.firstPassYield = Ratio(firstPass, figures.units);
        figures.finalYield = Ratio(finalPass, figures.units);
    }

    for (std::size_t i = 0; i < vars_.size(); ++i) {
        const Var& var = vars_[i];
        const ReportVar& spec = spec_.vars[i];
        VarFigures out;
        out.name = spec.name;
        out.n = var.n;
        out.skipped = var.skipped;
        out.lo = spec.lo;
        out.hi = spec.hi;
        if (spec.lo || spec.hi)
            out.outOfRange = var.outOfRange;
        if (var.n > 0) {
            out.mean = var.mean;
            out.min = var.min;
            out.max = var.max;
        }
        if (var.n > 1)
            out.stddev = std::sqrt(var.m2 / static_cast<double>(var.n - 1));
        if (out.stddev && *out.stddev > 0 && spec.lo && spec.hi) {
            out.cp = (*spec.hi - *spec.lo) / (6 * *out.stddev);
            out.cpk = std::min(*spec.hi - var.mean, var.mean - *spec.lo) / (3 * *out.stddev);
        }
        out.histogram = var.histogram.Bins(spec.lo, spec.hi);
        figures.vars.push_back(std::move(out));
    }
    return figures;
}

std::size_t ReportAccumulator::BytesPerUnit() {
    // One hash node (next pointer, key, value, cached hash) and one bucket pointer; serial numbers
    // longer than the string's inline room add their own length on top.
    return sizeof(void*) + sizeof(std::pair<const std::string, Unit>) + sizeof(std::size_t) +
           sizeof(void*);
}

} // namespace atsreport::station
