// Log databases kept in memory once read: a long-running client (the web server) answers warm
// questions from here instead of reading each day's database again. A day is read again when its
// file's size or modification time changed, so a day written since is seen on the next scan.
#pragma once

#include "station/Headers.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace atsreport::station {

// One log database read whole (every column), with what the library showed while reading it.
struct CachedDay {
    HeaderDay day;
    Messages shown;
    std::int64_t mtimeUs = 0;  // the file's modification time when it was read (0: unknown)
    std::int64_t readAtUs = 0; // when it was read (microseconds since 1970-01-01 UTC)
};

struct DayCacheStats {
    std::size_t entries = 0;
    std::size_t bytes = 0; // held by the entries' columns, estimated from their capacities
    std::uint64_t hits = 0, misses = 0, evictions = 0;
};

// Thread-safe; days are read outside its lock, so misses on several threads read in parallel.
// Least recently used days go first once the bytes held pass the limit; a day bigger than the
// limit alone is handed out but not kept. A day that could not be read is never kept: the next
// scan tries it again.
class HeaderDayCache {
public:
    explicit HeaderDayCache(std::size_t maxBytes);

    // The day as `read` fills it, from memory while the file's stamp is the one it was read with.
    // A file without a stamp (gone, no regular file) is read every time.
    std::shared_ptr<const CachedDay> Get(const LogDay& day,
                                         const std::function<void(CachedDay&)>& read);

    // The day as last read, whatever its file holds now; null when not held.
    std::shared_ptr<const CachedDay> Peek(const std::string& path) const;

    DayCacheStats Stats() const;
    std::size_t MaxBytes() const { return maxBytes_; }

private:
    struct Entry {
        std::string path;
        std::uint64_t size = 0;
        std::int64_t mtimeUs = 0;
        std::size_t bytes = 0;
        std::shared_ptr<const CachedDay> day;
    };
    void EvictLocked();

    const std::size_t maxBytes_;
    mutable std::mutex mutex_;
    std::list<Entry> lru_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byPath_;
    DayCacheStats stats_;
};

// The log database through the cache, read as a scan reads it (every column; an error names the
// file as found on disk). Holds the library lock as `access` says: Read, or Covered where the
// calling thread holds it already (its own hold, or its TaskGroup caller's, lent).
std::shared_ptr<const CachedDay> ReadCachedDay(const Station& station, const LogDay& day,
                                               HeaderDayCache& cache, Access access);

// What a day's columns hold in memory, roughly.
std::size_t BytesOf(const HeaderDay& day);

} // namespace atsreport::station
