#include "export/Schema.h"

#include "db/JetFormat.h"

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

void EnsureFixedSchema(pg::PgConnection& conn) {
    // Serialised so that two first runs do not race to create the same tables.
    conn.Exec(
        "BEGIN; SELECT pg_advisory_xact_lock(7472019, 1);"
        "CREATE SCHEMA IF NOT EXISTS ats; CREATE SCHEMA IF NOT EXISTS ats_log;"
        "CREATE TABLE IF NOT EXISTS ats.manifest ("
        " file_id bigserial PRIMARY KEY, station text NOT NULL, path text NOT NULL,"
        " kind text NOT NULL, tp text, log_date date, size bigint NOT NULL,"
        " mtime timestamptz NOT NULL, row_counts jsonb NOT NULL DEFAULT '{}',"
        " loaded_at timestamptz NOT NULL DEFAULT now(), UNIQUE (station, path));"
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
        "CREATE INDEX IF NOT EXISTS test_item_station ON ats.test_item (station);"
        "CREATE INDEX IF NOT EXISTS test_item_var_station ON ats.test_item_var (station, item);"
        "CREATE INDEX IF NOT EXISTS test_program_file ON ats.test_program (file_id);"
        "CREATE INDEX IF NOT EXISTS test_sequence_file ON ats.test_sequence (file_id);"
        "COMMIT");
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
    }
    const Table& t = tables_.at(tableKey);
    std::string list = "file_id, station, tp, log_date";
    for (const std::string& k : keys)
        list += ", " + conn_.QuoteIdent(t.byKey.at(k).name);
    return list;
}

} // namespace cli::exporter
