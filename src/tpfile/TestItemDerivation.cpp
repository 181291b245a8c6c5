#include "tpfile/TestItemDerivation.h"

#include "BaseClass/DataTypeTable.h"

using namespace datatype;

namespace {

// Every element of a fixed or growable array, the calls for one index on A, B and C before the
// next index. `floatKind` is the float type of the family.
void DeriveElements(int type, int floatKind, int count, DerivedValues& d) {
    for (int i = 0; i < count; ++i) {
        d.a.SetAVal(type, 0, i);
        d.a.SetDontCare(i);
        d.b.SetAVal(floatKind, 1, i);
        d.c.SetAVal(floatKind, 0, i);
        d.c.SetDontCare(i);
    }
}

} // namespace

DerivedValues DeriveValues(const CVariant& v) {
    DerivedValues d;
    d.c = v;
    d.b = d.c;
    d.a = d.b;
    const int t = v.GetType();
    switch (t) {
    case kFloat:
    case kInteger:
    case kFloatPercent:
    case kShort:
        d.a.SetVal(t, 0);
        d.a.SetDontCare();
        d.b.SetVal(kFloat, 1);
        d.c.SetVal(kFloat, 0);
        d.c.SetDontCare();
        break;
    case kFloatLoad:
    case kIntegerLoad:
    case kFloatPercentLoad:
        DeriveElements(t, kFloatLoad, kLoadCapacity, d);
        break;
    case kFloatArray:
    case kIntegerArray:
        DeriveElements(t, kFloatArray, v.GetArraySize(), d);
        break;
    case kFloatLamp:
    case kIntegerLamp:
    case kFloatPercentLamp:
        DeriveElements(t, kFloatLamp, kLampCapacity, d);
        break;
    default:
        break;
    }
    return d;
}
