/*
 * Answers data type questions for the host as ints. Names and indexes come from the vector
 * catalogue. The array predicates each read one boolean flag of the fixed-type table through a
 * member pointer, so an index with no fixed entry answers 0 to all of them.
 */
#include <atsreport/DataTypes.h>

#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"
#include "frame/Globals.h"

namespace {

using datatype::FindFixedType;
using datatype::FixedType;

int Predicate(int index, bool FixedType::*flag) {
    const FixedType* t = FindFixedType(index);
    // DllIsLoadArrayType(6) reads the loadArray flag of Float[L] and answers 1; DllIsArrayType(25)
    // finds no entry and answers 0.
    return t && t->*flag ? 1 : 0;
}

} // namespace

void DllGetVarDataTypeName(int index, CString& name) {
    name = DataTypeName(g_vectorCatalogue, index);
}

int DllGetVarDataTypeIndex(CString name) {
    return DataTypeIndex(g_vectorCatalogue, name);
}

int DllIsArrayType(int index) {
    return Predicate(index, &FixedType::array);
}
int DllIsLoadArrayType(int index) {
    return Predicate(index, &FixedType::loadArray);
}
int DllIsTrueArrayType(int index) {
    return Predicate(index, &FixedType::trueArray);
}
int DllIsLampArrayType(int index) {
    return Predicate(index, &FixedType::lampArray);
}
int DllIsVectorDataType(int index) {
    return datatype::IsVectorType(index) ? 1 : 0;
}

int DllIsVectorDataType(CString name) {
    // The vector catalogue first turns the name into an index, and the name counts as a vector
    // type only if that index lies between kVectorFirst and kVectorLast.
    return datatype::IsVectorType(FindVectorTypeByTable(g_vectorCatalogue, name)) ? 1 : 0;
}

int DllGetTestItemType(CString testItemName) {
    return TestItemClass(g_testItemCatalogue, testItemName);
}
