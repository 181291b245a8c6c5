/*
 * Builds CVariant values that carry a name, either an integer set through SetVal with the caller's
 * type or C text stored as datatype::kString.
 */
#include "testkit/NamedValues.h"

#include "BaseClass/DataTypeTable.h"

namespace testkit {

CVariant NamedValue(const char* name, int type, int v) {
    CVariant value;
    value.SetName(name);
    value.SetVal(type, v);
    return value;
}

CVariant NamedText(const char* name, const char* text) {
    CVariant value;
    value.SetName(name);
    value.SetValToCString(text, datatype::kString);
    return value;
}

} // namespace testkit
