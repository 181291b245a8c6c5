// Which log database rows hold a serial number, over every station and program of the plant:
// kept up to date by reading only the log databases that are new or changed since the last look.
#pragma once

#include "serve/Plant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cli::serve {

class SerialIndex {
public:
    // Brings the index up to date with the stations' log databases (their listing and stamps);
    // new and changed ones are read through the cache by the process's readers (at most `jobs`
    // at once; 0: as many as it has). The new index is built beside the one in use and then
    // swapped in: lookups meanwhile answer from the one in use. One refresh runs at a time; a
    // second waits for it and then finds little to do.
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

private:
    struct Place {
        std::uint32_t day = 0;
        std::uint32_t row = 0;
    };
    struct Day {
        st::LogDay day;
        std::uint64_t size = 0;
        std::int64_t mtimeUs = 0;
        std::vector<std::string> serials; // distinct, as indexed
    };
    // One program of one station: never changed once in use; a refresh that finds the program's
    // log databases changed builds a copy with the changes, and unchanged programs are shared
    // between the index's versions.
    struct Program {
        StationRef station;
        std::string name;
        std::vector<Day> days;
        std::vector<std::uint32_t> free; // slots of days gone
        std::unordered_map<std::string, std::uint32_t> byPath;
        std::map<std::string, std::vector<Place>, std::less<>> bySerial;

        void Forget(std::uint32_t day);
        void Add(Day day, const st::HeaderDay& read);
    };
    // Keyed by the station's root and the program's name.
    using Programs = std::map<std::string, std::shared_ptr<const Program>>;

    std::shared_ptr<const Programs> Current() const;

    std::mutex refresh_;       // one refresh at a time
    mutable std::mutex mutex_; // guards programs_ (the pointer, not what it points to)
    std::shared_ptr<const Programs> programs_ = std::make_shared<const Programs>();
};

} // namespace cli::serve
