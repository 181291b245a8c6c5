/*
 * Computes a test program's report figures from streamed header rows. BeginDay sets the date for
 * the rows that follow; rows fed before any BeginDay go to date 0. AddTest counts each row per day
 * and folds its pass state into the unit's UnitAttempts, found through an open-addressing table
 * over chunked entries. It also updates each variable's Welford running statistics and histogram.
 * Finish walks the units in first-seen order, puts each cohort unit on the day of its attempt 1,
 * sums pass counts and yields, sorts the retested units, and derives mean, stddev, Cp and Cpk.
 */
#include "station/ReportFigures.h"

#include "station/Programs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace atsreport::station {
namespace {

constexpr std::size_t kDateDigits = 8;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Orders rows by date, then retest count, then row order. kNullTimes is INT32_MIN, so on the same
// date a Null retest count sorts below any number.
bool Before(const TestKey& a, const TestKey& b) {
    return std::tie(a.date, a.times, a.seq) < std::tie(b.date, b.times, b.seq);
}

// Returns nullopt when the whole is zero, so an empty cohort leaves its yields unset rather than
// NaN.
std::optional<double> Ratio(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0)
        return std::nullopt;
    return static_cast<double>(part) / static_cast<double>(whole);
}

} // namespace

// Fills digits from the right: 20240305 gives "20240305", 305 gives "00000305" and 0 gives
// "00000000". Digits beyond the eighth are dropped.
std::string DateText(std::uint32_t date) {
    std::string text(kDateDigits, '0');
    for (std::size_t i = kDateDigits; i-- > 0; date /= 10)
        text[i] = static_cast<char>('0' + date % 10);
    return text;
}

// Eight decimal digits are at most 99999999, which fits in uint32, so the running value cannot
// overflow before IsYmdDate is asked.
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

// Leading and trailing ASCII whitespace is trimmed and one leading '+' is removed before
// from_chars. "  +3.5e2 " gives 350. "inf" parses but is rejected as not finite, and "1.5x" fails
// because the parse must end at the text's end.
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

UnitAttempts::Taken UnitAttempts::Observe(const TestKey& key, bool passed) {
    Taken taken;
    // The post-increment makes firstRow true only for the unit's first observed row. That row
    // seeds lowest and last, whose default keys are all zero.
    const bool firstRow = tests++ == 0;
    if (key.times == 1 &&
        (!cohort || std::tie(key.date, key.seq) < std::tie(attempt1.date, attempt1.seq))) {
        cohort = true;
        attempt1 = key;
        attempt1Passed = passed;
        taken.attempt1 = true;
    }
    // Set once and never cleared, so any passing row with count 2 counts toward secondPass.
    if (key.times == 2 && passed)
        attempt2Passed = true;
    if (firstRow || Before(key, lowest)) {
        lowest = key;
        lowestPassed = passed;
        taken.lowest = true;
    }
    if (firstRow || Before(last, key)) {
        last = key;
        lastPassed = passed;
        taken.last = true;
    }
    // Null counts are ignored, so minTimes stays kNullTimes only while every row seen is Null.
    if (key.times != kNullTimes && (minTimes == kNullTimes || key.times < minTimes))
        minTimes = key.times;
    return taken;
}

// A passing row only sets the flag, and empty failing texts are not kept. The std::less<> set
// finds a text without building a string. Once kKept distinct texts are held, each new distinct
// one only raises more_, so the kept texts are the first twelve seen.
void ResultTextCollector::Add(std::string_view text, bool passed) {
    if (passed)
        passTextSeen_ = true;
    else if (!text.empty() && values_.find(text) == values_.end()) {
        if (values_.size() < ResultTexts::kKept)
            values_.emplace(text);
        else
            ++more_;
    }
}

ResultTexts ResultTextCollector::Finish() const {
    return {passTextSeen_, {values_.begin(), values_.end()}, more_};
}

// With column "Result", pass text "pass" and texts {FAIL, PASS}, this gives: no test has Result =
// "pass"; its values are FAIL, PASS. With more = 3 it appends " and 3 more".
std::string PassTextWarning(const std::optional<std::string>& resultColumn,
                            std::string_view passText, std::uint64_t tests,
                            const ResultTexts& texts) {
    if (!resultColumn || texts.passTextSeen || tests == 0)
        return "";
    std::string text = "no test has " + *resultColumn + " = \"" + std::string(passText) + "\"; ";
    if (texts.values.empty())
        return text + "it holds no value";
    text += "its values are ";
    for (std::size_t i = 0; i < texts.values.size(); ++i)
        text += (i ? ", " : "") + texts.values[i];
    if (texts.more > 0)
        text += " and " + std::to_string(texts.more) + " more";
    return text;
}

// vars_ is sized from spec_.vars after the move, which works because spec_ is declared before
// vars_.
ReportAccumulator::ReportAccumulator(ReportSpec spec)
    : spec_(std::move(spec)), vars_(spec_.vars.size()) {}

void ReportAccumulator::BeginDay(std::uint32_t date) {
    // std::map nodes keep their address across inserts, so day_ stays valid. Beginning a date
    // again reuses its Day, so its counts add up.
    day_ = &days_[date];
    currentDate_ = date;
}

void ReportAccumulator::AddTest(std::string_view serialNo, std::optional<int> retestTimes,
                                std::optional<std::string_view> result,
                                std::span<const std::optional<double>> values) {
    if (day_ == nullptr)
        BeginDay(0);
    ++day_->tests;
    ++tests_;
    const bool passed = spec_.resultColumn && result && *result == spec_.passText;
    if (spec_.resultColumn && result)
        resultTexts_.Add(*result, passed);
    // seq_ gives every row its place in row order across all days.
    Find(serialNo).Observe({currentDate_,
                            retestTimes ? static_cast<std::int32_t>(*retestTimes) : kNullTimes,
                            static_cast<std::uint32_t>(seq_++)},
                           passed);

    for (std::size_t i = 0; i < vars_.size(); ++i) {
        Var& var = vars_[i];
        // A values span shorter than vars counts the missing variables as skipped.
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
        // m2 uses the mean already updated. For 10 then 12: the mean goes 10 to 11 and m2 to 2*1 =
        // 2, so Finish gives a stddev of sqrt(2/1) ≈ 1.414.
        var.m2 += delta * (x - var.mean);
        // min and max start at 0, so the first value seeds them instead of being compared with 0.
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
    figures.units = units_;
    figures.tests = tests_;

    std::map<std::uint32_t, DayFigures> days;
    for (const auto& [date, day] : days_) {
        DayFigures& out = days[date];
        out.date = DateText(date);
        out.tests = day.tests;
        // The pass counts become 0 only with a result column; otherwise they stay nullopt and are
        // not shown.
        if (withResult)
            out.firstPass = out.secondPass = out.finalPass = out.failedFirstRetested = 0;
    }
    std::uint64_t firstPass = 0, secondPass = 0, finalPass = 0, carriedInPassed = 0;
    // Units come in the order first seen, so most share the day of the one before.
    DayFigures* lastDay = nullptr;
    std::uint32_t lastDate = 0;
    for (std::size_t e = 0; e < units_; ++e) {
        // Entries are appended as units are first found, so e walks the units in first-seen order.
        const auto& [serialNo, unit] = chunks_[e / kChunk][e % kChunk];
        const bool retested = unit.tests > 1;
        if (retested) {
            std::optional<int> firstAttempt;
            if (unit.minTimes != kNullTimes)
                firstAttempt = unit.minTimes;
            std::optional<bool> lastPassed;
            if (withResult)
                lastPassed = unit.lastPassed;
            figures.retested.push_back({serialNo, unit.tests, DateText(unit.lowest.date),
                                        DateText(unit.last.date), firstAttempt, lastPassed,
                                        unit.cohort});
        }
        if (!unit.cohort) {
            ++figures.carriedIn;
            // This is summed for every carried-in unit, but it is published only with a result
            // column.
            carriedInPassed += unit.lastPassed ? 1 : 0;
            continue;
        }
        ++figures.firstTested;
        // The day pointer is cached because consecutive units usually share a date. Map nodes do
        // not move, so the pointer stays valid.
        if (lastDay == nullptr || lastDate != unit.attempt1.date) {
            lastDate = unit.attempt1.date;
            lastDay = &days[lastDate];
        }
        DayFigures& day = *lastDay;
        ++day.firstTested;
        if (retested) {
            ++day.retestedUnits;
            ++figures.retestedUnits;
        }
        if (withResult) {
            *day.firstPass += unit.attempt1Passed ? 1 : 0;
            *day.secondPass += unit.SecondPassed() ? 1 : 0;
            *day.finalPass += unit.lastPassed ? 1 : 0;
            *day.failedFirstRetested += !unit.attempt1Passed && retested ? 1 : 0;
            firstPass += unit.attempt1Passed ? 1 : 0;
            secondPass += unit.SecondPassed() ? 1 : 0;
            finalPass += unit.lastPassed ? 1 : 0;
        }
    }
    for (auto& [date, day] : days)
        figures.days.push_back(std::move(day));
    // YYYYMMDD texts sort in date order. firstDate is the unit's lowest row, not its attempt 1.
    std::sort(figures.retested.begin(), figures.retested.end(),
              [](const RetestedUnit& a, const RetestedUnit& b) {
                  return std::tie(a.firstDate, a.serialNo) < std::tie(b.firstDate, b.serialNo);
              });
    if (withResult) {
        figures.firstPass = firstPass;
        figures.secondPass = secondPass;
        figures.finalPass = finalPass;
        figures.carriedInPassed = carriedInPassed;
        // For example, 80 of 100 cohort units passing gives 0.8.
        figures.firstPassYield = Ratio(firstPass, figures.firstTested);
        figures.secondPassYield = Ratio(secondPass, figures.firstTested);
        figures.finalYield = Ratio(finalPass, figures.firstTested);
        figures.resultTexts = resultTexts_.Finish();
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
            // With lo 9, hi 11, mean 10.5 and stddev 0.25: Cp = 2/1.5 ≈ 1.33 and Cpk = min(0.5,
            // 1.5)/0.75 ≈ 0.67.
            out.cp = (*spec.hi - *spec.lo) / (6 * *out.stddev);
            out.cpk = std::min(*spec.hi - var.mean, var.mean - *spec.lo) / (3 * *out.stddev);
        }
        out.histogram = var.histogram.Bins(spec.lo, spec.hi);
        figures.vars.push_back(std::move(out));
    }
    return figures;
}

ReportAccumulator::Unit& ReportAccumulator::Find(std::string_view serialNo) {
    // Growing before a possible insert keeps the table at most half full. At 64 slots with 32
    // units, 33*2 > 64 triggers doubling. An empty slot therefore always ends the probe loop.
    if (slots_.empty() || (units_ + 1) * 2 > slots_.size())
        Grow();
    const auto high = static_cast<std::uint32_t>(std::hash<std::string_view>{}(serialNo) >> 32);
    const std::size_t mask = slots_.size() - 1;
    // The start slot is the top slotBits_ bits of the hash's high half, and probing is linear,
    // wrapping through the mask.
    for (std::size_t i = high >> (32 - slotBits_);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.index == 0) {
            // Each chunk reserves its full room, so emplace_back never reallocates and returned
            // Unit references stay valid.
            if (units_ % kChunk == 0)
                chunks_.emplace_back().reserve(kChunk);
            Entry& entry = chunks_.back().emplace_back(Entry{std::string(serialNo), Unit{}});
            // The slot stores index + 1 so that 0 can mark an empty slot.
            slot = {static_cast<std::uint32_t>(++units_), high};
            return entry.unit;
        }
        // The stored hash bits are compared first, so most collisions skip the string comparison.
        if (slot.hash == high) {
            Entry& entry = EntryAt(slot.index - 1);
            if (entry.serialNo == serialNo)
                return entry.unit;
        }
    }
}

void ReportAccumulator::Grow() {
    // The table starts at 64 slots and doubles. Beyond 32 bits, the uint32 index and the shift of
    // the 32-bit hash could no longer place entries.
    const unsigned bits = slots_.empty() ? 6 : slotBits_ + 1;
    if (bits > 32)
        throw std::length_error("more units than a report can count");
    std::vector<Slot> slots(std::size_t{1} << bits);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& old : slots_) {
        if (old.index == 0)
            continue;
        // Each place is recomputed from the kept hash bits alone, so no entry or serial number is
        // read.
        std::size_t i = old.hash >> (32 - bits);
        while (slots[i].index != 0)
            i = (i + 1) & mask;
        slots[i] = old;
    }
    slots_ = std::move(slots);
    slotBits_ = bits;
}

std::size_t ReportAccumulator::BytesPerUnit() {
    // Two slots per unit, because the table is kept at most half full.
    return sizeof(Entry) + 2 * sizeof(Slot);
}

} // namespace atsreport::station
