/*
 * Builds a station's list of test programs by merging the entries of the Program folder, the
 * folders under Log and the rows of [Test Program]. These are keyed by a case-folded name in a
 * std::map, so the results come out in ascending folded-name order. Each public function first
 * holds a LibraryCall on the station, and only then calls the *UnderRoot helpers and the frame::
 * path functions that those helpers rely on. A MessageScope turns the library's message boxes into
 * Messages, so a later step can find and drop a message an earlier step already showed. ReadVector
 * swaps the process's current program for one read and puts it back afterwards.
 */
#include "station/Programs.h"

#include "db/CTestProgramDao.h"
#include "db/Catalogues.h"
#include "db/Collation.h"
#include "db/ErrorPolicy.h"
#include "frame/Paths.h"
#include "frame/Selection.h"
#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "platform/Listing.h"
#include "platform/Utf8.h"
#include "station/StationCatalogues.h"
#include "tpfile/TpDocument.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/DataTypes.h>
#include <atsreport/VectorQueries.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace atsreport::station {
namespace {

// Its length is cut from each "*.prg" entry that ProgramPlaces lists: "T1.prg" has 6 characters,
// minus 4 leaves "T1".
constexpr std::string_view kProgramEnding = ".prg";

// The key the union of names is built on: ASCII letters folded, as the stations' file system
// compares names.
std::string NameKey(std::string_view name) {
    // Only A to Z are folded; any byte of 0x80 or above is kept, so names written in other code
    // pages still compare byte for byte. For example, "TP_A" and "tp_A" both give the key "tp_a".
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Rows are copied out of the DAO so that it can be closed before any name is compared.
struct UserRow {
    CString name; // [TPName]
    bool released = false;
};

// Every row of [Test Program]; false when the user database cannot be read (shown).
bool ReadUserRows(std::vector<UserRow>& rows) {
    CTestProgramDao programs(frame::UserDbPath());
    // When the select fails, the function returns before any row is read, and rows is left as the
    // caller passed it.
    if (!programs.SelectAll())
        return false;
    // The function's result is RunWithPolicy's. Rows pushed before a failure inside the loop stay
    // in rows.
    return db::RunWithPolicy(db::ErrorPolicy::ReportWithCaption, [&] {
        for (; !programs.IsEOF(); programs.MoveNext())
            rows.push_back({programs.m_TPName, programs.m_Released != FALSE});
        programs.Close();
    });
}

// The released flag the selection reads for tp: the first row whose name equals the lookup name
// as the statement compares text.
std::optional<bool> ReleasedOf(const std::vector<UserRow>& rows, const std::string& tp) {
    // The name is passed through the DAO's own LookupName before matching, so it is compared in
    // the form the statement uses. When several rows differ only in letter case, the first one in
    // table order wins.
    const CString lookup = CTestProgramDao::LookupName(CString(tp));
    for (const UserRow& row : rows)
        if (db::EqualNoCase(row.name.view(), lookup.view()))
            return row.released;
    return std::nullopt;
}

// The model name of the program file, when it loads; test items are not kept.
bool ModelFromProgramFile(ProgramInfo& info) {
    bool loaded = false;
    RunGuarded(
        [&] {
            TpDocument doc;
            // A no-op sink drops each test item during the load, because only the model name is
            // kept.
            doc.takeTestItem = [](int, int, CTestItemEntity&) {};
            // A failed load, or anything RunGuarded catches into info.error, leaves loaded false.
            // ReadModelName then falls back to [TPInfo].
            if (doc.LoadTpDocument(frame::ProgramFilePath(CString(info.name)))) {
                info.modelName = doc.modelName.str();
                loaded = true;
            }
        },
        info.error);
    return loaded;
}

// The log days under the root the library holds now.
std::vector<LogDay> LogDaysUnderRoot(std::string_view tp, bool everyEntry = false) {
    std::vector<LogDay> days;
    const CString name(tp);
    // An empty or unsafe name yields no days, so no path is ever composed from it.
    if (!IsTPNameGiven(name) || !IsTPNameSafe(name))
        return days;
    const CString folder = frame::LogFolderPath(name);
    // ListEntries returns entries of every kind and ListFiles returns only files. A file whose
    // name does not fit LogDatePart is skipped.
    for (const std::string& file : everyEntry ? platform::ListEntries(folder.view(), "*.mdb")
                                              : platform::ListFiles(folder.view(), "*.mdb")) {
        std::string_view date;
        if (!LogDatePart(file, tp, date))
            continue;
        LogDay day;
        day.datePart = std::string(date);
        day.isDate = IsYmdDate(date);
        day.path = frame::LogDbPath(name, CString(date)).str();
        // The kind is checked only with everyEntry. Otherwise the entry came from ListFiles and is
        // taken as regular.
        day.regularFile = !everyEntry || platform::IsRegularFile(day.path);
        days.push_back(std::move(day));
    }
    return days;
}

// Why the program's log folder cannot be listed, as one line naming it; "" when it can or
// when there is none.
std::string LogFolderFailureUnderRoot(std::string_view tp) {
    const CString name(tp);
    if (!IsTPNameGiven(name) || !IsTPNameSafe(name))
        return "";
    const CString folder = frame::LogFolderPath(name);
    const std::string why = platform::ListingFailure(folder.view());
    if (why.empty())
        return "";
    std::string osPath = platform::MapToOsPath(folder.view());
    // Trailing slashes are trimmed but a lone "/" is kept: "/st/Log/T1/" becomes "/st/Log/T1".
    while (osPath.size() > 1 && osPath.back() == '/')
        osPath.pop_back();
    return "the log folder " + osPath + " cannot be listed: " + why;
}

// The program file's model name, else [TPInfo]'s.
void ReadModelName(ProgramInfo& info) {
    if (!info.programFile || !ModelFromProgramFile(info)) {
        CString model;
        int lamps = 0, multiUut = 0;
        // The 1 is passed as it stands. The lamp and multi-UUT counts are read but dropped.
        LoadTPSourceInfo(CString(info.name), 1, model, lamps, multiUut);
        info.modelName = model.str();
    }
}

void ReadProgram(ProgramInfo& info) {
    // A listing failure lands in info.error before the scope opens, so it is not also among the
    // messages.
    if (std::string why = LogFolderFailureUnderRoot(info.name); !why.empty())
        info.error = std::move(why);
    // From here on, boxes shown while reading days and the model name go into info.messages.
    MessageScope scope(info.messages, Access::Exclusive);
    for (const LogDay& day : LogDaysUnderRoot(info.name)) {
        // A station's copy of a day ("T@20240307 - Copy.mdb") would count the day twice.
        if (!day.isDate) {
            info.notDates.push_back(day.path);
            continue;
        }
        ++info.logDays;
        // YYYYMMDD strings sort as dates: "20240307" < "20240310". The empty check is needed
        // because "" sorts below every date and would otherwise never be replaced. lastLogDate
        // needs no such check, since any date is greater than "".
        if (info.firstLogDate.empty() || day.datePart < info.firstLogDate)
            info.firstLogDate = day.datePart;
        if (day.datePart > info.lastLogDate)
            info.lastLogDate = day.datePart;
    }
    ReadModelName(info);
}

} // namespace

bool IsYmdDate(std::string_view text) {
    // Only the exact length and the digits are checked here; the calendar check follows.
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    COleDateTime date;
    // "20240230" gives 2024, 2, 30. SetDate rejects that day and returns nonzero, so the result is
    // false.
    return date.SetDate(number(0, 4), number(4, 2), number(6, 2)) == 0;
}

std::vector<LogDay> LogDays(const Station& station, std::string_view tp, bool everyEntry) {
    Messages ignored; // listing a folder shows nothing
    // The call is held so that the paths compose under this station's root. The listing's messages
    // are dropped.
    LibraryCall call(station, ignored, Access::Read);
    return LogDaysUnderRoot(tp, everyEntry);
}

DayUnits UnitsOnDate(const Station& station, std::string_view tp, std::string_view datePart) {
    DayUnits out;
    LibraryCall call(station, out.messages, Access::Read);
    for (const LogDay& day : LogDaysUnderRoot(tp))
        out.logged = out.logged || day.datePart == datePart;
    // ListSerialNumbers runs only for a day that has a database; its boxes go to out.messages.
    if (!out.logged)
        return out;
    CStringList serials;
    ListSerialNumbers(CString(tp), CString(datePart), serials);
    for (const CString& s : serials)
        out.serialNumbers.push_back(s.str());
    return out;
}

std::string LogFolderFailure(const Station& station, std::string_view tp) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Read);
    return LogFolderFailureUnderRoot(tp);
}

std::vector<std::string> ListedFolders(const Station& station, std::string_view tp) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Read);
    std::vector<std::string> folders = {platform::MapToOsPath(frame::ProgramFolderPath().view()),
                                        platform::MapToOsPath(frame::LogRootPath().view())};
    const CString name(tp);
    if (!tp.empty() && IsTPNameGiven(name) && IsTPNameSafe(name))
        folders.push_back(platform::MapToOsPath(frame::LogFolderPath(name).view()));
    return folders;
}

bool SameProgramName(std::string_view a, std::string_view b) {
    return NameKey(a) == NameKey(b);
}

std::vector<ProgramPlace> ProgramPlaces(const Station& station) {
    Messages ignored; // listing folders shows nothing
    LibraryCall call(station, ignored, Access::Read);
    std::map<std::string, ProgramPlace> byKey;
    auto entry = [&](const std::string& name) -> ProgramPlace& {
        // The first spelling seen is kept. Program files are listed before log folders, so
        // "T1.prg" and "Log/t1" give a single place named "T1".
        ProgramPlace& place = byKey[NameKey(name)];
        if (place.name.empty())
            place.name = name;
        return place;
    };
    const CString programs = frame::ProgramFolderPath();
    for (const std::string& file : platform::ListEntries(programs.view(), "*.prg")) {
        // The cut assumes each listed entry ends in the four bytes of kProgramEnding.
        ProgramPlace& place = entry(file.substr(0, file.size() - kProgramEnding.size()));
        place.programEntry = true;
        // Two entries such as "a.prg" and "A.prg" fold to one key, so any regular file among them
        // sets the flag.
        place.programFile = place.programFile || platform::IsRegularFile((programs + file).view());
    }
    for (const std::string& folder : platform::ListDirectories(frame::LogRootPath().view()))
        entry(folder).logFolder = true;
    std::vector<ProgramPlace> places;
    for (auto& [key, place] : byKey)
        places.push_back(std::move(place));
    return places;
}

namespace {

// A name as its bytes: printable ASCII as it is, every other byte as \xHH.
std::string ByteText(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            // The high nibble comes first: byte 0xE9 is written as the four characters \xE9.
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

} // namespace

ProgramName ResolveProgramName(const Station& station, std::string_view typed) {
    Messages ignored; // listing folders shows nothing
    // Held shared: the code page cannot change while names are compared.
    LibraryCall call(station, ignored, Access::Read);
    // ProgramPlaces is called while this call is still held, so the names are listed and converted
    // under the same hold.
    const std::vector<ProgramPlace> places = ProgramPlaces(station);
    for (const ProgramPlace& place : places)
        if (SameProgramName(place.name, typed))
            return {std::string(typed), "", true};
    std::vector<const ProgramPlace*> shownAlike;
    for (const ProgramPlace& place : places)
        if (platform::EqualAsciiNoCase(platform::NameAsUtf8(place.name), typed))
            shownAlike.push_back(&place);
    if (shownAlike.empty())
        return {std::string(typed), ""};
    // A single fit returns the place's own byte name, which is what the files are read by.
    if (shownAlike.size() == 1)
        return {shownAlike.front()->name, "", true};
    std::string names;
    for (const ProgramPlace* place : shownAlike)
        names += (names.empty() ? "\"" : ", \"") + ByteText(place->name) + "\"";
    // When the name fits several places, name stays "" and each place appears in the error by its
    // bytes, in folded-name order.
    return {"", "the test program name \"" + platform::NameAsUtf8(typed) +
                    "\" fits several programs as shown: " + names +
                    "; name one by its bytes, or in the code page its name was written in"};
}

std::optional<bool> KnowsProgram(const Station& station, std::string_view tp, Messages& messages) {
    // Places are checked before this function takes its LibraryCall, so messages receives only the
    // user database's boxes. An entry in the program's place counts even when it is not a regular
    // file.
    for (const ProgramPlace& place : ProgramPlaces(station))
        if (SameProgramName(place.name, tp) && (place.programEntry || place.logFolder))
            return true;
    LibraryCall call(station, messages, Access::Read);
    std::vector<UserRow> rows;
    if (!ReadUserRows(rows))
        return std::nullopt;
    return std::any_of(rows.begin(), rows.end(),
                       [&](const UserRow& row) { return SameProgramName(row.name.view(), tp); });
}

std::string NoSuchProgram(const Station& station, std::string_view typed,
                          const ProgramName& resolved) {
    Messages shown; // an unreadable user database leaves the answer open: the caller's to give
    // KnowsProgram giving true or none both give "". Only a definite false goes on to name the
    // alternatives.
    if (resolved.onDisk || KnowsProgram(station, resolved.name, shown) != false)
        return "";
    // Named as ListPrograms' clients show them: converted with the code page in use.
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const ProgramPlace& place : ProgramPlaces(station)) {
        std::string shownName = platform::NameAsUtf8(place.name);
        ranked.emplace_back(platform::EditDistanceNoCase(typed, shownName), std::move(shownName));
    }
    // The sort is stable and compares distance only, so programs at equal distance keep
    // ProgramPlaces' folded-name order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < ranked.size() && i < kNamed; ++i)
        names += (i ? ", " : "") + ranked[i].second;
    // With seven programs, five are named and then ", …" is added.
    if (ranked.size() > kNamed)
        names += ", …";
    return "the station has no test program \"" + platform::ValidUtf8(typed) + "\"" +
           (ranked.empty() ? "; it has none" : "; it has " + names);
}

bool IsStationRoot(const Station& station) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Read);
    // Any one of the three folders being present is enough.
    return platform::IsDirectory(frame::DataFolderPath().view()) ||
           platform::IsDirectory(frame::ProgramFolderPath().view()) ||
           platform::IsDirectory(frame::LogRootPath().view());
}

std::vector<std::string> CatalogueDbPaths(const Station& station) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Read);
    std::vector<std::string> paths;
    // The paths come in file numbers 1 to kTestItemFiles, with the vector database last.
    for (int fileNo = 1; fileNo <= kTestItemFiles; ++fileNo)
        paths.push_back(frame::TestItemDbPath(fileNo).str());
    paths.push_back(frame::VectorDbPath().str());
    return paths;
}

std::string UserDbPath(const Station& station) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Read);
    return frame::UserDbPath().str();
}

std::string ProgramFilePath(const Station& station, std::string_view tp) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Read);
    return frame::ProgramFilePath(CString(tp)).str();
}

std::string TestInfoDbPath(const Station& station, std::string_view tp) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Read);
    return frame::TestInfoDbPath(CString(tp)).str();
}

ProgramList ListPrograms(const Station& station) {
    ProgramList list;
    // The listing holds exclusive access throughout. Boxes from the user database land in
    // list.messages.
    LibraryCall call(station, list.messages, Access::Exclusive);

    std::map<std::string, ProgramInfo> byKey;
    auto entry = [&](const std::string& name) -> ProgramInfo& {
        ProgramInfo& info = byKey[NameKey(name)];
        if (info.name.empty())
            info.name = name;
        return info;
    };
    // Places go in first, so their spelling wins over a row's. Rows with an empty name add
    // nothing.
    for (const ProgramPlace& place : ProgramPlaces(station))
        entry(place.name).programFile = place.programFile;
    std::vector<UserRow> rows;
    const bool usersRead = ReadUserRows(rows);
    for (const UserRow& row : rows)
        if (!row.name.IsEmpty())
            entry(row.name.str());

    for (auto& [key, info] : byKey) {
        // When the database could not be read, released stays none rather than defaulting.
        if (usersRead)
            info.released = ReleasedOf(rows, info.name);
        // A row's name that cannot name a file below the root names no files to read.
        if (IsTPNameSafe(CString(info.name)))
            ReadProgram(info);
        // ReadProgram fills the map's entry before it is moved into the list.
        list.programs.push_back(std::move(info));
    }
    return list;
}

std::string ProgramModelName(const Station& station, std::string_view tp) {
    ProgramInfo info;
    // The call is held before the name check, so an unsafe name still returns "" under the lock.
    LibraryCall call(station, info.messages, Access::Read); // reads two files, changes nothing
    const CString name(tp);
    if (!IsTPNameGiven(name) || !IsTPNameSafe(name))
        return "";
    info.name = std::string(tp);
    // programFile is set so that ReadModelName tries the program file before [TPInfo].
    info.programFile = platform::IsRegularFile(frame::ProgramFilePath(name).view());
    ReadModelName(info);
    return info.modelName;
}

namespace {

// The days of the logs that the selection could not read whole. The selection shows a database
// error and goes on, so which day it was is found by reading again, day by day, with the
// library's own reader, and only when the selection showed anything at all. Entries that are no
// file the selection passes over in silence; they are named too.
void FindDayProblems(ProgramFacts& facts, const CString& name) {
    // Entries of every kind are listed, so a folder or FIFO standing in a day's place is reported
    // even when the selection showed nothing.
    for (const LogDay& day : LogDaysUnderRoot(name.view(), true)) {
        const std::string osPath = platform::MapToOsPath(day.path);
        if (!day.regularFile) {
            facts.dayProblems.push_back(
                {day.datePart, osPath,
                 osPath + ": " + platform::NotAFileText(platform::KindOfOsPath(osPath))});
            continue;
        }
        // Regular files are read again only when the selection showed at least one message.
        if (facts.messages.empty())
            continue;
        Messages shown;
        {
            // The inner block closes the scope before shown is read.
            MessageScope scope(shown, Access::Exclusive);
            CStringList scratch;
            ListSerialNumbers(name, CString(day.datePart), scratch);
        }
        if (shown.empty())
            continue;
        facts.dayProblems.push_back({day.datePart, osPath, Joined(shown)});
        // The day's problem replaces what the selection showed for it.
        for (const Message& m : shown)
            if (auto it = std::find_if(facts.messages.begin(), facts.messages.end(),
                                       [&](const Message& s) { return s.text == m.text; });
                it != facts.messages.end())
                facts.messages.erase(it);
    }
}

// The selection takes a program as released when the user database cannot be read: that is no
// answer. Its message boxes become one line of ours.
void CheckUserDb(ProgramFacts& facts) {
    Messages shown;
    bool read = false;
    {
        // The scope ends with the block, before read and shown are looked at.
        MessageScope scope(shown, Access::Exclusive);
        std::vector<UserRow> rows;
        read = ReadUserRows(rows);
    }
    if (read)
        return;
    std::string why;
    for (const Message& m : shown) {
        why += (why.empty() ? "" : "; ") + m.text;
        if (auto it = std::find_if(facts.messages.begin(), facts.messages.end(),
                                   [&](const Message& s) { return s.text == m.text; });
            it != facts.messages.end())
            facts.messages.erase(it);
    }
    // lexically_normal folds "." parts and doubled separators: "/a/./b" becomes "/a/b".
    const std::string file =
        std::filesystem::path(platform::MapToOsPath(frame::UserDbPath().view()))
            .lexically_normal()
            .string();
    facts.userDbError =
        "the user database " + file + " cannot be read" + (why.empty() ? "" : ": " + why);
}

// Where the program file ended, when the selection could read it and it ended early. The
// selection keeps no document, so it is loaded once more, without its test items.
std::optional<std::uint64_t> ProgramFileEnd(const CString& name) {
    std::optional<std::uint64_t> endedAt;
    // Errors RunGuarded catches go into ignored, and boxes go into shown; both are dropped.
    std::string ignored;
    Messages shown; // the selection showed the same already
    MessageScope scope(shown, Access::Exclusive);
    RunGuarded(
        [&] {
            TpDocument doc;
            doc.takeTestItem = [](int, int, CTestItemEntity&) {};
            // endedAt is set only when the load succeeded and Complete reports the document short.
            if (doc.LoadTpDocument(frame::ProgramFilePath(name)) && !doc.Complete())
                endedAt = doc.EndedAt();
        },
        ignored);
    return endedAt;
}

} // namespace

ProgramFacts ReadProgramFacts(const Station& station, std::string_view tp, bool fromLog) {
    ProgramFacts facts;
    LibraryCall call(station, facts.messages, Access::Exclusive);
    const CString name(tp);
    if (!IsTPNameGiven(name) || !IsTPNameSafe(name))
        return facts;
    // The selection is built into facts.context only. Nothing is made current.
    RunGuarded([&] { facts.selected = BuildTpContext(name, fromLog ? 1 : 0, facts.context); },
               facts.error);
    // A caught failure forces selected false, whatever BuildTpContext returned.
    if (!facts.error.empty())
        facts.selected = false;
    if (fromLog) {
        facts.logFolderError = LogFolderFailureUnderRoot(tp);
        // This runs after the selection, so facts.messages already holds the messages the day
        // problems are matched against.
        FindDayProblems(facts, name);
    }
    if (facts.selected && platform::IsRegularFile(frame::ProgramFilePath(name).view()))
        facts.programFileEndedAt = ProgramFileEnd(name);
    // The user database check runs only after a selection that succeeded.
    if (facts.selected)
        CheckUserDb(facts);
    return facts;
}

std::string EndedEarlyText(const std::string& file, std::uint64_t endedAt) {
    // For example, ("T1.prg", 120) gives "T1.prg: the data ends at byte 120, before …".
    return file + ": the data ends at byte " + std::to_string(endedAt) +
           ", before the document's last field; the fields after it have their defaults";
}

std::optional<std::uint64_t> ProgramFileEndedAt(const Station& station, std::string_view tp) {
    Messages ignored;
    LibraryCall call(station, ignored, Access::Exclusive);
    const CString name(tp);
    if (!IsTPNameGiven(name) || !IsTPNameSafe(name) ||
        !platform::IsRegularFile(frame::ProgramFilePath(name).view()))
        return std::nullopt;
    return ProgramFileEnd(name);
}

VectorRead ReadVector(const Station& station, std::string_view tp, int dataType, int index) {
    VectorRead out;
    // The catalogue lookups below need the station's catalogues in scope.
    const CatalogueScope catalogues(station);
    const CVectorItemList* items =
        DllIsVectorDataType(dataType) ? DllGetVectorItemList(dataType) : nullptr;
    if (!items) {
        out.status = VectorStatus::NoSuchType;
        out.error = "no vector type " + std::to_string(dataType) + " in the vector catalogue";
        return out;
    }
    out.items = *items;
    // ReadProgramFacts takes and releases its own LibraryCall, so it runs before the call at 580
    // is taken.
    ProgramFacts facts = ReadProgramFacts(station, tp, false);
    out.messages = std::move(facts.messages);
    out.programFileEndedAt = facts.programFileEndedAt;
    // status is left at its default, NotSelected.
    if (!facts.selected) {
        out.error = "test program \"" + std::string(tp) +
                    "\" cannot be selected from its program file" +
                    (facts.error.empty() ? "" : ": " + facts.error);
        return out;
    }
    // DllGetVectorData reads the selected program's file: the program is selected for the read
    // only, and the host's selection put back.
    LibraryCall call(station, out.messages, Access::Exclusive);
    AssertHeld(Access::Exclusive); // the selected program is the process's
    bool found = false;
    const bool copied = RunGuarded(
        [&] {
            struct Selected {
                // previous takes the process's program by move. The destructor puts it back even
                // when DllGetVectorData throws, because it runs during unwinding.
                TpContext previous = std::move(g_currentTP);
                ~Selected() { g_currentTP = std::move(previous); }
            } selected;
            // The freshly built context becomes current only for the single read below.
            g_currentTP = std::move(facts.context);
            found = DllGetVectorData(out.vector, dataType, index) != 0;
        },
        out.error);
    if (!copied) {
        out.status = VectorStatus::Failed;
        return out;
    }
    if (!found) {
        CString typeName;
        // The type's name is looked up for the message only.
        DllGetVarDataTypeName(dataType, typeName);
        out.status = VectorStatus::NoVector;
        out.error = std::string(tp) + " stores no vector of type " + typeName.str() + " (" +
                    std::to_string(dataType) + ") at index " + std::to_string(index);
        return out;
    }
    out.status = VectorStatus::Found;
    return out;
}

} // namespace atsreport::station
