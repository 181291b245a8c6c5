// CDaoDatabase: one open database file, as the library's readers use it.
//
// Open maps the composed path to the OS (platform::MapToOsPath), checks that the file exists
// itself, opens it read-only whatever the read-only argument says, and checks the password the
// connect string gives (";PWD=..." or ";OIU=...") against the file's. The exclusive flag is
// accepted and not enforced: the library never writes, so sharing cannot corrupt anything.
// Close (and destruction) closes every record set still open on the database.
#pragma once

#include "db/CDaoException.h"

#include <atsreport/CString.h>
#include <atsreport/Export.h>

#include <memory>
#include <string>
#include <vector>

namespace db {
class JetFile;
}
class CDaoRecordset;

class CDaoDatabase {
public:
    CDaoDatabase() = default;
    virtual ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Throws CDaoException: file not found, not a database, damaged, wrong password.
    virtual void Open(const CString& name, BOOL exclusive = FALSE, BOOL readOnly = FALSE,
                      const CString& connect = "");
    // The same over a database's bytes in memory; `name` stands for the file in descriptions.
    void OpenFromBytes(std::string bytes, const CString& connect = "",
                       const CString& name = "(memory)");
    virtual void Close();
    BOOL IsOpen() const { return file_ != nullptr; }
    // The name it was opened with.
    const CString& GetName() const { return name_; }

    // Names of the user tables (system and hidden tables left out), in catalogue order.
    std::vector<CString> GetTableNames() const;

    // The open file, for record sets. Throws CDaoException (not open) when closed.
    const std::shared_ptr<db::JetFile>& File() const;

private:
    friend class CDaoRecordset;
    void Attach(CDaoRecordset* rs);
    void Detach(CDaoRecordset* rs);

    std::shared_ptr<db::JetFile> file_;
    CString name_;
    std::vector<CDaoRecordset*> recordsets_; // open on this database, closed with it
};
