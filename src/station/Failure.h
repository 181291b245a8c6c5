// Why a station cannot give an answer, typed and worded once: a client maps only the kind (to an
// exit status, an HTTP status, a Python exception) and shows the text as it stands.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace atsreport::station {

struct Station;

enum class FailureKind {
    NoSuchFolder,  // a folder given is not there
    NotAStation,   // the root holds none of a station's folders
    NoSuchProgram, // a name that names no test program
    NoSuchUnit,    // a serial number with no record where one was looked for
    MissingColumn, // a column asked for that no log database of the period has
    Unreadable,    // a file that is there but cannot be read
    Usage,         // the question itself is wrong
};

class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
    FailureKind kind;
};

// Why the station's root can give only empty answers ("ROOT: no such folder", "ROOT: not a
// station's data root: …"); nullopt for a station's root.
std::optional<Failure> RootFailure(const Station& station);

// The unit's retest records of tp hold no row of its serial number.
Failure NoRetestRecord(std::string_view serial, std::string_view tp);
// The log database named by its retest record (osPath, as found on disk) has no header row of it.
Failure NoHeaderRow(std::string_view serial, std::string_view osPath);
// No log database of tp in the period has the column.
Failure MissingColumn(std::string_view tp, std::string_view column);

// The composed path of tp's retest records (TestInfo.mdb) for reading them whole; a NoSuchProgram
// failure for a name that cannot name a program's files.
std::string RetestDbPath(const Station& station, std::string_view tp);

// Why a log database whose file name's date part is no date is left out of every figure.
std::string DatePartIsNoDate();
// "FILE is left out: its date part is no date": the warning every client gives for it.
std::string LeftOutNoDate(std::string_view file);

} // namespace atsreport::station
