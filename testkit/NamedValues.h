// Named typed values for building documents in tests, benchmarks and the demo data.
#pragma once

#include <atsreport/CVariant.h>

namespace testkit {

// A value set with SetVal(type, v), named.
CVariant NamedValue(const char* name, int type, int v);
// A "String" value, named.
CVariant NamedText(const char* name, const char* text);

} // namespace testkit
