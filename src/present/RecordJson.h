// The JSON form of every record the clients show: one to_json per record type, found by the JSON
// library's conversions (`Json j = record;`, `{"key", record}`), so a record looks the same in
// every command's output and in the Python module. Fields keep the record's own names and order.
#pragma once

#include "present/ReportJson.h"
#include "present/RowStream.h"

#include "db/CDaoRecordset.h"
#include "db/Catalogues.h"
#include "frame/TpContext.h"
#include "tpfile/TpDocument.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>
#include <atsreport/CVariant.h>
#include <atsreport/DocumentRecords.h>
#include <atsreport/Records.h>
#include <atsreport/ValueRecords.h>

// Found by argument-dependent lookup, so they live in the records' own (global) namespace.
void to_json(atsreport::present::Json& j, const CString& text);
void to_json(atsreport::present::Json& j,
             const COleDateTime& date); // status, stored number and text
void to_json(atsreport::present::Json& j, const CHexByteString& bytes); // hexadecimal text
void to_json(atsreport::present::Json& j, const CDsoChart& chart);
void to_json(atsreport::present::Json& j, const CDsoPicture& picture);
void to_json(atsreport::present::Json& j, const CVariant& value);
void to_json(atsreport::present::Json& j, const CTIVar& var);
void to_json(atsreport::present::Json& j, const CVectorItem& item);
void to_json(atsreport::present::Json& j, const CTestSeqInfo& sequence);
void to_json(atsreport::present::Json& j, const CTICatalogueEntry& entry);
void to_json(atsreport::present::Json& j, const TpIndexPair& pair); // [first, second]
void to_json(atsreport::present::Json& j, const TpItemParam& param);
void to_json(atsreport::present::Json& j, const CVector& vector);
void to_json(atsreport::present::Json& j, const CTestItemEntity& item);
void to_json(atsreport::present::Json& j, const TpStep& step);
void to_json(atsreport::present::Json& j, const TpStepGroup& group);
void to_json(atsreport::present::Json& j, const TestDateEntry& entry);
// The selected test program's values as the context holds them.
void to_json(atsreport::present::Json& j, const TpContext& context);
void to_json(atsreport::present::Json& j, const CDaoFieldInfo& field); // name and column type name

namespace atsreport::present {

// The name of a data type index as the library gives it: a fixed type's name, a vector type's
// table name from the loaded catalogue, else "*".
std::string DataTypeName(int index);

// The forms below read the catalogues they are given, never the library's, so a station's answers
// need no lock and no other station's catalogues in the library. They are byte for byte the
// library-wide forms when given the library's catalogues.
// A variable or vector item with its data type named from `vectors`.
Json VarJson(const CVectorCatalogue& vectors, const CTIVar& var);
Json VectorItemJson(const CVectorCatalogue& vectors, const CVectorItem& item);
// Lists of them, as JsonList makes them.
Json VarsJson(const CVectorCatalogue& vectors, const CTIVarList& vars);
Json VectorItemsJson(const CVectorCatalogue& vectors, const CVectorItemList& items);
// A catalogue entry with its class as `testItems` decides it.
Json CatalogueEntryJson(const CTICatalogue& testItems, const CTICatalogueEntry& entry);
// Every entry of `testItems`, each as CatalogueEntryJson.
Json CatalogueJson(const CTICatalogue& testItems);

// `{"file": file, "complete", "endedAt"}` (whether the data held every field, and where it
// ended when not; null when it did) and the document's fields, byte for byte as the tool prints
// them (dump(2), invalid UTF-8 replaced), written while walking the document so that only one
// record's tree exists at a time.
void WriteDocumentJson(OutBuffer& out, const std::string& file, const TpDocument& document);
// The same, its values' vector types named from `vectors` rather than the library's catalogue.
void WriteDocumentJson(OutBuffer& out, const std::string& file, const TpDocument& document,
                       const CVectorCatalogue& vectors);

// Every data type with its classification, the fixed types and the vector types of the loaded
// catalogue in index order, as [{"index", "name", "array", "loadArray", "trueArray", "lampArray",
// "vector"}].
Json DataTypesJson();
Json DataTypesJson(const CVectorCatalogue& vectors);

// One vector of a program with its values paired with the type's items by position:
// {"testProgram", "dataType", "dataTypeName", "index", "name", "values": [{"item", "value"}]},
// null where one list is longer than the other.
Json VectorJson(const std::string& tp, int dataType, int index, const CVectorItemList& items,
                const CVector& vector);
Json VectorJson(const CVectorCatalogue& vectors, const std::string& tp, int dataType, int index,
                const CVectorItemList& items, const CVector& vector);

// Any range of records (the library's lists and tables included) as a JSON array.
template <class Range> Json JsonList(const Range& range) {
    Json list = Json::array();
    for (const auto& element : range)
        list.push_back(Json(element));
    return list;
}

} // namespace atsreport::present
