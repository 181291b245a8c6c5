// The report page's pieces, for the other pages made in this layer (the server's), so that every
// page looks and reads alike. Not for clients: they take whole pages.
#pragma once

#include "present/Html.h"
#include "present/ReportPage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::present::parts {

Html Style(); // the one stylesheet
Html Number(double v, int significant = 6);
Html Percentage(std::optional<double> ratio); // "97.5 %", "–" for none
// "20240305" as "2024-03-05"; any other text as it is, escaped like all text.
Html Date(const std::string& ymd);
Html Histogram(const station::VarFigures& v);
Html Stats(const station::VarFigures& v);
Html SummaryCards(const ReportPageInput& in);
// A notice box listing items under a heading; "mild" for what may be fine. None without items.
Html NoticeList(std::string_view heading, const std::vector<std::string>& items, bool mild = false);
// The notices of the log databases the figures leave out (none: empty).
Html LeftOutNotices(const ReportPageInput& in);
Html DaysFigure(const ReportPageInput& in); // chart of first-tested units per day, legend
// The retested units of the cohort (or the carried-in ones); serial numbers link to
// unitHref + the serial number percent-encoded when unitHref is not empty. Beyond the first
// `shown` units the rest are folded away under a summary that counts them.
Html Retested(const station::ReportFigures& f, bool cohort, const Url& unitHref,
              std::size_t shown = SIZE_MAX);

} // namespace atsreport::present::parts
