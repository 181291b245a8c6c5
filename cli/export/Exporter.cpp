#include "export/Exporter.h"

#include "export/CopyText.h"
#include "export/Interrupt.h"
#include "export/LibraryRows.h"
#include "export/LogReader.h"
#include "export/PgConnection.h"
#include "export/Schema.h"
#include "export/StationFiles.h"

#include "db/CDaoException.h"
#include "db/JetEngine.h"
#include "platform/FileSystem.h"
#include "platform/OsPaths.h"
#include "platform/Utf8.h"
#include "station/StationCatalogues.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

namespace cli::exporter {
namespace {

using Clock = std::chrono::steady_clock;
using pg::Cell;

// A file's name as found crosses to the server as hexadecimal text (bytea), whatever its bytes.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string Unhex(std::string_view hex) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

// What the manifest holds for one file of the station.
struct ManifestEntry {
    std::string fileId;
    std::uint64_t size = 0;
    std::int64_t mtimeUs = 0;
    std::vector<std::string> tables; // the tables its rows went to
};

// Files done / total and rows per second on a terminal line, at most ten times a second.
class Progress {
public:
    Progress(std::FILE* out, int total) : out_(out), total_(total) {}
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Update(int done, long long rows, bool force = false) {
        if (!out_)
            return;
        auto now = Clock::now();
        if (!force && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        double secs = std::chrono::duration<double>(now - start_).count();
        std::fprintf(out_, "\r\033[Kexport: %d/%d files, %lld rows, %.0f rows/s", done, total_,
                     rows, secs > 0 ? static_cast<double>(rows) / secs : 0.0);
        std::fflush(out_);
        shown_ = true;
    }
    // Clears the line before another message is printed, and at the end.
    void Clear() {
        if (out_ && shown_) {
            std::fprintf(out_, "\r\033[K");
            std::fflush(out_);
            shown_ = false;
        }
    }

private:
    std::FILE* out_;
    int total_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
    bool shown_ = false;
};

class Exporter {
public:
    Exporter(const ExportOptions& options, pg::PgConnection& conn, std::vector<StationFile> files)
        : options_(options), conn_(conn), logTables_(conn), files_(std::move(files)) {}

    ExportSummary Run();

private:
    void ReadManifest();
    bool Unchanged(const StationFile& f) const;
    void Problem(const std::string& text);
    // Ends the open transaction, if any, and forgets the DDL it made.
    void RollBack();

    struct Plan;
    Plan MakePlan(const std::vector<StationFile>& files);
    void LoadCatalogue(const std::vector<const StationFile*>& files);
    void LoadProgram(const StationFile& f);
    void LoadUserDb(const StationFile* userDb, bool hadOne);
    void Done();
    // The log databases, read by a LogReader while the server stores what was read before.
    struct OpenFile {
        const StationFile* file = nullptr;    // in the open transaction
        const StationFile* skipped = nullptr; // refused by the server: its pieces are passed over
        std::string fileId;
        bool inCopy = false;    // a COPY is open
        bool summarize = false; // has rows ats.log_summary counts
        long long tableRows = 0;
        long long rows = 0;
        nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    };
    void LoadLogFiles(const std::vector<const StationFile*>& files);
    void TakePiece(LogPiece& piece, OpenFile& open);
    void SkipFile(const StationFile& f, const std::string& why);
    std::string UpsertManifest(const StationFile& f, const nlohmann::json& counts);
    void DeleteOldRows(const std::string& path);

    const ExportOptions& options_;
    pg::PgConnection& conn_;
    LogTables logTables_;
    std::vector<StationFile> files_;                // what the scan found
    std::map<std::string, ManifestEntry> manifest_; // by path as found (bytes)
    std::map<std::string, std::string> manifestKind_;
    ExportSummary summary_;
    std::optional<Progress> progress_;
    int done_ = 0;
};

void Exporter::Problem(const std::string& text) {
    if (progress_)
        progress_->Clear();
    summary_.problems.push_back(text);
    std::fprintf(stderr, "atsreport: %s\n", text.c_str());
}

void Exporter::RollBack() {
    if (conn_.InTransaction())
        conn_.Exec("ROLLBACK");
    logTables_.Rollback();
}

void Exporter::ReadManifest() {
    pg::Rows rows = conn_.Query("SELECT encode(path_bytes, 'hex'), file_id, size,"
                                " round(extract(epoch FROM mtime) * 1000000)::bigint, kind"
                                " FROM ats.manifest WHERE station = $1",
                                {options_.station});
    for (auto& r : rows) {
        ManifestEntry e;
        e.fileId = *r[1];
        e.size = std::stoull(*r[2]);
        e.mtimeUs = std::stoll(*r[3]);
        const std::string path = Unhex(*r[0]);
        manifestKind_[path] = *r[4];
        manifest_[path] = std::move(e);
    }
    for (auto& r : conn_.Query("SELECT encode(m.path_bytes, 'hex'), k FROM ats.manifest m,"
                               " jsonb_object_keys(m.row_counts) k WHERE m.station = $1",
                               {options_.station}))
        manifest_[Unhex(*r[0])].tables.push_back(*r[1]);
}

bool Exporter::Unchanged(const StationFile& f) const {
    auto it = manifest_.find(f.relPath);
    return it != manifest_.end() && it->second.size == f.size && it->second.mtimeUs == f.mtimeUs;
}

std::string Exporter::UpsertManifest(const StationFile& f, const nlohmann::json& counts) {
    Cell tp = f.tp.empty() ? Cell() : Cell(f.tpText);
    Cell date = f.logDate.empty() ? Cell() : Cell(f.logDate);
    pg::Rows r = conn_.Query(
        "INSERT INTO ats.manifest (station, path, path_bytes, kind, tp, log_date, size, mtime,"
        " row_counts) VALUES ($1, $2, decode($9, 'hex'), $3, $4, $5::date, $6::bigint,"
        " to_timestamp(0) + $7::bigint * interval '1 microsecond', $8::jsonb)"
        " ON CONFLICT (station, path_bytes) DO UPDATE SET path = EXCLUDED.path,"
        " kind = EXCLUDED.kind, tp = EXCLUDED.tp,"
        " log_date = EXCLUDED.log_date, size = EXCLUDED.size, mtime = EXCLUDED.mtime,"
        " row_counts = EXCLUDED.row_counts, loaded_at = now()"
        " RETURNING file_id",
        {options_.station, f.pathText, std::string(KindName(f.kind)), tp, date,
         std::to_string(f.size), std::to_string(f.mtimeUs), counts.dump(), Hex(f.relPath)});
    return *r.at(0).at(0);
}

void Exporter::DeleteOldRows(const std::string& path) {
    auto it = manifest_.find(path);
    if (it == manifest_.end())
        return;
    for (const std::string& table : it->second.tables)
        conn_.Query("DELETE FROM " + conn_.QuoteIdent(kLogSchema) + "." + conn_.QuoteIdent(table) +
                        " WHERE file_id = $1::bigint",
                    {it->second.fileId});
    conn_.Query("DELETE FROM ats.log_summary WHERE file_id = $1::bigint", {it->second.fileId});
}

void Exporter::LoadLogFiles(const std::vector<const StationFile*>& files) {
    if (files.empty())
        return;
    LogReader reader(files, options_.station);
    OpenFile open;
    for (LogPiece p = reader.Next(); p.kind != LogPiece::Kind::Done; p = reader.Next()) {
        if (p.file == open.skipped) {
            // The server refused this file: its remaining pieces are passed over.
            if (p.kind == LogPiece::Kind::FileEnd || p.kind == LogPiece::Kind::Failed)
                open.skipped = nullptr;
            continue;
        }
        try {
            TakePiece(p, open);
        } catch (const pg::ConnectionLost&) {
            throw; // nothing to roll back on a connection that is gone: the server did it
        } catch (const std::runtime_error& e) {
            // A server error that concerns this file (a value it refuses, a name clash): the
            // file is skipped. An interruption ends the run here.
            if (open.inCopy)
                conn_.CopyAbort(e.what());
            RollBack();
            ThrowIfInterrupted();
            SkipFile(*p.file, e.what());
            open = OpenFile{};
            if (p.kind != LogPiece::Kind::FileEnd && p.kind != LogPiece::Kind::Failed)
                open.skipped = p.file;
        }
    }
    // The reader stops early only when interrupted.
    if (open.file)
        RollBack();
    ThrowIfInterrupted();
}

void Exporter::SkipFile(const StationFile& f, const std::string& why) {
    ++summary_.skipped;
    Problem("skipped " + f.pathText + ": " + why);
    Done();
}

void Exporter::TakePiece(LogPiece& p, OpenFile& open) {
    const StationFile& f = *p.file;
    switch (p.kind) {
    case LogPiece::Kind::File:
        ThrowIfInterrupted();
        conn_.Exec("BEGIN");
        open = OpenFile{};
        open.file = &f;
        DeleteOldRows(f.relPath);
        open.fileId = UpsertManifest(f, nlohmann::json::object());
        break;
    case LogPiece::Kind::Table: {
        const std::string columns = logTables_.Prepare(p.table, p.names, p.types);
        conn_.CopyBegin("COPY " + logTables_.QualifiedName(p.table) + " (" + columns +
                        ") FROM STDIN");
        open.inCopy = true;
        open.tableRows = 0;
        open.summarize |= LogTables::IsHeadTable(p.table);
        break;
    }
    case LogPiece::Kind::Rows: {
        ThrowIfInterrupted();
        // Each line gets the file's id in front.
        std::string& out = conn_.Buffer();
        std::size_t start = 0;
        while (start < p.rows.size()) {
            std::size_t end = p.rows.find('\n', start);
            end = end == std::string::npos ? p.rows.size() : end + 1;
            out += open.fileId;
            out.append(p.rows, start, end - start);
            start = end;
            conn_.CopyFlushIfFull();
        }
        open.tableRows += p.count;
        if (progress_)
            progress_->Update(done_, summary_.rows + open.rows + open.tableRows);
        break;
    }
    case LogPiece::Kind::TableEnd:
        open.inCopy = false;
        conn_.CopyFinish();
        open.counts[PgName(p.table)] = open.counts.value(PgName(p.table), 0LL) + open.tableRows;
        open.rows += open.tableRows;
        break;
    case LogPiece::Kind::FileEnd:
        if (open.summarize)
            logTables_.Summarize(open.fileId);
        conn_.Query("UPDATE ats.manifest SET row_counts = $2::jsonb WHERE file_id = $1::bigint",
                    {open.fileId, open.counts.dump()});
        conn_.Exec("COMMIT");
        logTables_.Commit();
        ++summary_.loaded;
        summary_.rows += open.rows;
        open = OpenFile{};
        Done();
        break;
    case LogPiece::Kind::Failed:
        // The file could not be read to its end: what was sent of it goes with the transaction.
        if (open.inCopy)
            conn_.CopyAbort(p.error);
        if (open.file)
            RollBack();
        open = OpenFile{};
        SkipFile(f, p.error);
        break;
    case LogPiece::Kind::Done:
        break;
    }
}

// Every table's row count, which also proves the file can be read to its end.
nlohmann::ordered_json CountRows(const StationFile& f) {
    auto file = db::JetFile::OpenPath(f.osPath, CString(f.relPath), "");
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const db::TableEntry& entry : file->Tables()) {
        if (entry.IsSystem())
            continue;
        db::JetTable table(file, entry);
        long long n = 0;
        COleVariant v;
        while (table.Next()) {
            for (int i = 0; i < static_cast<int>(table.Columns().size()); ++i)
                table.Read(i, v);
            ++n;
        }
        counts[entry.name] = n;
    }
    return counts;
}

void Exporter::LoadCatalogue(const std::vector<const StationFile*>& files) {
    // Read by the library itself, so the rows are what its queries answer.
    std::vector<std::pair<const StationFile*, nlohmann::ordered_json>> readable;
    for (const StationFile* f : files) {
        try {
            readable.emplace_back(f, CountRows(*f));
        } catch (const std::exception& e) {
            ++summary_.skipped;
            Problem("skipped " + f->pathText + ": " + e.what());
        }
    }
    const atsreport::station::CatalogueScope catalogues(atsreport::station::Station{options_.root});
    for (const atsreport::station::CatalogueProblem& p : catalogues.Problems()) {
        if (p.kind == atsreport::station::CatalogueFailure::Missing) {
            Problem("catalogue: " + p.text);
            continue;
        }
        // A file the library could not read is missing from its rows: skipped, and so read again
        // by the next run. One skipped above, or refused by the scan, was said already.
        for (const std::string& composed : p.files) {
            const std::string relPath =
                platform::RelativeOsPath(platform::MapToOsPath(composed), options_.root);
            auto it = std::find_if(readable.begin(), readable.end(),
                                   [&](const auto& r) { return r.first->relPath == relPath; });
            if (it == readable.end())
                continue;
            ++summary_.skipped;
            Problem("skipped " + it->first->pathText + ": " + p.text);
            readable.erase(it);
        }
    }

    conn_.Exec("BEGIN");
    for (const char* table :
         {"test_item", "test_item_var", "data_type", "vector_type", "vector_item"})
        conn_.Query(std::string("DELETE FROM ats.") + table + " WHERE station = $1",
                    {options_.station});
    // A catalogue file that could not be read is left out of the manifest, so the next run
    // tries the catalogue again.
    conn_.Query("DELETE FROM ats.manifest WHERE station = $1 AND kind = 'catalogue'",
                {options_.station});
    CopyCatalogueRows(conn_, options_.station, catalogues);
    for (auto& [f, counts] : readable) {
        UpsertManifest(*f, counts);
        ++summary_.loaded;
        for (auto& [table, n] : counts.items())
            summary_.rows += n.get<long long>();
    }
    conn_.Exec("COMMIT");
}

// The context the selection builds from a program file (file mode), with the released flag from
// the user database; NULL for released when the user database could not be read.
void Exporter::LoadProgram(const StationFile& f) {
    LibraryMessages messages;
    TpContext context;
    std::string error;
    if (!SelectProgram(options_.root, f.tp, context, messages, error)) {
        ++summary_.skipped;
        Problem("skipped " + f.pathText + ": " + error);
        return;
    }
    long long rows = 0;
    try {
        conn_.Exec("BEGIN");
        // The program's rows from its last load: by its file, as two names of other code pages
        // may read the same as text.
        const std::string fileId = UpsertManifest(f, nlohmann::json::object());
        for (const char* table : {"test_program", "test_sequence"})
            conn_.Query(std::string("DELETE FROM ats.") + table + " WHERE file_id = $1::bigint",
                        {fileId});
        rows = CopyProgramRows(conn_, options_.station, f.tpText, fileId, context,
                               !messages.captioned);
        conn_.Query(
            "UPDATE ats.manifest SET row_counts = $2::jsonb WHERE file_id = $1::bigint",
            {fileId,
             nlohmann::ordered_json{{"test_program", 1}, {"test_sequence", rows - 1}}.dump()});
        conn_.Exec("COMMIT");
    } catch (const pg::ConnectionLost&) {
        throw;
    } catch (const pg::PgError& e) {
        if (conn_.InTransaction())
            conn_.Exec("ROLLBACK");
        ThrowIfInterrupted();
        ++summary_.skipped;
        Problem("skipped " + f.pathText + ": " + e.what());
        return;
    }
    ++summary_.loaded;
    summary_.rows += rows;
}

// The user database only decides the programs' released flags; its manifest row says which
// state of it they were read with.
void Exporter::LoadUserDb(const StationFile* userDb, bool hadOne) {
    if (userDb) {
        conn_.Exec("BEGIN");
        UpsertManifest(*userDb, nlohmann::json::object());
        conn_.Exec("COMMIT");
        ++summary_.loaded;
    } else if (hadOne) {
        conn_.Query("DELETE FROM ats.manifest WHERE station = $1 AND kind = 'user'",
                    {options_.station});
    }
}

// What a run has to do: the files to read, the ones already loaded as they are counted.
struct Exporter::Plan {
    std::vector<const StationFile*> catalogue; // every catalogue file present
    bool catalogueChanged = false;
    const StationFile* userDb = nullptr;
    bool hadUserDb = false;                   // the manifest lists a user database
    bool userChanged = false;                 // new, changed or gone
    std::vector<const StationFile*> programs; // to read
    std::vector<const StationFile*> logs;     // TestInfo.mdb and log databases to read
};

Exporter::Plan Exporter::MakePlan(const std::vector<StationFile>& files) {
    Plan plan;
    int catalogueInManifest = 0;
    for (auto& [path, kind] : manifestKind_) {
        catalogueInManifest += kind == "catalogue";
        plan.hadUserDb |= kind == "user";
    }
    std::vector<const StationFile*> programs;
    for (const StationFile& f : files) {
        switch (f.kind) {
        case FileKind::Catalogue:
            plan.catalogue.push_back(&f);
            plan.catalogueChanged |= !Unchanged(f);
            break;
        case FileKind::UserDb:
            plan.userDb = &f;
            break;
        case FileKind::Program:
            programs.push_back(&f);
            break;
        case FileKind::TestInfo:
        case FileKind::Log:
            if (Unchanged(f))
                ++summary_.unchanged;
            else
                plan.logs.push_back(&f);
            break;
        }
    }
    // The catalogue is one unit: read again when any of its files is new or changed, or when
    // the manifest lists one that is no longer there.
    plan.catalogueChanged |= static_cast<int>(plan.catalogue.size()) != catalogueInManifest;
    if (!plan.catalogueChanged)
        summary_.unchanged += static_cast<int>(plan.catalogue.size());
    // A changed user database may change every program's released flag.
    plan.userChanged = plan.userDb ? !Unchanged(*plan.userDb) : plan.hadUserDb;
    if (plan.userDb && !plan.userChanged)
        ++summary_.unchanged;
    for (const StationFile* f : programs) {
        if (plan.userChanged || !Unchanged(*f))
            plan.programs.push_back(f);
        else
            ++summary_.unchanged;
    }
    return plan;
}

void Exporter::Done() {
    ++done_;
    if (progress_)
        progress_->Update(done_, summary_.rows);
}

ExportSummary Exporter::Run() {
    const auto start = Clock::now();
    std::vector<StationFile>& files = files_;
    // What stands where a file should but cannot be read as one is reported like a file that
    // cannot be read, and otherwise treated as absent.
    std::erase_if(files, [this](const StationFile& f) {
        if (f.refused.empty())
            return false;
        ++summary_.skipped;
        Problem("skipped " + f.pathText + ": " + f.refused);
        return true;
    });
    ReadManifest();
    logTables_.EnsureDerived();
    const Plan plan = MakePlan(files);
    if (options_.progress)
        progress_.emplace(options_.progress,
                          static_cast<int>(plan.logs.size() + plan.programs.size()));

    if (plan.catalogueChanged)
        LoadCatalogue(plan.catalogue);
    for (const StationFile* f : plan.programs) {
        ThrowIfInterrupted();
        LoadProgram(*f);
        Done();
    }
    // With --tp only some programs were read again: the user database stays due for the others.
    if (plan.userChanged && options_.tps.empty())
        LoadUserDb(plan.userDb, plan.hadUserDb);
    ThrowIfInterrupted();
    LoadLogFiles(plan.logs);
    if (progress_) {
        progress_->Update(done_, summary_.rows, true);
        progress_->Clear();
    }
    summary_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return summary_;
}

} // namespace

ExportSummary RunExport(const ExportOptions& options) {
    ScanFilter filter;
    filter.tps = options.tps;
    filter.since = options.since;
    std::vector<StationFile> files = ScanStation(options.root, filter);
    // A program asked for by name that the station does not have is a mistake in the command
    // (a timer's unit file with a typo would otherwise load nothing, day after day, silently).
    // Whether it has the program does not depend on --since.
    std::vector<StationFile> anyDate;
    if (!options.tps.empty() && !options.since.empty())
        anyDate = ScanStation(options.root, ScanFilter{options.tps, ""});
    const std::vector<StationFile>& present = options.since.empty() ? files : anyDate;
    for (const std::string& tp : options.tps)
        if (std::none_of(present.begin(), present.end(),
                         [&](const StationFile& f) { return Fold(f.tp) == Fold(tp); }))
            throw std::runtime_error("the station has no test program \"" +
                                     platform::ValidUtf8(tp) + "\" (--tp)");
    pg::PgConnection conn(options.conninfo);
    EnsureFixedSchema(conn);
    // One export of a station at a time; exports of different stations run side by side.
    pg::Rows lock = conn.Query("SELECT pg_try_advisory_lock(7472020, hashtext($1))",
                               {"station " + options.station});
    if (lock.at(0).at(0) != Cell("t"))
        throw pg::PgError("another export of station \"" + options.station + "\" is running");
    InterruptScope interrupts(conn);
    try {
        Exporter exporter(options, conn, std::move(files));
        return exporter.Run();
    } catch (const pg::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // A statement the signal had the server cancel fails with the server's words for it.
        if (InterruptSignal() != 0) {
            if (conn.InTransaction())
                conn.Exec("ROLLBACK");
            ThrowIfInterrupted();
        }
        throw;
    }
}

} // namespace cli::exporter
