// Answers kept until a file or folder they were made from changes: each answer lists the stamps
// (size, modification time, inode) of what it read, taken before it was read, and is served
// again while every stamp is unchanged. A stamp is one stat of the path (platform/OsPaths.h), so
// this works on network shares, where change notifications do not.
#pragma once

#include "serve/Plant.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cli::serve {

struct PathStamp {
    std::string path;
    bool exists = false;
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const PathStamp&) const = default;
};

PathStamp StampPath(const std::string& osPath);

// What an answer was made from.
struct Deps {
    std::vector<PathStamp> stamps;
    // Answers that show what is still being written say so only for a while.
    std::chrono::seconds maxAge{3600};

    void Add(const std::string& osPath) { stamps.push_back(StampPath(osPath)); }
    // Whether every stamp is as it was: a file written in place changes no folder's stamp, so
    // every file is looked at, on every request.
    bool Unchanged() const;
};

class AnswerCache {
public:
    explicit AnswerCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // The answer for `key`: kept while what it was made from is unchanged, else made by `make`
    // (once for many threads asking at the same time).
    std::shared_ptr<const Answer> Get(const std::string& key,
                                      const std::function<Answer(Deps&)>& make);

private:
    struct Entry {
        std::string key;
        Answer answer;
        Deps deps;
        std::chrono::steady_clock::time_point made;
        std::size_t bytes = 0;

        // Whether the entry still holds, by a check that began after the caller asked: a check
        // already under way when a request arrives may have missed a change made just before,
        // so the request waits for the next one, which every request waiting meanwhile shares.
        // Many clients asking for one page cost one round of stat() calls, not one each.
        bool Fresh() const;

    private:
        mutable std::mutex checkMutex_;
        mutable std::condition_variable checked_;
        mutable bool checking_ = false;
        mutable std::uint64_t started_ = 0;  // checks begun
        mutable std::uint64_t finished_ = 0; // the last check ended
        mutable bool fresh_ = true;          // what it found
    };
    using EntryPtr = std::shared_ptr<const Entry>;

    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::list<EntryPtr> lru_;
    std::unordered_map<std::string, std::list<EntryPtr>::iterator> byKey_;
    std::unordered_map<std::string, std::shared_future<EntryPtr>> making_;
    std::size_t bytes_ = 0;
};

} // namespace cli::serve
