// Records the library hands to its caller: variables of test items, items of vector types
// and test sequences. Plain values; copies are field by field. Lists handed out by pointer stay
// the library's; lists passed in by reference are the caller's and receive copies at their tail.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/CString.h>

// One variable of a test item.
class CTIVar {
public:
    CString callName;  // call name, [CallName]
    CString showName;  // name shown to the user, [ShowName]
    int id = 0;        // [ID]
    int dataType = 0;  // data type index
    CString category;  // "GP", "TC" or "TR": the catalogue table it came from
    int arraySize = 0; // [ArraySize]

    friend bool operator==(const CTIVar&, const CTIVar&) = default;
};

// One item of a vector type.
class CVectorItem {
public:
    int id = 0;        // [ID]
    int dataType = 0;  // data type index of the item
    CString callName;  // [CallName]
    CString showName;  // [ShowName]
    int arraySize = 0; // [ArraySize]

    friend bool operator==(const CVectorItem&, const CVectorItem&) = default;
};

// One test sequence of the current test program.
class CTestSeqInfo {
public:
    int seqNo = 0;   // sequence number
    int seqType = 0; // 0 = pre-test sequence, 1 = UUT test sequence
    int order = 0;   // running order number
    CString name;    // name of the test item the sequence runs

    friend bool operator==(const CTestSeqInfo&, const CTestSeqInfo&) = default;
};

using CTIVarList = CList<CTIVar, CTIVar&>;
using CVectorItemList = CList<CVectorItem, CVectorItem&>;
using CTestSeqInfoList = CList<CTestSeqInfo, CTestSeqInfo&>;
using CIntList = CList<int, int>;
