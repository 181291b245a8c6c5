// The rules of DllGetHeaderVarValue, shared with the station layer so that a whole header row
// read at once answers exactly what one call per variable would.
#pragma once

#include "db/COleVariant.h"

#include <atsreport/CString.h>

#include <string_view>

namespace api {

// The header variable that answers the selected program's model name instead of a column.
inline constexpr std::string_view kModelNameVar = "ModelName";

// The statement whose first row is the unit's first (flag 0) or last (flag not 0) test in
// [HeadInfoSet] of the day's log database.
CString HeaderRowSql(const CString& serialNo, int flag);

// Text as the record set gives it, Yes/No as "1"/"0", Null (and the text "(null)") as "".
CString HeaderValueText(const COleVariant& value);

// The answer for the variable `varName` (as asked, letter case kept) whose column holds
// `value`: "RetestTimes" as a decimal integer, any other name as HeaderValueText.
CString HeaderVarText(std::string_view varName, const COleVariant& value);

} // namespace api
