/*
 * Writes library data into PostgreSQL tables in schema ats, using COPY for most rows and one
 * INSERT for each program. CopyCatalogueRows runs the item, data-type and vector copiers in that
 * order. Each copier opens a COPY, streams rows through the connection's buffer with CopyRow and
 * finishes that COPY before it begins the next one. SelectProgram reads a program's facts through
 * the station layer and turns the library's messages into an error text when selection fails.
 * CopyProgramRows adds the program row and its sequences and returns how many rows it wrote.
 */
#include "export/LibraryRows.h"

#include "export/CopyText.h"

#include "db/Catalogues.h"
#include "frame/TpContext.h"
#include "platform/Utf8.h"
#include "station/Programs.h"

#include <atsreport/DataTypes.h>
#include <atsreport/Library.h>

#include <nlohmann/json.hpp>

namespace cli::exporter {
namespace {

using pg::Cell;

// Keeps every message text in order, and sets captioned when any message has a non-empty caption.
LibraryMessages Collected(const atsreport::station::Messages& shown) {
    LibraryMessages messages;
    for (const atsreport::station::Message& m : shown) {
        messages.texts.push_back(m.text);
        messages.captioned = messages.captioned || !m.caption.empty();
    }
    return messages;
}

// Runs two streams: items first, then their variables. Variable positions count from 0 within each
// item, so an item with three variables gets positions 0, 1 and 2.
void CopyTestItems(pg::PgConnection& conn, const std::string& st, const CTICatalogue& items) {
    conn.CopyBegin("COPY ats.test_item (station, item, source_file, defined_by, item_type)"
                   " FROM STDIN");
    for (const CTICatalogueEntry& e : items)
        pg::CopyRow(conn.Buffer())
            .Text(st)
            .Text(e.name.str())
            .Int(e.sourceFile)
            .Text(e.IsSystemDefined() ? "system" : "user")
            .Int(DllGetTestItemType(e.name));
    conn.CopyFinish();

    conn.CopyBegin("COPY ats.test_item_var (station, item, position, category, call_name,"
                   " show_name, id, data_type, data_type_name, array_size) FROM STDIN");
    for (const CTICatalogueEntry& e : items) {
        int position = 0;
        for (const CTIVar& v : e.vars) {
            CString typeName;
            DllGetVarDataTypeName(v.dataType, typeName);
            pg::CopyRow(conn.Buffer())
                .Text(st)
                .Text(e.name.str())
                .Int(position++)
                .Text(v.category.str())
                .Text(v.callName.str())
                .Text(v.showName.str())
                .Int(v.id)
                .Int(v.dataType)
                .Text(typeName.str())
                .Int(v.arraySize);
            // Sends the buffered rows once the buffer is full, in the middle of the stream. No
            // other loop in this file does this.
            conn.CopyFlushIfFull();
        }
    }
    conn.CopyFinish();
}

void CopyDataTypes(pg::PgConnection& conn, const std::string& st) {
    conn.CopyBegin("COPY ats.data_type (station, data_type, name, is_array, is_load_array,"
                   " is_true_array, is_lamp_array, is_vector) FROM STDIN");
    // Probes the type codes 0 to 127 and skips any code whose name comes back as "*", so only
    // codes the library names get a row.
    for (int i = 0; i < 128; ++i) {
        CString name;
        DllGetVarDataTypeName(i, name);
        if (name == "*")
            continue;
        pg::CopyRow(conn.Buffer())
            .Text(st)
            .Int(i)
            .Text(name.str())
            .Bool(DllIsArrayType(i))
            .Bool(DllIsLoadArrayType(i))
            .Bool(DllIsTrueArrayType(i))
            .Bool(DllIsLampArrayType(i))
            .Bool(DllIsVectorDataType(i));
    }
    conn.CopyFinish();
}

void CopyVectorTypes(pg::PgConnection& conn, const std::string& st,
                     const CVectorCatalogue& vectors) {
    // Vector types are copied first. Their items then follow, keyed by the vector's table name,
    // with positions counting from 0 within each vector.
    conn.CopyBegin("COPY ats.vector_type (station, id, data_type, table_name, show_name)"
                   " FROM STDIN");
    for (const CVectorCatalogueEntry& e : vectors)
        pg::CopyRow(conn.Buffer())
            .Text(st)
            .Int(e.id)
            .Int(e.dataType)
            .Text(e.vectorTableName.str())
            .Text(e.showName.str());
    conn.CopyFinish();

    conn.CopyBegin("COPY ats.vector_item (station, vector_table, position, id, data_type,"
                   " call_name, show_name, array_size) FROM STDIN");
    for (const CVectorCatalogueEntry& e : vectors) {
        int position = 0;
        for (const CVectorItem& item : e.items)
            pg::CopyRow(conn.Buffer())
                .Text(st)
                .Text(e.vectorTableName.str())
                .Int(position++)
                .Int(item.id)
                .Int(item.dataType)
                .Text(item.callName.str())
                .Text(item.showName.str())
                .Int(item.arraySize);
    }
    conn.CopyFinish();
}

} // namespace

// Each copier finishes its COPY before the next one starts, because a connection can run only one
// COPY at a time.
void CopyCatalogueRows(pg::PgConnection& conn, const std::string& station,
                       const atsreport::station::CatalogueScope& catalogues) {
    CopyTestItems(conn, station, catalogues.TestItems());
    CopyDataTypes(conn, station);
    CopyVectorTypes(conn, station, catalogues.Vectors());
}

bool SelectProgram(const std::string& root, const std::string& tp, TpContext& context,
                   LibraryMessages& messages, std::string& error) {
    // Messages are collected whether or not the selection succeeds, so the caller sees them in
    // both cases.
    atsreport::station::ProgramFacts facts =
        atsreport::station::ReadProgramFacts({root}, tp, false);
    messages = Collected(facts.messages);
    if (facts.selected) {
        context = std::move(facts.context);
        return true;
    }
    // The error text is facts.error followed by each message, joined with "; ". For example, "x"
    // with messages "a" and "b" gives "x; a; b". A fixed text is used when both are empty.
    error = facts.error;
    for (const std::string& m : messages.texts)
        error += (error.empty() ? "" : "; ") + m;
    if (error.empty())
        error = "the program cannot be selected";
    return false;
}

long long CopyProgramRows(pg::PgConnection& conn, const std::string& station, const std::string& tp,
                          const std::string& fileId, const TpContext& ctx, bool releasedKnown) {
    // The load names go as one JSON array parameter, $6, and the server expands it into a text
    // array. Each name is made valid UTF-8 first.
    nlohmann::json loadNames = nlohmann::json::array();
    for (const CString& n : ctx.loadNames)
        loadNames.push_back(platform::ValidUtf8(n.str()));
    // An empty Cell sends NULL for released when releasedKnown is false. The fileId text is cast
    // to bigint here and written unescaped in the COPY below.
    conn.Query("INSERT INTO ats.test_program (station, tp, file_id, model, load_count,"
               " load_names, lamp_count, multi_uut, released) VALUES ($1, $2, $3::bigint,"
               " $4, $5::integer, ARRAY(SELECT jsonb_array_elements_text($6::jsonb)),"
               " $7::integer, $8::boolean, $9::boolean)",
               {station, tp, fileId, platform::ValidUtf8(ctx.modelName.str()),
                std::to_string(ctx.loadCount), loadNames.dump(), std::to_string(ctx.lampCount),
                std::string(ctx.multiUUT ? "true" : "false"),
                releasedKnown ? Cell(ctx.released ? "true" : "false") : Cell()});
    conn.CopyBegin("COPY ats.test_sequence (station, tp, file_id, seq_no, seq_order, seq_type,"
                   " test_item) FROM STDIN");
    for (const CTestSeqInfo& s : ctx.testSeqInfos)
        pg::CopyRow(conn.Buffer())
            .Text(station)
            .Text(tp)
            .Raw(fileId)
            .Int(s.seqNo)
            .Int(s.order)
            .Int(s.seqType)
            .Text(s.name.str());
    conn.CopyFinish();
    // The count is one test_program row plus one row per sequence, so 5 sequences give 6.
    return 1 + ctx.testSeqInfos.GetCount();
}

} // namespace cli::exporter
