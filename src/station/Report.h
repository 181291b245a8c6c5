// A test program's report over a period, read from its log databases: the figures of
// station/ReportFigures.h and what kept files out of them. The one computation behind the tool's
// report (table, JSON, page) and the Python module's.
#pragma once

#include "station/Headers.h"
#include "station/ReportFigures.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::station {

struct ReportQuery {
    std::string since; // "YYYYMMDD" or "" (inclusive, by the log database's date)
    std::string until;
    ReportSpec spec;
};

struct UnreadableLog {
    LogDay day;
    std::string error;
};

struct Report {
    ReportFigures figures;                   // from the log databases read whole
    std::vector<UnreadableLog> unreadable;   // log databases of the period that could not be read
    std::vector<LogDay> notDates;            // log databases whose date part is no date: left out
    std::vector<std::string> missingColumns; // asked for, in no log database read (as asked)
    Messages messages;                       // what the library showed while reading
    // Whether the station knows the program (KnowsProgram); asked only when the period had no
    // log database, so a program with logs is known without reading the user database.
    std::optional<bool> programKnown = true;
};

// Why the report of tp is not made because its program is unknown; "" when it is known.
std::string UnknownProgramError(const Report& report, std::string_view tp);

// Reads [HeadInfoSet] of every log database of tp in the period once, one day at a time, and
// computes the report's figures. Memory: one day's columns plus the figures' per-unit entries.
Report ComputeReport(const Station& station, std::string_view tp, const ReportQuery& query);

} // namespace atsreport::station
