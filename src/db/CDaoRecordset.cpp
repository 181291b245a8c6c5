/*
 * Opens a parsed statement as a db::Query over its database's file and walks its rows, filling
 * bound fields after each move onto a row. Open supplies an implicit database when none is set.
 * OpenSource builds the query and attaches the record set to the database, so that the database's
 * Close closes it, and Close undoes both. Field reads by name go through ResolveField, which
 * caches name-to-column lookups in Source, then read the current row from the query's table.
 */
#include "db/CDaoRecordset.h"

#include "db/JetEngine.h"
#include "db/Query.h"
#include "db/Statement.h"

#include <cstring>

struct CDaoRecordset::Source {
    std::unique_ptr<db::Query> query;
    // Field names as callers spelled them, resolved once: readers ask for the same few names
    // on every row.
    struct Name {
        const char* pointer; // the caller's text, usually a literal that keeps its address
        std::string spelled;
        int index;
    };
    std::vector<Name> names;
};

CDaoRecordset::CDaoRecordset(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase) {}

CDaoRecordset::~CDaoRecordset() {
    Close();
}

BOOL CDaoRecordset::IsOpen() const {
    return src_ != nullptr;
}

void CDaoRecordset::Open(int /*nOpenType*/, const char* lpszSQL, int /*nOptions*/) {
    Close();
    // A null pointer and an empty string both fall back to GetDefaultSQL(), so a derived class can
    // open with no arguments.
    CString sql = lpszSQL && *lpszSQL ? CString(lpszSQL) : GetDefaultSQL();
    try {
        if (!m_pDatabase) {
            implicitDb_ = std::make_unique<CDaoDatabase>();
            implicitDb_->Open(GetDefaultDBName());
            m_pDatabase = implicitDb_.get();
        }
        OpenSource(sql);
    } catch (...) {
        if (implicitDb_) {
            m_pDatabase = nullptr;
            implicitDb_.reset();
        }
        throw;
    }
}

void CDaoRecordset::OpenSource(const CString& sql) {
    db::Statement st = db::ParseStatement(sql);
    auto src = std::make_unique<Source>();
    src->query = std::make_unique<db::Query>(m_pDatabase->File(), st, sql);
    src_ = std::move(src);
    sql_ = sql;
    attachedTo_ = m_pDatabase;
    // Attaching comes only after the query is built, so a parse or lookup error leaves src_ null
    // and nothing registered with the database.
    attachedTo_->Attach(this);
    if (!src_->query->Empty())
        Arrived();
}

void CDaoRecordset::Close() {
    if (attachedTo_) {
        attachedTo_->Detach(this);
        attachedTo_ = nullptr;
    }
    src_.reset();
    if (implicitDb_) {
        m_pDatabase = nullptr;
        implicitDb_.reset();
    }
}

void CDaoRecordset::RequireOpen() const {
    if (!src_)
        throw CDaoException::NotOpen("record set");
}

BOOL CDaoRecordset::IsBOF() const {
    return !src_ || src_->query->Empty();
}

BOOL CDaoRecordset::IsEOF() const {
    return !src_ || src_->query->AtEnd();
}

void CDaoRecordset::MoveFirst() {
    RequireOpen();
    if (src_->query->Empty())
        throw CDaoException::NoCurrentRecord();
    src_->query->First();
    Arrived();
}

void CDaoRecordset::MoveNext() {
    RequireOpen();
    if (src_->query->AtEnd())
        throw CDaoException::NoCurrentRecord();
    src_->query->Next();
    // Moving past the last row leaves bound fields holding the last row's values, and IsEOF then
    // turns TRUE.
    if (!src_->query->AtEnd())
        Arrived();
}

void CDaoRecordset::Arrived() {
    if (m_nFields <= 0)
        return;
    CDaoFieldExchange fx(this);
    DoFieldExchange(&fx);
}

int CDaoRecordset::ResolveField(const char* name) {
    if (!name)
        name = "";
    // The same address may hold other text by now (a reused buffer): the text decides.
    for (const Source::Name& n : src_->names)
        if (n.pointer == name && n.spelled == name)
            return n.index;
    // Second pass: the same text at another address, such as a name built in a buffer; only the
    // spelling is compared.
    for (const Source::Name& n : src_->names)
        if (n.spelled == name)
            return n.index;
    std::string_view field(name);
    // Brackets are stripped only when both ends are present: "[TPName]" looks up TPName, while
    // "[TPName" is looked up as written.
    if (field.size() >= 2 && field.front() == '[' && field.back() == ']')
        field = field.substr(1, field.size() - 2);
    db::JetTable& table = src_->query->Table();
    int index = table.FindColumn(field);
    if (index < 0)
        throw CDaoException::NoSuchField(CString(field), CString(table.Name()));
    // The cache stores the caller's spelling, brackets included, so later lookups match the exact
    // text that was passed.
    src_->names.push_back({name, name, index});
    return index;
}

void CDaoRecordset::GetFieldValue(const char* lpszName, COleVariant& varValue) {
    RequireOpen();
    int index = ResolveField(lpszName);
    // Resolving before the AtEnd check means an unknown field is reported even when there is no
    // current row.
    if (src_->query->AtEnd())
        throw CDaoException::NoCurrentRecord();
    src_->query->Table().Read(index, varValue);
}

COleVariant CDaoRecordset::GetFieldValue(const char* lpszName) {
    COleVariant v;
    GetFieldValue(lpszName, v);
    return v;
}

void CDaoRecordset::GetFieldValue(int nIndex, COleVariant& varValue) {
    RequireOpen();
    db::JetTable& table = src_->query->Table();
    // An out-of-range index is reported as a missing field named with '#', so index 7 appears as
    // "#7".
    if (nIndex < 0 || nIndex >= static_cast<int>(table.Columns().size()))
        throw CDaoException::NoSuchField(CString("#" + std::to_string(nIndex)),
                                         CString(table.Name()));
    if (src_->query->AtEnd())
        throw CDaoException::NoCurrentRecord();
    table.Read(nIndex, varValue);
}

short CDaoRecordset::GetFieldCount() const {
    RequireOpen();
    return static_cast<short>(src_->query->Table().Columns().size());
}

void CDaoRecordset::GetFieldInfo(int nIndex, CDaoFieldInfo& info) const {
    RequireOpen();
    const auto& columns = src_->query->Table().Columns();
    if (nIndex < 0 || nIndex >= static_cast<int>(columns.size()))
        throw CDaoException::NoSuchField(CString("#" + std::to_string(nIndex)),
                                         CString(src_->query->Table().Name()));
    const db::ColumnInfo& c = columns[static_cast<std::size_t>(nIndex)];
    info.m_strName = CString(c.name);
    info.m_nType = c.type;
    info.m_lSize = c.size;
}

void DFX_Text(CDaoFieldExchange* pFX, const char* name, CString& value, int, unsigned long) {
    COleVariant v;
    pFX->m_prs->GetFieldValue(name, v);
    // Text fields are taken as stored, Null becomes an empty string, and any other kind is
    // converted with ToText.
    value = v.vt == VT_BSTR ? v.strVal : (v.IsNull() ? CString() : v.ToText());
}

void DFX_DateTime(CDaoFieldExchange* pFX, const char* name, COleDateTime& value, unsigned long) {
    COleVariant v;
    pFX->m_prs->GetFieldValue(name, v);
    value = v.ToDateTime();
}

void DFX_Bool(CDaoFieldExchange* pFX, const char* name, BOOL& value, unsigned long) {
    COleVariant v;
    pFX->m_prs->GetFieldValue(name, v);
    value = v.ToBool();
}

void DFX_Short(CDaoFieldExchange* pFX, const char* name, short& value, unsigned long) {
    COleVariant v;
    pFX->m_prs->GetFieldValue(name, v);
    value = static_cast<short>(v.ToShort());
}
