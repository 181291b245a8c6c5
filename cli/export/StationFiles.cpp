#include "export/StationFiles.h"

#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "platform/OsPaths.h"
#include "station/Programs.h"

#include <algorithm>

namespace cli::exporter {
namespace {

namespace station = atsreport::station;

// Adds the file a composed path names, with its size and modification time. An entry that is no
// regular file is kept with the reason, so that the run reports it; nothing there adds nothing.
void AddFile(std::vector<StationFile>& out, const std::string& root, const std::string& composed,
             StationFile f) {
    const std::string mapped = platform::MapToOsPath(composed);
    f.relPath = platform::RelativeOsPath(mapped, root);
    f.osPath = root + "/" + f.relPath;
    // A station writes names in its code page; the server takes only valid UTF-8.
    f.pathText = platform::NameAsUtf8(f.relPath);
    f.tpText = platform::NameAsUtf8(f.tp);
    platform::FileStamp stamp;
    if (platform::StampOf(composed, stamp)) {
        f.size = stamp.size;
        f.mtimeUs = stamp.mtimeUs;
    } else {
        const platform::EntryKind kind = platform::KindOfOsPath(mapped);
        if (kind == platform::EntryKind::Missing)
            return;
        f.refused = platform::NotAFileText(kind);
    }
    out.push_back(std::move(f));
}

bool Wanted(const ScanFilter& filter, const std::string& tp) {
    if (filter.tps.empty())
        return true;
    return std::any_of(filter.tps.begin(), filter.tps.end(),
                       [&](const std::string& t) { return station::SameProgramName(t, tp); });
}

// The test-info database and the log databases of one test program, by the library's own rule
// for which files are its logs.
void ScanLogFolder(std::vector<StationFile>& out, const station::Station& st, const std::string& tp,
                   const ScanFilter& filter) {
    StationFile info;
    info.kind = FileKind::TestInfo;
    info.tp = tp;
    AddFile(out, st.root, station::TestInfoDbPath(st, tp), std::move(info));
    for (const station::LogDay& day : station::LogDays(st, tp, true)) {
        StationFile f;
        f.kind = FileKind::Log;
        f.tp = tp;
        f.datePart = day.datePart;
        // Only a date part that is a date names the day: a station's copy of a day
        // ("PSU@20240307 - Copy.mdb") would otherwise count every row of that day twice.
        const std::string ymd = f.datePart;
        if (ymd.size() == 8 && station::IsYmdDate(ymd))
            f.logDate = ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
        if (!filter.since.empty() && (f.logDate.empty() || ymd < filter.since))
            continue;
        AddFile(out, st.root, day.path, std::move(f));
    }
}

} // namespace

const char* KindName(FileKind kind) {
    switch (kind) {
    case FileKind::Catalogue:
        return "catalogue";
    case FileKind::UserDb:
        return "user";
    case FileKind::Program:
        return "program";
    case FileKind::TestInfo:
        return "test_info";
    case FileKind::Log:
        return "log";
    }
    return "";
}

std::vector<StationFile> ScanStation(const std::string& rootIn, const ScanFilter& filter) {
    std::string root = rootIn;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const station::Station st{root};
    std::vector<StationFile> out;
    for (const std::string& path : station::CatalogueDbPaths(st)) {
        StationFile f;
        f.kind = FileKind::Catalogue;
        AddFile(out, root, path, std::move(f));
    }
    StationFile users;
    users.kind = FileKind::UserDb;
    AddFile(out, root, station::UserDbPath(st), std::move(users));
    for (const station::ProgramPlace& place : station::ProgramPlaces(st)) {
        if (!Wanted(filter, place.name))
            continue;
        if (place.programEntry) {
            StationFile f;
            f.kind = FileKind::Program;
            f.tp = place.name;
            AddFile(out, root, station::ProgramFilePath(st, place.name), std::move(f));
        }
        if (place.logFolder)
            ScanLogFolder(out, st, place.name, filter);
    }
    return out;
}

} // namespace cli::exporter
