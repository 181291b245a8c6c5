// The report as one self-contained HTML page: the program, its period and station, the summary
// figures, a chart of units per day, a histogram per header variable and the retested units.
// Charts are inline SVG drawn here; the page has no script and loads nothing (no font, image or
// style sheet from elsewhere), so it opens offline from a mail attachment, prints on A4 and reads
// at phone width. Every text from the station's files enters it escaped (present/Html.h).
#pragma once

#include "present/Html.h"
#include "station/ReportFigures.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::present {

struct ReportPageInput {
    std::string testProgram;
    std::string modelName;
    std::string station;                     // the data root as given
    std::string since, until;                // YYYYMMDD, "" when open
    std::optional<std::string> resultColumn; // --result COLUMN
    std::string passText;                    // --result ...=VALUE
    std::vector<std::string> unreadable;     // "file: why", one per log database not read
    std::vector<std::string> leftOut;        // log databases whose date part is no date
    const station::ReportFigures* figures = nullptr;
};

Html ReportPageHtml(const ReportPageInput& input);

} // namespace atsreport::present
