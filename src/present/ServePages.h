// The pages of the plant server, as self-contained HTML (the report page's stylesheet, inline
// SVG, no script, nothing loaded from elsewhere) and as JSON for /api. The server computes what
// they show; everything from the files enters a page escaped (present/Html.h).
#pragma once

#include "present/ReportJson.h"
#include "present/ReportPage.h"
#include "station/ReportFigures.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace atsreport::present {

// What the top of every page says: the time of the newest read it shows, and the log databases
// in view still being written (changed in the last minutes).
struct Freshness {
    std::string asOf;                 // "2024-03-31 17:02:11" (local time), "" when nothing read
    std::vector<std::string> writing; // files as found on disk
};

struct YieldTargets {
    double target = 95; // first-pass yield at or above: green
    double alarm = 90;  // below: red; between: orange
};

// First-tested units and their yields over some days (the sums of those days' figures).
struct YieldCell {
    std::uint64_t firstTested = 0;
    std::uint64_t tests = 0;
    std::optional<std::uint64_t> firstPass, secondPass, finalPass; // with a result column
    std::optional<double> FirstPassYield() const;
    std::optional<double> SecondPassYield() const;
    std::optional<double> FinalYield() const;
};

struct PlantRow {
    std::string station;
    std::string program;           // as its files name it (bytes)
    std::string lastLogDate;       // YYYYMMDD
    YieldCell newest, week, month; // the newest log day, 7 and 30 calendar days up to it
    std::vector<std::pair<std::string, YieldCell>> daily; // the month's log days
    std::optional<std::string> resultColumn;
    std::string passText;
    YieldTargets targets;
    std::size_t unreadable = 0; // log databases of the month not read
    std::string error;          // the program's logs could not be read at all
};

struct PlantStation {
    std::string name;
    std::string root;
    std::string problem; // "" when its folder can be read
    std::size_t programs = 0;
};

struct PlantPage {
    std::vector<PlantStation> stations;
    std::vector<PlantRow> rows;
    Freshness fresh;
};

Html PlantPageHtml(const PlantPage& page);
Json PlantJson(const PlantPage& page);

// One group of log days (a day, an ISO week from Monday, a calendar month) of a program page.
struct GroupRow {
    std::string label;    // "2024-03-05", "2024-W10", "2024-03"
    std::string from, to; // YYYYMMDD of its first and last log day
    YieldCell figures;
    std::uint64_t retestedUnits = 0;
};

struct ProgramPage {
    std::string station;
    ReportPageInput report; // the report's figures and facts
    std::string group;      // "day", "week" or "month"
    std::vector<GroupRow> groups;
    std::vector<station::VarFigures> columns; // every numeric header column, worst Cpk first
    std::vector<std::string> charted;         // the columns asked for by name: a histogram each
    YieldTargets targets;
    std::string lastLogDate; // of the program, for the form's default
    std::string query;       // this view's query string ("" or "since=…&…"), for links
    std::string resultText;  // the form's result field ("COL=VAL" or "")
    std::vector<std::string> varTexts; // the form's var fields
    std::vector<std::string> warnings; // one line each
    Freshness fresh;
};

Html ProgramPageHtml(const ProgramPage& page);
// The report's JSON (ReportJson) with the page's own: "station", "group", "groups", "columns".
Json ProgramJson(const ProgramPage& page, const station::Report& report);

// One test of a unit.
struct UnitTest {
    std::string station, program;
    std::string date;                   // YYYYMMDD of its log database
    std::optional<std::string> time;    // [TestTime] as the library answers it, for people
    std::optional<std::string> isoTime; // [TestTime], ISO 8601 (station::TestTimeAt)
    std::optional<int> times;           // [RetestTimes]
    std::optional<std::string> result;  // the program's result column's text
    std::optional<bool> passed;
    std::vector<HeaderValue> header; // every column
};

struct UnitPage {
    std::string asked;                // the serial number or prefix as typed
    std::string serialNo;             // the unit shown ("" when none)
    std::vector<UnitTest> tests;      // in time order
    std::vector<std::string> matches; // units whose serial number starts with `asked`
    bool moreMatches = false;         // beyond those listed
    Freshness fresh;
};

Html UnitPageHtml(const UnitPage& page);
Json UnitJson(const UnitPage& page);

struct Problem {
    std::string program; // "" for the station as a whole
    std::string file;    // as found on disk, "" when none
    std::string text;
};

struct ProblemsPage {
    std::string station;
    std::string root;
    std::vector<Problem> problems;
    Freshness fresh;
};

Html ProblemsPageHtml(const ProblemsPage& page);
Json ProblemsJson(const ProblemsPage& page);

// A page that says what went wrong with a request, in one line.
Html ErrorPageHtml(int status, const std::string& line);

} // namespace atsreport::present
