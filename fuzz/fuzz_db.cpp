// A database opened from arbitrary bytes, every table of its catalogue (system ones too) read
// value by value, plainly and through DISTINCT / ORDER BY. A CDaoException is the expected answer
// to bad bytes; a crash, a sanitizer report, any other exception or a hang is a finding.
//
// Seeds (fuzz/corpus/fuzz_db): databases from the Jet writer (mixed types, a password, plain
// UCS-2 text) and real Access files from Jackcess's test data (Apache-2.0): Jet 3, rows written
// before a column was deleted, Memo and multi-page OLE values, and one whose catalogue has a
// property record of length 0, on which libmdb's own catalogue reader never returns.
#include "db/Dao.h"
#include "db/JetEngine.h"
#include "db/JetHeader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void ReadAll(CDaoDatabase& db, const std::string& sql) {
    CDaoRecordset rs(&db);
    try {
        rs.Open(dbOpenDynaset, sql.c_str());
    } catch (const CDaoException&) {
        return; // a table that cannot be opened; the others still can
    }
    COleVariant v;
    const int fields = rs.GetFieldCount();
    for (; !rs.IsEOF(); rs.MoveNext())
        for (int i = 0; i < fields; ++i) {
            rs.GetFieldValue(i, v);
            (void)v.ToText();
        }
    if (!rs.IsBOF())
        rs.MoveFirst();
}

void Scan(const std::string& bytes) {
    // Present the stored password, so protected inputs are read beyond the header too.
    std::string connect;
    try {
        connect = ";PWD=" + db::ReadJetHeader(db::ByteView(bytes)).password;
    } catch (const db::NotADatabase&) {
    }
    CDaoDatabase db;
    db.OpenFromBytes(bytes, CString(connect), "fuzz");
    for (const db::TableEntry& t : db.File()->Tables()) {
        ReadAll(db, "[" + t.name + "]");
        std::string first;
        try {
            db::JetTable table(db.File(), t);
            if (!table.Columns().empty())
                first = table.Columns().front().name;
        } catch (const CDaoException&) {
            continue;
        }
        if (!first.empty())
            ReadAll(db, "SELECT DISTINCT * FROM [" + t.name + "] ORDER BY [" + first + "] DESC");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Scan(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const CDaoException&) {
    }
    return 0;
}
