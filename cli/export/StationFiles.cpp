#include "export/StationFiles.h"

#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace cli::exporter {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

bool ValidYmd(const std::string& s) {
    if (s.size() != 8 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int y = std::stoi(s.substr(0, 4));
    const int m = std::stoi(s.substr(4, 2));
    const int d = std::stoi(s.substr(6, 2));
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return !(m == 2 && d == 29 && !leap);
}

// Fills size and modification time; false when the file cannot be looked at.
bool Stat(StationFile& f) {
    struct stat st {};
    if (::stat(f.osPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.mtimeUs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
    return true;
}

// The entry of dir named `name` ignoring case, of any kind ("" when none).
std::string FindEntry(const std::string& dir, const std::string& name) {
    std::string mapped = platform::MapToOsPath(dir + "/" + name);
    return platform::KindOfOsPath(mapped) != platform::EntryKind::Missing ? mapped : std::string();
}

// An entry that is no regular file is kept with the reason, so that the run reports it.
void AddFile(std::vector<StationFile>& out, const std::string& root, StationFile f) {
    f.osPath = root + "/" + f.relPath;
    if (!Stat(f)) {
        platform::EntryKind kind = platform::KindOfOsPath(f.osPath);
        if (kind == platform::EntryKind::Missing)
            return;
        f.refused = platform::NotAFileText(kind);
    }
    out.push_back(std::move(f));
}

std::string RelativeTo(const std::string& root, const std::string& path) {
    return fs::path(path).lexically_relative(root).generic_string();
}

bool Wanted(const ScanFilter& filter, const std::string& tp) {
    if (filter.tps.empty())
        return true;
    return std::any_of(filter.tps.begin(), filter.tps.end(),
                       [&](const std::string& t) { return EqualNoCase(t, tp); });
}

// The log databases and TestInfo.mdb of one test program's log folder.
void ScanLogFolder(std::vector<StationFile>& out, const std::string& root, const std::string& dir,
                   const std::string& tp, const ScanFilter& filter) {
    const std::string rel = RelativeTo(root, dir);
    for (const std::string& name : platform::ListEntries(dir, "*.mdb")) {
        StationFile f;
        f.tp = tp;
        f.relPath = rel + "/" + name;
        if (EqualNoCase(name, "TestInfo.mdb")) {
            f.kind = FileKind::TestInfo;
            AddFile(out, root, std::move(f));
            continue;
        }
        // A log database: the test program's name, one separator, a date part of 8 or more
        // bytes, ".mdb".
        if (name.size() < tp.size() + 5 + 8 || !EqualNoCase(name.substr(0, tp.size()), tp))
            continue;
        f.kind = FileKind::Log;
        f.datePart = name.substr(tp.size() + 1, name.size() - tp.size() - 5);
        const std::string ymd = f.datePart.substr(0, 8);
        if (ValidYmd(ymd))
            f.logDate = ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
        if (!filter.since.empty() && (f.logDate.empty() || ymd < filter.since))
            continue;
        AddFile(out, root, std::move(f));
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

std::string NormalizeDate(const std::string& text) {
    std::string s = text;
    if (s.size() == 10 && s[4] == '-' && s[7] == '-')
        s = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
    return ValidYmd(s) ? s : std::string();
}

std::vector<StationFile> ScanStation(const std::string& rootIn, const ScanFilter& filter) {
    std::string root = rootIn;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::vector<StationFile> out;

    if (std::string db = FindEntry(root, "Data/Db"); !db.empty()) {
        for (const char* name : {"SysTi_1.mdb", "SysTi_2.mdb", "SysTi_3.mdb", "UserTi_1.mdb",
                                 "UserTi_2.mdb", "UserTi_3.mdb", "Vector.mdb"}) {
            if (std::string p = FindEntry(db, name); !p.empty()) {
                StationFile f;
                f.kind = FileKind::Catalogue;
                f.relPath = RelativeTo(root, p);
                AddFile(out, root, std::move(f));
            }
        }
        if (std::string p = FindEntry(db, "UserManage.mdb"); !p.empty()) {
            StationFile f;
            f.kind = FileKind::UserDb;
            f.relPath = RelativeTo(root, p);
            AddFile(out, root, std::move(f));
        }
    }

    // Test programs by name ignoring case: the program file's name where there is one.
    struct Tp {
        std::string name;
        std::string program; // path of the program file
        std::string logDir;  // path of the log folder
    };
    std::map<std::string, Tp> tps;
    if (std::string dir = FindEntry(root, "Program"); !dir.empty()) {
        for (const std::string& name : platform::ListEntries(dir, "*.prg")) {
            std::string tp = name.substr(0, name.size() - 4);
            Tp& t = tps[Lower(tp)];
            t.name = tp;
            t.program = dir + "/" + name;
        }
    }
    if (std::string dir = FindEntry(root, "Log"); !dir.empty()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (!entry.is_directory(ec))
                continue;
            std::string tp = entry.path().filename().string();
            Tp& t = tps[Lower(tp)];
            if (t.name.empty())
                t.name = tp;
            if (t.logDir.empty() || tp < fs::path(t.logDir).filename().string())
                t.logDir = entry.path().string();
        }
    }
    for (const auto& [key, t] : tps) {
        if (!Wanted(filter, t.name))
            continue;
        if (!t.program.empty()) {
            StationFile f;
            f.kind = FileKind::Program;
            f.tp = t.name;
            f.relPath = RelativeTo(root, t.program);
            AddFile(out, root, std::move(f));
        }
        if (!t.logDir.empty())
            ScanLogFolder(out, root, t.logDir, t.name, filter);
    }
    return out;
}

} // namespace cli::exporter
