// Rows taken from the library's own answers: a station's catalogues and the context a selection
// builds (through the station layer, so nothing stays selected), written into the export's
// tables in schema ats.
#pragma once

#include "export/PgConnection.h"

#include "frame/TpContext.h"
#include "station/StationCatalogues.h"

#include <string>
#include <vector>

namespace cli::exporter {

// What the library showed in message boxes while it worked.
struct LibraryMessages {
    std::vector<std::string> texts;
    bool captioned = false; // a box with a caption: the user database could not be read
};

// Copies the station's catalogues into test_item, test_item_var, data_type, vector_type and
// vector_item (the caller has emptied the station's rows).
void CopyCatalogueRows(pg::PgConnection& conn, const std::string& station,
                       const atsreport::station::CatalogueScope& catalogues);

// The context DllSetCurrentTP(tp, 0) builds under root, into `context`. False with `error` set
// when the program cannot be selected.
bool SelectProgram(const std::string& root, const std::string& tp, TpContext& context,
                   LibraryMessages& messages, std::string& error);

// Rows of a selected program into test_program and test_sequence; returns how many.
// `releasedKnown` false stores NULL for the released flag.
long long CopyProgramRows(pg::PgConnection& conn, const std::string& station, const std::string& tp,
                          const std::string& fileId, const TpContext& context, bool releasedKnown);

} // namespace cli::exporter
