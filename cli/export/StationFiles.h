// The files of a station's data root that the export loads, found as the stations lay them out:
// the catalogue databases and the user database under Data/Db/, one program file per test
// program under Program/, and per test program under Log/ its TestInfo.mdb and one log database
// per date. Folder and file names match ignoring letter case, as on the stations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli::exporter {

enum class FileKind { Catalogue, UserDb, Program, TestInfo, Log };

const char* KindName(FileKind kind);

struct StationFile {
    FileKind kind = FileKind::Log;
    std::string relPath;  // below the root, '/'-separated, as found on disk (bytes)
    std::string pathText; // relPath as UTF-8 text (platform::NameAsUtf8), for the server
    std::string osPath;   // to open
    std::string tp;       // test program ("" for catalogue and user database), as found
    std::string tpText;   // tp as UTF-8 text, for the server
    std::string datePart; // log databases: the date part of the name as it stands
    std::string logDate;  // "YYYY-MM-DD" when the date part is a valid YYYYMMDD, else ""
    std::uint64_t size = 0;
    std::int64_t mtimeUs = 0; // modification time, microseconds since 1970
    std::string refused;      // why the entry cannot be read as a file ("" when it can)
};

struct ScanFilter {
    std::vector<std::string> tps; // only these test programs (ignoring case); empty: all
    std::string since;            // "YYYYMMDD": only log databases of that date or later
};

// Every file to consider (and every entry that stands where one should but is no regular file:
// a folder, a FIFO, a link to nothing, with `refused` saying so), catalogue first, then the user
// database, then per test program (by name) its program file, TestInfo.mdb and log databases by
// name.
std::vector<StationFile> ScanStation(const std::string& root, const ScanFilter& filter);

} // namespace cli::exporter
