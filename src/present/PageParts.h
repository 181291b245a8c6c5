// The report page's pieces, for the other pages made in this layer (the server's), so that every
// page looks and reads alike. Not for clients: they take whole pages.
#pragma once

#include "present/ReportPage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::present::parts {

std::string_view Style(); // the one stylesheet
std::string Number(double v, int significant = 6);
std::string Percentage(std::optional<double> ratio); // "97.5 %", "–" for none
std::string Date(const std::string& ymd);            // "2024-03-05"
std::string Histogram(const station::VarFigures& v);
std::string Stats(const station::VarFigures& v);
std::string SummaryCards(const ReportPageInput& in);
// A notice box listing items under a heading; "mild" for what may be fine. None without items.
std::string NoticeList(std::string_view heading, const std::vector<std::string>& items,
                       bool mild = false);
// The notices of the log databases the figures leave out (none: "").
std::string LeftOutNotices(const ReportPageInput& in);
std::string DaysFigure(const ReportPageInput& in); // chart of first-tested units per day, legend
// The retested units of the cohort (or the carried-in ones); serial numbers link to
// unitHref + the serial number percent-encoded when unitHref is not empty. Beyond the first
// `shown` units the rest are folded away under a summary that counts them.
std::string Retested(const station::ReportFigures& f, bool cohort, std::string_view unitHref,
                     std::size_t shown = SIZE_MAX);

} // namespace atsreport::present::parts
