/*
 * Copying, moving and resetting of TpContext, plus the test that a test program is selected. A
 * copy rebuilds every list element by element from the source. A move hands the lists over and
 * then resets the source. Reset restores the values a new context starts with.
 */
#include "frame/TpContext.h"

TpContext::TpContext() : loadNames(10), testDates(10), testSeqInfos(10), testItemEntities(10) {}

TpContext::TpContext(const TpContext& other) : TpContext() {
    *this = other;
}

TpContext& TpContext::operator=(const TpContext& other) {
    // Without this guard a self-copy would empty each list through RemoveAll before reading it
    // back from the same object.
    if (this == &other)
        return *this;
    name = other.name;
    modelName = other.modelName;
    loadCount = other.loadCount;
    lampCount = other.lampCount;
    fromLog = other.fromLog;
    released = other.released;
    multiUUT = other.multiUUT;
    loadNames.RemoveAll();
    for (const CString& s : other.loadNames)
        loadNames.AddTail(s);
    testDates.RemoveAll();
    for (const TestDateEntry& e : other.testDates)
        testDates.AddTail(e);
    testSeqInfos.RemoveAll();
    for (const CTestSeqInfo& s : other.testSeqInfos)
        testSeqInfos.AddTail(s);
    testItemEntities.RemoveAll();
    for (const CTestItemEntity& e : other.testItemEntities)
        testItemEntities.AddTail(e);
    return *this;
}

TpContext::TpContext(TpContext&& other) noexcept : TpContext() {
    *this = std::move(other);
}

TpContext& TpContext::operator=(TpContext&& other) noexcept {
    if (this == &other)
        return *this;
    name = std::move(other.name);
    modelName = std::move(other.modelName);
    loadCount = other.loadCount;
    lampCount = other.lampCount;
    fromLog = other.fromLog;
    released = other.released;
    multiUUT = other.multiUUT;
    loadNames = std::move(other.loadNames);
    testDates = std::move(other.testDates);
    testSeqInfos = std::move(other.testSeqInfos);
    testItemEntities = std::move(other.testItemEntities);
    // The source ends as a new context would be, with an empty name, whatever the moved lists left
    // behind in it.
    other.Reset();
    return *this;
}

TpContext::~TpContext() = default;

void TpContext::Reset() {
    name.Empty();
    modelName.Empty();
    loadCount = 0;
    lampCount = 0;
    // fromLog and released go back to 1, the same defaults as the member initializers, not to 0.
    fromLog = 1;
    released = 1;
    multiUUT = 0;
    loadNames.RemoveAll();
    testDates.RemoveAll();
    testSeqInfos.RemoveAll();
    testItemEntities.RemoveAll();
}

BOOL IsTPSelected() {
    // Only the name decides: a context with other fields set but an empty name counts as none
    // selected.
    return g_currentTP.name.IsEmpty() ? 0 : 1;
}
