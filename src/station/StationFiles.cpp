/*
 * Turns a station into what its readers take: a code page made from a name, the station's own code
 * page or else the process's, and its paths, number and code page together.
 */
#include "station/StationFiles.h"

#include "platform/Charset.h"

namespace atsreport::station {

std::shared_ptr<const platform::CodePage> NewCodePage(std::string_view name) {
    auto page = std::make_shared<platform::CodePage>();
    if (!page->Set(name))
        return nullptr;
    return page;
}

const platform::CodePage& CodePageOf(const Station& station) {
    return station.codePage ? *station.codePage : platform::ProcessCodePage();
}

frame::StationFiles FilesOf(const Station& station) {
    return {frame::StationPaths(CString(RootWithSeparator(station.root))), station.id,
            &CodePageOf(station)};
}

} // namespace atsreport::station
