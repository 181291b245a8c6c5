// CUUTRetestDao: the retest records of a test program, one row per test run of a unit, in the
// table [UUTRetest] of the program's "TestInfo.mdb". Answers the date and running number of a
// unit's first or last test.
//
// Contract: construct without a database, set m_strDBPath to the full (composed) path, call one
// Find; the record set opens its own database on that path and closes it again. A Find writes
// `date` and `times` only when the unit has a row; database errors (file or table missing) are
// shown with the report-and-fail policy and leave both outputs unchanged. Nothing is thrown.
#pragma once

#include "db/CDaoRecordset.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>

class CUUTRetestDao : public CDaoRecordset {
public:
    explicit CUUTRetestDao(CDaoDatabase* pDatabase = nullptr);
    ~CUUTRetestDao() override;

    // The earliest test of the unit (lowest [Times]): its date as YYYYMMDD and its [Times].
    void FindFirstTest(CString serialNo, CString& date, int& times);
    // The latest test of the unit (highest [Times]).
    void FindLastTest(CString serialNo, CString& date, int& times);

    CString GetDefaultDBName() override { return m_strDBPath; }
    CString GetDefaultSQL() override { return "[UUTRetest]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    CString m_strDBPath;       // the database file, set by the caller before a Find
    CString m_SerialNo;        // [SerialNo]
    COleDateTime m_RetestTime; // [RetestTime]; null status for a Null field
    short m_Times = 0;         // [Times]

private:
    void FindTest(const char* sqlFormat, const CString& serialNo, CString& date, int& times);
};

// The eight-digit YYYYMMDD text of a retest time, "" when the time is Null or out of range (no
// log database can be named after it).
CString RetestDateText(const COleDateTime& time);
