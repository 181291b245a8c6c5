// A compact text of everything a CVariant holds, for test expectations and failure messages.
//
//   scalar     "1 42 s10"              type, value (float kinds as floats), state byte in hex
//   text       "4 \"abc\" s00"         or "4 none s00" without a text object
//   bytes      "9 <12 34> s00"         or "9 none s00"
//   arrays     "6 [2 1*31] s[00*32]"   elements then state bytes, runs written value*count
//   records    "100 chart(kind) s00"   see the source for the fields shown
//   no storage "17 -"
#pragma once

#include <atsreport/CVariant.h>

#include <string>

namespace testkit {

std::string Describe(const CVariant& v);

} // namespace testkit
