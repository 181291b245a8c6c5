/*
 * A size-bounded, least-recently-used cache of read log days, keyed by path and checked against
 * the file's size and modification time. Get looks up under the lock and reads outside it on a
 * miss. It then stamps the file again and keeps the result only if the stamp is unchanged and the
 * read had no error. byPath_ maps each path to its list node, so a hit moves to the front without
 * a search.
 */
#include "station/DayCache.h"

#include "platform/FileSystem.h"

#include <chrono>

namespace atsreport::station {

// A rough estimate from capacities. A string's own buffer counts only when its capacity is over
// 15, and then it adds the capacity plus 1 for the terminator.
std::size_t BytesOf(const HeaderDay& day) {
    std::size_t bytes = sizeof(HeaderDay);
    for (const HeaderColumn& c : day.columns) {
        bytes += sizeof(HeaderColumn) + c.name.capacity() + c.null.capacity() + c.u8.capacity() +
                 c.i16.capacity() * 2 + c.i32.capacity() * 4 + c.i64.capacity() * 8 +
                 c.f32.capacity() * 4 + c.f64.capacity() * 8 +
                 c.str.capacity() * sizeof(std::string);
        for (const std::string& s : c.str)
            if (s.capacity() > 15) // beyond the string's own small buffer
                bytes += s.capacity() + 1;
    }
    return bytes;
}

HeaderDayCache::HeaderDayCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

std::shared_ptr<const CachedDay> HeaderDayCache::Get(const LogDay& day,
                                                     const std::function<void(CachedDay&)>& read) {
    platform::FileStamp stamp;
    // Without a stamp there is no lookup, and the call counts as neither a hit nor a miss.
    const bool stamped = day.regularFile && platform::StampOf(day.path, stamp);
    if (stamped) {
        const std::lock_guard lock(mutex_);
        const auto found = byPath_.find(day.path);
        if (found != byPath_.end()) {
            const Entry& e = *found->second;
            if (e.size == stamp.size && e.mtimeUs == stamp.mtimeUs) {
                // splice moves the node without making the iterators stored in byPath_ invalid.
                lru_.splice(lru_.begin(), lru_, found->second);
                ++stats_.hits;
                return e.day;
            }
        }
        ++stats_.misses;
    }
    auto fresh = std::make_shared<CachedDay>();
    fresh->mtimeUs = stamped ? stamp.mtimeUs : 0;
    fresh->readAtUs = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    read(*fresh);
    if (!stamped || !fresh->day.error.empty())
        return fresh;
    // A file changed while it was read gives no stamp to keep it by: the next scan reads it again.
    platform::FileStamp after;
    if (!platform::StampOf(day.path, after) || after.size != stamp.size ||
        after.mtimeUs != stamp.mtimeUs)
        return fresh;
    const std::size_t bytes = BytesOf(fresh->day);
    const std::lock_guard lock(mutex_);
    // Any older entry for the path is dropped before the size check, so a stale day never outlives
    // a newer read, even one too big to keep.
    if (const auto old = byPath_.find(day.path); old != byPath_.end()) {
        stats_.bytes -= old->second->bytes;
        lru_.erase(old->second);
        byPath_.erase(old);
    }
    if (bytes > maxBytes_)
        return fresh;
    lru_.push_front(Entry{day.path, stamp.size, stamp.mtimeUs, bytes, fresh});
    byPath_[day.path] = lru_.begin();
    stats_.bytes += bytes;
    // The new entry fits the limit alone and sits at the front, so eviction removes older entries
    // first and never the new one.
    EvictLocked();
    return fresh;
}

void HeaderDayCache::EvictLocked() {
    while (stats_.bytes > maxBytes_ && !lru_.empty()) {
        const Entry& last = lru_.back();
        stats_.bytes -= last.bytes;
        byPath_.erase(last.path);
        lru_.pop_back();
        ++stats_.evictions;
    }
}

std::shared_ptr<const CachedDay> HeaderDayCache::Peek(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : found->second->day;
}

DayCacheStats HeaderDayCache::Stats() const {
    const std::lock_guard lock(mutex_);
    DayCacheStats s = stats_;
    s.entries = lru_.size();
    return s;
}

} // namespace atsreport::station
