// CDaoRecordset: the rows of one statement over an open database, one current row at a time.
//
// Open parses the statement (db/Statement.h), finds its table and fields and positions on the
// first row, if any. Semantics are the desktop engine's: text "=" / "<>" and ORDER BY ignore
// letter case; a comparison with Null is never true, so "<>" does not return Null rows; ORDER BY
// is stable (equal keys keep the stored order) and puts Nulls first ascending, last descending;
// DISTINCT compares every field (text ignoring case) and keeps the first of equal rows. Without
// DISTINCT or ORDER BY rows are read as the walk reaches them, so a full scan holds one row in
// memory; with either, the row positions are collected first.
//
// A record set is attached to a database (constructor argument or m_pDatabase before Open).
// Without one it opens its own on GetDefaultDBName() (shared, empty connect string) and closes it
// with itself. A derived class may bind fields (m_nFields > 0 and DoFieldExchange with the DFX_
// functions): they are filled whenever the record set moves onto a row.
#pragma once

#include "db/CDaoDatabase.h"
#include "db/COleVariant.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>

#include <memory>
#include <string>
#include <vector>

// Record set open types, as the desktop engine numbers them; all read the same here.
enum { AFX_DAO_USE_DEFAULT_TYPE = -1, dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };
// Field binding options (accepted; values are always read fresh).
enum : unsigned long { AFX_DAO_DISABLE_FIELD_CACHE = 0, AFX_DAO_ENABLE_FIELD_CACHE = 2 };

class CDaoRecordset;

// Passed to DoFieldExchange while bound fields are filled from the current row.
class CDaoFieldExchange {
public:
    enum FieldType { none, outputColumn, param };
    explicit CDaoFieldExchange(CDaoRecordset* rs) : m_prs(rs) {}
    void SetFieldType(FieldType type) { m_nFieldType = type; }

    CDaoRecordset* m_prs;
    FieldType m_nFieldType = none;
};

// Field binders: each reads the named field of the current row into the member. A Null gives
// "", FALSE, 0 or a date with the null status.
void DFX_Text(CDaoFieldExchange* pFX, const char* name, CString& value, int preAllocSize = 255,
              unsigned long bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_DateTime(CDaoFieldExchange* pFX, const char* name, COleDateTime& value,
                  unsigned long bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_Bool(CDaoFieldExchange* pFX, const char* name, BOOL& value,
              unsigned long bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_Short(CDaoFieldExchange* pFX, const char* name, short& value,
               unsigned long bindOptions = AFX_DAO_ENABLE_FIELD_CACHE);

// What a field of the record set is.
struct CDaoFieldInfo {
    CString m_strName;
    int m_nType = 0; // the stored column type code (db/JetFormat.h ColumnType)
    long m_lSize = 0;
};

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* pDatabase = nullptr);
    virtual ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // Throws CDaoException: syntax error, no such table or field, type mismatch, database not
    // open (and the implicit database's open errors). An empty or null SQL uses GetDefaultSQL().
    virtual void Open(int nOpenType = AFX_DAO_USE_DEFAULT_TYPE, const char* lpszSQL = nullptr,
                      int nOptions = 0);
    // Closing a closed record set does nothing.
    virtual void Close();
    BOOL IsOpen() const;

    // Before the first / after the last row; both TRUE for an empty result (and when closed).
    BOOL IsBOF() const;
    BOOL IsEOF() const;
    // Throw CDaoException "No current record." when there is no row to move to.
    void MoveFirst();
    void MoveNext();

    // The current row's field, by name (brackets optional, letter case ignored) or by index.
    // Throws CDaoException: no current record, no such field, not open.
    void GetFieldValue(const char* lpszName, COleVariant& varValue);
    COleVariant GetFieldValue(const char* lpszName);
    void GetFieldValue(int nIndex, COleVariant& varValue);

    short GetFieldCount() const;
    void GetFieldInfo(int nIndex, CDaoFieldInfo& info) const;
    // The statement the record set was opened with.
    const CString& GetSQL() const { return sql_; }

    virtual CString GetDefaultDBName() { return ""; }
    virtual CString GetDefaultSQL() { return ""; }
    virtual void DoFieldExchange(CDaoFieldExchange* /*pFX*/) {}

    CDaoDatabase* m_pDatabase;
    int m_nFields = 0; // bound fields that DoFieldExchange fills
    int m_nDefaultType = dbOpenDynaset;

    struct Source;

private:
    void OpenSource(const CString& sql);
    void Arrived(); // fills the bound fields after a move onto a row
    void RequireOpen() const;
    int ResolveField(const char* name);

    std::unique_ptr<CDaoDatabase> implicitDb_; // opened by Open when no database was given
    CDaoDatabase* attachedTo_ = nullptr;       // the database that closes us with itself
    std::unique_ptr<Source> src_;
    CString sql_;
};
