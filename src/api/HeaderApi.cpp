#include <atsreport/HeaderValues.h>
#include <atsreport/LogQueries.h>

#include "api/HeaderValue.h"
#include "db/Dao.h"
#include "db/SqlText.h"
#include "frame/Paths.h"
#include "frame/TpContext.h"

namespace {

constexpr std::string_view kRetestTimes = "RetestTimes";
constexpr std::string_view kRowSqlHead = "SELECT DISTINCT * FROM [HeadInfoSet] WHERE SerialNo = ";
constexpr std::string_view kFirstRowOrder = " ORDER BY [RetestTimes] ASC";
constexpr std::string_view kLastRowOrder = " ORDER BY [RetestTimes] DESC";

} // namespace

namespace api {

CString HeaderRowSql(const CString& serialNo, int flag) {
    std::string sql(kRowSqlHead);
    sql += db::SqlQuote(serialNo.view()).view();
    sql += flag != 0 ? kLastRowOrder : kFirstRowOrder;
    return CString(std::move(sql));
}

CString HeaderValueText(const COleVariant& value) {
    if (value.IsNull() || value.IsEmpty())
        return "";
    if (value.vt == VT_BOOL)
        return value.boolVal ? "1" : "0";
    // The value is formatted as "%s" would, and "(null)" is what that gives for Null: a text
    // that reads "(null)" cannot be told from it and answers "" too.
    CString text = value.ToText();
    return text == "(null)" ? CString() : text;
}

CString HeaderVarText(std::string_view varName, const COleVariant& value) {
    if (varName != kRetestTimes)
        return HeaderValueText(value);
    CString text;
    text.Format("%d", value.ToShort());
    return text;
}

} // namespace api

CString DllGetHeaderVarValue(CString serialNo, CString varName, int flag) {
    if (varName.view() == api::kModelNameVar)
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
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, api::HeaderRowSql(serialNo, flag), 0);
        if (rs.IsEOF() || rs.IsBOF())
            return;
        rs.MoveFirst();
        rs.GetFieldValue(varName, value);
        result = api::HeaderVarText(varName.view(), value);
    });
    return result;
}
