// The variable lookups of the test-item queries over a catalogue given: the Dll* functions ask
// them with the library's catalogue, a station's client with its station's.
#pragma once

#include "db/Catalogues.h"

// The variables of the first test item of that name, or null: DllGetVarList over the catalogue
// given.
const CTIVarList* FindTestItemVars(const CTICatalogue& catalogue, const CString& name);
// The variables (call name and data type) every named test item has, in the first one's order;
// false, with nothing appended, when a name is not in the catalogue. As
// DllGetExclusiveVarsByTIList answers over the catalogue given.
bool AppendSharedVars(const CTICatalogue& catalogue, const CStringList& names, CTIVarList& vars);
// The variables any named test item has, each once, in the order met; unknown names are passed
// over. As DllGetInclusiveVarsByTIList answers over the catalogue given.
void AppendAnyVars(const CTICatalogue& catalogue, const CStringList& names, CTIVarList& vars);
// The names of the test items with a variable of that call name and data type, each once: as
// DllGetTestSeqsHavingSpecificVar answers over the catalogue given.
void AppendItemsHavingVar(const CTICatalogue& catalogue, const CString& callName, int dataType,
                          CStringList& names);
