/*
 * Caches page answers by key along with stamps of the paths each was made from. AnswerCache::Get
 * returns a kept answer while it is younger than its maxAge and Entry::Fresh finds every stamped
 * path unchanged. When several requests miss one key at once, it is made once and the others wait.
 * Kept answers are evicted least recently used first to stay within a byte budget.
 */
#include "serve/Watch.h"

#include "platform/OsPaths.h"

namespace cli::serve {

namespace {

// The answer an entry holds, shared with it: a page is never copied to be sent.
template <class EntryPtr> std::shared_ptr<const Answer> AnswerOf(const EntryPtr& entry) {
    // The aliasing constructor points at the answer but owns the entry, so the answer lives while
    // it is sent, even after eviction.
    return {entry, &entry->answer};
}

} // namespace

PathStamp StampPath(const std::string& osPath) {
    PathStamp s;
    s.path = osPath;
    platform::EntryStat st;
    // A path that cannot be stat'ed is recorded with exists false and the other fields left at
    // their defaults.
    if (!platform::StatOsPath(osPath, st))
        return s;
    s.exists = true;
    s.folder = st.folder;
    s.size = st.size;
    s.mtimeNs = st.mtimeNs;
    s.inode = st.inode;
    return s;
}

bool Deps::Unchanged() const {
    for (const PathStamp& s : stamps)
        if (!(StampPath(s.path) == s))
            return false;
    return true;
}

bool AnswerCache::Entry::Fresh() const {
    std::unique_lock lock(checkMutex_);
    // A caller needs a check that started after it arrived. If check 5 is running when it comes,
    // started_ is 5 and need is 6, so when check 5 ends it waits for or runs check 6. Callers
    // arriving during one check share the next.
    const std::uint64_t need = started_ + 1;
    while (finished_ < need) {
        if (checking_) {
            checked_.wait(lock);
            continue;
        }
        checking_ = true;
        const std::uint64_t mine = ++started_;
        // The stat runs without the lock, while checking_ makes other callers wait instead of
        // starting their own.
        lock.unlock();
        bool fresh = false;
        try {
            fresh = deps.Unchanged();
        } catch (...) {
            fresh = false; // a stat that failed to be made is no proof
        }
        lock.lock();
        checking_ = false;
        finished_ = mine;
        fresh_ = fresh;
        checked_.notify_all();
    }
    return fresh_;
}

std::shared_ptr<const Answer> AnswerCache::Get(const std::string& key,
                                               const std::function<Answer(Deps&)>& make) {
    std::promise<EntryPtr> promise;
    {
        std::unique_lock lock(mutex_);
        if (const auto found = byKey_.find(key); found != byKey_.end()) {
            // Moved to the front even if it turns out stale; a stale entry stays until a new one
            // replaces it.
            const EntryPtr entry = *found->second;
            lru_.splice(lru_.begin(), lru_, found->second);
            lock.unlock();
            // Checked outside the lock: a stat on a slow share holds up no other request.
            if (std::chrono::steady_clock::now() - entry->made < entry->deps.maxAge &&
                entry->Fresh())
                return AnswerOf(entry);
            lock.lock();
        }
        // A key already being made is waited for outside the lock; get rethrows the maker's
        // exception.
        if (const auto making = making_.find(key); making != making_.end()) {
            std::shared_future<EntryPtr> wait = making->second;
            lock.unlock();
            return AnswerOf(wait.get());
        }
        making_.emplace(key, promise.get_future().share());
    }
    auto entry = std::make_shared<Entry>();
    entry->key = key;
    entry->made = std::chrono::steady_clock::now();
    try {
        entry->answer = make(entry->deps);
    } catch (...) {
        // Waiters get the same exception, and making_ is cleared so the next request tries again.
        promise.set_exception(std::current_exception());
        const std::lock_guard lock(mutex_);
        making_.erase(key);
        throw;
    }
    // An estimate: the body, the key held by both the map and the entry, and each stamp with room
    // for its path.
    entry->bytes = entry->answer.body.size() + key.size() * 2 +
                   entry->deps.stamps.size() * (sizeof(PathStamp) + 64);
    // Set before taking the lock, so waiters get the answer whether or not it is kept.
    promise.set_value(entry);
    const std::lock_guard lock(mutex_);
    making_.erase(key);
    // Only answers worth keeping: a failure of the moment is made again next time.
    if (entry->answer.status != 200 && entry->answer.status != 404)
        return AnswerOf(entry);
    if (const auto old = byKey_.find(key); old != byKey_.end()) {
        bytes_ -= (*old->second)->bytes;
        lru_.erase(old->second);
        byKey_.erase(old);
    }
    // An answer larger than the whole budget is returned unkept; otherwise eviction from the back
    // stops before reaching it.
    if (entry->bytes > maxBytes_)
        return AnswerOf(entry);
    lru_.push_front(entry);
    byKey_[key] = lru_.begin();
    bytes_ += entry->bytes;
    while (bytes_ > maxBytes_ && !lru_.empty()) {
        bytes_ -= lru_.back()->bytes;
        byKey_.erase(lru_.back()->key);
        lru_.pop_back();
    }
    return AnswerOf(entry);
}

} // namespace cli::serve
