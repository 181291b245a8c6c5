#include "db/CTestProgramDao.h"

#include "db/ErrorPolicy.h"
#include "db/SqlText.h"

#include "platform/FileSystem.h"

namespace {

// The name without one ending ".prg" in any letter case; the rest keeps its case.
CString WithoutPrgEnding(const CString& name) {
    std::string_view v = name.view();
    if (v.size() < 4)
        return name;
    if (!platform::EqualAsciiNoCase(v.substr(v.size() - 4), ".prg"))
        return name;
    return CString(v.substr(0, v.size() - 4));
}

} // namespace

CTestProgramDao::CTestProgramDao(CString dbPath, CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase), m_strDBPath(std::move(dbPath)) {
    m_nFields = 4;
    m_nDefaultType = dbOpenDynaset;
}

CTestProgramDao::~CTestProgramDao() {
    Close();
}

void CTestProgramDao::DoFieldExchange(CDaoFieldExchange* pFX) {
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Text(pFX, "[TPName]", m_TPName, 255, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_DateTime(pFX, "[TPTime]", m_TPTime, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Bool(pFX, "[Released]", m_Released, AFX_DAO_ENABLE_FIELD_CACHE);
    DFX_Text(pFX, "[HWCName]", m_HWCName, 255, AFX_DAO_ENABLE_FIELD_CACHE);
}

CString CTestProgramDao::LookupName(const CString& tpName) {
    return WithoutPrgEnding(tpName);
}

BOOL CTestProgramDao::SelectByName(CString tpName) {
    return SelectWhere(" WHERE [TPName] = " + db::SqlQuote(WithoutPrgEnding(tpName).view()));
}

BOOL CTestProgramDao::SelectAll() {
    return SelectWhere("");
}

BOOL CTestProgramDao::SelectWhere(const CString& condition) {
    const bool done = db::RunWithPolicy(db::ErrorPolicy::ReportWithCaption, [&] {
        Close();
        ReleaseUserDb();
        auto database = std::make_unique<CDaoDatabase>();
        database->Open(m_strDBPath, TRUE, FALSE, kConnect);
        m_pDatabase = database.get();
        userDb_ = std::move(database);
        Open(dbOpenDynaset, "SELECT * FROM [Test Program]" + condition, 0);
    });
    if (!done)
        ReleaseUserDb();
    return done ? TRUE : FALSE;
}

void CTestProgramDao::Close() {
    // Open closes the record set first too, while the handle it is about to use is already in
    // place: the handle goes only with a record set that was open on it.
    if (!IsOpen())
        return;
    CDaoRecordset::Close();
    ReleaseUserDb();
}

void CTestProgramDao::ReleaseUserDb() {
    if (userDb_) {
        m_pDatabase = nullptr;
        userDb_.reset();
    }
}
