// Field-by-field comparison of typed values and document records, for tests: each function
// answers "" when both sides are equal, else the first difference in words.
#pragma once

#include "tpfile/TpDocument.h"

#include <atsreport/CVariant.h>
#include <atsreport/DocumentRecords.h>

#include <string>

namespace testkit {

// Name, type, state, scalar bits, text, byte string, chart, picture, elements and element states.
std::string DiffVariant(const CVariant& a, const CVariant& b);
std::string DiffVector(const CVector& a, const CVector& b);
std::string DiffTestItem(const CTestItemEntity& a, const CTestItemEntity& b);
std::string DiffStepGroup(const TpStepGroup& a, const TpStepGroup& b);
// Every field of two documents, the kept fileName/filePath and unused values excepted.
std::string DiffDocument(const TpDocument& a, const TpDocument& b);

} // namespace testkit
