/*
 * Implements the path mapping and file queries declared in FileSystem.h and the listing check of
 * Listing.h on POSIX calls. Each query that takes a composed path first passes it through
 * MapToOsPath, which turns backslashes into '/' and fixes letter case by listing directories with
 * FindNoCase, and then stats the result. The three listings share ListMatching, which filters a
 * directory's names with MatchesPattern, checks entry kinds with stat where asked, and sorts the
 * names ignoring case.
 */
#include "platform/FileSystem.h"
#include "platform/Listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace platform {
namespace {

// Only ASCII letters are folded; every other byte compares as it is.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link that leads nowhere still counts as existing and is
    // not renamed by the case search.
    return lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring case, first in byte order; "" if none.
std::string FindNoCase(const std::string& dir, std::string_view name) {
    // An empty directory means the current one. Among several matches the smallest in byte order
    // wins, so "DATA" is taken before "Data".
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string best;
    while (dirent* e = readdir(d)) {
        std::string_view entry(e->d_name);
        if (EqualAsciiNoCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    closedir(d);
    return best;
}

} // namespace

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::size_t EditDistanceNoCase(std::string_view a, std::string_view b) {
    // One row of the Levenshtein table: row[j] holds the distance from the first i bytes of a to
    // the first j of b, and diagonal keeps the previous row's value at j-1. For "abc" against
    // "ABD" only the last pair differs, so the result is 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string MapToOsPath(std::string_view composed) {
    std::string path(composed);
    std::replace(path.begin(), path.end(), '\\', '/');
    // A path that exists as written is returned untouched; so is an empty path.
    if (path.empty() || Exists(path))
        return path;

    // Rebuild component by component, fixing letter case where the exact name is missing.
    std::string out;
    size_t pos = 0;
    if (path[0] == '/') {
        out = "/";
        pos = 1;
    }
    // Once a component cannot be found, the rest are appended as written, since a directory that
    // does not exist cannot be listed. Tracing "Data\Report.MDB" where only "data/report.mdb"
    // exists: "Data" is missing, FindNoCase lists "." and yields "data", then listing "data/"
    // yields "report.mdb".
    bool resolved = true; // every component so far exists, so its directory can be listed
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        size_t end = slash == std::string::npos ? path.size() : slash;
        std::string_view comp(path.data() + pos, end - pos);
        // Empty components from "//" or a trailing '/' add nothing of their own, so the separators
        // stay as written.
        if (!comp.empty()) {
            std::string candidate = out + std::string(comp);
            // "." and ".." are kept verbatim and never looked up.
            if (resolved && comp != "." && comp != ".." && !Exists(candidate)) {
                std::string match = FindNoCase(out, comp);
                if (!match.empty())
                    candidate = out + match;
                else
                    resolved = false;
            }
            out = std::move(candidate);
        }
        if (slash == std::string::npos)
            break;
        out += '/';
        pos = slash + 1;
    }
    return out;
}

bool PathExists(std::string_view composed) {
    struct stat st;
    // Unlike Exists, stat follows links, so a broken link is reported as absent.
    return stat(MapToOsPath(composed).c_str(), &st) == 0;
}

bool IsRegularFile(std::string_view composed) {
    struct stat st;
    return stat(MapToOsPath(composed).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(std::string_view composed) {
    struct stat st;
    return stat(MapToOsPath(composed).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool StampOf(std::string_view composed, FileStamp& stamp) {
    struct stat st;
    if (stat(MapToOsPath(composed).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds become microseconds, with nanoseconds truncated: 1 s and 2500 ns
    // give 1000002.
    stamp.mtimeUs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
    return true;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one backtrack point for the last '*'.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // '?' takes any one byte. On a mismatch after a '*', the star is made to swallow one more
        // byte and matching resumes after it. For "a.mdb" against "*.mdb" the star first swallows
        // nothing, fails at 'a', then swallows "a" and matches. An empty pattern matches only an
        // empty name.
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

EntryKind KindOfOsPath(const std::string& osPath) {
    struct stat st;
    // stat follows links; when it fails, lstat tells a link whose target is missing from anything
    // else, and every other failure reports Missing.
    if (stat(osPath.c_str(), &st) != 0) {
        struct stat link;
        return lstat(osPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? EntryKind::BrokenLink
                                                                          : EntryKind::Missing;
    }
    if (S_ISREG(st.st_mode))
        return EntryKind::Regular;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Directory;
    if (S_ISFIFO(st.st_mode))
        return EntryKind::Fifo;
    return EntryKind::Other;
}

std::string NotAFileText(EntryKind kind) {
    switch (kind) {
    case EntryKind::Directory:
        return "it is a directory, not a regular file";
    case EntryKind::Fifo:
        return "it is a FIFO, not a regular file";
    case EntryKind::BrokenLink:
        return "it is a link to nothing";
    case EntryKind::Missing:
        return "it does not exist";
    // Regular and Other share the general text.
    case EntryKind::Regular:
    case EntryKind::Other:
        break;
    }
    return "it is not a regular file";
}

namespace {

enum class Listed { Regular, Directories, Any };

// Names in the directory matching the pattern whose entry is of the kind asked for (after
// following links), sorted by name ignoring case.
std::vector<std::string> ListMatching(std::string_view composedDir, std::string_view pattern,
                                      Listed listed) {
    std::vector<std::string> names;
    std::string dir = MapToOsPath(composedDir);
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return names;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    while (dirent* e = readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == ".." || !MatchesPattern(name, pattern))
            continue;
        struct stat st;
        // Listed::Any takes every matching name without a stat; the other kinds stat the joined
        // path, following links, and drop entries that cannot be stat'ed.
        if (listed == Listed::Any ||
            (stat((dir + std::string(name)).c_str(), &st) == 0 &&
             (listed == Listed::Regular ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode))))
            names.emplace_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Names that differ only in letter case are ordered by bytes, so the order never depends
        // on the order readdir returns.
        int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

std::vector<std::string> ListFiles(std::string_view composedDir, std::string_view pattern) {
    return ListMatching(composedDir, pattern, Listed::Regular);
}

std::vector<std::string> ListEntries(std::string_view composedDir, std::string_view pattern) {
    return ListMatching(composedDir, pattern, Listed::Any);
}

std::vector<std::string> ListDirectories(std::string_view composedDir) {
    return ListMatching(composedDir, "*", Listed::Directories);
}

std::string ListingFailure(std::string_view composedDir) {
    const std::string dir = MapToOsPath(composedDir);
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d) {
        closedir(d);
        return "";
    }
    // errno is read at once, before closedir or any other call can change it. A missing directory
    // (ENOENT) gives "", as for a readable one, since the listings treat it as empty.
    const int error = errno;
    return error == ENOENT ? "" : std::strerror(error);
}

} // namespace platform
