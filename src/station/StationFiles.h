// A station value as the library's readers take it: its paths, number and code page, given to
// each reader rather than set in the process.
#pragma once

#include "frame/Paths.h"
#include "station/Session.h"

#include <memory>
#include <string_view>

namespace platform {
class CodePage;
}

namespace atsreport::station {

// A code page of a station's own (an iconv name; "" for none: 8-bit text passes unchanged).
// Null when iconv does not know the name.
std::shared_ptr<const platform::CodePage> NewCodePage(std::string_view name);

// The station's code page: its own, else the process's.
const platform::CodePage& CodePageOf(const Station& station);

// What the library's readers need to read the station's files: its root (RootWithSeparator),
// its number and its code page. Pure: takes no lock. Valid while the station lives.
frame::StationFiles FilesOf(const Station& station);

} // namespace atsreport::station
