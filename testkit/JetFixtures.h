// Fixtures of tests that read .mdb files: tables written with the Jet writer into a temporary
// folder, and the folder of real Access-made files.
#pragma once

#include "testkit/JetWriter.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testkit::jet {

// A table with the columns and rows (the writer's generator left unset).
Table MakeTable(std::string name, std::vector<Column> columns, std::vector<Row> rows = {});

// Writes a database with the tables into the directory and returns its path.
std::filesystem::path WriteDb(const TempDir& dir, const std::vector<Table>& tables,
                              const Options& options = {}, const std::string& name = "t.mdb");

// The folder of real Access-made files; tests using it skip when it is absent.
std::filesystem::path CorpusDir();
bool HaveCorpus();

} // namespace testkit::jet
