// How a [HeadInfoSet] field value becomes the text DllGetHeaderVarValue answers, shared with the
// tool so that a whole header row reads the same as single values.
#pragma once

#include "db/COleVariant.h"

#include <atsreport/CString.h>

namespace api {

// Text as the record set gives it, Yes/No as "1"/"0", Null as "".
CString HeaderValueText(const COleVariant& value);

} // namespace api
