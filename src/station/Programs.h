// The test programs of a station, their log days, and what selecting one builds.
//
// Each function reads the station given and nothing of the process's (no selected program, no
// process catalogues or code page), so it may be called from any thread: one that reads
// databases holds a LibraryCall (station/Session.h) for reading, to collect the message boxes the
// library showed with its result; one that only composes paths or lists folders takes no lock.
// Nothing here throws for a damaged or missing file: what could not be read is in the result's
// messages or error.
#pragma once

#include "frame/TpContext.h"
#include "station/Session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atsreport::station {

// Whether the text is exactly eight digits YYYYMMDD naming a calendar day (years 100 to 9999,
// as COleDateTime takes them).
bool IsYmdDate(std::string_view text);

// One log database of a test program, as the selection finds it in the program's log folder.
struct LogDay {
    std::string datePart; // between "@" and ".mdb" in the file name, as it stands
    bool isDate = false;  // datePart is a date (IsYmdDate); a copy such as "20240307 - Copy" is not
    std::string path;     // the composed path the library opens
    bool regularFile = true; // false: an entry of another kind (a folder, a FIFO, a broken link)
};

// The log databases of tp that the selection takes (its "T@date" rule), in its order: file names
// ascending ignoring letter case. A missing log folder has none. With everyEntry, entries of the
// log folder that follow the rule but are no regular file are listed too, where they stand in
// that order, so that a caller can say what stands where a log database should.
std::vector<LogDay> LogDays(const Station& station, std::string_view tp, bool everyEntry = false);
// The serial numbers tp logged on one day, as the selection lists a day's units.
struct DayUnits {
    bool logged = false; // tp has a log database of that date part
    std::vector<std::string> serialNumbers;
    Messages messages; // what reading the day showed (a damaged day lists what could be read)
};
DayUnits UnitsOnDate(const Station& station, std::string_view tp, std::string_view datePart);

// Why tp's log folder cannot be listed (a loop of links, no permission), as one line naming it
// with the system's reason; "" when it can be, or is not there. LogDays lists nothing then.
std::string LogFolderFailure(const Station& station, std::string_view tp);

// The folders, as found on disk, whose listing ProgramPlaces reads (Program and Log) and, with a
// program, the log folder LogDays lists: for a client that keeps answers until they change.
std::vector<std::string> ListedFolders(const Station& station, std::string_view tp = {});

// Whether two names name the same test program: ASCII letter case ignored, as the stations' file
// system compares names.
bool SameProgramName(std::string_view a, std::string_view b);

// A test program that has files: its program file, its log folder, or both.
struct ProgramPlace {
    std::string name;          // the program file's name, else the log folder's
    bool programFile = false;  // Program/<name>.prg is a regular file
    bool programEntry = false; // something is there (a file, or a folder or FIFO in its place)
    bool logFolder = false;    // Log/<name>/ is a folder
};

// The programs with a program file or a log folder, by name ignoring letter case; nothing is read
// but the two folders. ListPrograms adds the user database's rows and what each program holds.
std::vector<ProgramPlace> ProgramPlaces(const Station& station);

// What a program name a user typed names (ResolveProgramName).
struct ProgramName {
    std::string name;    // the name to read the program by: as its files have it when found, else
                         // as typed
    std::string error;   // one line when the name as shown fits several programs; name is "" then
    bool onDisk = false; // a program file or log folder has that name
};

// The program a user means by `typed`. The program whose file or log folder has exactly that
// name (ASCII letter case ignored, as everywhere) wins; failing that, the one whose name as the
// tool shows it (the station's code page's NameAsUtf8: converted from it when it has one, else with
// U+FFFD for each byte that is not UTF-8) equals it. A shown name that fits more than one program
// is an error naming each by its bytes, never a guess. A name that fits none comes back as typed,
// for the caller's own answer to a program that is not there.
ProgramName ResolveProgramName(const Station& station, std::string_view typed);

// For a program the station does not have (KnowsProgram false for what `typed` resolved to),
// the one line that says so and names the programs it has, the nearest to `typed` first; "" when
// it has the program or cannot tell.
std::string NoSuchProgram(const Station& station, std::string_view typed,
                          const ProgramName& resolved);

// Whether the station knows tp as ListPrograms lists it: a program file (or an entry in its
// place), a log folder, or a row of [Test Program]. None when it has neither file nor folder and
// the user database cannot be read (messages say why).
std::optional<bool> KnowsProgram(const Station& station, std::string_view tp, Messages& messages);

// Whether the root holds any of a station's three folders (Data, Program, Log, letter case
// ignored): a root that holds none of them can only give empty answers.
bool IsStationRoot(const Station& station);

// The station's files as the library composes them (stations' form; platform::MapToOsPath finds
// them): the six test-item catalogue databases by file number and the vector database, the user
// database, and a program's file and test-info database.
std::vector<std::string> CatalogueDbPaths(const Station& station);
std::string UserDbPath(const Station& station);
std::string ProgramFilePath(const Station& station, std::string_view tp);
std::string TestInfoDbPath(const Station& station, std::string_view tp);

// One test program of a station.
struct ProgramInfo {
    std::string name;             // the program file's name, else the log folder's, else the row's
    bool programFile = false;     // Program/<name>.prg exists
    std::optional<bool> released; // [Test Program].[Released]; none without a row or when the
                                  // user database cannot be read
    int logDays = 0;              // LogDays(name) whose date part is a date
    std::string firstLogDate;     // lowest date part that is a date (YYYYMMDD); "" when none
    std::string lastLogDate;      // highest such date part; "" when none
    std::string modelName;        // the program file's, else [TPInfo]'s, else ""
    std::vector<std::string> notDates; // log databases left out: date part no date (composed)
    Messages messages;                 // what reading this program's files showed
    std::string error;                 // a failure the library let through (damaged program file)
};

struct ProgramList {
    std::vector<ProgramInfo> programs; // by name ignoring letter case
    Messages messages;                 // station-wide: the user database could not be read
};

// Every test program the station knows: the union of Program/*.prg, the folders under Log/ and
// the rows of [Test Program] in the user database, names compared ignoring ASCII letter case as
// the stations' file system compares them. Damage in one program's files is reported in that
// program's messages or error; the others are still listed.
ProgramList ListPrograms(const Station& station);

// tp's model name as ListPrograms gives it (the program file's, else [TPInfo]'s, else ""),
// reading that program's files only.
std::string ProgramModelName(const Station& station, std::string_view tp);

// A log database that a selection from the logs could not read whole: what it lists of that day
// (context.testDates) may be short or empty.
struct LogDayProblem {
    std::string datePart; // as LogDay has it
    std::string osPath;   // the file as found on disk
    std::string text;     // one line naming the file: what reading it showed, or what stands
                          // there instead of a file (a folder, a FIFO, a link to nothing)
};

// What selecting tp builds, without making it current.
struct ProgramFacts {
    bool selected = false; // every step of the selection succeeded
    std::string error;     // a failure the library let through, as one line (selected false)
    TpContext context;     // the context the selection built: valid when selected
    Messages messages;     // what the selection showed (why it failed, when it did), except what
                           // dayProblems say
    std::vector<LogDayProblem> dayProblems; // from the logs: in LogDays order
    std::string logFolderError; // from the logs: LogFolderFailure (no day could be listed)
    // The user database could not be read, as one line naming it: context.released is then the
    // selection's default, no answer.
    std::string userDbError;
    // Where the program file the selection read ended, when it ended before its last field (the
    // fields after it kept their defaults).
    std::optional<std::uint64_t> programFileEndedAt;
};

// The context DllSetCurrentTP(tp, fromLog) would make current, read afresh (never the one held
// by the library): model, loads, lamps, multi-UUT, released, sequences and, from the logs, the
// test dates with their serial numbers. A name that is empty or cannot name a file below the
// root selects nothing (selected false, no message, no error). From the logs, every log database
// that could not be read whole, and every entry where one should be that is no file, is in
// dayProblems.
ProgramFacts ReadProgramFacts(const Station& station, std::string_view tp, bool fromLog);

// The one wording of a program file whose data ends before the document's last field.
std::string EndedEarlyText(const std::string& file, std::uint64_t endedAt);

// Where tp's program file ends when it ends before the document's last field; nothing when it
// holds every field or cannot be read (the selection says why).
std::optional<std::uint64_t> ProgramFileEndedAt(const Station& station, std::string_view tp);

enum class VectorStatus {
    Found,
    NoSuchType,  // the station's vector catalogue has no vector type of that index
    NotSelected, // the program cannot be selected from its program file
    NoVector,    // the program file stores no vector of that type at that index
    Failed,      // the library let a failure through while copying the vector out
};

// One vector a test program's file stores, with its type's items in the station's catalogue.
struct VectorRead {
    VectorStatus status = VectorStatus::NotSelected;
    std::string error;     // one line when not Found
    CVectorItemList items; // the type's items, when the catalogue has the type
    CVector vector;        // Found: the stored vector
    Messages messages;     // what selecting the program showed
    std::optional<std::uint64_t> programFileEndedAt; // as ProgramFacts has it
};

// The index-th stored vector of type dataType in tp's program file, as DllGetVectorData reads it
// for the program selected from its file. The library's selected program and catalogues are as
// they were afterwards.
VectorRead ReadVector(const Station& station, std::string_view tp, int dataType, int index);

} // namespace atsreport::station
