// Why a directory cannot be listed, for callers that must not take such a folder as empty.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The system's reason the mapped directory cannot be listed (a loop of links, no permission,
// not a directory); "" when it can be, or when nothing is there, which the listings
// (FileSystem.h) take as empty.
std::string ListingFailure(std::string_view composedDir);

} // namespace platform
