/*
 * Serves the plant's report pages and their JSON, CSV and HTML forms from the stations' log
 * databases. The list of stations comes from fixed references plus the station folders found under
 * an optional plant folder. Get turns a request target into a cache key, and Make routes its path
 * segments to the plant overview, a station's problems, a program report or a unit lookup. Each
 * builder records the files and folders its answer was read from in Deps. It shortens the answer's
 * max age to ten seconds when a log file changed within the last ten minutes. Settings come from a
 * JSON config laid over base values: the top level, then program keys, then station/program keys.
 */
#include "serve/Plant.h"

#include "serve/SerialIndex.h"
#include "serve/Watch.h"

#include "QueryArgs.h"
#include "platform/FileSystem.h"
#include "platform/OsPaths.h"
#include "station/Calendar.h"
#include "station/Failure.h"
#include "station/Headers.h"
#include "station/Programs.h"
#include "station/ReaderPool.h"
#include "station/StationCatalogues.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>
#include <tuple>

namespace cli::serve {
namespace {

using Json = pr::Json;

// Turns microseconds since the epoch into local "YYYY-MM-DD HH:MM:SS" text. Integer division drops
// the fraction, so 1,999,999 us shows the same second as 1,000,000 us. The 19 characters and the
// terminator fit the 32-byte buffer.
std::string LocalTime(std::int64_t us) {
    const std::time_t t = static_cast<std::time_t>(us / 1000000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Wall-clock microseconds, the same unit as the readAtUs and mtimeUs stamps that FreshnessOf
// compares against.
std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// ---- answers ----

Answer JsonAnswer(const Json& json) {
    // Indents by two spaces and keeps non-ASCII text as is. Invalid UTF-8 in a value is replaced
    // rather than throwing, so a bad byte in a log cannot make the answer fail.
    return {200, json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
            "application/json; charset=utf-8"};
}

// API callers get a JSON object {"error": line} with the status; page callers get the HTML error
// page with the same status and line.
Answer Refused(int status, const std::string& line, bool api) {
    if (api)
        return {status,
                Json{{"error", line}}.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                "application/json; charset=utf-8"};
    return {status, pr::ErrorPageHtml(status, line).Str()};
}

// Adds one day's counts into a cell. Tests and first-tested always add. The pass counts add only
// for a day that has firstPass, and a missing second or final pass on such a day counts as 0. A
// cell whose days all lack pass counts keeps its pass fields empty rather than showing 0.
void AddCell(pr::YieldCell& to, const st::DayFigures& d) {
    to.firstTested += d.firstTested;
    to.tests += d.tests;
    if (d.firstPass) {
        to.firstPass = to.firstPass.value_or(0) + *d.firstPass;
        to.secondPass = to.secondPass.value_or(0) + d.secondPass.value_or(0);
        to.finalPass = to.finalPass.value_or(0) + d.finalPass.value_or(0);
    }
}

// Lays a patch over settings: only the fields the patch sets change. Variables merge by
// case-insensitive name: "volt" in the patch replaces an existing "VOLT" in place, keeping its
// position but taking the patch's spelling and limits, while a new name is appended.
void Apply(const SettingsPatch& patch, Settings& s) {
    if (patch.result) {
        const ResultOption r = SplitResultOption(*patch.result);
        s.resultColumn = r.column;
        s.passText = r.passText;
    }
    if (patch.target)
        s.targets.target = *patch.target;
    if (patch.alarm)
        s.targets.alarm = *patch.alarm;
    for (const st::ReportVar& v : patch.vars) {
        const auto same = std::find_if(s.vars.begin(), s.vars.end(), [&](const st::ReportVar& o) {
            return platform::EqualAsciiNoCase(o.name, v.name);
        });
        if (same != s.vars.end())
            *same = v;
        else
            s.vars.push_back(v);
    }
}

// The value kinds counted as numeric header columns on the program page; any other kind, such as
// Date, is left out.
bool IsNumberKind(st::ValueKind kind) {
    switch (kind) {
    case st::ValueKind::Byte:
    case st::ValueKind::Short:
    case st::ValueKind::Long:
    case st::ValueKind::Currency:
    case st::ValueKind::Single:
    case st::ValueKind::Double:
        return true;
    default:
        return false;
    }
}

// The name the station's files give a program asked for, or "" when it has none of that name.
std::string ListedProgram(const st::Station& station, const std::string& asked) {
    // Matches by SameProgramName and needs a log folder or a program entry. It returns the
    // station's own spelling, which all later lookups use instead of the asked text.
    for (const st::ProgramPlace& place : st::ProgramPlaces(station))
        if (st::SameProgramName(place.name, asked) && (place.logFolder || place.programEntry))
            return place.name;
    return "";
}

// The greatest datePart among dated days, by string comparison, which follows date order only
// while dateParts share one fixed-width form. Returns nullopt when the list is empty or no day is
// dated.
std::optional<std::string> LastLogDate(const std::vector<st::LogDay>& days) {
    std::optional<std::string> last;
    for (const st::LogDay& d : days)
        if (d.isDate && (!last || d.datePart > *last))
            last = d.datePart;
    return last;
}

// Why a station's folder cannot be served, "" when it can.
std::string FolderProblem(const std::string& root) {
    // Turns the folder check into a sentence, with the reason appended only for a gone folder
    // whose reason is known.
    const platform::FolderState state = platform::CheckOsFolder(root);
    switch (state.kind) {
    case platform::FolderState::Gone:
        return "its folder " + root + " is gone" +
               (state.reason.empty() ? "" : " (" + state.reason + ")");
    case platform::FolderState::NotAFolder:
        return root + " is no folder";
    case platform::FolderState::Unreadable:
        return "its folder " + root + " cannot be read: " + state.reason;
    case platform::FolderState::Readable:
        break;
    }
    return "";
}

// The station's programs that have a log folder; the folders their listing read join `deps`.
std::vector<st::ProgramPlace> LoggedPrograms(const st::Station& station, Deps& deps) {
    // Every folder the station's listing reads, plus each logged program's last listed folder,
    // joins deps, so a cached answer is rebuilt when a program or log folder appears or goes.
    // Programs without a log folder are dropped.
    for (const std::string& folder : st::ListedFolders(station))
        deps.Add(folder);
    std::vector<st::ProgramPlace> logged;
    for (st::ProgramPlace& place : st::ProgramPlaces(station)) {
        if (!place.logFolder)
            continue;
        deps.Add(st::ListedFolders(station, place.name).back());
        logged.push_back(std::move(place));
    }
    return logged;
}

} // namespace

// ---- settings ----

Settings Config::For(std::string_view station, std::string_view tp) const {
    // Builds settings in layers, each later layer winning: base, then the top-level patch, then
    // keys without '/' matching tp by SameProgramName, then "STATION/TP" keys. For those, the
    // station part must equal the name exactly, case included. With a target of 90 in base, 95
    // under "TP1" and 97 under "S1/TP1", station S1 gets 97 for TP1 and any other station gets 95.
    Settings s = base;
    Apply(all, s);
    for (const auto& [key, patch] : programs)
        if (key.find('/') == std::string::npos && st::SameProgramName(key, tp))
            Apply(patch, s);
    for (const auto& [key, patch] : programs) {
        const std::size_t slash = key.find('/');
        if (slash != std::string::npos && key.substr(0, slash) == station &&
            st::SameProgramName(key.substr(slash + 1), tp))
            Apply(patch, s);
    }
    return s;
}

// Parses "NAME" (no limits) or "NAME=LO:HI". On failure it returns nullopt with a sentence in
// error. "Volt=1.5:3" gives lo 1.5 and hi 3, and "Volt=2:2" is allowed. "=1:2" fails for lack of a
// name, "Volt=1-2" for lack of a colon, "Volt=a:3" or an infinite limit as no numbers, and
// "Volt=3:1" because LO is above HI.
std::optional<st::ReportVar> ParseVar(std::string_view text, std::string& error) {
    st::ReportVar var;
    const std::size_t eq = text.find('=');
    // With no '=', substr up to npos takes the whole text as the name.
    var.name = std::string(text.substr(0, eq));
    if (var.name.empty()) {
        error = "a variable needs a name: NAME or NAME=LO:HI";
        return std::nullopt;
    }
    if (eq == std::string_view::npos)
        return var;
    const std::string_view limits = text.substr(eq + 1);
    const std::size_t colon = limits.find(':');
    if (colon == std::string_view::npos) {
        error = "limits are LO:HI, not \"" + std::string(limits) + "\"";
        return std::nullopt;
    }
    var.lo = st::ParseHeaderNumber(limits.substr(0, colon));
    var.hi = st::ParseHeaderNumber(limits.substr(colon + 1));
    if (!var.lo || !var.hi || !std::isfinite(*var.lo) || !std::isfinite(*var.hi)) {
        error = "limits are numbers LO:HI, not \"" + std::string(limits) + "\"";
        return std::nullopt;
    }
    if (*var.lo > *var.hi) {
        error = "LO is above HI in \"" + std::string(limits) + "\"";
        return std::nullopt;
    }
    return var;
}

namespace {

// Checks one config object and turns it into a patch, throwing runtime_error with the dotted path
// in `where` on the first bad key. The "programs" key is accepted but left to LoadConfig.
// fpyTarget and fpyAlarm take 0 to 100 inclusive, and a var set to null means the name without
// limits.
SettingsPatch PatchOf(const Json& j, const std::string& where) {
    if (!j.is_object())
        throw std::runtime_error(where + " is no JSON object");
    SettingsPatch p;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "result") {
            if (!v.is_string() || SplitResultOption(v.get<std::string>()).column->empty())
                throw std::runtime_error(where + ".result is \"COLUMN=VALUE\"");
            p.result = v.get<std::string>();
        } else if (key == "fpyTarget" || key == "fpyAlarm") {
            if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 100)
                throw std::runtime_error(where + "." + key + " is a percentage from 0 to 100");
            (key == "fpyTarget" ? p.target : p.alarm) = v.get<double>();
        } else if (key == "vars") {
            if (!v.is_object())
                throw std::runtime_error(where + ".vars is an object of NAME: \"LO:HI\"");
            for (auto var = v.begin(); var != v.end(); ++var) {
                if (!var.value().is_string() && !var.value().is_null())
                    throw std::runtime_error(where + ".vars." + var.key() +
                                             " is \"LO:HI\" or null");
                std::string error;
                // Rebuilds the CLI form NAME or NAME=LO:HI, so that config variables pass the same
                // checks as var= request parameters.
                const std::string text = var.value().is_null()
                                             ? var.key()
                                             : var.key() + "=" + var.value().get<std::string>();
                const auto parsed = ParseVar(text, error);
                if (!parsed)
                    throw std::runtime_error(where + ".vars." + var.key() + ": " + error);
                p.vars.push_back(*parsed);
            }
        } else if (key != "programs") {
            throw std::runtime_error(where + " has an unknown key \"" + key +
                                     "\" (result, fpyTarget, fpyAlarm, vars, programs)");
        }
    }
    return p;
}

} // namespace

// Reads the config file into config: the top-level keys replace config.all, and each entry under
// "programs" is appended to config.programs in the order the parsed object yields them. An entry
// that itself holds "programs" is refused, so nesting stays one level deep. Unreadable files, bad
// JSON and bad keys all throw runtime_error.
void LoadConfig(const std::string& file, Config& config) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file + ": " + std::strerror(errno));
    Json j;
    try {
        j = Json::parse(in);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + " is no JSON: " + e.what());
    }
    config.all = PatchOf(j, file);
    if (j.contains("programs")) {
        const Json& programs = j["programs"];
        if (!programs.is_object())
            throw std::runtime_error(file + ": programs is an object keyed by TP or STATION/TP");
        for (auto it = programs.begin(); it != programs.end(); ++it) {
            if (it.value().is_object() && it.value().contains("programs"))
                throw std::runtime_error(file + ": programs." + it.key() + " holds programs");
            config.programs.emplace_back(it.key(), PatchOf(it.value(), "programs." + it.key()));
        }
    }
}

// ---- the plant ----

Plant::Plant(std::vector<StationRef> fixed, std::optional<std::string> plantDir, int stationId,
             Config config, std::size_t cacheBytes)
    : fixed_(std::move(fixed)), plantDir_(std::move(plantDir)), stationId_(stationId),
      config_(std::move(config)), cache_(cacheBytes), index_(std::make_unique<SerialIndex>()),
      answers_(std::make_unique<AnswerCache>(64u << 20)) {}

Plant::~Plant() = default;

// Keeps one Station per root in stations_, created on first ask under stationsMutex_ and returned
// by value. try_emplace leaves an existing entry untouched, so later calls get the stored station.
st::Station Plant::StationOf(const StationRef& ref) const {
    const std::lock_guard lock(stationsMutex_);
    return stations_.try_emplace(ref.root, st::Station{ref.root, stationId_}).first->second;
}

// Fixed references come first, in their given order. Then come the plant folder's subfolders that
// are station roots, sorted by name. A folder whose name any earlier station already has is
// dropped, with a line in skipped. Either pointer may be null. Every subfolder joins deps, even
// one that is no station yet, so the list is rebuilt when it becomes one.
std::vector<StationRef> Plant::Stations(std::vector<std::string>* skipped, Deps* deps) const {
    std::vector<StationRef> out = fixed_;
    if (deps)
        for (const StationRef& ref : fixed_)
            deps->Add(ref.root);
    if (!plantDir_)
        return out;
    if (deps)
        deps->Add(*plantDir_);
    std::vector<std::string> names = platform::ListOsFolders(*plantDir_);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string root = platform::JoinOsPath(*plantDir_, name);
        if (deps)
            deps->Add(root); // a folder that becomes a station changes
        if (!st::IsStationRoot({root, stationId_}))
            continue;
        const bool taken = std::any_of(out.begin(), out.end(),
                                       [&](const StationRef& s) { return s.name == name; });
        if (taken) {
            if (skipped)
                skipped->push_back(root + " is left out: a station named " + name +
                                   " is served already");
            continue;
        }
        out.push_back({name, root});
    }
    return out;
}

// asOf is the local time of the newest read among cached days; with none cached it stays unset.
// writing lists every path modified within 600,000,000 us, that is ten minutes, before now. A
// cached day is judged by the mtime it was read with, any other path by a fresh stat.
pr::Freshness Plant::FreshnessOf(const std::vector<std::string>& paths) const {
    pr::Freshness fresh;
    std::int64_t newest = 0;
    const std::int64_t now = NowUs();
    for (const std::string& path : paths) {
        const auto day = cache_.Peek(path);
        if (day) {
            newest = std::max(newest, day->readAtUs);
            if (day->mtimeUs > now - 600'000'000LL)
                fresh.writing.push_back(platform::MapToOsPath(path));
            continue;
        }
        // Not kept, as a file that could not be read is not: one being written is said so.
        platform::FileStamp stamp;
        if (platform::StampOf(path, stamp) && stamp.mtimeUs > now - 600'000'000LL)
            fresh.writing.push_back(platform::MapToOsPath(path));
    }
    if (newest > 0)
        fresh.asOf = LocalTime(newest);
    return fresh;
}

// The key joins "api" or "page", each segment behind a NUL, a \1, then name NUL value NUL for each
// parameter. The separators keep segments ["ab"] and ["a","b"] apart. Parameters keep their
// request order, so the same ones in another order give another key. Make is passed as the builder
// and fills deps with what the answer depends on.
std::shared_ptr<const Answer> Plant::Get(const Target& target) {
    std::string key = target.api ? "api" : "page";
    for (const std::string& segment : target.segments)
        key += '\0' + segment;
    key += '\1';
    for (const auto& [name, value] : target.params)
        key += name + '\0' + value + '\0';
    return answers_->Get(key, [&](Deps& deps) { return Make(target, deps); });
}

// Routes "" to the plant overview and "unit" to the unit lookup. "station/NAME" and
// "station/NAME/problems" go to the station's problems, and "station/NAME/program/TP" goes to the
// program report. Anything else is 404. The station name must match exactly, and listing the
// stations adds the plant's folders to deps.
Answer Plant::Make(const Target& target, Deps& deps) {
    const auto& s = target.segments;
    const bool api = target.api;
    if (s.empty())
        return PlantAnswer(api, deps);
    if (s.size() == 1 && s[0] == "unit")
        return UnitAnswer(target, deps);
    if (s[0] == "station" && s.size() >= 2) {
        const std::vector<StationRef> stations = Stations(nullptr, &deps);
        const auto found = std::find_if(stations.begin(), stations.end(),
                                        [&](const StationRef& r) { return r.name == s[1]; });
        if (found == stations.end())
            return Refused(404, "no station is named \"" + s[1] + "\"", api);
        if (s.size() == 2 || (s.size() == 3 && s[2] == "problems"))
            return ProblemsAnswer(*found, api, deps);
        if (s.size() == 4 && s[2] == "program")
            return ProgramAnswer(*found, s[3], target, deps);
    }
    return Refused(404, "no such page", api);
}

// One row per logged program of every servable station, with yield over 30 days, 7 days and the
// newest log date, plus a per-day series, each ending at the program's newest log date.
Answer Plant::PlantAnswer(bool api, Deps& deps) {
    pr::PlantPage page;
    std::vector<std::string> skipped;
    const std::vector<StationRef> stations = Stations(&skipped, &deps);
    std::vector<std::string> paths;
    for (const StationRef& ref : stations) {
        // A station whose folder cannot be served is listed with its problem and 0 programs, and
        // no rows.
        pr::PlantStation ps{ref.name, ref.root, FolderProblem(ref.root), 0};
        if (!ps.problem.empty()) {
            page.stations.push_back(std::move(ps));
            continue;
        }
        const st::Station station = StationOf(ref);
        for (const st::ProgramPlace& place : LoggedPrograms(station, deps)) {
            const std::vector<st::LogDay> days = st::LogDays(station, place.name);
            const auto last = LastLogDate(days);
            pr::PlantRow row;
            row.station = ref.name;
            row.program = place.name;
            const Settings settings = config_.For(ref.name, place.name);
            row.resultColumn = settings.resultColumn;
            row.passText = settings.passText;
            row.targets = settings.targets;
            // Without a dated log, a program is shown only when its log folder has a failure to
            // report. Otherwise it is skipped and not counted.
            if (!last) {
                const std::string why = st::LogFolderFailure(station, place.name);
                if (why.empty())
                    continue; // a log folder without a dated log database
                row.error = why;
                page.rows.push_back(std::move(row));
                ++ps.programs;
                continue;
            }
            ++ps.programs;
            row.lastLogDate = *last;
            // Both windows end at the program's own newest log date, not at today, so an idle
            // program still shows its last month of figures.
            const std::string since = st::TrailingDays(*last, 30).since;
            const std::string weekFrom = st::TrailingDays(*last, 7).since;
            // Only the dated files inside the 30-day window join deps; older ones cannot change
            // these figures.
            for (const st::LogDay& d : days)
                if (d.isDate && d.datePart >= since)
                    deps.Add(platform::MapToOsPath(d.path));
            st::ReportQuery query{since, *last, {}, 0, &cache_};
            query.spec.resultColumn = settings.resultColumn;
            query.spec.passText = settings.passText;
            const st::Report report = st::ComputeReport(station, place.name, query);
            row.unreadable = report.unreadable.size();
            // The month cell sums every reported day, the week cell those on or after weekFrom,
            // and the newest cell only the last date. Each day also gets a cell of its own for the
            // daily series.
            for (const st::DayFigures& d : report.figures.days) {
                AddCell(row.month, d);
                if (d.date >= weekFrom)
                    AddCell(row.week, d);
                if (d.date == *last)
                    AddCell(row.newest, d);
                pr::YieldCell cell;
                AddCell(cell, d);
                row.daily.emplace_back(d.date, cell);
            }
            for (const st::LogDay& d : days)
                if (d.isDate && d.datePart >= since)
                    paths.push_back(d.path);
            page.rows.push_back(std::move(row));
        }
        page.stations.push_back(std::move(ps));
    }
    for (const std::string& line : skipped)
        page.stations.push_back({"(left out)", "", line, 0});
    page.fresh = FreshnessOf(paths);
    if (!page.fresh.writing.empty())
        deps.maxAge = std::chrono::seconds(10); // the mark of a file still being written ages
    if (api)
        return JsonAnswer(pr::PlantJson(page));
    return {200, pr::PlantPageHtml(page).Str()};
}

// Validates the period, grouping, format, result and var parameters, answering 400 on the first
// bad one. It then reports every numeric header column of the period with the limits from
// settings, and renders the groups as CSV, JSON or HTML.
Answer Plant::ProgramAnswer(const StationRef& ref, const std::string& asked, const Target& target,
                            Deps& deps) {
    const bool api = target.api;
    const st::Station station = StationOf(ref);
    if (const std::string problem = FolderProblem(ref.root); !problem.empty())
        return Refused(404, ref.name + ": " + problem, api);
    for (const std::string& folder : st::ListedFolders(station))
        deps.Add(folder);
    const std::string tp = ListedProgram(station, asked);
    if (tp.empty())
        return Refused(404, "station " + ref.name + " has no program \"" + asked + "\"", api);
    deps.Add(st::ListedFolders(station, tp).back());

    // The period: as asked, else the 30 calendar days up to the newest log date.
    std::string since, until;
    // since and until are each optional, and an empty value is skipped. A value that
    // ParseDateOption rejects is 400.
    for (const auto& [name, out] : {std::pair{"since", &since}, std::pair{"until", &until}}) {
        const auto value = target.One(name);
        if (!value || value->empty())
            continue;
        const auto date = ParseDateOption(*value);
        if (!date)
            return Refused(400,
                           std::string(name) + " is a date YYYY-MM-DD or YYYYMMDD, not \"" +
                               *value + "\"",
                           api);
        *out = *date;
    }
    const std::vector<st::LogDay> days = st::LogDays(station, tp);
    const auto last = LastLogDate(days);
    // The default window applies only when neither parameter is present. An empty "since=" still
    // counts as present, so it leaves the period open instead of defaulting.
    if (!target.One("since") && !target.One("until") && last) {
        until = *last;
        since = st::TrailingDays(*last, 30).since;
    }
    // String comparison of the parsed dates; an open end on either side is never refused.
    if (!since.empty() && !until.empty() && until < since)
        return Refused(400, "until lies before since", api);
    const std::string group = target.One("group").value_or("day");
    const std::optional<st::Grouping> grouping = st::GroupingNamed(group);
    if (!grouping)
        return Refused(400, "group is day, week or month, not \"" + group + "\"", api);
    // The API defaults to json and pages to html. html is refused for the API, so an API call
    // takes only json or csv.
    const std::string format = target.One("format").value_or(api ? "json" : "html");
    if (format != "json" && format != "csv" && !(format == "html" && !api))
        return Refused(400, "format is json or csv", api);

    Settings settings = config_.For(ref.name, tp);
    // An empty result= switches pass figures off. Otherwise the value needs an '=' and a non-empty
    // column, and it replaces the configured result.
    std::string resultText =
        settings.resultColumn ? *settings.resultColumn + "=" + settings.passText : "";
    if (const auto result = target.One("result")) {
        if (result->empty()) {
            settings.resultColumn.reset();
            settings.passText.clear();
            resultText.clear();
        } else {
            const ResultOption r = SplitResultOption(*result);
            if (result->find('=') == std::string::npos || r.column->empty())
                return Refused(400, "result is COLUMN=VALUE, not \"" + *result + "\"", api);
            settings.resultColumn = r.column;
            settings.passText = r.passText;
            resultText = *result;
        }
    }
    std::vector<std::string> charted, varTexts;
    SettingsPatch asked_vars;
    // Request variables are parsed and then merged over the configured ones by name. So
    // var=VOLT=1:2 replaces the config limits for VOLT, and every variable in settings, configured
    // or asked, is charted.
    for (const std::string& text : target.All("var")) {
        if (text.empty())
            continue;
        std::string error;
        const auto var = ParseVar(text, error);
        if (!var)
            return Refused(400, "var " + error, api);
        asked_vars.vars.push_back(*var);
        varTexts.push_back(text);
    }
    Apply(asked_vars, settings);
    for (const st::ReportVar& v : settings.vars)
        charted.push_back(v.name);
    // Every listed file whose datePart falls in the period joins deps, dated or not.
    for (const st::LogDay& d : days)
        if ((since.empty() || d.datePart >= since) && (until.empty() || d.datePart <= until))
            deps.Add(platform::MapToOsPath(d.path));

    // Every numeric header column of the period, with the limits the settings give.
    std::vector<std::string> numeric;
    std::set<std::string> seen;
    const st::HeaderQuery scanQuery{since, until, {}, 0, &cache_};
    // Collects numeric column names across the period's headers, leaving RetestTimes out. The set
    // compares exact text, so names differing only in case are listed once each.
    st::ScanHeaderRows(station, tp, scanQuery, [&](const st::HeaderDay& day) {
        for (const st::HeaderColumn& c : day.columns)
            if (IsNumberKind(c.kind) && !platform::EqualAsciiNoCase(c.name, "RetestTimes") &&
                seen.insert(c.name).second)
                numeric.push_back(c.name);
    });
    st::ReportQuery query{since, until, {}, 0, &cache_};
    query.spec.resultColumn = settings.resultColumn;
    query.spec.passText = settings.passText;
    // Each numeric column gets the limits of a settings variable of the same name, compared
    // without case; if several match, the last wins.
    for (const std::string& name : numeric) {
        st::ReportVar var{name, std::nullopt, std::nullopt};
        for (const st::ReportVar& v : settings.vars)
            if (platform::EqualAsciiNoCase(v.name, name))
                var = {name, v.lo, v.hi};
        query.spec.vars.push_back(var);
    }
    // Settings variables that no header column matches are still asked for, so the report can name
    // them in missingColumns.
    for (const st::ReportVar& v : settings.vars) {
        const bool listed = std::any_of(numeric.begin(), numeric.end(), [&](const std::string& n) {
            return platform::EqualAsciiNoCase(n, v.name);
        });
        if (!listed)
            query.spec.vars.push_back(v);
    }
    const st::Report report = st::ComputeReport(station, tp, query);
    // Strict comparison with false, so an unset programKnown does not refuse the page.
    if (report.programKnown == false)
        return Refused(404, "station " + ref.name + " has no program \"" + asked + "\"", api);

    pr::ProgramPage page;
    page.station = ref.name;
    page.group = group;
    page.targets = settings.targets;
    page.lastLogDate = last.value_or("");
    page.resultText = resultText;
    page.varTexts = varTexts;
    // Charted names follow settings order, in the report's spelling; a name matching no reported
    // variable is left out.
    for (const std::string& name : charted)
        for (const st::VarFigures& v : report.figures.vars)
            if (platform::EqualAsciiNoCase(v.name, name))
                page.charted.push_back(v.name);
    page.columns = report.figures.vars;
    // Columns with a Cpk come first, lowest Cpk first, then those without one. The stable sort
    // keeps report order among equals, so Cpk 1.2, none, 0.8 becomes 0.8, 1.2, none.
    std::stable_sort(page.columns.begin(), page.columns.end(),
                     [](const st::VarFigures& a, const st::VarFigures& b) {
                         if (a.cpk.has_value() != b.cpk.has_value())
                             return a.cpk.has_value();
                         return a.cpk && *a.cpk < *b.cpk;
                     });
    std::vector<std::string> dates;
    for (const st::DayFigures& d : report.figures.days)
        dates.push_back(d.date);
    // Each group covers `count` days starting at index `first` in the report's day list, which
    // GroupDays got in that same order.
    for (const st::DayGroup& group : st::GroupDays(dates, *grouping)) {
        pr::GroupRow& g =
            page.groups.emplace_back(pr::GroupRow{group.label, group.from, group.to, {}, 0});
        for (std::size_t i = group.first; i < group.first + group.count; ++i) {
            AddCell(g.figures, report.figures.days[i]);
            g.retestedUnits += report.figures.days[i].retestedUnits;
        }
    }
    const std::string warning =
        st::PassTextWarning(query.spec.resultColumn, query.spec.passText, report.figures.tests,
                            report.figures.resultTexts);
    if (!warning.empty())
        page.warnings.push_back(warning);
    for (const std::string& column : report.missingColumns)
        page.warnings.push_back("no log database of the period has a column " + column);
    // With no figures at all, the warning gives the span of dated logs the program does have. When
    // first is set, last is set too, as both come from the same dated days.
    if (report.figures.days.empty()) {
        std::optional<std::string> first;
        for (const st::LogDay& d : days)
            if (d.isDate && (!first || d.datePart < *first))
                first = d.datePart;
        page.warnings.push_back(first ? "no log database in the period; " + tp +
                                            " has log databases from " +
                                            st::GroupLabel(*first, st::Grouping::Day) + " to " +
                                            st::GroupLabel(*last, st::Grouping::Day)
                                      : tp + " has no dated log database");
    }

    pr::ReportPageInput& in = page.report;
    in.testProgram = tp;
    in.modelName = st::ProgramModelName(station, tp);
    deps.Add(platform::MapToOsPath(st::ProgramFilePath(station, tp)));
    deps.Add(platform::MapToOsPath(st::TestInfoDbPath(station, tp)));
    in.station = ref.name;
    in.since = since;
    in.until = until;
    in.resultColumn = settings.resultColumn;
    in.passText = settings.passText;
    // The shown path is prefixed unless the error text already begins with the file's OS path, so
    // no path appears twice.
    for (const st::UnreadableLog& u : report.unreadable)
        in.unreadable.push_back(u.error.find(platform::MapToOsPath(u.day.path)) == 0
                                    ? u.error
                                    : st::ShownLogPath(u.day) + ": " + u.error);
    for (const st::LogDay& d : report.notDates)
        in.leftOut.push_back(st::ShownLogPath(d));
    in.figures = &report.figures;
    std::string query_text;
    // Echoes every parameter except format, each value percent-encoded and joined by '&'; the
    // names are kept as given.
    for (const auto& [name, value] : target.params) {
        if (name == "format")
            continue;
        query_text += (query_text.empty() ? "" : "&") + name + "=" + pr::PercentEncode(value);
    }
    page.query = query_text;
    std::vector<std::string> paths;
    for (const st::LogDay& d : days)
        if (d.isDate && (since.empty() || d.datePart >= since) &&
            (until.empty() || d.datePart <= until))
            paths.push_back(d.path);
    page.fresh = FreshnessOf(paths);
    if (!page.fresh.writing.empty())
        deps.maxAge = std::chrono::seconds(10); // the mark of a file still being written ages

    // CSV rows end in CRLF, one per group. An unknown pass count or yield is an empty field, not
    // 0.
    if (format == "csv") {
        std::string csv = "GROUP,FROM,TO,TESTS,FIRST TESTED,RETESTED,FIRST PASS,FIRST PASS YIELD,"
                          "SECOND PASS,SECOND PASS YIELD,FINAL PASS,FINAL YIELD\r\n";
        for (const pr::GroupRow& g : page.groups) {
            const auto opt = [](const auto& v) { return v ? fmt::format("{}", *v) : ""; };
            csv += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{}\r\n", g.label, g.from, g.to,
                               g.figures.tests, g.figures.firstTested, g.retestedUnits,
                               opt(g.figures.firstPass), opt(g.figures.FirstPassYield()),
                               opt(g.figures.secondPass), opt(g.figures.SecondPassYield()),
                               opt(g.figures.finalPass), opt(g.figures.FinalYield()));
        }
        return {200, csv, "text/csv; charset=utf-8"};
    }
    if (format == "json")
        return JsonAnswer(pr::ProgramJson(page, report));
    return {200, pr::ProgramPageHtml(page).Str()};
}

// Looks a serial number up across all stations through the serial index. An exact hit lists every
// test of that unit, sorted. Otherwise up to 50 serial numbers starting with the asked text are
// shown.
Answer Plant::UnitAnswer(const Target& target, Deps& deps) {
    const bool api = target.api;
    pr::UnitPage page;
    page.asked = target.One("sn").value_or("");
    // Without sn, the page shows an empty form, while the API refuses with 400.
    if (page.asked.empty()) {
        if (api)
            return Refused(400, "sn names a serial number or its beginning", api);
        return {200, pr::UnitPageHtml(page).Str()};
    }
    // Any new log database may hold the unit, and the newest of each program may be growing.
    const std::vector<StationRef> stations = Stations(nullptr, &deps);
    // The last day LogDays lists for each logged program joins deps, as the comment above gives
    // the reason.
    for (const StationRef& ref : stations) {
        const st::Station station = StationOf(ref);
        for (const st::ProgramPlace& place : LoggedPrograms(station, deps)) {
            const std::vector<st::LogDay> days = st::LogDays(station, place.name);
            if (!days.empty())
                deps.Add(platform::MapToOsPath(days.back().path));
        }
    }
    index_->Refresh(stations, stationId_, cache_, 0);
    std::vector<SerialIndex::Hit> hits = index_->Find(page.asked);
    // A prefix matching exactly one serial number, with no more beyond it, is looked up as if it
    // had been asked in full.
    if (hits.empty()) {
        page.matches = index_->Prefix(page.asked, 50, page.moreMatches);
        if (page.matches.size() == 1 && !page.moreMatches) {
            hits = index_->Find(page.matches.front());
            page.matches.clear();
        }
    }
    // Set to the asked text first; the SerialNo column of a hit's row, when present, overwrites it
    // below.
    if (!hits.empty())
        page.serialNo = page.asked;
    std::vector<std::string> paths;
    struct Keyed {
        std::tuple<std::string, double, int, std::string, std::uint32_t> key;
        pr::UnitTest test;
    };
    std::vector<Keyed> tests;
    for (const SerialIndex::Hit& hit : hits) {
        deps.Add(platform::MapToOsPath(hit.day.path));
        const auto day =
            st::ReadCachedDay(StationOf(hit.station), hit.day, cache_, st::Access::Read);
        const st::HeaderDay& hd = day->day;
        // The index can point past the rows of a day read since then, so such a hit is dropped
        // rather than read out of range.
        if (!hd.error.empty() || hit.row >= hd.rows)
            continue; // changed since it was indexed: the next look reads it again
        paths.push_back(hit.day.path);
        const Settings settings = config_.For(hit.station.name, hit.program);
        pr::UnitTest t;
        t.station = hit.station.name;
        t.program = hit.program;
        t.date = hit.day.datePart;
        double when = 0;
        for (const st::HeaderColumn& c : hd.columns) {
            const bool isNull = c.null[hit.row] != 0;
            const std::string text = isNull ? "" : c.Text(hit.row);
            t.header.push_back({c.name, text, pr::HeaderValueJson(c, hit.row), isNull});
            if (platform::EqualAsciiNoCase(c.name, "SerialNo"))
                page.serialNo = text;
            if (platform::EqualAsciiNoCase(c.name, "TestTime") && !isNull) {
                t.time = text;
                // The sort time is taken only from a TestTime column of Date kind; any other kind
                // leaves it 0.
                t.isoTime = st::TestTimeAt(&c, hit.row);
                if (c.kind == st::ValueKind::Date)
                    when = c.f64[hit.row];
            }
            if (platform::EqualAsciiNoCase(c.name, "RetestTimes") && !isNull) {
                const auto n = st::ParseHeaderNumber(text);
                // Only whole numbers under 2e9 in magnitude are taken, so the value fits an int.
                if (n && *n == std::floor(*n) && std::abs(*n) < 2e9)
                    t.times = static_cast<int>(*n);
            }
            if (settings.resultColumn &&
                platform::EqualAsciiNoCase(c.name, *settings.resultColumn) && !isNull) {
                t.result = text;
                // Pass means exact, case-sensitive equality with the configured pass text.
                t.passed = text == settings.passText;
            }
        }
        // Tests sort by date, then test time, then retest count, then station name, then row. Two
        // tests of one unit logged in the same instant still get a fixed order.
        tests.push_back({{t.date, when, t.times.value_or(0), t.station, hit.row}, std::move(t)});
    }
    std::sort(tests.begin(), tests.end(),
              [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (Keyed& k : tests)
        page.tests.push_back(std::move(k.test));
    page.fresh = FreshnessOf(paths);
    if (!page.fresh.writing.empty())
        deps.maxAge = std::chrono::seconds(10); // the mark of a file still being written ages
    if (api)
        return JsonAnswer(pr::UnitJson(page));
    return {200, pr::UnitPageHtml(page).Str()};
}

// Lists what keeps a station's data out of the figures: an unservable folder, catalogue problems,
// log folder failures, entries that are no regular file or carry no date, and dated logs that fail
// to read.
Answer Plant::ProblemsAnswer(const StationRef& ref, bool api, Deps& deps) {
    pr::ProblemsPage page;
    page.station = ref.name;
    page.root = ref.root;
    std::vector<std::string> paths;
    deps.Add(ref.root);
    if (const std::string problem = FolderProblem(ref.root); !problem.empty()) {
        // With the folder unusable, this one problem is the whole page and nothing below it is
        // read.
        page.problems.push_back({"", ref.root, problem});
    } else {
        const st::Station station = StationOf(ref);
        // The catalogue databases: what the station's programs and vectors are read against.
        for (const std::string& file : st::CatalogueDbPaths(station))
            deps.Add(platform::MapToOsPath(file));
        // As a value of the station's: the page needs no hold of the library beside other pages.
        for (const st::CatalogueProblem& p : st::CataloguesOf(station)->problems)
            page.problems.push_back(
                {"", p.files.size() == 1 ? platform::MapToOsPath(p.files.front()) : "", p.text});
        for (const st::ProgramPlace& place : LoggedPrograms(station, deps)) {
            if (const std::string why = st::LogFolderFailure(station, place.name); !why.empty())
                page.problems.push_back({place.name, "", why});
            std::vector<st::LogDay> readable;
            // Every listed entry joins deps, including the ones that are shown only as problems.
            for (const st::LogDay& day : st::LogDays(station, place.name, true)) {
                const std::string os = platform::MapToOsPath(day.path);
                deps.Add(os);
                if (!day.regularFile)
                    page.problems.push_back(
                        {place.name, os, platform::NotAFileText(platform::KindOfOsPath(os))});
                else if (!day.isDate)
                    page.problems.push_back({place.name, os,
                                             st::DatePartIsNoDate() +
                                                 ": left out of every figure, so that no test "
                                                 "counts twice"});
                else
                    readable.push_back(day);
            }
            // One slot per readable file, so each task writes only its own element and no lock is
            // needed. Wait runs before any slot is read, and the block scope ends the task group
            // before the results are used.
            std::vector<std::shared_ptr<const st::CachedDay>> read(readable.size());
            {
                st::TaskGroup readers(0); // the process's readers, and this thread
                for (std::size_t k = 0; k < readable.size(); ++k)
                    readers.Run([&, k] {
                        read[k] = st::ReadCachedDay(station, readable[k], cache_, st::Access::Read);
                    });
                readers.Wait();
            }
            // Problems and paths follow listing order, whatever order the reads finished in.
            for (std::size_t k = 0; k < readable.size(); ++k) {
                paths.push_back(readable[k].path);
                if (!read[k]->day.error.empty())
                    page.problems.push_back(
                        {place.name, platform::MapToOsPath(readable[k].path), read[k]->day.error});
            }
        }
    }
    page.fresh = FreshnessOf(paths);
    if (!page.fresh.writing.empty())
        deps.maxAge = std::chrono::seconds(10); // the mark of a file still being written ages
    if (api)
        return JsonAnswer(pr::ProblemsJson(page));
    return {200, pr::ProblemsPageHtml(page).Str()};
}

} // namespace cli::serve
