// Test sequence queries: the sequences the current test program runs, their numbers, running
// order and kind (pre-test or UUT test), and its loads, lamps and multi-UUT flag.
//
// Every answer comes from the context DllSetCurrentTP made current; nothing opens a file. The
// sequences are walked in running order. Names are compared exactly, letter case included.
// Output lists are appended to at their tail and never emptied first. Nothing found gives -1 for
// a number, "" for a name, 0 for a count or a yes/no answer and an unchanged list. Before any
// selection there are no sequences: the counts are 0 and the lists stay unchanged.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/CString.h>
#include <atsreport/Export.h>
#include <atsreport/Records.h>

// The test item name of each sequence, each name once: a name the list already holds (from
// before the call too) is not added again.
ATSREPORT_API void DllGetTestSeqsByTP(CStringList& names);
ATSREPORT_API int DllGetTestSeqCount();
// One "%d -%s" text per sequence from its order and test item name ("3 -Name").
ATSREPORT_API void DllGetTestSeqsWithOrder(CStringList& texts);

// Sequences of kind 0 (pre-test) and kind 1 (UUT test).
ATSREPORT_API int DllGetPreTestSeqCount();
ATSREPORT_API int DllGetUUTTestSeqCount();
// Their test item names in running order, repeats included.
ATSREPORT_API void DllGetPreTestSeqNames(CStringList& names);
ATSREPORT_API void DllGetUUTTestSeqNames(CStringList& names);
// 1 when the name is that of a pre-test sequence.
ATSREPORT_API int DllIsPreTestSequence(CString name);

// The sequence number of the first sequence with that order number.
ATSREPORT_API int DllGetTestSeqNoByOrder(int order);
// The order number of the first sequence with that sequence number.
ATSREPORT_API int DllGetTestSeqOrderBySeqNo(int seqNo);
// The test item name of the first sequence with that sequence number.
ATSREPORT_API CString DllGetTestSeqNameBySeqNo(int seqNo);
// The test item name of the sequence at that position, counted from 1 (not by order number).
ATSREPORT_API CString DllGetTestSeqNameByOrder(int position);

// The sequence numbers (or order numbers) of every sequence running that test item.
ATSREPORT_API void DllGetTestSeqNosByTI(CString name, CList<int, int>& seqNos);
ATSREPORT_API void DllGetTestSeqOrdersByTI(CString name, CList<int, int>& orders);
// For each sequence in running order, its number once per occurrence of its test item name in
// `names` (which must not be null): the result follows the sequences, not `names`.
ATSREPORT_API void DllGetTestSeqNosByTIs(CStringList* names, CList<int, int>& seqNos);
// The same walk, appending a copy of each whole sequence record.
ATSREPORT_API void DllGetTestSeqInfo(CStringList* names, CList<CTestSeqInfo, CTestSeqInfo&>& infos);

// The number of loads (lamps), at least 1.
ATSREPORT_API int DllGetLoadCount();
ATSREPORT_API int DllGetLampCount();
// Whether several units are tested at once; 0 before any selection.
ATSREPORT_API int DllIsMultiUUT();
// The load names of the current test program, never empty: when it has none, one empty name is
// added first. The list is the library's (the caller neither changes nor frees it); it stays
// valid until the library is unloaded and its contents change with the next selection.
ATSREPORT_API CStringList* DllGetLoadNames();
