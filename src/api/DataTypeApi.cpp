#include <atsreport/DataTypes.h>

#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"
#include "frame/Globals.h"

namespace {

using datatype::FindFixedType;
using datatype::FixedType;

int Predicate(int index, bool FixedType::*flag) {
    const FixedType* t = FindFixedType(index);
    return t && t->*flag ? 1 : 0;
}

} // namespace

void DllGetVarDataTypeName(int index, CString& name) {
    if (const FixedType* t = FindFixedType(index))
        name = CString(t->name);
    else
        name = FindVectorTableByType(g_vectorCatalogue, index);
}

int DllGetVarDataTypeIndex(CString name) {
    if (const FixedType* t = FindFixedType(name.view()))
        return t->index;
    return FindVectorTypeByTable(g_vectorCatalogue, name);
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
    return datatype::IsVectorType(FindVectorTypeByTable(g_vectorCatalogue, name)) ? 1 : 0;
}

int DllGetTestItemType(CString testItemName) {
    // Every match is visited: the last entry of the name decides.
    int result = 0;
    for (const CTICatalogueEntry& e : g_testItemCatalogue) {
        if (!(e.name == testItemName))
            continue;
        switch (e.sourceFile) {
        case 1:
        case 4:
            result = 2;
            break;
        case 2:
        case 5:
            result = 1;
            break;
        case 3:
        case 6:
            result = 3;
            break;
        default:
            break;
        }
    }
    return result;
}
