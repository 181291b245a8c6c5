/*
 * Helpers for tests that read .mdb files: MakeTable packs a name, columns and rows into a Table,
 * WriteDb writes tables through WriteDatabase into a temporary folder, and CorpusDir and
 * HaveCorpus locate the folder named by ATSREPORT_CORPUS_DIR.
 */
#include "testkit/JetFixtures.h"

#include <utility>

namespace testkit::jet {
namespace fs = std::filesystem;

Table MakeTable(std::string name, std::vector<Column> columns, std::vector<Row> rows) {
    Table t;
    t.name = std::move(name);
    t.columns = std::move(columns);
    t.rows = std::move(rows);
    return t;
}

fs::path WriteDb(const TempDir& dir, const std::vector<Table>& tables, const Options& options,
                 const std::string& name) {
    fs::path path = dir.path() / name;
    WriteDatabase(path, tables, options);
    return path;
}

fs::path CorpusDir() {
    return fs::path(ATSREPORT_CORPUS_DIR);
}

bool HaveCorpus() {
    return fs::is_directory(CorpusDir());
}

} // namespace testkit::jet
