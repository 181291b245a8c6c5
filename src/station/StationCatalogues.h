// A station's catalogues: its test items, its vector types and so the data types it knows. They
// are read once for a station (and its copies) and read again only when a catalogue database's
// size or modification time has changed, which is looked at on every use.
//
// The Dll* functions answer from the library's process-wide catalogues (g_testItemCatalogue,
// g_vectorCatalogue), which a host fills with DllInitDataBaseInfo. A CatalogueScope puts a
// station's catalogues there while it lives, so that those functions and everything built on them
// (type names, item classes) answer for that station, and puts the previous ones back when it
// ends: a host sees its own catalogues, at the same addresses, before and after. Since that changes
// process-wide state, a scope holds the library lock exclusively. The lists are swapped, not
// copied: a scope over catalogues that have not changed costs a look at seven files.
#pragma once

#include "db/Catalogues.h"
#include "station/Session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace atsreport::station {

// Why a catalogue database is not in the answer.
enum class CatalogueFailure {
    Missing,    // nothing stands where it should
    Unreadable, // something does, but it could not be read whole (not a database, damaged, no
                // regular file)
};

// One catalogue database that leaves the answer short or, for Missing, all the missing ones at
// once. The rest of the catalogues still answer: a client warns rather than fails.
struct CatalogueProblem {
    CatalogueFailure kind;
    std::vector<std::string> files; // the databases concerned, as the library composes them
    std::string text; // one line, paths as found on disk: which databases, why, and what the
                      // answer lacks
};

// While it lives: the library lock is held exclusively and the library's catalogues are the
// station's, read first if they never were or a catalogue database changed since. Nested scopes
// of the same station on one thread share the outer one's catalogues; a station's scope inside
// another station's that is inside its own is a logic_error. Lives on one thread.
class CatalogueScope {
public:
    explicit CatalogueScope(const Station& station);
    ~CatalogueScope();
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;

    // What the station's catalogue databases lacked when they were read: the unreadable ones in
    // the order read (vector types first), then the missing ones as one.
    const std::vector<CatalogueProblem>& Problems() const;
    // The station's catalogues, where the Dll* functions find them while the scope lives.
    const CTICatalogue& TestItems() const;
    const CVectorCatalogue& Vectors() const;

private:
    LibraryLock lock_;
    std::shared_ptr<CatalogueCache> cache_;
    CatalogueCache* previous_ = nullptr; // whose catalogues the library held before, if ours
    bool swapped_ = false;               // this scope put them there
};

// How many catalogue databases the station layer has opened to read catalogues, in this process.
// Tests and benchmarks count reads by it.
std::uint64_t CatalogueDatabaseOpens();

} // namespace atsreport::station
