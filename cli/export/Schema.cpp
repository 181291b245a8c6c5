#include "export/Schema.h"

#include "db/JetFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace cli::exporter {
namespace {

// The context columns every log table starts with.
constexpr const char* kContextColumns[] = {"file_id", "station", "tp", "log_date"};
// Taken for the transaction that changes the log tables' definitions, so that two exports
// (of different stations) never add the same table or column at once.
constexpr const char* kDdlLock = "SELECT pg_advisory_xact_lock(7472019, 1)";

constexpr std::size_t kMaxIdentifier = 63; // bytes PostgreSQL keeps of a name

// The log table the views read, and its two columns they name (folded).
constexpr const char* kHeadTable = "headinfoset";
constexpr const char* kSerialColumn = "serialno";
constexpr const char* kRetestColumn = "retesttimes";
// What dashboards filter every log table by.
const std::vector<std::string> kContextIndex = {"station", "tp", "log_date"};
// Separates the column names of an index as Reload reads them (a byte no name holds).
constexpr char kIndexColumnSeparator = '\x1f';

// The same view over no rows: its columns and types are the view's for good, so that
// CREATE OR REPLACE can always swap one definition for the other.
constexpr const char* kNoUnitTests =
    "SELECT NULL::text AS station, NULL::text AS tp, NULL::date AS log_date,"
    " NULL::text AS serial_no, NULL::integer AS retest_times, NULL::bigint AS file_id WHERE false";

// What ats.log_summary holds of a log database, from its rows in ats.unit_test.
constexpr const char* kSummaryOfRows =
    "SELECT file_id, station, tp, log_date, count(DISTINCT serial_no), count(*),"
    " count(DISTINCT serial_no) FILTER (WHERE retest_times > 1) FROM ats.unit_test u";

// A log database without a date in its name (a station's copy of a day) is left out: its rows
// would count a second time beside the real day's.
constexpr const char* kDailySummary =
    "CREATE OR REPLACE VIEW ats.daily_summary AS"
    " SELECT station, tp, log_date, units, tests, retested_units FROM ats.log_summary"
    " WHERE log_date IS NOT NULL";

// ats.yield_by_attempt: per station and program, the units first tested in a period (a row
// with RetestTimes 1 in it; the earliest such row is attempt 1) and those carried in from before
// it, with how many of each passed: at attempt 1, at attempt 1 or 2 (a row with RetestTimes 2;
// a later row with RetestTimes 1 is neither), at its last test. A result passes when its text, as
// the library shows it (a Yes/No as 1 or 0), equals the passing value; without a result column only
// the units are counted. Ties of log date and RetestTimes go by the order rows were stored in: the
// log database's load (file_id), then the row's place in the table (ctid), which is the file's
// order unless the server put rows of one COPY into space freed by rows deleted earlier.
constexpr const char* kYieldSignature =
    "CREATE OR REPLACE FUNCTION ats.yield_by_attempt(since date, until date,"
    " result_column text DEFAULT NULL, pass_value text DEFAULT NULL,"
    " station_name text DEFAULT NULL, tp_name text DEFAULT NULL)"
    " RETURNS TABLE (station text, tp text, first_tested bigint, carried_in bigint,"
    " first_pass bigint, second_pass bigint, final_pass bigint, carried_in_passed bigint,"
    " first_pass_yield numeric, second_pass_yield numeric, final_yield numeric)"
    " LANGUAGE plpgsql STABLE AS ";
constexpr const char* kYieldProcedure = "ats.yield_by_attempt(date, date, text, text, text, text)";

// The checks of the arguments, whether or not there are rows to count.
constexpr const char* kYieldArguments = R"(
DECLARE
  result_name name;
  result_type text;
  passed text := 'NULL::boolean';
  filters text := '';
BEGIN
  IF since IS NULL OR until IS NULL THEN
    RAISE EXCEPTION 'ats.yield_by_attempt: the period needs both since and until';
  END IF;
  IF result_column IS NOT NULL AND pass_value IS NULL THEN
    RAISE EXCEPTION 'ats.yield_by_attempt: result column % needs a passing value', result_column;
  END IF;
)";

// The counts by attempt, spliced around the result test and the filters. $1-$6: since, until,
// passing value, station, program, whether there is a result column. One sort of a unit's rows
// serves both ends: among rows with RetestTimes 1 the order is that of attempt 1's, and its last
// row is the last test. Serial numbers are sorted byte by byte, which groups them as well as
// the database's collation and costs less.
constexpr const char* kYieldRows = " WHERE log_date BETWEEN $1 AND $2";
constexpr const char* kYieldCounts =
    "), w AS (SELECT station, tp, unit, rt, passed,"
    " rt = 1 AND count(*) FILTER (WHERE rt = 1) OVER o = 1 AS attempt1,"
    " lead(true) OVER o IS NULL AS last FROM r WINDOW o AS (PARTITION BY station, tp, unit"
    " ORDER BY log_date, rt NULLS FIRST, file_id, row_at ROWS UNBOUNDED PRECEDING)),"
    " u AS (SELECT station, tp, unit, coalesce(bool_or(rt = 1), false) AS cohort,"
    " bool_or(passed) FILTER (WHERE attempt1) AS first_passed,"
    " bool_or(passed) FILTER (WHERE rt = 2) AS retest_passed,"
    " bool_or(passed) FILTER (WHERE last) AS last_passed"
    " FROM w GROUP BY station, tp, unit),"
    " f AS (SELECT station, tp, count(*) FILTER (WHERE cohort) AS first_tested,"
    " count(*) FILTER (WHERE NOT cohort) AS carried_in,"
    " count(*) FILTER (WHERE cohort AND first_passed) AS first_pass,"
    " count(*) FILTER (WHERE cohort AND (first_passed OR retest_passed)) AS second_pass,"
    " count(*) FILTER (WHERE cohort AND last_passed) AS final_pass,"
    " count(*) FILTER (WHERE NOT cohort AND last_passed) AS carried_in_passed"
    " FROM u GROUP BY station, tp)"
    " SELECT station, tp, first_tested, carried_in,"
    " CASE WHEN $6 THEN first_pass END, CASE WHEN $6 THEN second_pass END,"
    " CASE WHEN $6 THEN final_pass END, CASE WHEN $6 THEN carried_in_passed END,"
    " CASE WHEN $6 THEN first_pass / nullif(first_tested, 0)::numeric END,"
    " CASE WHEN $6 THEN second_pass / nullif(first_tested, 0)::numeric END,"
    " CASE WHEN $6 THEN final_pass / nullif(first_tested, 0)::numeric END"
    " FROM f ORDER BY station, tp";

// SQL text as a literal in the function's body. It holds names the export made ([HeadInfoSet]
// and its serial and retest columns, plain letters whatever their case) and this file's text,
// never the quote's tag.
std::string Quoted(const std::string& sql) {
    return "$q$" + sql + "$q$";
}

bool IsContextColumn(const std::string& folded) {
    for (const char* c : kContextColumns)
        if (folded == c)
            return true;
    return false;
}

// A file's column name in PostgreSQL: a name that is also a context column gets '_' added.
std::string PgColumnName(const std::string& name) {
    std::string n = PgName(name);
    while (IsContextColumn(Fold(n)))
        n = PgName(n + "_");
    return n;
}

PgType TypeFromPg(const std::string& name) {
    if (name == "boolean")
        return PgType::Boolean;
    if (name == "integer")
        return PgType::Integer;
    if (name.rfind("numeric", 0) == 0)
        return PgType::Numeric;
    if (name == "double precision")
        return PgType::Double;
    if (name == "timestamp without time zone")
        return PgType::Timestamp;
    if (name == "bytea")
        return PgType::Bytea;
    return PgType::Text;
}

std::string JoinIndexColumns(const std::vector<std::string>& columns) {
    std::string s;
    for (const std::string& c : columns)
        s += (s.empty() ? "" : std::string(1, kIndexColumnSeparator)) + c;
    return s;
}

} // namespace

std::string Fold(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string PgName(const std::string& name) {
    if (name.size() <= kMaxIdentifier)
        return name;
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    std::size_t cut = kMaxIdentifier - 9;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence
    char tail[10];
    std::snprintf(tail, sizeof tail, "~%08x", h);
    return name.substr(0, cut) + tail;
}

const char* PgTypeName(PgType type) {
    switch (type) {
    case PgType::Boolean:
        return "boolean";
    case PgType::Integer:
        return "integer";
    case PgType::Numeric:
        return "numeric";
    case PgType::Double:
        return "double precision";
    case PgType::Timestamp:
        return "timestamp";
    case PgType::Text:
        return "text";
    case PgType::Bytea:
        return "bytea";
    }
    return "text";
}

PgType PgTypeOfJet(int jetType) {
    using db::jet::ColumnType;
    switch (static_cast<ColumnType>(jetType)) {
    case ColumnType::YesNo:
        return PgType::Boolean;
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
        return PgType::Integer;
    case ColumnType::Currency:
    case ColumnType::Numeric:
        return PgType::Numeric;
    case ColumnType::Single:
    case ColumnType::Double:
        return PgType::Double;
    case ColumnType::DateTime:
        return PgType::Timestamp;
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid:
        return PgType::Text;
    case ColumnType::Binary:
    case ColumnType::Ole:
        return PgType::Bytea;
    }
    return PgType::Bytea; // what the adaptor delivers for a type it does not know
}

PgType Widen(PgType a, PgType b) {
    if (a == b)
        return a;
    auto numeric = [](PgType t) {
        return t == PgType::Integer || t == PgType::Numeric || t == PgType::Double;
    };
    if (numeric(a) && numeric(b))
        return PgType::Double;
    return PgType::Text;
}

namespace {

void CreateFixedSchema(pg::PgConnection& conn) {
    // Serialised so that two first runs do not race to create the same tables. A schema that
    // exists is not created again: CREATE SCHEMA IF NOT EXISTS would still need the right to
    // create schemas, which a role given schemas made for it need not have.
    conn.Exec(
        "BEGIN; SELECT pg_advisory_xact_lock(7472019, 1);"
        "DO $$ BEGIN"
        " IF to_regnamespace('ats') IS NULL THEN CREATE SCHEMA ats; END IF;"
        " IF to_regnamespace('ats_log') IS NULL THEN CREATE SCHEMA ats_log; END IF;"
        " END $$;"
        // A file is known by its name's bytes (path_bytes); path is that name as UTF-8 text,
        // which two names of other code pages may share.
        "CREATE TABLE IF NOT EXISTS ats.manifest ("
        " file_id bigserial PRIMARY KEY, station text NOT NULL, path text NOT NULL,"
        " path_bytes bytea NOT NULL,"
        " kind text NOT NULL, tp text, log_date date, size bigint NOT NULL,"
        " mtime timestamptz NOT NULL, row_counts jsonb NOT NULL DEFAULT '{}',"
        " loaded_at timestamptz NOT NULL DEFAULT now());"
        // A manifest of an earlier version knew files by path, which was then always UTF-8.
        "DO $$ BEGIN"
        " IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = 'ats.manifest'::regclass"
        " AND attname = 'path_bytes' AND NOT attisdropped) THEN"
        " ALTER TABLE ats.manifest ADD COLUMN path_bytes bytea;"
        " UPDATE ats.manifest SET path_bytes = convert_to(path, 'UTF8');"
        " ALTER TABLE ats.manifest ALTER COLUMN path_bytes SET NOT NULL;"
        " ALTER TABLE ats.manifest DROP CONSTRAINT IF EXISTS manifest_station_path_key;"
        " END IF; END $$;"
        "CREATE UNIQUE INDEX IF NOT EXISTS manifest_station_path_bytes"
        " ON ats.manifest (station, path_bytes);"
        "CREATE TABLE IF NOT EXISTS ats.test_item ("
        " station text NOT NULL, item text NOT NULL, source_file integer NOT NULL,"
        " defined_by text NOT NULL, item_type integer NOT NULL);"
        "CREATE TABLE IF NOT EXISTS ats.test_item_var ("
        " station text NOT NULL, item text NOT NULL, position integer NOT NULL,"
        " category text NOT NULL, call_name text, show_name text, id integer,"
        " data_type integer, data_type_name text, array_size integer);"
        "CREATE TABLE IF NOT EXISTS ats.data_type ("
        " station text NOT NULL, data_type integer NOT NULL, name text NOT NULL,"
        " is_array boolean NOT NULL, is_load_array boolean NOT NULL,"
        " is_true_array boolean NOT NULL, is_lamp_array boolean NOT NULL,"
        " is_vector boolean NOT NULL);"
        "CREATE TABLE IF NOT EXISTS ats.vector_type ("
        " station text NOT NULL, id integer, data_type integer, table_name text,"
        " show_name text);"
        "CREATE TABLE IF NOT EXISTS ats.vector_item ("
        " station text NOT NULL, vector_table text, position integer NOT NULL, id integer,"
        " data_type integer, call_name text, show_name text, array_size integer);"
        "CREATE TABLE IF NOT EXISTS ats.test_program ("
        " station text NOT NULL, tp text NOT NULL, file_id bigint NOT NULL, model text,"
        " load_count integer, load_names text[], lamp_count integer, multi_uut boolean,"
        " released boolean);"
        "CREATE TABLE IF NOT EXISTS ats.test_sequence ("
        " station text NOT NULL, tp text NOT NULL, file_id bigint NOT NULL,"
        " seq_no integer NOT NULL, seq_order integer NOT NULL, seq_type integer NOT NULL,"
        " test_item text);"
        // A row per log database with [HeadInfoSet] rows, written with them: a dashboard's day
        // is then one row, not an aggregate over the day's tests.
        "CREATE TABLE IF NOT EXISTS ats.log_summary ("
        " file_id bigint PRIMARY KEY, station text NOT NULL, tp text NOT NULL, log_date date,"
        " units bigint NOT NULL, tests bigint NOT NULL, retested_units bigint NOT NULL);"
        "CREATE INDEX IF NOT EXISTS log_summary_tp_log_date ON ats.log_summary (tp, log_date);"
        "CREATE INDEX IF NOT EXISTS test_item_station ON ats.test_item (station);"
        "CREATE INDEX IF NOT EXISTS test_item_var_station ON ats.test_item_var (station, item);"
        "CREATE INDEX IF NOT EXISTS test_program_file ON ats.test_program (file_id);"
        "CREATE INDEX IF NOT EXISTS test_sequence_file ON ats.test_sequence (file_id);"
        "COMMIT");
}

} // namespace

void EnsureFixedSchema(pg::PgConnection& conn) {
    try {
        CreateFixedSchema(conn);
    } catch (const pg::ConnectionLost&) {
        throw;
    } catch (const pg::PgError& e) {
        if (conn.InTransaction())
            conn.Exec("ROLLBACK");
        throw pg::PgError(std::string("cannot create the export's schemas and tables: ") +
                          e.what());
    }
}

void LogTables::Reload() {
    tables_.clear();
    locked_ = false;
    pg::Rows rows = conn_.Query(
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod)"
        " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " JOIN pg_attribute a ON a.attrelid = c.oid"
        " WHERE n.nspname = $1 AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped"
        " ORDER BY c.relname, a.attnum",
        {std::string(kLogSchema)});
    for (auto& row : rows) {
        Table& t = tables_[Fold(*row[0])];
        t.name = *row[0];
        const std::string folded = Fold(*row[1]);
        t.pgNames[folded] = true;
        if (!IsContextColumn(folded))
            t.byKey[folded] = Column{*row[1], TypeFromPg(*row[2])};
    }
    pg::Rows indexes =
        conn_.Query("SELECT c.relname, (SELECT string_agg(a.attname::text, chr(31) ORDER BY k.n)"
                    " FROM unnest(i.indkey::int2[]) WITH ORDINALITY k(attnum, n)"
                    " JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum)"
                    " FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid"
                    " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1",
                    {std::string(kLogSchema)});
    for (auto& row : indexes)
        if (auto t = tables_.find(Fold(*row[0])); t != tables_.end() && row[1])
            t->second.indexes.push_back(*row[1]);
}

void LogTables::CreateIndex(Table& table, const std::vector<std::string>& columns) {
    const std::string key = JoinIndexColumns(columns);
    for (const std::string& have : table.indexes)
        if (have == key)
            return;
    std::string list;
    for (const std::string& c : columns)
        list += (list.empty() ? "" : ", ") + conn_.QuoteIdent(c);
    conn_.Exec("CREATE INDEX ON " + conn_.QuoteIdent(kLogSchema) + "." +
               conn_.QuoteIdent(table.name) + " (" + list + ")");
    table.indexes.push_back(key);
}

std::optional<LogTables::HeadSql> LogTables::Head() const {
    auto head = tables_.find(kHeadTable);
    if (head == tables_.end())
        return std::nullopt;
    const Table& t = head->second;
    HeadSql sql{conn_.QuoteIdent(kLogSchema) + "." + conn_.QuoteIdent(t.name), "NULL::text",
                "NULL::integer"};
    if (auto c = t.byKey.find(kSerialColumn); c != t.byKey.end()) {
        sql.serial = conn_.QuoteIdent(c->second.name);
        if (c->second.type != PgType::Text)
            sql.serial += "::text";
    }
    if (auto c = t.byKey.find(kRetestColumn); c != t.byKey.end()) {
        const std::string q = conn_.QuoteIdent(c->second.name);
        switch (c->second.type) {
        case PgType::Integer:
            sql.retest = q;
            break;
        case PgType::Double:
        case PgType::Numeric:
            sql.retest = "round(" + q + ")::integer";
            break;
        case PgType::Text:
            // A count widened to text by some file: the numbers in it still count.
            sql.retest =
                "CASE WHEN " + q + " ~ '^\\s*[0-9]{1,9}\\s*$' THEN trim(" + q + ")::integer END";
            break;
        default:
            break;
        }
    }
    return sql;
}

std::string LogTables::YieldBody(const std::optional<HeadSql>& head) {
    std::string body = kYieldArguments;
    if (!head)
        return body + "  RETURN;\nEND\n";
    body +=
        R"(  IF result_column IS NOT NULL THEN
    -- As the files' engine matches names: ignoring letter case.
    SELECT a.attname, format_type(a.atttypid, a.atttypmod) INTO result_name, result_type
      FROM pg_attribute a
     WHERE a.attrelid = )" +
        Quoted(head->table) + R"(::regclass AND a.attnum > 0 AND NOT a.attisdropped
       AND a.attname NOT IN ('file_id', 'station', 'tp', 'log_date')
       AND lower(a.attname) = lower(result_column)
     ORDER BY a.attname = result_column DESC LIMIT 1;
    IF NOT FOUND THEN
      RAISE EXCEPTION USING ERRCODE = 'undefined_column',
        MESSAGE = format('ats.yield_by_attempt: [HeadInfoSet] has no column %s',
                         quote_literal(result_column));
    END IF;
    passed := 'coalesce(' || CASE result_type
      WHEN 'boolean' THEN format('CASE WHEN %1$I THEN ''1'' WHEN NOT %1$I THEN ''0'' END',
                                 result_name)
      WHEN 'timestamp without time zone' THEN
        format('to_char(%I, ''YYYY-MM-DD HH24:MI:SS'')', result_name)
      ELSE format('%I::text', result_name) END || ', '''') = $3';
  END IF;
  IF station_name IS NOT NULL THEN
    filters := filters || ' AND station = $4';
  END IF;
  IF tp_name IS NOT NULL THEN
    filters := filters || ' AND tp = $5';
  END IF;
  RETURN QUERY EXECUTE )" +
        Quoted("WITH r AS (SELECT station, tp, coalesce(" + head->serial +
               ", '') COLLATE \"C\" AS unit, " + head->retest + " AS rt, ") +
        " || passed || " +
        Quoted(" AS passed, log_date, file_id, ctid AS row_at FROM " + head->table + kYieldRows) +
        " || filters || " + Quoted(kYieldCounts) + R"(
    USING since, until, pass_value, station_name, tp_name, result_column IS NOT NULL;
END
)";
    return body;
}

std::string LogTables::YieldFunction(const std::optional<HeadSql>& head) {
    return std::string(kYieldSignature) + "$fn$" + YieldBody(head) + "$fn$";
}

void LogTables::ReplaceViews(bool detached) {
    const std::optional<HeadSql> head = detached ? std::nullopt : Head();
    std::string unitTests = kNoUnitTests;
    if (head)
        unitTests = "SELECT station, tp, log_date, " + head->serial + " AS serial_no, " +
                    head->retest + " AS retest_times, file_id FROM " + head->table;
    conn_.Exec("CREATE OR REPLACE VIEW ats.unit_test AS " + unitTests + "; " + kDailySummary +
               "; " + YieldFunction(head));
}

void LogTables::DeriveFrom(Table& table, const std::string& key) {
    CreateIndex(table, kContextIndex);
    if (key != kHeadTable)
        return;
    if (auto c = table.byKey.find(kSerialColumn); c != table.byKey.end())
        CreateIndex(table, {c->second.name});
    ReplaceViews(false);
}

void LogTables::EnsureDerived() {
    // Log databases loaded without their summary row: all of them in a database of a version
    // that had none, or whose ats.daily_summary still aggregates the tests itself.
    auto unsummarized = [&] {
        pg::Rows r = conn_.Query(
            "SELECT NOT EXISTS (SELECT 1 FROM pg_depend d JOIN pg_rewrite w ON w.oid = d.objid"
            " WHERE w.ev_class = to_regclass('ats.daily_summary')"
            " AND d.refobjid = to_regclass('ats.log_summary')),"
            " to_regclass('ats.unit_test') IS NOT NULL");
        if (r.at(0).at(0) == pg::Cell("t"))
            return true;
        if (r.at(0).at(1) != pg::Cell("t"))
            return false;
        r = conn_.Query("SELECT NOT EXISTS (SELECT 1 FROM ats.log_summary)"
                        " AND EXISTS (SELECT 1 FROM ats.unit_test)");
        return r.at(0).at(0) == pg::Cell("t");
    };
    auto missing = [&] {
        for (auto& [key, t] : tables_) {
            if (std::find(t.indexes.begin(), t.indexes.end(), JoinIndexColumns(kContextIndex)) ==
                t.indexes.end())
                return true;
            auto c = t.byKey.find(kSerialColumn);
            if (key == kHeadTable && c != t.byKey.end() &&
                std::find(t.indexes.begin(), t.indexes.end(), c->second.name) == t.indexes.end())
                return true;
        }
        // The function also when it counts otherwise than this version does.
        pg::Rows views = conn_.Query(
            std::string("SELECT to_regclass('ats.unit_test') IS NULL OR"
                        " to_regclass('ats.daily_summary') IS NULL OR (SELECT prosrc FROM"
                        " pg_proc WHERE oid = to_regprocedure('") +
                kYieldProcedure + "')) IS DISTINCT FROM $1",
            {YieldBody(Head())});
        return views.at(0).at(0) == pg::Cell("t");
    };
    const bool fill = unsummarized();
    if (!fill && !missing())
        return;
    conn_.Exec("BEGIN");
    try {
        Lock();
        for (auto& [key, t] : tables_)
            DeriveFrom(t, key);
        if (tables_.find(kHeadTable) == tables_.end())
            ReplaceViews(true);
        // Another export may have filled them since we looked: only what is still missing.
        if (fill)
            conn_.Exec(std::string("INSERT INTO ats.log_summary ") + kSummaryOfRows +
                       " WHERE file_id IN (SELECT file_id FROM ats.manifest) AND NOT EXISTS"
                       " (SELECT 1 FROM ats.log_summary s WHERE s.file_id = u.file_id)"
                       " GROUP BY file_id, station, tp, log_date ON CONFLICT DO NOTHING");
        conn_.Exec("COMMIT");
        locked_ = false;
    } catch (const std::exception&) {
        if (conn_.InTransaction())
            conn_.Exec("ROLLBACK");
        Reload();
        throw;
    }
}

bool LogTables::IsHeadTable(const std::string& table) {
    return Fold(PgName(table)) == kHeadTable;
}

void LogTables::Summarize(const std::string& fileId) {
    conn_.Query(std::string("INSERT INTO ats.log_summary ") + kSummaryOfRows +
                    " WHERE file_id = $1::bigint GROUP BY file_id, station, tp, log_date",
                {fileId});
}

void LogTables::Lock() {
    if (locked_)
        return;
    conn_.Query(kDdlLock);
    // Another export may have changed the tables before we held the lock.
    Reload();
    locked_ = true;
}

std::string LogTables::QualifiedName(const std::string& table) const {
    auto it = tables_.find(Fold(PgName(table)));
    const std::string& name = it != tables_.end() ? it->second.name : table;
    return conn_.QuoteIdent(kLogSchema) + "." + conn_.QuoteIdent(name);
}

std::string LogTables::Prepare(const std::string& table, const std::vector<std::string>& columns,
                               const std::vector<PgType>& types) {
    const std::string tableKey = Fold(PgName(table));
    std::vector<std::string> keys;
    std::set<std::string> seen;
    for (const std::string& c : columns) {
        keys.push_back(Fold(PgColumnName(c)));
        if (!seen.insert(keys.back()).second)
            throw std::runtime_error("table '" + table + "': two columns are both stored as '" +
                                     PgColumnName(c) + "'");
    }
    auto needsDdl = [&] {
        auto t = tables_.find(tableKey);
        if (t == tables_.end())
            return true;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto c = t->second.byKey.find(keys[i]);
            if (c == t->second.byKey.end() || Widen(c->second.type, types[i]) != c->second.type)
                return true;
        }
        return false;
    };
    if (needsDdl()) {
        Lock();
        // A column the view reads cannot change type while the view depends on it.
        if (tableKey == kHeadTable)
            ReplaceViews(true);
        if (tables_.find(tableKey) == tables_.end()) {
            const std::string name = PgName(table);
            const std::string q = conn_.QuoteIdent(kLogSchema) + "." + conn_.QuoteIdent(name);
            conn_.Exec("CREATE TABLE " + q +
                       " (file_id bigint NOT NULL, station text NOT NULL, tp text NOT NULL,"
                       " log_date date); CREATE INDEX ON " +
                       q + " (file_id)");
            Table& t = tables_[tableKey];
            t.name = name;
            for (const char* c : kContextColumns)
                t.pgNames[c] = true;
        }
        Table& t = tables_[tableKey];
        const std::string q = conn_.QuoteIdent(kLogSchema) + "." + conn_.QuoteIdent(t.name);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto c = t.byKey.find(keys[i]);
            if (c == t.byKey.end()) {
                const std::string name = PgColumnName(columns[i]);
                conn_.Exec("ALTER TABLE " + q + " ADD COLUMN " + conn_.QuoteIdent(name) + " " +
                           PgTypeName(types[i]));
                t.byKey[keys[i]] = Column{name, types[i]};
                t.pgNames[keys[i]] = true;
            } else if (PgType w = Widen(c->second.type, types[i]); w != c->second.type) {
                const std::string col = conn_.QuoteIdent(c->second.name);
                conn_.Exec("ALTER TABLE " + q + " ALTER COLUMN " + col + " TYPE " + PgTypeName(w) +
                           " USING " + col + "::" + PgTypeName(w));
                c->second.type = w;
            }
        }
        DeriveFrom(t, tableKey);
    }
    const Table& t = tables_.at(tableKey);
    std::string list = "file_id, station, tp, log_date";
    for (const std::string& k : keys)
        list += ", " + conn_.QuoteIdent(t.byKey.at(k).name);
    return list;
}

} // namespace cli::exporter
