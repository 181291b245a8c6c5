// Test item and variable queries: the variables that chosen test items share or have, the test
// items carrying a variable, chart and picture items, and the test item records of the current
// test program.
//
// Variables come from the test-item catalogue loaded by DllInitDataBaseInfo. Two variables are
// the same variable when their call names (exactly) and data types are equal; the other fields
// play no part. Output lists are appended to at their tail with copies and never emptied first.
// Name-list arguments must not be null. Nothing here shows a message or throws.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/CString.h>
#include <atsreport/DocumentRecords.h>
#include <atsreport/Export.h>
#include <atsreport/Records.h>

// The variables every listed test item has, in the order of the first item, with that item's
// fields. Returns 0 with `vars` unchanged as soon as a name is not in the catalogue; 1 otherwise,
// also for an empty name list (which appends nothing).
ATSREPORT_API int DllGetExclusiveVarsByTIList(CStringList* tiNames, CList<CTIVar, CTIVar&>& vars);

// The variables any listed test item has, each once in order of first appearance; a variable
// `vars` already holds is not added again. Names not in the catalogue are skipped. Returns 1.
ATSREPORT_API int DllGetInclusiveVarsByTIList(CStringList* tiNames, CList<CTIVar, CTIVar&>& vars);

// The catalogue test items (in catalogue order) that have the variable (callName, dataType),
// whether or not the current test program runs them; names `tiNames` already holds are not
// added again. Returns 1.
ATSREPORT_API int DllGetTestSeqsHavingSpecificVar(CString callName, int dataType,
                                                  CStringList& tiNames);

// 1 when the catalogue test item has a chart variable (kind 0, "DsoChart") or a picture variable
// (kind 1, "DsoPicture"); 0 otherwise, for a name not in the catalogue and for any other kind.
ATSREPORT_API int DllIsTestSeqWithinGraphPic(CString tiName, int kind);

// Copies the index-th (from 0) test item record of the current test program into `entity`. An
// empty tiName takes it as it is; otherwise the record's name must equal tiName (it is checked,
// not searched for). Returns 1 when copied, 0 with `entity` unchanged otherwise. A program whose
// sequences came from its log data has no records.
ATSREPORT_API int DllGetTestItemEntity(CTestItemEntity& entity, int index, CString tiName);
