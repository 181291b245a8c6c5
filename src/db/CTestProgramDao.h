// CTestProgramDao: the record set over [Test Program] of the password-protected user database,
// one row per test program with its release state. The selection reads [Released] from it.
//
// SelectByName opens the user database itself, exclusively and with the stations' password, and
// runs the lookup on that handle; the handle stays open until the record set is closed (Close or
// destruction), so the rows are read through the one connection that presented the password.
#pragma once

#include "db/CDaoRecordset.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>

#include <memory>

class CTestProgramDao : public CDaoRecordset {
public:
    // The connect string the user database is opened with.
    static constexpr const char* kConnect = ";OIU=1725";

    explicit CTestProgramDao(CString dbPath, CDaoDatabase* pDatabase = nullptr);
    ~CTestProgramDao() override;

    // Opens this record set on the rows of [Test Program] whose [TPName] is tpName, less one
    // ending ".prg" in any letter case. TRUE: open, on the first matching row if there is one
    // (IsEOF tells). FALSE: a database error, already shown under the caption "ZA Zizive".
    BOOL SelectByName(CString tpName);
    // The same over every row of [Test Program], in stored order.
    BOOL SelectAll();
    // The [TPName] SelectByName looks for: tpName less one ending ".prg" in any letter case.
    static CString LookupName(const CString& tpName);

    // Closes the record set and the user database handle SelectByName opened.
    void Close() override;

    CString GetDefaultDBName() override { return m_strDBPath; }
    CString GetDefaultSQL() override { return "[Test Program]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    CString m_strDBPath;     // the user database, given at construction
    CString m_TPName;        // [TPName]
    COleDateTime m_TPTime;   // [TPTime]
    BOOL m_Released = FALSE; // [Released]
    CString m_HWCName;       // [HWCName]

private:
    BOOL SelectWhere(const CString& condition);
    void ReleaseUserDb();

    std::unique_ptr<CDaoDatabase> userDb_; // opened by SelectByName, closed with the record set
};
