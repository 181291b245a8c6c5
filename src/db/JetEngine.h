// JetEngine: the adaptor's access to one database file, over libmdb.
//
// libmdb reads pages, table definitions and usage maps; this layer checks what libmdb would
// trust blindly and decodes values itself from the row bytes libmdb locates:
// - the file is opened read-only through the platform (ReadOnlyFile), which checks it is a
//   regular file; libmdb gets a name pinned to that open file, so it never searches its MDBPATH
//   folders;
// - the header and password are read here (JetHeader), not by libmdb; the password is checked
//   once the catalogue has shown the file to be a database;
// - the catalogue is read through the same row path as any table, so libmdb's catalogue reader,
//   which loops forever on a property record of length 0, never runs;
// - counts in a table definition are checked before libmdb allocates from them;
// - values (Null from the row's null mask, exact dates, whole long values, UTF-8 text whatever
//   the environment says) are decoded through ByteView with every offset checked.
// Every failure is a CDaoException naming the file. One JetTable has its own libmdb handle, so
// several can be walked at once over one JetFile; a JetTable keeps its JetFile alive.
#pragma once

#include "db/COleVariant.h"
#include "db/JetHeader.h"

#include <atsreport/CString.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// One table of the catalogue.
struct TableEntry {
    std::string name;           // UTF-8
    std::uint32_t tdefPage = 0; // first page of its definition
    std::uint32_t flags = 0;    // catalogue flags; 0x80000002 marks system and hidden tables

    bool IsSystem() const { return (flags & 0x80000002u) != 0; }
};

struct ColumnInfo {
    std::string name; // UTF-8
    int type = 0;     // jet::ColumnType code
    int size = 0;     // bytes as defined (Text: 2 x characters in Jet 4)
};

class JetFile {
public:
    // Opens an existing file read-only and checks the password against the header's. `display`
    // names the file in error descriptions.
    static std::shared_ptr<JetFile> OpenPath(const std::string& osPath, const CString& display,
                                             const std::string& password);
    // The same over bytes in memory (fuzzing, tests).
    static std::shared_ptr<JetFile> OpenBytes(std::string bytes, const CString& display,
                                              const std::string& password);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    const JetHeader& Header() const;
    const CString& Display() const;
    std::uint64_t FileSize() const;
    // Every table of the catalogue (system ones too), in catalogue order.
    const std::vector<TableEntry>& Tables() const;
    // The table of that name ignoring letter case, or null.
    const TableEntry* FindTable(std::string_view name) const;
    // Data pages of other tables that a table's usage map named, which its walks skipped as
    // libmdb does: Access-made files have such stray entries, so they are no damage, only worth
    // a warning. In the order found, each once.
    struct StrayPage {
        std::string table;
        std::uint32_t page = 0;
    };
    std::vector<StrayPage> StrayPages() const;

    struct Impl;

private:
    explicit JetFile(std::unique_ptr<Impl> impl);
    void ReadCatalogue(const std::shared_ptr<JetFile>& self);
    void ReadCatalogueRows(const std::shared_ptr<JetFile>& self);
    void CheckPassword(const std::string& password) const;
    std::unique_ptr<Impl> impl_;
    friend class JetTable;
};

// Where a row lies: its page and its index in that page's row table.
struct RowId {
    std::uint32_t page = 0;
    std::uint16_t row = 0;
};

// One table's rows in the order they are stored, one current row at a time.
class JetTable {
public:
    JetTable(std::shared_ptr<JetFile> file, const TableEntry& entry);
    ~JetTable();
    JetTable(const JetTable&) = delete;
    JetTable& operator=(const JetTable&) = delete;

    const std::string& Name() const;
    const std::vector<ColumnInfo>& Columns() const;
    // The column of that name ignoring letter case, or -1.
    int FindColumn(std::string_view name) const;

    // Before the first row again.
    void Rewind();
    // Moves to the next row that is not deleted; false at the end (no current row then).
    bool Next();
    // The current row's place, to come back to with Seek.
    RowId Current() const;
    // Makes a row that Next delivered before current again.
    void Seek(RowId id);

    // Values of the current row.
    bool IsNull(int column) const;
    void Read(int column, COleVariant& out);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace db
