#include "station/StationCatalogues.h"

#include "frame/Globals.h"
#include "frame/Paths.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace atsreport::station {
namespace {

// The catalogue databases in the order they are read: the vector database first, as
// DllInitDataBaseInfo reads it, then the test-item databases by file number.
constexpr std::size_t kFiles = kTestItemFiles + 1;
constexpr std::size_t kVectorFile = 0;
using Paths = std::array<std::string, kFiles>;

// What tells one state of a catalogue database from another.
struct FileState {
    platform::EntryKind kind = platform::EntryKind::Missing;
    platform::FileStamp stamp;

    bool operator==(const FileState& o) const {
        return kind == o.kind && stamp.size == o.stamp.size && stamp.mtimeUs == o.stamp.mtimeUs;
    }
};
using FileStates = std::array<FileState, kFiles>;

std::atomic<std::uint64_t> g_opens{0};

} // namespace

class CatalogueCache {
public:
    // Guards what tells whether the lists are still those of the files, and the lists themselves.
    std::mutex mutex;
    std::string root; // as the paths were composed under it
    FileStates states{};
    std::shared_ptr<const CatalogueLists> lists; // null until read

    // Under the library lock held exclusively: copies of `lists` (of `scopeOf`) that a
    // CatalogueScope swaps with the library's globals; while they are there, what was there
    // before.
    std::shared_ptr<const CatalogueLists> scopeOf;
    CTICatalogue scopeTestItems;
    CVectorCatalogue scopeVectors;
    bool inLibrary = false;
};

std::shared_ptr<CatalogueCache> NewCatalogueCache() {
    return std::make_shared<CatalogueCache>();
}

namespace {

// Whose catalogues the library's globals hold, when a scope put them there; under the lock.
CatalogueCache* g_inLibrary = nullptr;

Paths ComposedPaths(const frame::StationPaths& station) {
    Paths paths;
    paths[kVectorFile] = station.VectorDb().str();
    for (int fileNo = 1; fileNo <= kTestItemFiles; ++fileNo)
        paths[static_cast<std::size_t>(fileNo)] = station.TestItemDb(fileNo).str();
    return paths;
}

FileStates StatesOf(const Paths& paths) {
    FileStates states;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string osPath = platform::MapToOsPath(paths[i]);
        states[i].kind = platform::KindOfOsPath(osPath);
        if (states[i].kind == platform::EntryKind::Regular &&
            !platform::StampOf(osPath, states[i].stamp))
            states[i].kind = platform::EntryKind::Missing; // gone since: read again next time
    }
    return states;
}

std::string FileName(const std::string& composed) {
    return composed.substr(composed.find_last_of('\\') + 1);
}

std::string Lacks(std::size_t file, const Paths& paths) {
    return file == kVectorFile ? std::string("the station's vector types")
                               : "the test items of " + FileName(paths[file]);
}

// A database that is there but could not be read: the boxes its reading showed, naming it as
// found on disk, and what the answer lacks without it.
CatalogueProblem Unreadable(std::size_t file, const Paths& paths, const Messages& shown,
                            std::string_view root) {
    std::string text;
    for (const Message& m : shown)
        text += (text.empty() ? "" : "; ") + OneLine(m);
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    text = WithOsPaths(text, root);
    const std::string osPath = ShownPath(paths[file]);
    if (text.find(osPath) == std::string::npos)
        text = osPath + ": " + text;
    return {CatalogueFailure::Unreadable,
            {paths[file]},
            text + "; the answer lacks " + Lacks(file, paths)};
}

// The missing databases as one line, test items first, instead of one line per file.
CatalogueProblem Missing(const std::vector<std::size_t>& missing, const Paths& paths) {
    CatalogueProblem problem{CatalogueFailure::Missing, {}, ""};
    std::string testItemFiles;
    bool vectors = false;
    for (std::size_t file = 1; file < kFiles; ++file)
        if (std::find(missing.begin(), missing.end(), file) != missing.end()) {
            testItemFiles += (testItemFiles.empty() ? "" : ", ") + FileName(paths[file]);
            problem.files.push_back(paths[file]);
        }
    if (std::find(missing.begin(), missing.end(), kVectorFile) != missing.end()) {
        vectors = true;
        problem.files.push_back(paths[kVectorFile]);
    }
    const std::string& any = paths[kVectorFile];
    const std::string folder = ShownPath(any.substr(0, any.find_last_of('\\') + 1));
    std::string lacks;
    if (!testItemFiles.empty())
        lacks = "the test items of " + testItemFiles;
    if (vectors)
        lacks += (lacks.empty() ? "" : " and ") + Lacks(kVectorFile, paths);
    const std::string vectorFile = vectors ? FileName(paths[kVectorFile]) : "";
    problem.text = "missing in " + folder + ": " + testItemFiles +
                   (testItemFiles.empty() || vectorFile.empty() ? "" : ", ") + vectorFile +
                   "; the answer lacks " + lacks;
    return problem;
}

std::shared_ptr<const CatalogueLists> ReadCatalogues(const Paths& paths, const FileStates& states,
                                                     std::string_view root) {
    auto lists = std::make_shared<CatalogueLists>();
    std::vector<std::size_t> missing;
    for (std::size_t file = 0; file < kFiles; ++file) {
        if (states[file].kind == platform::EntryKind::Missing) {
            missing.push_back(file);
            continue;
        }
        // Each database is read in a scope of its own, so whatever it showed is its own. Reading
        // changes nothing of the process's, so no lock is taken for it.
        Messages shown;
        {
            MessageScope scope(shown, Access::Unlocked);
            ++g_opens;
            if (file == kVectorFile)
                LoadVectorCatalogue(CString(paths[file]), lists->vectors);
            else
                LoadTestItemFile(CString(paths[file]), static_cast<int>(file), lists->testItems);
        }
        if (!shown.empty())
            lists->problems.push_back(Unreadable(file, paths, shown, root));
    }
    if (!missing.empty())
        lists->problems.push_back(Missing(missing, paths));
    return lists;
}

} // namespace

std::shared_ptr<const CatalogueLists> CataloguesOf(const Station& station) {
    const std::shared_ptr<CatalogueCache> held =
        station.catalogues ? station.catalogues : NewCatalogueCache();
    CatalogueCache& cache = *held;
    const std::string root = RootWithSeparator(station.root);
    const Paths paths = ComposedPaths(frame::StationPaths(CString(root)));
    const FileStates states = StatesOf(paths);
    // One thread reads changed catalogues; the others wait for its lists rather than read too.
    const std::lock_guard lock(cache.mutex);
    if (!cache.lists || cache.root != root || !(cache.states == states)) {
        cache.lists = ReadCatalogues(paths, states, station.root);
        cache.root = root;
        cache.states = states;
    }
    return cache.lists;
}

CatalogueScope::CatalogueScope(const Station& station)
    : lock_(Access::Exclusive),
      cache_(station.catalogues ? station.catalogues : NewCatalogueCache()) {
    if (g_inLibrary == cache_.get()) {
        lists_ = cache_->scopeOf; // an outer scope of this thread put them there
        return;
    }
    if (cache_->inLibrary)
        throw std::logic_error("a station's catalogues are held by an outer scope beneath another "
                               "station's; they cannot be put in the library twice");
    Station same = station;
    same.catalogues = cache_;
    lists_ = CataloguesOf(same);
    if (cache_->scopeOf != lists_) {
        // Read again since the last scope: the globals get copies, the shared lists stay as read.
        cache_->scopeTestItems = lists_->testItems;
        cache_->scopeVectors = lists_->vectors;
        cache_->scopeOf = lists_;
    }
    AssertHeld(Access::Exclusive);
    g_testItemCatalogue.swap(cache_->scopeTestItems);
    g_vectorCatalogue.swap(cache_->scopeVectors);
    cache_->inLibrary = true;
    previous_ = g_inLibrary;
    g_inLibrary = cache_.get();
    swapped_ = true;
}

CatalogueScope::~CatalogueScope() {
    if (!swapped_)
        return;
    g_testItemCatalogue.swap(cache_->scopeTestItems);
    g_vectorCatalogue.swap(cache_->scopeVectors);
    cache_->inLibrary = false;
    g_inLibrary = previous_;
}

const std::vector<CatalogueProblem>& CatalogueScope::Problems() const {
    return lists_->problems;
}

const CTICatalogue& CatalogueScope::TestItems() const {
    return g_testItemCatalogue;
}

const CVectorCatalogue& CatalogueScope::Vectors() const {
    return g_vectorCatalogue;
}

std::uint64_t CatalogueDatabaseOpens() {
    return g_opens.load();
}

} // namespace atsreport::station
