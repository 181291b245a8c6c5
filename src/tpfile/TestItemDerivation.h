// The values a test item derives from one parameter when its record does not store all six
// parameter lists: A keeps the parameter's type with every element 0 and marked don't care, B is
// the float kind of the same family with every element 1, C that float kind with every element 0
// and marked don't care. All three keep the parameter's name; types outside the scalar, load,
// growable and lamp families are copied unchanged.
#pragma once

#include <atsreport/CVariant.h>

struct DerivedValues {
    CVariant a;
    CVariant b;
    CVariant c;
};

DerivedValues DeriveValues(const CVariant& v);
