// The export's tables in PostgreSQL.
//
// Schema ats holds what the export derives (catalogue, test programs) and its manifest; schema
// ats_log holds one table per table name found in the log folders' databases (TestInfo.mdb and
// the daily log databases), named as in the files, with the context columns file_id, station, tp
// and log_date in front of the file's own columns. Names from files reach SQL only quoted.
//
// What dashboards ask is served by views, a function and indexes made with the log tables:
// ats.unit_test (a row per [HeadInfoSet] row with its serial number and retest count under fixed
// names and types, whatever spelling and type the files gave those columns), ats.daily_summary
// (units, tests and retested units per log database with a date, read from ats.log_summary,
// which the export writes with each database's rows) and ats.yield_by_attempt (a period's units
// by their first attempt: first-pass, second-pass and final yield); every log table is indexed
// on (station, tp, log_date) and [HeadInfoSet] on its serial number, so one unit's history over
// years of rows is an index lookup. Databases made by earlier versions get them on the next run.
#pragma once

#include "export/PgConnection.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli::exporter {

inline constexpr const char* kSchema = "ats";
inline constexpr const char* kLogSchema = "ats_log";

// Creates the schemas and the fixed tables when missing.
void EnsureFixedSchema(pg::PgConnection& conn);

// Column types of the log tables, from the Jet column types.
enum class PgType { Boolean, Integer, Numeric, Double, Timestamp, Text, Bytea };
const char* PgTypeName(PgType type);
PgType PgTypeOfJet(int jetType);
// The type a column holding values of both types becomes.
PgType Widen(PgType a, PgType b);

// The log tables as the server has them, kept in step with the DDL this run issues. Names are
// matched ignoring letter case, as the files' engine does.
class LogTables {
public:
    explicit LogTables(pg::PgConnection& conn) : conn_(conn) { Reload(); }

    // Makes the table and its columns exist with types that hold the file's values (adding and
    // widening as needed) and returns the quoted column list for COPY, context columns first.
    // Runs inside the caller's transaction; Commit or Rollback after it ends.
    std::string Prepare(const std::string& table, const std::vector<std::string>& columns,
                        const std::vector<PgType>& types);
    // The quoted, schema-qualified name of a prepared table.
    std::string QualifiedName(const std::string& table) const;

    // The indexes and views above, for tables that lack them (a database of an earlier version);
    // opens and commits its own transaction.
    void EnsureDerived();

    void Commit() { locked_ = false; }
    // Whether a table's rows are what ats.unit_test reads.
    static bool IsHeadTable(const std::string& table);
    // Writes a log database's row of ats.log_summary from its rows stored in this transaction.
    void Summarize(const std::string& fileId);
    // DDL of a rolled back transaction is gone: read the server's state again.
    void Rollback() { Reload(); }

private:
    struct Column {
        std::string name; // as in PostgreSQL
        PgType type;
    };
    struct Table {
        std::string name;                    // as in PostgreSQL
        std::map<std::string, Column> byKey; // by folded file name
        std::map<std::string, bool> pgNames; // folded PostgreSQL names in use
        std::vector<std::string> indexes;    // the column lists of its indexes ("a,b")
    };
    void Reload();
    void Lock();
    // Creates what EnsureDerived promises for one table; inside the caller's transaction with
    // the DDL lock held.
    void DeriveFrom(Table& table, const std::string& key);
    void CreateIndex(Table& table, const std::vector<std::string>& columns);
    // [HeadInfoSet] as SQL: its quoted name and its serial number and retest count as text and
    // integer, whatever spelling and type the files gave them.
    struct HeadSql {
        std::string table;
        std::string serial;
        std::string retest;
    };
    std::optional<HeadSql> Head() const;
    // The body of ats.yield_by_attempt, and the statement that makes it.
    static std::string YieldBody(const std::optional<HeadSql>& head);
    static std::string YieldFunction(const std::optional<HeadSql>& head);
    // ats.unit_test over [HeadInfoSet] as it is now, or over no rows while there is none (or
    // while one of its columns changes type, which a view depending on it would forbid); and
    // ats.yield_by_attempt over the same.
    void ReplaceViews(bool detached);

    pg::PgConnection& conn_;
    std::map<std::string, Table> tables_; // by folded name
    bool locked_ = false;                 // the DDL lock is held by the open transaction
};

// A name folded for matching ignoring letter case.
std::string Fold(const std::string& name);
// A file's name as a PostgreSQL identifier: at most 63 bytes (a longer one is cut and given a
// hash of the whole, so two long names stay apart).
std::string PgName(const std::string& name);

} // namespace cli::exporter
