// Rows taken from the library's own answers: the catalogues it loads and the context it builds
// when a test program is selected, written into the export's tables in schema ats.
#pragma once

#include "export/PgConnection.h"

#include <string>
#include <vector>

namespace cli::exporter {

// What the library showed in message boxes while it worked.
struct LibraryMessages {
    std::vector<std::string> texts;
    bool captioned = false; // a box with a caption: the user database could not be read
};

// Sets the library's data root and loads its catalogues afresh.
LibraryMessages LoadLibraryCatalogues(const std::string& root);

// Copies the loaded catalogues into test_item, test_item_var, data_type, vector_type and
// vector_item (the caller has emptied the station's rows).
void CopyCatalogueRows(pg::PgConnection& conn, const std::string& station);

// Selects the test program from its program file as DllSetCurrentTP(tp, 0) does. False with
// `error` set when it cannot be selected.
bool SelectProgram(const std::string& tp, LibraryMessages& messages, std::string& error);

// Rows of the selected program into test_program and test_sequence; returns how many.
// `releasedKnown` false stores NULL for the released flag.
long long CopyProgramRows(pg::PgConnection& conn, const std::string& station, const std::string& tp,
                          const std::string& fileId, bool releasedKnown);

} // namespace cli::exporter
