// The two independent readers the writer's output is checked against: the npm package
// mdb-reader (through read_mdb.mjs) and libmdb.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jetwriter_test {

// Installs mdb-reader 3.x with npm once, into a folder next to the test program. Returns an
// empty string when it is ready, else why it could not be installed.
const std::string& MdbReaderUnavailable();

// What mdb-reader reads from the file (see read_mdb.mjs for the shape). Throws
// std::runtime_error with node's messages when it fails.
nlohmann::json ReadWithMdbReader(const std::filesystem::path& mdb);

struct LibmdbColumn {
    std::string name;
    int type;
    int size;
};

struct LibmdbTable {
    std::string name;
    std::vector<LibmdbColumn> columns;
    std::vector<std::vector<bool>> isNull; // per row, per column, from the cracked row
};

// The user tables libmdb lists, with every row's null flags; nullopt when it cannot open the
// file or read a table.
std::optional<std::vector<LibmdbTable>> ReadWithLibmdb(const std::filesystem::path& mdb);

} // namespace jetwriter_test
