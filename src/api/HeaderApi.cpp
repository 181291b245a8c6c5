#include <atsreport/HeaderValues.h>
#include <atsreport/LogQueries.h>

#include "api/HeaderValue.h"
#include "db/Dao.h"
#include "db/SqlText.h"
#include "frame/Paths.h"
#include "frame/TpContext.h"

namespace {

constexpr const char* kModelName = "ModelName";
constexpr const char* kRetestTimes = "RetestTimes";
constexpr const char* kFirstRowSql =
    "SELECT DISTINCT * FROM [HeadInfoSet] WHERE SerialNo = %s ORDER BY [RetestTimes] ASC";
constexpr const char* kLastRowSql =
    "SELECT DISTINCT * FROM [HeadInfoSet] WHERE SerialNo = %s ORDER BY [RetestTimes] DESC";

} // namespace

namespace api {

CString HeaderValueText(const COleVariant& value) {
    if (value.IsNull() || value.IsEmpty())
        return "";
    if (value.vt == VT_BOOL)
        return value.boolVal ? "1" : "0";
    return value.ToText();
}

} // namespace api

CString DllGetHeaderVarValue(CString serialNo, CString varName, int flag) {
    if (varName == kModelName)
        return g_currentTP.modelName;
    const CString tp = g_currentTP.name;
    CString date;
    int times = 0;
    DllGetTestDateBySNandFlag(serialNo, date, times, flag);
    // Without a retest record there is no day to look in: no log database is named by "".
    if (date.IsEmpty())
        return "";

    CString result;
    db::RunWithPolicy(db::ErrorPolicy::ReportAndFail, [&] {
        COleVariant value;
        CDaoDatabase database;
        database.Open(frame::LogDbPath(tp, date), FALSE, FALSE, "");
        CString sql;
        sql.Format(flag != 0 ? kLastRowSql : kFirstRowSql, db::SqlQuote(serialNo.view()).c_str());
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, sql, 0);
        if (rs.IsEOF() || rs.IsBOF())
            return;
        rs.MoveFirst();
        rs.GetFieldValue(varName, value);
        if (varName == kRetestTimes)
            result.Format("%d", value.ToShort());
        else
            result = api::HeaderValueText(value);
    });
    return result;
}
