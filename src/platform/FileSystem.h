// The one seam between composed station paths and the OS file system.
//
// The library composes paths in the stations' form (backslashes, names as the stations wrote
// them). MapToOsPath turns one into a path this OS can open: each backslash becomes '/', and a
// component that does not exist with its exact letter case is replaced by the entry of its
// directory that matches ignoring case (the first in byte order if several do), because data
// copied from a station keeps the names it was written with. Nothing here writes or changes
// the working directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string MapToOsPath(std::string_view composed);

// Letter case ignored for ASCII letters only, as the stations' file system compares names.
bool EqualAsciiNoCase(std::string_view a, std::string_view b);

// The edit distance (insertions, deletions, substitutions of bytes) between two names, ASCII
// letter case ignored: how near a mistyped name is to one that exists.
std::size_t EditDistanceNoCase(std::string_view a, std::string_view b);

// Whether the mapped path names an existing file or directory.
bool PathExists(std::string_view composed);
bool IsRegularFile(std::string_view composed);
bool IsDirectory(std::string_view composed);

// What tells one version of a file from another.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeUs = 0; // modification time, microseconds since 1970-01-01 UTC
};
// The stamp of the regular file the mapped path names (after following links); false for
// anything else.
bool StampOf(std::string_view composed, FileStamp& stamp);

// Names of the regular files (after following links) in the directory that match a pattern
// such as "*.mdb", ignoring case, sorted by name ignoring case. A missing directory lists
// nothing.
std::vector<std::string> ListFiles(std::string_view composedDir, std::string_view pattern);
// The same for entries of any kind (folders, FIFOs, links that lead nowhere too), for callers
// that must report what stands where a file should be.
std::vector<std::string> ListEntries(std::string_view composedDir, std::string_view pattern);
// Names of the directories (after following links) in the directory, "." and ".." left out,
// sorted as ListFiles sorts. A missing directory lists nothing.
std::vector<std::string> ListDirectories(std::string_view composedDir);

// What an OS path names, for a message about an entry that is not a file to read. A link is
// followed; one that leads nowhere is BrokenLink.
enum class EntryKind { Missing, Regular, Directory, Fifo, BrokenLink, Other };
EntryKind KindOfOsPath(const std::string& osPath);
// Why an entry of that kind cannot be read as a file: "it is a FIFO, not a regular file".
std::string NotAFileText(EntryKind kind);

// Whether a name matches a '*'/'?' pattern, ignoring ASCII letter case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace platform
