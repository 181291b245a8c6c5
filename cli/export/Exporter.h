// The export of one station's data root into PostgreSQL.
//
// Contract: each log database (and TestInfo.mdb) is loaded in one transaction together with its
// manifest row, so an interrupted run leaves either all of a file's rows or none. A file whose
// size and modification time match its manifest row is not read again; a changed one replaces
// its rows. A file that cannot be read is reported and left as it was in the server, and the run
// goes on; the summary counts it as skipped. Files removed from the station keep their rows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cli::exporter {

struct ExportOptions {
    std::string conninfo;          // libpq connection string or URI
    std::string root;              // the data root (an OS path)
    std::string station;           // the station's name in every table
    std::vector<std::string> tps;  // only these test programs; empty: all
    std::string since;             // "YYYYMMDD": only log databases of that date or later
    std::FILE* progress = nullptr; // where to show progress; null: nowhere
};

struct ExportSummary {
    int loaded = 0;    // files read and written
    int unchanged = 0; // files the manifest already had as they are
    int skipped = 0;   // files that could not be read
    long long rows = 0;
    double seconds = 0;
    std::vector<std::string> problems; // one line per skipped file or message
};

// Throws on what stops the whole run (no connection, another export of the station running,
// the server failing outside a file); problems with single files end up in the summary.
ExportSummary RunExport(const ExportOptions& options);

} // namespace cli::exporter
