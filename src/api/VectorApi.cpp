#include <atsreport/VectorQueries.h>

#include "BaseClass/DataTypeTable.h"
#include "api/StoredVector.h"
#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "frame/Paths.h"
#include "frame/TpContext.h"
#include "tpfile/TpDocument.h"

#include <memory>

CList<CVectorItem, CVectorItem&>* DllGetVectorItemList(int dataType) {
    // The host's catalogue is its own to change through the pointer, as it always was.
    return const_cast<CVectorItemList*>(FindVectorItems(g_vectorCatalogue, dataType));
}

int ReadStoredVector(const frame::StationFiles& station, const TpContext& context, CVector& vector,
                     int dataType, int index) {
    // The document is destroyed on every path, thrown typed-value errors included.
    auto document = std::make_unique<TpDocument>();
    document->codePage = station.codePage;
    if (!document->LoadTpDocument(station.paths.ProgramFile(context.name)))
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

int DllGetVectorData(CVector& vector, int dataType, int index) {
    return ReadStoredVector(frame::DefaultStation(), g_currentTP, vector, dataType, index);
}
