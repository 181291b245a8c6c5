// Reading one test item record: its fields, its three counted arrays and its six parameter lists,
// which newer records store and older ones derive from the parameters.
#include "tpfile/TestItemDerivation.h"
#include "tpfile/TpDocument.h"

using namespace tplayout;

namespace {

// Appends a new value to the list and reads it in place, so a value is never copied.
CVariant& ReadInto(ArchiveReader& ar, CVariantList& list) {
    CVariant& slot = list.GetAt(list.AddTail(CVariant()));
    ar >> slot;
    return slot;
}

void ReadValues(ArchiveReader& ar, std::vector<CVariant>& values, const char* what) {
    int n = ReadElementCount(ar, what);
    values.clear();
    values.reserve(ValuesThatFit(ar, static_cast<std::uint64_t>(n)));
    for (int i = 0; i < n; ++i)
        ar >> values.emplace_back();
}

void ReadParams(ArchiveReader& ar, std::vector<TpItemParam>& params) {
    int n = ReadElementCount(ar, "test item parameters");
    params.clear();
    for (int i = 0; i < n; ++i) {
        TpItemParam& p = params.emplace_back();
        ar >> p.linkA >> p.linkB;
        ar >> p.value;
    }
}

// The stored lists of a record whose format holds `stored` of them (6 or 3), with the TestResult
// rule on list 1: the first value of that name stays as read, later ones become a zero time span
// named ElapsedTime.
void ReadStoredLists(ArchiveReader& ar, CTestItemEntity& item, int stored) {
    const std::size_t n = item.params.size();
    // One value per parameter: the parameters are in memory already, so the room made here
    // never follows a count the file merely announces.
    for (int list = 0; list < stored; ++list)
        item.paramLists[static_cast<std::size_t>(list)].Reserve(static_cast<int>(n));
    bool testResultSeen = false;
    for (std::size_t i = 0; i < n; ++i) {
        CVariant& v = ReadInto(ar, item.paramLists[0]);
        if (v.GetName() == kTestResultName) {
            if (testResultSeen) {
                v.SetName(kElapsedTimeName);
                v.SetDateTimeSpan(0);
            }
            testResultSeen = true;
        }
    }
    for (int list = 1; list < stored; ++list)
        for (std::size_t i = 0; i < n; ++i)
            ReadInto(ar, item.paramLists[static_cast<std::size_t>(list)]);
}

void ClearLists(CTestItemEntity& item) {
    for (CVariantList& list : item.paramLists)
        list.RemoveAll();
}

// Lists 4 to 6 of a record that stores three: C, A, A of each parameter.
void DeriveLastThree(CTestItemEntity& item) {
    for (std::size_t list = 3; list < item.paramLists.size(); ++list)
        item.paramLists[list].Reserve(static_cast<int>(item.params.size()));
    for (const TpItemParam& p : item.params) {
        DerivedValues d = DeriveValues(p.value);
        item.paramLists[3].AddTail(d.c);
        item.paramLists[4].AddTail(d.a);
        item.paramLists[5].AddTail(d.a);
    }
}

// All six lists of a record that stores none: A, A, B, C, A, A of each parameter.
void DeriveAll(CTestItemEntity& item) {
    for (CVariantList& list : item.paramLists)
        list.Reserve(static_cast<int>(item.params.size()));
    for (const TpItemParam& p : item.params) {
        DerivedValues d = DeriveValues(p.value);
        item.paramLists[0].AddTail(d.a);
        item.paramLists[1].AddTail(d.a);
        item.paramLists[2].AddTail(d.b);
        item.paramLists[3].AddTail(d.c);
        item.paramLists[4].AddTail(d.a);
        item.paramLists[5].AddTail(d.a);
    }
}

void ReadParamLists(ArchiveReader& ar, CTestItemEntity& item) {
    ClearLists(item);
    if (item.itemFormat < kThreeListsFormat) {
        DeriveAll(item);
        return;
    }
    try {
        if (item.itemFormat >= kAllListsFormat) {
            ReadStoredLists(ar, item, CTestItemEntity::kParamLists);
        } else {
            ReadStoredLists(ar, item, 3);
            DeriveLastThree(item);
        }
    } catch (const CArchiveException& e) {
        if (e.m_cause != CArchiveException::endOfFile)
            throw;
        // A record cut short in its lists still counts as read, with every list derived.
        ClearLists(item);
        DeriveAll(item);
    }
}

} // namespace

ArchiveReader& operator>>(ArchiveReader& ar, CTestItemEntity& item) {
    item.name = ar.ReadString();
    item.text1 = ar.ReadString();
    item.text2 = ar.ReadString();
    item.text3 = ar.ReadString();
    item.text4 = ar.ReadString();
    item.number1 = ar.ReadLong();
    item.text5 = ar.ReadString();
    item.number2 = ar.ReadLong();
    item.number3 = ar.ReadLong();
    item.text6 = ar.ReadString();
    item.number4 = ar.ReadLong();
    item.number5 = ar.ReadLong();
    item.enabled = ar.ReadLong();
    item.number6 = ar.ReadLong();
    ReadValues(ar, item.valuesA, "test item values A");
    ReadValues(ar, item.valuesB, "test item values B");
    ReadParams(ar, item.params);
    item.number7 = ar.ReadLong();
    item.flag1 = ar.ReadByte();
    item.itemFormat = ar.ReadByte();
    item.flag2 = ar.ReadByte();
    item.flag3 = ar.ReadByte();
    item.itemDate = ar.ReadDate();
    item.number8 = ar.ReadLong();
    ReadParamLists(ar, item);
    return ar;
}
