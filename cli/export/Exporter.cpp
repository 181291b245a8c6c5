#include "export/Exporter.h"

#include "export/CopyText.h"
#include "export/PgConnection.h"
#include "export/Schema.h"
#include "export/StationFiles.h"

#include "db/CDaoException.h"
#include "db/Catalogues.h"
#include "db/JetEngine.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "platform/Utf8.h"

#include <atsreport/DataTypes.h>
#include <atsreport/HostServices.h>
#include <atsreport/Library.h>
#include <atsreport/Selection.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>

namespace cli::exporter {
namespace {

using Clock = std::chrono::steady_clock;
using pg::Cell;

// What the manifest holds for one file of the station.
struct ManifestEntry {
    std::string fileId;
    std::uint64_t size = 0;
    std::int64_t mtimeUs = 0;
    std::vector<std::string> tables; // the tables its rows went to
};

// Appends one COPY row field by field.
class CopyRow {
public:
    explicit CopyRow(std::string& out) : out_(out) {}
    ~CopyRow() { out_ += '\n'; }
    CopyRow(const CopyRow&) = delete;
    CopyRow& operator=(const CopyRow&) = delete;
    CopyRow& Text(std::string_view s) {
        Sep();
        pg::AppendCopyText(out_, s);
        return *this;
    }
    CopyRow& Int(long long v) {
        Sep();
        pg::AppendCopyInt(out_, v);
        return *this;
    }
    CopyRow& Bool(bool v) {
        Sep();
        out_ += v ? "true" : "false";
        return *this;
    }
    CopyRow& Raw(std::string_view s) {
        Sep();
        out_ += s;
        return *this;
    }

private:
    void Sep() {
        if (!first_)
            out_ += '\t';
        first_ = false;
    }
    std::string& out_;
    bool first_ = true;
};

// Collects what the library would show in message boxes while it reads the catalogues or
// selects a test program, so the export reports it with the file it concerns.
class CollectingHost : public HostServices {
public:
    std::vector<std::string> messages;
    bool captioned = false; // a box with a caption was shown: the user database's reader's
    int AppMessageBox(const CString& text, unsigned) override {
        messages.push_back(text.str());
        return IDOK;
    }
    int MessageBox(const CString& text, const CString&, unsigned) override {
        messages.push_back(text.str());
        captioned = true;
        return IDOK;
    }
    int FileDialog(const FileDialogRequest&, FileDialogResult&) override { return IDCANCEL; }
    void DebugTrace(const CString&) override {}
};

// Files done / total and rows per second on a terminal line, at most ten times a second.
class Progress {
public:
    Progress(std::FILE* out, int total) : out_(out), total_(total) {}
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
    Exporter(const ExportOptions& options, pg::PgConnection& conn)
        : options_(options), conn_(conn), logTables_(conn) {}

    ExportSummary Run();

private:
    void ReadManifest();
    bool Unchanged(const StationFile& f) const;
    void Problem(const std::string& text);

    void InitLibrary();
    void LoadCatalogue(const std::vector<const StationFile*>& files);
    void LoadProgram(const StationFile& f);
    void LoadUserDb(const StationFile* userDb, bool hadOne);
    void CopyCatalogue();
    void LoadLogFile(const StationFile& f);
    long long CopyTable(db::JetTable& table, const std::string& prefix,
                        const std::string& qualified, const std::string& columns);
    std::string UpsertManifest(const StationFile& f, const nlohmann::json& counts);
    void DeleteOldRows(const std::string& path);

    const ExportOptions& options_;
    pg::PgConnection& conn_;
    LogTables logTables_;
    std::map<std::string, ManifestEntry> manifest_; // by path
    std::map<std::string, std::string> manifestKind_;
    ExportSummary summary_;
    std::vector<std::string> catalogueMessages_; // shown while the library read the catalogue
    std::optional<Progress> progress_;
    int done_ = 0;
};

void Exporter::Problem(const std::string& text) {
    if (progress_)
        progress_->Clear();
    summary_.problems.push_back(text);
    std::fprintf(stderr, "atsreport: %s\n", text.c_str());
}

void Exporter::ReadManifest() {
    pg::Rows rows = conn_.Query("SELECT path, file_id, size,"
                                " round(extract(epoch FROM mtime) * 1000000)::bigint, kind"
                                " FROM ats.manifest WHERE station = $1",
                                {options_.station});
    for (auto& r : rows) {
        ManifestEntry e;
        e.fileId = *r[1];
        e.size = std::stoull(*r[2]);
        e.mtimeUs = std::stoll(*r[3]);
        manifestKind_[*r[0]] = *r[4];
        manifest_[*r[0]] = std::move(e);
    }
    for (auto& r : conn_.Query("SELECT m.path, k FROM ats.manifest m,"
                               " jsonb_object_keys(m.row_counts) k WHERE m.station = $1",
                               {options_.station}))
        manifest_[*r[0]].tables.push_back(*r[1]);
}

bool Exporter::Unchanged(const StationFile& f) const {
    auto it = manifest_.find(f.relPath);
    return it != manifest_.end() && it->second.size == f.size && it->second.mtimeUs == f.mtimeUs;
}

std::string Exporter::UpsertManifest(const StationFile& f, const nlohmann::json& counts) {
    Cell tp = f.tp.empty() ? Cell() : Cell(f.tp);
    Cell date = f.logDate.empty() ? Cell() : Cell(f.logDate);
    pg::Rows r = conn_.Query(
        "INSERT INTO ats.manifest (station, path, kind, tp, log_date, size, mtime, row_counts)"
        " VALUES ($1, $2, $3, $4, $5::date, $6::bigint,"
        " to_timestamp(0) + $7::bigint * interval '1 microsecond', $8::jsonb)"
        " ON CONFLICT (station, path) DO UPDATE SET kind = EXCLUDED.kind, tp = EXCLUDED.tp,"
        " log_date = EXCLUDED.log_date, size = EXCLUDED.size, mtime = EXCLUDED.mtime,"
        " row_counts = EXCLUDED.row_counts, loaded_at = now()"
        " RETURNING file_id",
        {options_.station, f.relPath, std::string(KindName(f.kind)), tp, date,
         std::to_string(f.size), std::to_string(f.mtimeUs), counts.dump()});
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
}

long long Exporter::CopyTable(db::JetTable& table, const std::string& prefix,
                              const std::string& qualified, const std::string& columns) {
    conn_.CopyBegin("COPY " + qualified + " (" + columns + ") FROM STDIN");
    const int n = static_cast<int>(table.Columns().size());
    COleVariant v;
    long long rows = 0;
    try {
        std::string& out = conn_.Buffer();
        while (table.Next()) {
            out += prefix;
            for (int i = 0; i < n; ++i) {
                out += '\t';
                table.Read(i, v);
                if (v.IsNull())
                    pg::AppendCopyNull(out);
                else
                    pg::AppendCopyValue(out, v);
            }
            out += '\n';
            ++rows;
            if ((rows & 255) == 0) {
                conn_.CopyFlushIfFull();
                if (progress_)
                    progress_->Update(done_, summary_.rows + rows);
            }
        }
    } catch (const std::exception& e) {
        conn_.CopyAbort(e.what());
        throw;
    }
    conn_.CopyFinish();
    return rows;
}

void Exporter::LoadLogFile(const StationFile& f) {
    std::shared_ptr<db::JetFile> file;
    try {
        file = db::JetFile::OpenPath(f.osPath, CString(f.relPath), "");
    } catch (const std::exception& e) {
        ++summary_.skipped;
        Problem("skipped " + f.relPath + ": " + e.what());
        return;
    }
    // The context columns, the same on every row of the file.
    std::string prefix;
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    long long rows = 0;
    try {
        conn_.Exec("BEGIN");
        DeleteOldRows(f.relPath);
        const std::string fileId = UpsertManifest(f, nlohmann::json::object());
        prefix = fileId + '\t';
        pg::AppendCopyText(prefix, options_.station);
        prefix += '\t';
        pg::AppendCopyText(prefix, f.tp);
        prefix += '\t';
        if (f.logDate.empty())
            pg::AppendCopyNull(prefix);
        else
            pg::AppendCopyText(prefix, f.logDate);
        for (const db::TableEntry& entry : file->Tables()) {
            if (entry.IsSystem())
                continue;
            db::JetTable table(file, entry);
            std::vector<std::string> names;
            std::vector<PgType> types;
            for (const db::ColumnInfo& c : table.Columns()) {
                names.push_back(c.name);
                types.push_back(PgTypeOfJet(c.type));
            }
            const std::string columns = logTables_.Prepare(entry.name, names, types);
            const long long n =
                CopyTable(table, prefix, logTables_.QualifiedName(entry.name), columns);
            counts[PgName(entry.name)] = counts.value(PgName(entry.name), 0LL) + n;
            rows += n;
        }
        conn_.Query("UPDATE ats.manifest SET row_counts = $2::jsonb WHERE file_id = $1::bigint",
                    {fileId, counts.dump()});
        conn_.Exec("COMMIT");
        logTables_.Commit();
    } catch (const CDaoException& e) {
        conn_.Exec("ROLLBACK");
        logTables_.Rollback();
        ++summary_.skipped;
        Problem("skipped " + f.relPath + ": " + e.what());
        return;
    } catch (const std::runtime_error& e) {
        // A server error that concerns this file (a value it refuses, a name clash): the file is
        // skipped. A lost connection fails the next statement as well and ends the run there.
        if (conn_.InTransaction())
            conn_.Exec("ROLLBACK");
        logTables_.Rollback();
        ++summary_.skipped;
        Problem("skipped " + f.relPath + ": " + e.what());
        return;
    }
    ++summary_.loaded;
    summary_.rows += rows;
}

void Exporter::CopyCatalogue() {
    const std::string& st = options_.station;
    conn_.CopyBegin("COPY ats.test_item (station, item, source_file, defined_by, item_type)"
                    " FROM STDIN");
    for (const CTICatalogueEntry& e : g_testItemCatalogue)
        CopyRow(conn_.Buffer())
            .Text(st)
            .Text(e.name.str())
            .Int(e.sourceFile)
            .Text(e.sourceFile <= 3 ? "system" : "user")
            .Int(DllGetTestItemType(e.name));
    conn_.CopyFinish();

    conn_.CopyBegin("COPY ats.test_item_var (station, item, position, category, call_name,"
                    " show_name, id, data_type, data_type_name, array_size) FROM STDIN");
    for (const CTICatalogueEntry& e : g_testItemCatalogue) {
        int position = 0;
        for (const CTIVar& v : e.vars) {
            CString typeName;
            DllGetVarDataTypeName(v.dataType, typeName);
            CopyRow(conn_.Buffer())
                .Text(st)
                .Text(e.name.str())
                .Int(position++)
                .Text(v.category.str())
                .Text(v.callName.str())
                .Text(v.showName.str())
                .Int(v.id)
                .Int(v.dataType)
                .Text(typeName.str())
                .Int(v.arraySize);
            conn_.CopyFlushIfFull();
        }
    }
    conn_.CopyFinish();

    conn_.CopyBegin("COPY ats.data_type (station, data_type, name, is_array, is_load_array,"
                    " is_true_array, is_lamp_array, is_vector) FROM STDIN");
    for (int i = 0; i < 128; ++i) {
        CString name;
        DllGetVarDataTypeName(i, name);
        if (name == "*")
            continue;
        CopyRow(conn_.Buffer())
            .Text(st)
            .Int(i)
            .Text(name.str())
            .Bool(DllIsArrayType(i))
            .Bool(DllIsLoadArrayType(i))
            .Bool(DllIsTrueArrayType(i))
            .Bool(DllIsLampArrayType(i))
            .Bool(DllIsVectorDataType(i));
    }
    conn_.CopyFinish();

    conn_.CopyBegin("COPY ats.vector_type (station, id, data_type, table_name, show_name)"
                    " FROM STDIN");
    for (const CVectorCatalogueEntry& e : g_vectorCatalogue)
        CopyRow(conn_.Buffer())
            .Text(st)
            .Int(e.id)
            .Int(e.dataType)
            .Text(e.vectorTableName.str())
            .Text(e.showName.str());
    conn_.CopyFinish();

    conn_.CopyBegin("COPY ats.vector_item (station, vector_table, position, id, data_type,"
                    " call_name, show_name, array_size) FROM STDIN");
    for (const CVectorCatalogueEntry& e : g_vectorCatalogue) {
        int position = 0;
        for (const CVectorItem& item : e.items)
            CopyRow(conn_.Buffer())
                .Text(st)
                .Text(e.vectorTableName.str())
                .Int(position++)
                .Int(item.id)
                .Int(item.dataType)
                .Text(item.callName.str())
                .Text(item.showName.str())
                .Int(item.arraySize);
    }
    conn_.CopyFinish();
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

// The library's data root and catalogues, which the catalogue rows and the selection of each
// test program come from.
void Exporter::InitLibrary() {
    CollectingHost host;
    g_testItemCatalogue.RemoveAll();
    g_vectorCatalogue.RemoveAll();
    DllSetHostServices(&host);
    DllInitDataBaseInfo(CString(options_.root + "/"));
    DllSetHostServices(nullptr);
    catalogueMessages_ = host.messages;
}

void Exporter::LoadCatalogue(const std::vector<const StationFile*>& files) {
    // Read by the library itself, so the rows are what its queries answer.
    std::vector<std::pair<const StationFile*, nlohmann::ordered_json>> readable;
    for (const StationFile* f : files) {
        try {
            readable.emplace_back(f, CountRows(*f));
        } catch (const std::exception& e) {
            ++summary_.skipped;
            Problem("skipped " + f->relPath + ": " + e.what());
        }
    }
    if (readable.size() == files.size())
        for (const std::string& m : catalogueMessages_)
            Problem("catalogue: " + m);

    conn_.Exec("BEGIN");
    for (const char* table :
         {"test_item", "test_item_var", "data_type", "vector_type", "vector_item"})
        conn_.Query(std::string("DELETE FROM ats.") + table + " WHERE station = $1",
                    {options_.station});
    // A catalogue file that could not be read is left out of the manifest, so the next run
    // tries the catalogue again.
    conn_.Query("DELETE FROM ats.manifest WHERE station = $1 AND kind = 'catalogue'",
                {options_.station});
    CopyCatalogue();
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
    CollectingHost host;
    DllSetHostServices(&host);
    g_currentTP.Reset();
    int selected = 0;
    std::string error;
    try {
        selected = DllSetCurrentTP(CString(f.tp), 0);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (int code) {
        error = "typed value error " + std::to_string(code);
    }
    DllSetHostServices(nullptr);
    if (!selected) {
        for (const std::string& m : host.messages)
            error += (error.empty() ? "" : "; ") + m;
        ++summary_.skipped;
        Problem("skipped " + f.relPath + ": " +
                (error.empty() ? std::string("the program cannot be selected") : error));
        return;
    }
    const TpContext& ctx = g_currentTP;
    nlohmann::json loadNames = nlohmann::json::array();
    for (const CString& n : ctx.loadNames)
        loadNames.push_back(platform::ValidUtf8(n.str()));
    nlohmann::ordered_json counts = {{"test_program", 1},
                                     {"test_sequence", ctx.testSeqInfos.GetCount()}};
    try {
        conn_.Exec("BEGIN");
        for (const char* table : {"test_program", "test_sequence"})
            conn_.Query(std::string("DELETE FROM ats.") + table + " WHERE station = $1 AND tp = $2",
                        {options_.station, f.tp});
        const std::string fileId = UpsertManifest(f, counts);
        conn_.Query("INSERT INTO ats.test_program (station, tp, file_id, model, load_count,"
                    " load_names, lamp_count, multi_uut, released) VALUES ($1, $2, $3::bigint,"
                    " $4, $5::integer, ARRAY(SELECT jsonb_array_elements_text($6::jsonb)),"
                    " $7::integer, $8::boolean, $9::boolean)",
                    {options_.station, f.tp, fileId, platform::ValidUtf8(ctx.modelName.str()),
                     std::to_string(ctx.loadCount), loadNames.dump(), std::to_string(ctx.lampCount),
                     std::string(ctx.multiUUT ? "true" : "false"),
                     host.captioned ? Cell() : Cell(ctx.released ? "true" : "false")});
        conn_.CopyBegin("COPY ats.test_sequence (station, tp, file_id, seq_no, seq_order,"
                        " seq_type, test_item) FROM STDIN");
        for (const CTestSeqInfo& s : ctx.testSeqInfos)
            CopyRow(conn_.Buffer())
                .Text(options_.station)
                .Text(f.tp)
                .Raw(fileId)
                .Int(s.seqNo)
                .Int(s.order)
                .Int(s.seqType)
                .Text(s.name.str());
        conn_.CopyFinish();
        conn_.Exec("COMMIT");
    } catch (const pg::PgError& e) {
        if (conn_.InTransaction())
            conn_.Exec("ROLLBACK");
        ++summary_.skipped;
        Problem("skipped " + f.relPath + ": " + e.what());
        return;
    }
    ++summary_.loaded;
    summary_.rows += 1 + ctx.testSeqInfos.GetCount();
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

ExportSummary Exporter::Run() {
    const auto start = Clock::now();
    ScanFilter filter;
    filter.tps = options_.tps;
    filter.since = options_.since;
    std::vector<StationFile> files = ScanStation(options_.root, filter);
    ReadManifest();

    // The catalogue is one unit: read again when any of its files is new or changed, or when
    // the manifest lists one that is no longer there.
    std::vector<const StationFile*> catalogue;
    std::vector<const StationFile*> programs;
    std::vector<const StationFile*> work;
    const StationFile* userDb = nullptr;
    bool catalogueChanged = false;
    int catalogueInManifest = 0;
    for (auto& [path, kind] : manifestKind_)
        catalogueInManifest += kind == "catalogue";
    for (const StationFile& f : files) {
        if (f.kind == FileKind::Catalogue) {
            catalogue.push_back(&f);
            catalogueChanged |= !Unchanged(f);
        } else if (f.kind == FileKind::UserDb) {
            userDb = &f;
        } else if (f.kind == FileKind::Program) {
            programs.push_back(&f);
        } else if (f.kind == FileKind::TestInfo || f.kind == FileKind::Log) {
            if (Unchanged(f))
                ++summary_.unchanged;
            else
                work.push_back(&f);
        }
    }
    catalogueChanged |= static_cast<int>(catalogue.size()) != catalogueInManifest;
    // A changed user database may change every program's released flag.
    bool hadUserDb = false;
    for (auto& [path, kind] : manifestKind_)
        hadUserDb |= kind == "user";
    const bool userChanged = userDb ? !Unchanged(*userDb) : hadUserDb;
    if (userDb && !userChanged)
        ++summary_.unchanged;
    std::vector<const StationFile*> changedPrograms;
    for (const StationFile* f : programs) {
        if (userChanged || !Unchanged(*f))
            changedPrograms.push_back(f);
        else
            ++summary_.unchanged;
    }

    if (options_.progress)
        progress_.emplace(options_.progress,
                          static_cast<int>(work.size() + changedPrograms.size()));
    InitLibrary();
    if (catalogueChanged)
        LoadCatalogue(catalogue);
    else
        summary_.unchanged += static_cast<int>(catalogue.size());
    for (const StationFile* f : changedPrograms) {
        LoadProgram(*f);
        ++done_;
        if (progress_)
            progress_->Update(done_, summary_.rows);
    }
    if (userChanged)
        LoadUserDb(userDb, hadUserDb);
    for (const StationFile* f : work) {
        LoadLogFile(*f);
        ++done_;
        if (progress_)
            progress_->Update(done_, summary_.rows);
    }
    if (progress_) {
        progress_->Update(done_, summary_.rows, true);
        progress_->Clear();
    }
    summary_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return summary_;
}

} // namespace

ExportSummary RunExport(const ExportOptions& options) {
    pg::PgConnection conn(options.conninfo);
    EnsureFixedSchema(conn);
    // One export of a station at a time; exports of different stations run side by side.
    pg::Rows lock = conn.Query("SELECT pg_try_advisory_lock(7472020, hashtext($1))",
                               {"station " + options.station});
    if (lock.at(0).at(0) != Cell("t"))
        throw pg::PgError("another export of station \"" + options.station + "\" is running");
    Exporter exporter(options, conn);
    return exporter.Run();
}

} // namespace cli::exporter
