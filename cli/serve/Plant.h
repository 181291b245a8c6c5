// What the plant server knows: its stations (given roots and a plant folder's subfolders, listed
// afresh on each request), the settings per program, the log databases read so far and an index
// of serial numbers; and the pages' figures computed from them. Safe to use from many threads.
#pragma once

#include "serve/Url.h"

#include "present/ServePages.h"
#include "station/DayCache.h"
#include "station/Report.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cli::serve {

namespace st = atsreport::station;
namespace pr = atsreport::present;

// How a program's figures are made: its result column and passing text, its yield targets and
// the limits of its variables.
struct Settings {
    std::optional<std::string> resultColumn;
    std::string passText;
    pr::YieldTargets targets;
    std::vector<st::ReportVar> vars;
};

// Part of the settings, as a config file gives them for all programs, a program or a station's
// program.
struct SettingsPatch {
    std::optional<std::string> result; // "COLUMN=VALUE"
    std::optional<double> target, alarm;
    std::vector<st::ReportVar> vars;
};

struct Config {
    Settings base; // from the command line
    SettingsPatch all;
    // "TP" or "STATION/TP": the more specific wins; program names compare ignoring letter case.
    std::vector<std::pair<std::string, SettingsPatch>> programs;

    Settings For(std::string_view station, std::string_view tp) const;
};

// Reads a config file (JSON); throws std::runtime_error naming what is wrong.
void LoadConfig(const std::string& file, Config& config);

// "NAME" or "NAME=LO:HI" as a variable; "" with `error` set for anything else.
std::optional<st::ReportVar> ParseVar(std::string_view text, std::string& error);

struct StationRef {
    std::string name;
    std::string root;
};

// A page's answer: its status and body (HTML, JSON or CSV).
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
};

class SerialIndex;
struct Deps;
class AnswerCache;

class Plant {
public:
    Plant(std::vector<StationRef> fixed, std::optional<std::string> plantDir, int stationId,
          Config config, std::size_t cacheBytes);
    ~Plant();

    // The stations as of now: the fixed ones, then the plant folder's in name order. A station
    // whose name an earlier one has is left out with a line in `skipped`.
    std::vector<StationRef> Stations(std::vector<std::string>* skipped = nullptr,
                                     Deps* deps = nullptr) const;

    // The answer to a GET of the target (already parsed and checked), shared with the answers
    // kept for the next request.
    std::shared_ptr<const Answer> Get(const Target& target);

private:
    Answer Make(const Target& target, Deps& deps);
    Answer PlantAnswer(bool api, Deps& deps);
    Answer ProgramAnswer(const StationRef& station, const std::string& tp, const Target& target,
                         Deps& deps);
    Answer UnitAnswer(const Target& target, Deps& deps);
    Answer ProblemsAnswer(const StationRef& station, bool api, Deps& deps);
    st::Station StationOf(const StationRef& ref) const;
    pr::Freshness FreshnessOf(const std::vector<std::string>& paths) const;

    std::vector<StationRef> fixed_;
    std::optional<std::string> plantDir_;
    int stationId_;
    Config config_;
    st::HeaderDayCache cache_;
    // One Station per root, so that its catalogues are read once.
    mutable std::mutex stationsMutex_;
    mutable std::map<std::string, st::Station> stations_;
    std::unique_ptr<SerialIndex> index_;
    std::unique_ptr<AnswerCache> answers_;
};

} // namespace cli::serve
