// A station's catalogues: its test items, its vector types and so the data types it knows. They
// are read once for a station (and its copies) and read again only when a catalogue database's
// size or modification time has changed, which is looked at on every use.
//
// CataloguesOf gives them as a value that never changes once read, for any number of threads at
// once; the lookups of db/Catalogues.h take it. The Dll* functions answer from the library's
// process-wide catalogues (g_testItemCatalogue, g_vectorCatalogue), which a host fills with
// DllInitDataBaseInfo; a CatalogueScope puts a station's there while it lives, for clients that
// still ask those functions, and puts the previous ones back when it ends: a host sees its own
// catalogues, at the same addresses, before and after. Since that changes process-wide state, a
// scope holds the library lock exclusively. The lists are swapped, not copied: a scope over
// catalogues that have not changed costs a look at seven files.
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

// A station's catalogues as read at one time.
struct CatalogueLists {
    CTICatalogue testItems;
    CVectorCatalogue vectors;
    // What the catalogue databases lacked when they were read: the unreadable ones in the order
    // read (vector types first), then the missing ones as one.
    std::vector<CatalogueProblem> problems;
};

// The station's catalogues, read first if they never were or a catalogue database changed since.
// Takes no library lock: reading them changes nothing of the process's. Safe from any thread.
std::shared_ptr<const CatalogueLists> CataloguesOf(const Station& station);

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
    std::shared_ptr<const CatalogueLists> lists_;
    CatalogueCache* previous_ = nullptr; // whose catalogues the library held before, if ours
    bool swapped_ = false;               // this scope put them there
};

// How many catalogue databases the station layer has opened to read catalogues, in this process.
// Tests and benchmarks count reads by it.
std::uint64_t CatalogueDatabaseOpens();

} // namespace atsreport::station
