/*
 * Answers questions about the selected program's test sequences, all read from one list in the
 * current program context. It gives names, counts and lookups between sequence number, order and
 * list position, plus the program's load and lamp settings. Sequence type 0 marks pre-test
 * sequences and type 1 unit-test ones. Only some functions check that a program is selected; the
 * others read the list as it stands. Lookups scan the list in stored order and answer the first
 * match, or -1 or "" when none matches.
 */
#include <atsreport/SequenceQueries.h>

#include "frame/TpContext.h"

namespace {

constexpr int kPreTest = 0;
constexpr int kUutTest = 1;

const CTestSeqInfoList& Sequences() {
    return g_currentTP.testSeqInfos;
}

int CountOfType(int seqType) {
    int count = 0;
    for (const CTestSeqInfo& s : Sequences())
        if (s.seqType == seqType)
            ++count;
    return count;
}

void NamesOfType(int seqType, CStringList& names) {
    for (const CTestSeqInfo& s : Sequences())
        if (s.seqType == seqType)
            names.AddTail(s.name);
}

// For each sequence, `add` once per occurrence of its name in `names`.
template <class Add> void ForNamedSequences(const CStringList* names, Add add) {
    // A null list adds nothing.
    if (!names)
        return;
    for (const CTestSeqInfo& s : Sequences())
        for (const CString& n : *names)
            if (s.name == n)
                add(s);
}

} // namespace

void DllGetTestSeqsByTP(CStringList& names) {
    if (!IsTPSelected())
        return;
    for (const CTestSeqInfo& s : Sequences())
        if (!names.Find(s.name))
            names.AddTail(s.name);
}

int DllGetTestSeqCount() {
    // Counts every sequence whatever its type, unlike the pre-test and unit-test counts.
    return IsTPSelected() ? Sequences().GetCount() : 0;
}

void DllGetTestSeqsWithOrder(CStringList& texts) {
    if (!IsTPSelected())
        return;
    for (const CTestSeqInfo& s : Sequences()) {
        CString text;
        // Order 3 and name "Warmup" give "3 -Warmup".
        text.Format("%d -%s", s.order, s.name.c_str());
        texts.AddTail(text);
    }
}

int DllGetPreTestSeqCount() {
    return CountOfType(kPreTest);
}

int DllGetUUTTestSeqCount() {
    return CountOfType(kUutTest);
}

void DllGetPreTestSeqNames(CStringList& names) {
    NamesOfType(kPreTest, names);
}

void DllGetUUTTestSeqNames(CStringList& names) {
    NamesOfType(kUutTest, names);
}

int DllIsPreTestSequence(CString name) {
    // Builds the whole pre-test name list and searches it, so a name used by both a pre-test and a
    // unit-test sequence answers 1.
    CStringList preTest;
    DllGetPreTestSeqNames(preTest);
    return preTest.Find(name) ? 1 : 0;
}

int DllGetTestSeqNoByOrder(int order) {
    for (const CTestSeqInfo& s : Sequences())
        if (s.order == order)
            return s.seqNo;
    return -1;
}

int DllGetTestSeqOrderBySeqNo(int seqNo) {
    for (const CTestSeqInfo& s : Sequences())
        if (s.seqNo == seqNo)
            return s.order;
    return -1;
}

CString DllGetTestSeqNameBySeqNo(int seqNo) {
    for (const CTestSeqInfo& s : Sequences())
        if (s.seqNo == seqNo)
            return s.name;
    return "";
}

// position is 1-based over the stored list, not over the order field: 1 is the first stored
// sequence, and 0 or less answers "".
CString DllGetTestSeqNameByOrder(int position) {
    if (position < 1)
        return "";
    POSITION pos = Sequences().FindIndex(position - 1);
    return pos ? Sequences().GetAt(pos).name : CString();
}

void DllGetTestSeqNosByTI(CString name, CList<int, int>& seqNos) {
    // Every sequence with this name adds its number, so a repeated name gives several numbers.
    for (const CTestSeqInfo& s : Sequences())
        if (s.name == name)
            seqNos.AddTail(s.seqNo);
}

void DllGetTestSeqOrdersByTI(CString name, CList<int, int>& orders) {
    for (const CTestSeqInfo& s : Sequences())
        if (s.name == name)
            orders.AddTail(s.order);
}

void DllGetTestSeqNosByTIs(CStringList* names, CList<int, int>& seqNos) {
    ForNamedSequences(names, [&](const CTestSeqInfo& s) { seqNos.AddTail(s.seqNo); });
}

void DllGetTestSeqInfo(CStringList* names, CList<CTestSeqInfo, CTestSeqInfo&>& infos) {
    ForNamedSequences(names, [&](const CTestSeqInfo& s) { infos.AddTail(s); });
}

int DllGetLoadCount() {
    // Stored counts below 1 are answered as 1: a stored 0 answers 1.
    return g_currentTP.loadCount >= 1 ? g_currentTP.loadCount : 1;
}

int DllGetLampCount() {
    return g_currentTP.lampCount >= 1 ? g_currentTP.lampCount : 1;
}

int DllIsMultiUUT() {
    return g_currentTP.multiUUT;
}

CStringList* DllGetLoadNames() {
    // The empty name goes into the shared context's own list, so every caller sees at least one
    // entry, and later calls return that same entry.
    if (g_currentTP.loadNames.IsEmpty())
        g_currentTP.loadNames.AddTail(CString());
    return &g_currentTP.loadNames;
}
