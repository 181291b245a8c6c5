/*
 * Answers test dates and unit serial numbers for the selected program from its in-memory test date
 * list. It also finds one unit's first or last test in the program's test info database. Each
 * function stops early when no program is selected, answering "" or 0 where it returns a value.
 * Results are appended to the caller's lists without clearing them.
 */
#include <atsreport/LogQueries.h>

#include "db/CUUTRetestDao.h"
#include "frame/Paths.h"
#include "frame/TpContext.h"

void DllGetAllTestDates(CStringList& dates) {
    if (!IsTPSelected())
        return;
    for (const TestDateEntry& e : g_currentTP.testDates)
        dates.AddTail(e.date);
}

void DllGetAllUUTSNs(CStringList& serialNos) {
    if (!IsTPSelected())
        return;
    for (const TestDateEntry& e : g_currentTP.testDates)
        serialNos.AddTail(e.serialNumbers);
}

void DllGetUUTSNsByDate(CString date, CStringList& serialNos) {
    if (!IsTPSelected())
        return;
    for (const TestDateEntry& e : g_currentTP.testDates)
        if (e.date == date)
            serialNos.AddTail(e.serialNumbers);
}

void DllGetUUTSNsByDates(CStringList* dates, CStringList& serialNos) {
    if (!IsTPSelected() || !dates)
        return;
    for (const TestDateEntry& e : g_currentTP.testDates)
        for (const CString& d : *dates)
            if (e.date == d)
                serialNos.AddTail(e.serialNumbers);
}

CString DllGetTestDateBySN(CString serialNo) {
    if (!IsTPSelected())
        return "";
    for (const TestDateEntry& e : g_currentTP.testDates)
        if (e.serialNumbers.Find(serialNo))
            return e.date;
    return "";
}

int DllGetTestDateBySNandFlag(CString serialNo, CString& date, int& times, int flag) {
    if (!IsTPSelected())
        return 0;
    CUUTRetestDao retests;
    retests.m_strDBPath = frame::TestInfoDbPath(g_currentTP.name);
    // A nonzero flag asks for the last test and 0 for the first.
    if (flag != 0)
        retests.FindLastTest(serialNo, date, times);
    else
        retests.FindFirstTest(serialNo, date, times);
    // 1 is answered whenever a program is selected, whatever the search found.
    return 1;
}
