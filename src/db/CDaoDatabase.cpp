/*
 * Holds one open database file and the record sets attached to it. Open and OpenFromBytes first
 * close whatever was open, then build the shared file handle. Close closes every attached record
 * set before dropping the handle. Record sets register through Attach and Detach, and reach the
 * file through File, which throws when nothing is open.
 */
#include "db/CDaoDatabase.h"

#include "db/CDaoRecordset.h"
#include "db/JetEngine.h"
#include "platform/FileSystem.h"

#include <algorithm>

CDaoDatabase::~CDaoDatabase() {
    Close();
}

void CDaoDatabase::Open(const CString& name, BOOL /*exclusive*/, BOOL /*readOnly*/,
                        const CString& connect) {
    // Closing first means record sets opened on a previous file are closed before the handle is
    // replaced.
    Close();
    std::string osPath = platform::MapToOsPath(name.view());
    file_ = db::JetFile::OpenPath(osPath, name, db::PasswordFromConnect(connect.view()));
    name_ = name;
}

void CDaoDatabase::OpenFromBytes(std::string bytes, const CString& connect, const CString& name) {
    Close();
    file_ = db::JetFile::OpenBytes(std::move(bytes), name, db::PasswordFromConnect(connect.view()));
    name_ = name;
}

void CDaoDatabase::Close() {
    // Closing a record set detaches it, so walk a copy.
    std::vector<CDaoRecordset*> open = recordsets_;
    for (CDaoRecordset* rs : open)
        rs->Close();
    recordsets_.clear();
    file_.reset();
    name_.Empty();
}

std::vector<CString> CDaoDatabase::GetTableNames() const {
    std::vector<CString> names;
    for (const db::TableEntry& t : File()->Tables())
        if (!t.IsSystem())
            names.emplace_back(t.name);
    return names;
}

const std::shared_ptr<db::JetFile>& CDaoDatabase::File() const {
    if (!file_)
        throw CDaoException::NotOpen("database");
    return file_;
}

void CDaoDatabase::Attach(CDaoRecordset* rs) {
    recordsets_.push_back(rs);
}

void CDaoDatabase::Detach(CDaoRecordset* rs) {
    // Erase-remove drops every entry equal to rs; a pointer that is not in the list leaves it
    // unchanged.
    recordsets_.erase(std::remove(recordsets_.begin(), recordsets_.end(), rs), recordsets_.end());
}
