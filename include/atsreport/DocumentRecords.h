// Records of the test program document that cross the library's interface: a stored vector
// (CVector), a whole test item (CTestItemEntity) and the two small records a test item is built
// from (TpIndexPair, TpItemParam).
//
// Every record owns its values; copy construction and assignment are deep and give the same
// result, so a copy handed to the caller never shares storage with the library's own.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>
#include <atsreport/CVariant.h>
#include <atsreport/Export.h>

#include <array>
#include <vector>

// A pair of indexes a test item parameter or a step refers by; the library does not interpret it.
struct ATSREPORT_API TpIndexPair {
    int first = -1;
    int second = -1;

    friend bool operator==(const TpIndexPair&, const TpIndexPair&) = default;
};

// One parameter of a test item. The value carries the variable's name and data type.
struct ATSREPORT_API TpItemParam {
    TpIndexPair linkA;
    TpIndexPair linkB;
    CVariant value; // "Float" 0 with no name until read
};

// One stored vector of the document.
class ATSREPORT_API CVector {
public:
    CVector() = default;
    CVector(const CVector& other);
    CVector& operator=(const CVector& other);
    CVector(CVector&&) noexcept = default;
    CVector& operator=(CVector&&) noexcept = default;
    virtual ~CVector();

    CString name;                 // the vector's name
    int valueCount = 0;           // number of values; values.size() once read
    std::vector<CVariant> values; // the values in stored order; empty when valueCount is 0
};

using CVariantList = CList<CVariant, CVariant&>;

// One test item of the document, with the defaults of a new record.
class ATSREPORT_API CTestItemEntity {
public:
    static constexpr int kParamLists = 6;
    static constexpr unsigned char kCurrentItemFormat = 110;

    CTestItemEntity();
    CTestItemEntity(const CTestItemEntity& other);
    CTestItemEntity& operator=(const CTestItemEntity& other);
    CTestItemEntity(CTestItemEntity&&) noexcept = default;
    CTestItemEntity& operator=(CTestItemEntity&&) noexcept = default;
    virtual ~CTestItemEntity();

    CString name;                    // the test item's name
    CString text1;                   // not interpreted
    CString text2;                   // not interpreted
    CString text3;                   // not interpreted
    CString text4;                   // not interpreted
    int number1 = -1;                // not interpreted
    CString text5;                   // not interpreted
    int number2 = -1;                // not interpreted
    int number3 = 0;                 // not interpreted
    CString text6;                   // not interpreted
    int number4 = -1;                // not interpreted
    int number5 = 0;                 // not interpreted
    int enabled = 1;                 // the item runs (and becomes a test sequence) when not 0
    int number6 = 1;                 // not interpreted
    std::vector<CVariant> valuesA;   // not interpreted
    std::vector<CVariant> valuesB;   // not interpreted
    std::vector<TpItemParam> params; // the item's variables, in order
    int number7 = -1;                // not interpreted
    unsigned char flag1 = 0;         // not interpreted
    unsigned char itemFormat = kCurrentItemFormat;    // which parameter lists the file holds
    unsigned char flag2 = 0;                          // not interpreted
    unsigned char flag3 = 0;                          // not interpreted
    COleDateTime itemDate;                            // 1999-01-01 00:00:00, valid
    int number8 = 0;                                  // not interpreted
    std::array<CVariantList, kParamLists> paramLists; // one entry per parameter each, once read
};
