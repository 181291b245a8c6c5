// Helpers of the database adaptor's tests: fixtures written with the Jet writer, the corpus of
// real files, and the independent reader mdb-reader (npm) to compare values with.
#pragma once

#include "db/Dao.h"
#include "testkit/JetFixtures.h"
#include "testkit/JetWriter.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace dbtest {

namespace jet = testkit::jet;

// Shared with the tool's tests, in testkit.
using jet::CorpusDir;
using jet::HaveCorpus;
using jet::MakeTable;
using jet::WriteDb;

// The formats the writer's fixtures are written in; tests of fields and statements run over each.
inline constexpr jet::Version kVersions[] = {jet::Version::Jet4, jet::Version::Jet3};
inline std::string VersionName(jet::Version v) {
    return v == jet::Version::Jet3 ? "jet3" : "jet4";
}

// Every value of a statement's result, row by row, as the record set delivers them.
std::vector<std::vector<COleVariant>> ReadAll(CDaoDatabase& db, const std::string& sql);
// One field of every row, as ToText gives it.
std::vector<std::string> Column(CDaoDatabase& db, const std::string& sql, const std::string& field);

// Runs body and returns the CDaoException it throws; fails the test when it throws none.
template <class Body> CDaoException Raised(Body&& body) {
    try {
        body();
    } catch (const CDaoException& e) {
        return e;
    }
    ADD_FAILURE() << "no CDaoException was thrown";
    return CDaoException(CDaoException::notOpen, "");
}

// Installs mdb-reader 3.x with npm once, next to the test program. Returns "" when ready, else
// why it could not be installed.
const std::string& MdbReaderUnavailable();
// What mdb-reader reads from the file (read_with_mdb_reader.mjs gives the shape).
nlohmann::json ReadWithMdbReader(const std::filesystem::path& mdb,
                                 const std::string& password = "");

} // namespace dbtest
