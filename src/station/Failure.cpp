/*
 * Builds Failure values and warning texts, each worded in one place. RootFailure tells a missing
 * folder apart from a folder that is not a station's root. RetestDbPath throws NoSuchProgram
 * instead of composing a path from a name that fails its checks.
 */
#include "station/Failure.h"

#include "frame/Selection.h"
#include "platform/FileSystem.h"
#include "station/Programs.h"
#include "station/Session.h"

namespace atsreport::station {

std::optional<Failure> RootFailure(const Station& station) {
    if (IsStationRoot(station))
        return std::nullopt;
    // This check comes after IsStationRoot, so a folder that exists but lacks the station folders
    // gets NotAStation.
    if (!platform::IsDirectory(station.root))
        return Failure(FailureKind::NoSuchFolder, station.root + ": no such folder");
    return Failure(FailureKind::NotAStation,
                   station.root +
                       ": not a station's data root: it holds none of Data, Program, Log");
}

Failure NoRetestRecord(std::string_view serial, std::string_view tp) {
    return {FailureKind::NoSuchUnit,
            "unit \"" + std::string(serial) + "\" has no retest record in " + std::string(tp)};
}

Failure NoHeaderRow(std::string_view serial, std::string_view osPath) {
    return {FailureKind::NoSuchUnit, "unit \"" + std::string(serial) +
                                         "\" has no row in [HeadInfoSet] of " +
                                         std::string(osPath)};
}

Failure MissingColumn(std::string_view tp, std::string_view column) {
    return {FailureKind::MissingColumn, "no log database of " + std::string(tp) +
                                            " in the period has a column \"" + std::string(column) +
                                            "\""};
}

std::string RetestDbPath(const Station& station, std::string_view tp) {
    const CString name{std::string(tp)};
    // Both checks must pass; a failure throws rather than returning a path.
    if (!IsTPNameGiven(name) || !IsTPNameSafe(name))
        throw Failure(FailureKind::NoSuchProgram,
                      "\"" + std::string(tp) + "\" names no test program");
    return TestInfoDbPath(station, tp);
}

std::string DatePartIsNoDate() {
    return "its date part is no date";
}

// Built from DatePartIsNoDate, so the warning and the reason read the same.
std::string LeftOutNoDate(std::string_view file) {
    return std::string(file) + " is left out: " + DatePartIsNoDate();
}

} // namespace atsreport::station
