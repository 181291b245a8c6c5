/*
 * Copying for CVector and CTestItemEntity, done field by field. Each copy constructor hands off to
 * assignment, which returns early on self-assignment. Value arrays are rebuilt through CopyValues,
 * so a copy fills vectors of its own. A CVector's copy keeps as many values as its valueCount
 * says, not as many as the source vector holds.
 */
#include <atsreport/DocumentRecords.h>

#include <algorithm>

namespace {

// A fresh array of `count` values copied from the source's, by CVariant assignment. A count
// beyond the source's values leaves the rest new, so an inconsistent source cannot be read past.
void CopyValues(std::vector<CVariant>& to, const std::vector<CVariant>& from, std::size_t count) {
    // Clearing first means a zero count or an empty source gives an empty vector, even if the
    // count is larger. For example, count 3 with no source values gives no values, not 3 new ones.
    to.clear();
    if (count == 0 || from.empty())
        return;
    to.resize(count);
    // Count 5 with 3 source values: the vector is sized to 5, 3 are copied and the last 2 stay
    // default-constructed.
    std::size_t n = std::min(count, from.size());
    for (std::size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

} // namespace

CVector::CVector(const CVector& other) {
    *this = other;
}

CVector& CVector::operator=(const CVector& other) {
    if (this == &other)
        return *this;
    name = other.name;
    valueCount = other.valueCount;
    // A negative valueCount is clamped to 0 before the cast, so it cannot turn into a huge size_t;
    // -1 gives empty values.
    CopyValues(values, other.values, static_cast<std::size_t>(std::max(valueCount, 0)));
    return *this;
}

CVector::~CVector() = default;

CTestItemEntity::CTestItemEntity() : itemDate(1999, 1, 1, 0, 0, 0) {}

CTestItemEntity::CTestItemEntity(const CTestItemEntity& other) {
    *this = other;
}

CTestItemEntity& CTestItemEntity::operator=(const CTestItemEntity& other) {
    if (this == &other)
        return *this;
    name = other.name;
    text1 = other.text1;
    text2 = other.text2;
    text3 = other.text3;
    text4 = other.text4;
    number1 = other.number1;
    text5 = other.text5;
    number2 = other.number2;
    number3 = other.number3;
    text6 = other.text6;
    number4 = other.number4;
    number5 = other.number5;
    enabled = other.enabled;
    number6 = other.number6;
    // Unlike CVector, these arrays are copied at the source vector's own length.
    CopyValues(valuesA, other.valuesA, other.valuesA.size());
    CopyValues(valuesB, other.valuesB, other.valuesB.size());
    params.clear();
    params.reserve(other.params.size());
    for (const TpItemParam& p : other.params) {
        TpItemParam& copy = params.emplace_back();
        copy.linkA = p.linkA;
        copy.linkB = p.linkB;
        copy.value = p.value;
    }
    number7 = other.number7;
    flag1 = other.flag1;
    itemFormat = other.itemFormat;
    flag2 = other.flag2;
    flag3 = other.flag3;
    itemDate = other.itemDate;
    number8 = other.number8;
    // Each list is emptied before the source's list is appended, so assignment replaces the
    // contents rather than adding to them.
    for (std::size_t i = 0; i < paramLists.size(); ++i) {
        paramLists[i].RemoveAll();
        paramLists[i].AddTail(other.paramLists[i]);
    }
    return *this;
}

CTestItemEntity::~CTestItemEntity() = default;
