// Which log database rows hold a serial number, over every station and program of the plant:
// kept up to date by reading only the log databases that are new or changed since the last look.
#pragma once

#include "serve/Plant.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cli::serve {

class SerialIndex {
public:
    // Brings the index up to date with the stations' log databases (their listing and stamps);
    // new and changed ones are read through the cache on `jobs` threads.
    void Refresh(const std::vector<StationRef>& stations, int stationId, st::HeaderDayCache& cache,
                 unsigned jobs);

    struct Hit {
        StationRef station;
        std::string program;
        st::LogDay day;
        std::uint32_t row = 0;
    };
    std::vector<Hit> Find(std::string_view serialNo) const;
    // Serial numbers that begin with `prefix`, in byte order, at most `max` (more: true).
    std::vector<std::string> Prefix(std::string_view prefix, std::size_t max, bool& more) const;
    std::size_t Units() const;

private:
    struct Day {
        StationRef station;
        std::string program;
        st::LogDay day;
        std::uint64_t size = 0;
        std::int64_t mtimeUs = 0;
        std::vector<std::string> serials; // distinct, as indexed
        bool live = false;
    };
    struct Place {
        std::uint32_t day = 0;
        std::uint32_t row = 0;
    };
    void Forget(std::uint32_t day);

    mutable std::mutex mutex_;
    std::vector<Day> days_;
    std::vector<std::uint32_t> free_; // slots of days gone
    std::unordered_map<std::string, std::uint32_t> byPath_;
    std::map<std::string, std::vector<Place>, std::less<>> bySerial_;
};

} // namespace cli::serve
