#include <gtest/gtest.h>

#include "Support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dbtest {
namespace fs = std::filesystem;
namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Run(const std::string& command, const fs::path& log) {
    return std::system((command + " >" + Quote(log.string()) + " 2>&1").c_str());
}

// Shared with the writer's tests, which install the same package the same way under the
// same lock, so the build tree holds one copy.
fs::path ModuleDir() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "jetwriter_node";
}

bool Installed(const fs::path& dir) {
    return Slurp(dir / "node_modules" / "mdb-reader" / "package.json").find("\"version\": \"3.") !=
           std::string::npos;
}

std::string Install() {
    const fs::path dir = ModuleDir();
    fs::create_directories(dir);
    const int lock = ::open((dir / ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    std::string reason;
    if (!Installed(dir)) {
        const fs::path log = dir / "npm-install.log";
        int rc = Run("npm install --no-audit --no-fund --prefix " + Quote(dir.string()) +
                         " mdb-reader@3",
                     log);
        if (rc != 0 || !Installed(dir))
            reason = "npm could not install mdb-reader@3 into " + dir.string() + ":\n" + Slurp(log);
    }
    if (lock >= 0)
        ::close(lock);
    return reason;
}

} // namespace

fs::path CorpusDir() {
    return fs::path(ATSREPORT_CORPUS_DIR);
}

bool HaveCorpus() {
    return fs::is_directory(CorpusDir());
}

jet::Table MakeTable(std::string name, std::vector<jet::Column> columns,
                     std::vector<jet::Row> rows) {
    jet::Table t;
    t.name = std::move(name);
    t.columns = std::move(columns);
    t.rows = std::move(rows);
    return t;
}

fs::path WriteDb(const testkit::TempDir& dir, const std::vector<jet::Table>& tables,
                 const jet::Options& options, const std::string& name) {
    fs::path path = dir.path() / name;
    jet::WriteDatabase(path, tables, options);
    return path;
}

std::vector<std::vector<COleVariant>> ReadAll(CDaoDatabase& db, const std::string& sql) {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql.c_str());
    std::vector<std::vector<COleVariant>> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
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
    COleVariant v;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetFieldValue(field.c_str(), v);
        values.push_back(v.ToText().str());
    }
    return values;
}

const std::string& MdbReaderUnavailable() {
    static const std::string reason = Install();
    return reason;
}

nlohmann::json ReadWithMdbReader(const fs::path& mdb, const std::string& password) {
    const fs::path script = fs::path(ATSREPORT_SOURCE_DIR) / "tests/db/read_with_mdb_reader.mjs";
    testkit::TempDir out;
    const fs::path json = out.path() / "out.json";
    const fs::path log = out.path() / "node.log";
    std::string command = "node " + Quote(script.string()) + " " + Quote(ModuleDir().string()) +
                          " " + Quote(mdb.string()) + " " + Quote(json.string());
    if (!password.empty())
        command += " " + Quote(password);
    if (Run(command, log) != 0)
        throw std::runtime_error("mdb-reader failed on " + mdb.string() + ":\n" + Slurp(log));
    return nlohmann::json::parse(Slurp(json));
}

} // namespace dbtest
