/*
 * Implements the test helpers that read a database in two ways. One way uses the adaptor's record
 * sets: ReadAll and Column each open a dynaset on the given statement and walk it to EOF. The
 * other way uses mdb-reader: ReadWithMdbReader runs a node script, which writes a JSON file into a
 * temporary folder, and then parses that file. MdbReaderUnavailable keeps the result of the
 * install step in a function-local static, so the install is attempted at most once per process.
 */
#include <gtest/gtest.h>

#include "Support.h"

#include "testkit/MdbReaderJs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dbtest {
namespace fs = std::filesystem;
namespace {} // namespace

std::vector<std::vector<COleVariant>> ReadAll(CDaoDatabase& db, const std::string& sql) {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql.c_str());
    std::vector<std::vector<COleVariant>> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // The row is sized to the field count before the loop, so GetFieldValue can write each
        // value in place by its index.
        std::vector<COleVariant> row(static_cast<std::size_t>(rs.GetFieldCount()));
        for (int i = 0; i < rs.GetFieldCount(); ++i)
            rs.GetFieldValue(i, row[static_cast<std::size_t>(i)]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> Column(CDaoDatabase& db, const std::string& sql,
                                const std::string& field) {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql.c_str());
    std::vector<std::string> values;
    // One variant is reused for every row, so each value is turned into text before the next read
    // overwrites it.
    COleVariant v;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetFieldValue(field.c_str(), v);
        values.push_back(v.ToText().str());
    }
    return values;
}

const std::string& MdbReaderUnavailable() {
    // The static is initialised on the first call only, so later calls get the same reason without
    // trying the install again.
    static const std::string reason = testkit::EnsureMdbReader();
    return reason;
}

nlohmann::json ReadWithMdbReader(const fs::path& mdb, const std::string& password) {
    const fs::path script = fs::path(ATSREPORT_SOURCE_DIR) / "tests/db/read_with_mdb_reader.mjs";
    testkit::TempDir out;
    const fs::path json = out.path() / "out.json";
    const fs::path log = out.path() / "node.log";
    // Every argument goes through ShellQuote, so a path holding spaces or quotes stays a single
    // argument.
    std::string command = "node " + testkit::ShellQuote(script.string()) + " " +
                          testkit::ShellQuote(testkit::MdbReaderDir().string()) + " " +
                          testkit::ShellQuote(mdb.string()) + " " +
                          testkit::ShellQuote(json.string());
    // An empty password means none, and then the script gets one argument fewer.
    if (!password.empty())
        command += " " + testkit::ShellQuote(password);
    // A non-zero exit throws with node's whole log in the message, so the failing test shows the
    // script's own error.
    if (testkit::RunLogged(command, log) != 0)
        throw std::runtime_error("mdb-reader failed on " + mdb.string() + ":\n" +
                                 testkit::ReadWholeFile(log));
    return nlohmann::json::parse(testkit::ReadWholeFile(json));
}

} // namespace dbtest
