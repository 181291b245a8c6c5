// The one seam between composed station paths and the OS file system.
//
// The library composes paths in the stations' form (backslashes, names as the stations wrote
// them). MapToOsPath turns one into a path this OS can open: each backslash becomes '/', and a
// component that does not exist with its exact letter case is replaced by the entry of its
// directory that matches ignoring case (the first in byte order if several do), because data
// copied from a station keeps the names it was written with. Nothing here writes or changes
// the working directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string MapToOsPath(std::string_view composed);

// Whether the mapped path names an existing file or directory.
bool PathExists(std::string_view composed);
bool IsRegularFile(std::string_view composed);

// Names of the regular files (after following links) in the directory that match a pattern
// such as "*.mdb", ignoring case, sorted by name ignoring case. A missing directory lists
// nothing.
std::vector<std::string> ListFiles(std::string_view composedDir, std::string_view pattern);

// Whether a name matches a '*'/'?' pattern, ignoring ASCII letter case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace platform
