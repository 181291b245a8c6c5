// Everything the library knows about the selected test program. One context is current,
// g_currentTP; a selection builds a new one and, on success, it replaces the current one whole.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/CString.h>
#include <atsreport/DocumentRecords.h>
#include <atsreport/Records.h>

// One log database of the test program: its date part and the distinct serial numbers it holds,
// in first-seen order.
class TestDateEntry {
public:
    CString date;
    CStringList serialNumbers;
};

using TestDateList = CList<TestDateEntry, TestDateEntry&>;
using CTestItemEntityList = CList<CTestItemEntity, CTestItemEntity&>;

class TpContext {
public:
    TpContext();
    TpContext(const TpContext& other);
    TpContext& operator=(const TpContext& other);
    // Moving takes the other's lists as they are; the other is left in the reset state.
    TpContext(TpContext&& other) noexcept;
    TpContext& operator=(TpContext&& other) noexcept;
    virtual ~TpContext();

    // Every field back to its value in a new context; lists emptied.
    void Reset();

    CString name; // as passed to DllSetCurrentTP; empty while none is selected
    CString modelName;
    int loadCount = 0;
    int lampCount = 0;
    int fromLog = 1;  // nonzero: selected from the logs, zero: from the program file
    int released = 1; // [Test Program].[Released]
    CStringList loadNames;
    TestDateList testDates;        // one per log database; empty in file mode
    CTestSeqInfoList testSeqInfos; // running order
    CTestItemEntityList
        testItemEntities; // parallel to testSeqInfos, or empty (sequences from a log)
    int multiUUT = 0;
};

extern TpContext g_currentTP;

// A test program is current when g_currentTP has a name.
BOOL IsTPSelected();
