/*
 * Looks up a unit's first or last retest row by ordering [UUTRetest] on [Times] and reading only
 * the first row of the result. Both finds share FindTest, which opens, reads and closes the record
 * set inside the report-and-fail policy, with the fields bound through DoFieldExchange.
 */
#include "db/CUUTRetestDao.h"

#include "db/ErrorPolicy.h"
#include "db/SqlText.h"

namespace {

// The %s receives the serial number already quoted by SqlQuote, so the format adds no quotes of
// its own.
constexpr const char* kFirstTestSql =
    "SELECT * FROM [UUTRetest] WHERE SerialNo = %s ORDER BY Times";
constexpr const char* kLastTestSql =
    "SELECT * FROM [UUTRetest] WHERE SerialNo = %s ORDER BY Times DESC";

} // namespace

CString RetestDateText(const COleDateTime& time) {
    if (time.GetStatus() != COleDateTime::valid)
        return "";
    CString date;
    // Zero-padded widths keep the text at eight digits, year first, so these texts sort the way
    // the times do.
    date.Format("%04d%02d%02d", time.GetYear(), time.GetMonth(), time.GetDay());
    return date;
}

CUUTRetestDao::CUUTRetestDao(CDaoDatabase* pDatabase) : CDaoRecordset(pDatabase) {
    // Three fields, one for each DFX call in DoFieldExchange.
    m_nFields = 3;
    m_nDefaultType = dbOpenDynaset;
}

CUUTRetestDao::~CUUTRetestDao() = default;

void CUUTRetestDao::DoFieldExchange(CDaoFieldExchange* pFX) {
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Text(pFX, "[SerialNo]", m_SerialNo, 255);
    DFX_DateTime(pFX, "[RetestTime]", m_RetestTime);
    DFX_Short(pFX, "[Times]", m_Times);
}

void CUUTRetestDao::FindFirstTest(CString serialNo, CString& date, int& times) {
    FindTest(kFirstTestSql, serialNo, date, times);
}

void CUUTRetestDao::FindLastTest(CString serialNo, CString& date, int& times) {
    FindTest(kLastTestSql, serialNo, date, times);
}

void CUUTRetestDao::FindTest(const char* sqlFormat, const CString& serialNo, CString& date,
                             int& times) {
    db::RunWithPolicy(db::ErrorPolicy::ReportAndFail, [&] {
        // A record set left open by an earlier call is closed first, so Open can run on the new
        // statement.
        if (IsOpen())
            Close();
        CString sql;
        sql.Format(sqlFormat, db::SqlQuote(serialNo.view()).c_str());
        Open(dbOpenDynaset, sql, 0);
        // Open moved onto the first row of the ordered result and filled the bound fields.
        if (!IsEOF()) {
            date = RetestDateText(m_RetestTime);
            // The short [Times] is widened into the caller's int.
            times = m_Times;
        }
        Close();
    });
}
