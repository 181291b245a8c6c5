#include <atsreport/VectorQueries.h>

#include "BaseClass/DataTypeTable.h"
#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "frame/Paths.h"
#include "frame/TpContext.h"
#include "tpfile/TpDocument.h"

#include <memory>

CList<CVectorItem, CVectorItem&>* DllGetVectorItemList(int dataType) {
    const CString table = FindVectorTableByType(g_vectorCatalogue, dataType);
    for (CVectorCatalogueEntry& e : g_vectorCatalogue)
        if (e.vectorTableName == table)
            return &e.items;
    return nullptr;
}

int DllGetVectorData(CVector& vector, int dataType, int index) {
    // The document is destroyed on every path, thrown typed-value errors included.
    auto document = std::make_unique<TpDocument>();
    if (!document->LoadTpDocument(frame::ProgramFilePath(g_currentTP.name)))
        return 0;
    if (!datatype::IsVectorType(dataType))
        return 0;
    const auto& stored =
        document->vectors[static_cast<std::size_t>(dataType - datatype::kVectorFirst)];
    if (index < 0 || index >= stored.size())
        return 0;
    vector = stored[index];
    return 1;
}
