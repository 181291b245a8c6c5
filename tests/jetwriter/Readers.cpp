/*
 * Reads a database file two independent ways for tests. ReadWithMdbReader runs a node script on
 * the file and parses the JSON it leaves beside it. ReadWithLibmdb opens the file with libmdb,
 * takes the user table names from the catalog, and has ReadTable collect each table's columns and
 * per-row null flags. Handles and table definitions sit in unique_ptrs with closing deleters, so
 * every early nullopt return still frees them.
 */
#include "Readers.h"

#include <mdbtools.h>

#include "testkit/MdbReaderJs.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace jetwriter_test {
namespace fs = std::filesystem;
namespace {

constexpr int kRowOffsetMask = 0x1fff; // row start offsets carry flags above these bits

struct MdbCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableCloser {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

std::optional<LibmdbTable> ReadTable(MdbHandle* mdb, const std::string& name) {
    std::unique_ptr<MdbTableDef, TableCloser> table(
        mdb_read_table_by_name(mdb, const_cast<char*>(name.c_str()), MDB_TABLE));
    if (!table || !mdb_read_columns(table.get())) {
        return std::nullopt;
    }
    LibmdbTable out{name, {}, {}};
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        out.columns.push_back({col->name, col->col_type, col->col_size});
    }
    // One slot per column plus one spare; only the first num_cols slots are read below.
    std::vector<MdbField> fields(table->num_cols + 1);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        int start = 0;
        size_t len = 0;
        // cur_row has already moved past the fetched row, hence the minus one. A failure here
        // drops the whole table rather than skipping the row.
        if (mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &len) != 0 ||
            mdb_crack_row(table.get(), start & kRowOffsetMask, len, fields.data()) < 0) {
            return std::nullopt;
        }
        std::vector<bool> nulls;
        for (unsigned i = 0; i < table->num_cols; ++i) {
            nulls.push_back(fields[i].is_null != 0);
        }
        out.isNull.push_back(std::move(nulls));
    }
    return out;
}

} // namespace

const std::string& MdbReaderUnavailable() {
    // The static is initialised on the first call only, so EnsureMdbReader runs once and later
    // calls return the cached reason.
    static const std::string reason = testkit::EnsureMdbReader();
    return reason;
}

nlohmann::json ReadWithMdbReader(const fs::path& mdb) {
    const fs::path script = fs::path(ATSREPORT_SOURCE_DIR) / "tests" / "jetwriter" / "read_mdb.mjs";
    // For out.mdb this gives out.mdb.json and out.mdb.node.log, so each checked file gets its own
    // output and log.
    const fs::path out = mdb.string() + ".json";
    const fs::path log = mdb.string() + ".node.log";
    // Each argument is shell-quoted so that paths with spaces reach the script whole.
    const int rc = testkit::RunLogged("node " + testkit::ShellQuote(script.string()) + " " +
                                          testkit::ShellQuote(testkit::MdbReaderDir().string()) +
                                          " " + testkit::ShellQuote(mdb.string()) + " " +
                                          testkit::ShellQuote(out.string()),
                                      log);
    if (rc != 0) {
        throw std::runtime_error("mdb-reader failed on " + mdb.string() + ":\n" +
                                 testkit::ReadWholeFile(log));
    }
    return nlohmann::json::parse(testkit::ReadWholeFile(out));
}

std::optional<std::vector<LibmdbTable>> ReadWithLibmdb(const fs::path& mdb) {
    std::unique_ptr<MdbHandle, MdbCloser> handle(mdb_open(mdb.c_str(), MDB_NOFLAGS));
    if (!handle || !mdb_read_catalog(handle.get(), MDB_TABLE)) {
        return std::nullopt;
    }
    // Names are gathered first. If any one table then fails to read, the whole result is nullopt.
    std::vector<std::string> names;
    for (unsigned i = 0; i < handle->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(handle->catalog, i));
        if (mdb_is_user_table(entry)) {
            names.emplace_back(entry->object_name);
        }
    }
    std::vector<LibmdbTable> tables;
    for (const auto& name : names) {
        auto table = ReadTable(handle.get(), name);
        if (!table) {
            return std::nullopt;
        }
        tables.push_back(std::move(*table));
    }
    return tables;
}

} // namespace jetwriter_test
