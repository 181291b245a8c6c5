#include "serve/SerialIndex.h"

#include "platform/FileSystem.h"
#include "station/Programs.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace cli::serve {

void SerialIndex::Forget(std::uint32_t d) {
    Day& day = days_[d];
    for (const std::string& sn : day.serials) {
        const auto found = bySerial_.find(sn);
        if (found == bySerial_.end())
            continue;
        std::erase_if(found->second, [&](const Place& p) { return p.day == d; });
        if (found->second.empty())
            bySerial_.erase(found);
    }
    byPath_.erase(day.day.path);
    day = Day{};
    free_.push_back(d);
}

void SerialIndex::Refresh(const std::vector<StationRef>& stations, int stationId,
                          st::HeaderDayCache& cache, unsigned jobs) {
    const std::lock_guard lock(mutex_);
    struct Todo {
        StationRef station;
        std::string program;
        st::LogDay day;
        platform::FileStamp stamp;
        std::shared_ptr<const st::CachedDay> read;
    };
    std::vector<Todo> todo;
    for (Day& day : days_)
        day.live = false;
    for (const StationRef& ref : stations) {
        const st::Station station{ref.root, stationId};
        for (const st::ProgramPlace& place : st::ProgramPlaces(station)) {
            if (!place.logFolder)
                continue;
            for (const st::LogDay& day : st::LogDays(station, place.name)) {
                platform::FileStamp stamp;
                if (!day.isDate || !platform::StampOf(day.path, stamp))
                    continue;
                const auto known = byPath_.find(day.path);
                if (known != byPath_.end()) {
                    Day& have = days_[known->second];
                    if (have.size == stamp.size && have.mtimeUs == stamp.mtimeUs) {
                        have.live = true;
                        continue;
                    }
                }
                todo.push_back({ref, place.name, day, stamp, nullptr});
            }
        }
    }
    // Days gone (or changed: read again below).
    for (std::uint32_t d = 0; d < days_.size(); ++d)
        if (!days_[d].live && !days_[d].day.path.empty())
            Forget(d);

    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next++) < todo.size();)
            todo[k].read = st::ReadCachedDay({todo[k].station.root, stationId}, todo[k].day, cache);
    };
    std::vector<std::thread> readers;
    for (unsigned i = 1; i < std::min<std::size_t>(st::JobsFor(jobs), todo.size()); ++i)
        readers.emplace_back(work);
    work();
    for (std::thread& r : readers)
        r.join();

    for (Todo& t : todo) {
        // A day that could not be read is kept without serial numbers until its file changes:
        // the problems page names it.
        const st::HeaderDay& hd = t.read->day;
        std::uint32_t d;
        if (!free_.empty()) {
            d = free_.back();
            free_.pop_back();
        } else {
            d = static_cast<std::uint32_t>(days_.size());
            days_.emplace_back();
        }
        Day& day = days_[d];
        day = Day{t.station, t.program, t.day, t.stamp.size, t.stamp.mtimeUs, {}, true};
        byPath_[t.day.path] = d;
        const st::HeaderColumn* serial = nullptr;
        for (const st::HeaderColumn& c : hd.columns)
            if (platform::EqualAsciiNoCase(c.name, "SerialNo"))
                serial = &c;
        if (serial == nullptr)
            continue;
        for (std::uint32_t r = 0; r < hd.rows; ++r) {
            if (serial->null[r])
                continue;
            const std::string sn = serial->Text(r);
            auto& places = bySerial_[sn];
            if (places.empty() || places.back().day != d)
                day.serials.push_back(sn);
            places.push_back({d, r});
        }
    }
}

std::vector<SerialIndex::Hit> SerialIndex::Find(std::string_view serialNo) const {
    const std::lock_guard lock(mutex_);
    std::vector<Hit> hits;
    const auto found = bySerial_.find(serialNo);
    if (found == bySerial_.end())
        return hits;
    for (const Place& p : found->second) {
        const Day& day = days_[p.day];
        hits.push_back({day.station, day.program, day.day, p.row});
    }
    return hits;
}

std::vector<std::string> SerialIndex::Prefix(std::string_view prefix, std::size_t max,
                                             bool& more) const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    more = false;
    for (auto it = bySerial_.lower_bound(prefix);
         it != bySerial_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        if (out.size() == max) {
            more = true;
            break;
        }
        out.push_back(it->first);
    }
    return out;
}

std::size_t SerialIndex::Units() const {
    const std::lock_guard lock(mutex_);
    return bySerial_.size();
}

} // namespace cli::serve
