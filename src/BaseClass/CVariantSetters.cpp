// The setters that give a CVariant a value of a requested type from an integer.
#include <atsreport/CVariant.h>

#include "BaseClass/DataTypeTable.h"
#include "BaseClass/VariantError.h"

#include <bit>
#include <new>

using namespace datatype;
using variant_error::Raise;

namespace {

// These are the bits of 1.0f, the default float element of a new fixed block or grown array;
// kOneInt is the integer default.
constexpr std::uint32_t kOneFloat = 0x3F800000; // bits of 1.0f
constexpr std::uint32_t kOneInt = 1;

std::uint32_t FloatBits(int n) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(n));
}
std::uint32_t IntBits(int n) {
    return static_cast<std::uint32_t>(n);
}
// For example, n 3 gives 0x40400000 (3.0f) for a float element and 3 for an integer one.
std::uint32_t Bits(int n, bool isFloat) {
    return isFloat ? FloatBits(n) : IntBits(n);
}

// The fixed blocks by capacity and element kind.
enum Block { kNoBlock, kLoadFloatBlock, kLoadIntBlock, kLampFloatBlock, kLampIntBlock };

// Types that are neither load nor lamp arrays give kNoBlock, which FixedRange never accepts as a
// block.
int BlockOf(int t) {
    if (IsKind(t, Kind::LoadArray))
        return HasFloatElements(t) ? kLoadFloatBlock : kLoadIntBlock;
    if (IsKind(t, Kind::LampArray))
        return HasFloatElements(t) ? kLampFloatBlock : kLampIntBlock;
    return kNoBlock;
}

// These are the operation texts that Raise and Trace report for each range setter.
constexpr const char* kLAFloat = "SetValToLAFloat(xSrc,dtSrc,nIStart,nIEnd)";
constexpr const char* kLAInt = "SetValToLAInt(xSrc,dtSrc,nIStart,nIEnd)";
constexpr const char* kTAFloat = "SetValToTAFloat(xSrc,dtSrc,nIStart,nIEnd)";
constexpr const char* kTAInt = "SetValToTAInt(xSrc,dtSrc,nIStart,nIEnd)";
constexpr const char* kLampFloat = "SetValToLampAFloat(xSrc,dtSrc,nIStart,nIEnd)";
constexpr const char* kLampInt = "SetValToLampAInt(xSrc,dtSrc,nIStart,nIEnd)";

} // namespace

void CVariant::SetVal(int type, int nVal) {
    static constexpr const char* kSig = "SetVal(type,nVal)";
    ChangeType(type);
    // A vector reference must lie in -1..500, the same range copy assignment enforces.
    if (datatype::IsVectorType(type)) {
        if (nVal < -1 || nVal > 500)
            Raise(CVARIANT_INVALID_DATA, kSig, __LINE__);
        value_ = IntBits(nVal); // the state byte of a vector reference is left alone
        return;
    }
    switch (type) {
    case kFloat:
    case kFloatPercent:
        value_ = FloatBits(nVal);
        state_ &= kKeptMark;
        return;
    case kInteger:
    case kShort: // held in 32 bits: values outside 16 bits stay as they are
        value_ = IntBits(nVal);
        state_ &= kKeptMark;
        return;
    case kByte:
        // For example, 300 keeps its low byte, 44, and -1 becomes 255.
        value_ = IntBits(nVal) & 0xFF;
        state_ &= kKeptMark;
        return;
    case kString:
    // For example, -5 gives the text "-5". For a hex string that text goes to SetFromHexText, and
    // a nonzero result from it leaves no bytes.
    case kHexString: {
        CString text;
        text.Format("%d", nVal);
        if (type == kString)
            SetValToCString(text, type);
        else
            SetValToHexString(text, type);
        return;
    }
    case kPlaceholder:
        value_ = 0;
        state_ = 0;
        return;
    case kFloatLoad:
    case kFloatPercentLoad:
    case kIntegerLoad:
    case kFloatLamp:
    case kFloatPercentLamp:
    case kIntegerLamp: {
        bool load = type == kFloatLoad || type == kFloatPercentLoad || type == kIntegerLoad;
        // c must lie in 0..capacity-1, and elements 0..c-1 are then set. For example, c 3 sets
        // elements 0, 1 and 2.
        int c = load ? g_activeLoadCount : g_activeLampCount;
        int capacity = load ? kLoadCapacity : kLampCapacity;
        if (c < 0 || c > capacity - 1)
            Raise(CVARIANT_OVER_RANGE, kSig, __LINE__);
        // An active count of 0 gives the range (0, -1): element 0 alone.
        if (type == kIntegerLoad)
            SetValToLAInt(nVal, type, 0, c - 1);
        else if (load)
            SetValToLAFloat(nVal, type, 0, c - 1);
        else if (type == kIntegerLamp)
            SetValToLampAInt(nVal, type, 0, c - 1);
        else
            SetValToLampAFloat(nVal, type, 0, c - 1);
        return;
    }
    default:
        Raise(CVARIANT_TYPE_MISMATCH, kSig, __LINE__);
    }
}

// This sets one element. ChangeType keeps an existing array of the same type, so the other
// elements survive.
void CVariant::SetAVal(int type, int nVal, int nIdx) {
    static constexpr const char* kRange = "SeAtVal(type,nVal,nIdx)";
    ChangeType(type);
    switch (type) {
    case kFloatLoad:
    case kFloatPercentLoad:
    case kIntegerLoad: {
        if (nIdx < 0 || nIdx >= kLoadCapacity)
            Raise(CVARIANT_OVER_RANGE, kRange, __LINE__);
        bool isFloat = HasFloatElements(type);
        // The block is created with default elements on first use; SetElement then overwrites only
        // nIdx.
        MakeFixedBlocks(kLoadCapacity, isFloat ? kOneFloat : kOneInt, isFloat ? kLAFloat : kLAInt,
                        __LINE__);
        SetElement(static_cast<std::size_t>(nIdx), Bits(nVal, isFloat));
        return;
    }
    case kFloatLamp:
    case kFloatPercentLamp:
        if (nIdx < 0 || nIdx >= kLampCapacity)
            Raise(CVARIANT_OVER_RANGE, kRange, __LINE__);
        MakeFixedBlocks(kLampCapacity, kOneFloat, kLampFloat, __LINE__);
        SetElement(static_cast<std::size_t>(nIdx), FloatBits(nVal));
        return;
    case kIntegerLamp:
        if (nIdx < 0 || nIdx >= kLampCapacity)
            Raise(CVARIANT_OVER_RANGE, kRange, __LINE__);
        // nIEnd -1 asks the range setter for the single element nIdx.
        SetValToLampAInt(nVal, type, nIdx, -1);
        return;
    case kFloatArray:
    case kIntegerArray:
        // Negative indexes are refused here, and GrowableRange grows the array to nIdx + 1
        // elements.
        if (nIdx < 0)
            Raise(CVARIANT_OVER_RANGE, kRange, __LINE__);
        if (type == kFloatArray)
            SetValToTAFloat(nVal, type, nIdx, -1);
        else
            SetValToTAInt(nVal, type, nIdx, -1);
        return;
    default:
        Raise(CVARIANT_TYPE_MISMATCH, "SetAVal(type,nVal,nIdx)", __LINE__);
    }
}

// The six range setters share FixedRange and GrowableRange, each passing its own block or type and
// its operation text.
void CVariant::SetValToLAFloat(int xSrc, int dtSrc, int nIStart, int nIEnd) {
    FixedRange(xSrc, dtSrc, nIStart, nIEnd, kLoadFloatBlock, kLAFloat);
}
void CVariant::SetValToLAInt(int xSrc, int dtSrc, int nIStart, int nIEnd) {
    FixedRange(xSrc, dtSrc, nIStart, nIEnd, kLoadIntBlock, kLAInt);
}
void CVariant::SetValToLampAFloat(int xSrc, int dtSrc, int nIStart, int nIEnd) {
    FixedRange(xSrc, dtSrc, nIStart, nIEnd, kLampFloatBlock, kLampFloat);
}
void CVariant::SetValToLampAInt(int xSrc, int dtSrc, int nIStart, int nIEnd) {
    FixedRange(xSrc, dtSrc, nIStart, nIEnd, kLampIntBlock, kLampInt);
}
void CVariant::SetValToTAFloat(int xSrc, int dtSrc, int nIStart, int nIEnd) {
    GrowableRange(xSrc, dtSrc, nIStart, nIEnd, kFloatArray, kTAFloat);
}
void CVariant::SetValToTAInt(int xSrc, int dtSrc, int nIStart, int nIEnd) {
    GrowableRange(xSrc, dtSrc, nIStart, nIEnd, kIntegerArray, kTAInt);
}

// A fixed-block range setter. dtSrc must name a type whose block this setter fills: anything
// else would leave a type whose storage is not what it holds.
void CVariant::FixedRange(int xSrc, int dtSrc, int nIStart, int nIEnd, int blockKind,
                          const char* sig) {
    if (BlockOf(dtSrc) != blockKind)
        Raise(CVARIANT_TYPE_MISMATCH, sig, __LINE__);
    // Storage of another kind (a text, an integer block for a float setter) is never taken
    // for this block.
    if (BlockOf(type_) != blockKind)
        ClearValue();
    bool load = blockKind == kLoadFloatBlock || blockKind == kLoadIntBlock;
    bool isFloat = blockKind == kLoadFloatBlock || blockKind == kLampFloatBlock;
    int capacity = load ? kLoadCapacity : kLampCapacity;
    MakeFixedBlocks(static_cast<std::size_t>(capacity), isFloat ? kOneFloat : kOneInt, sig,
                    __LINE__);
    type_ = static_cast<BYTE>(dtSrc);
    // An empty range, with nIStart above a non-negative nIEnd, returns once the blocks exist and
    // the type is set. An nIEnd below 0 means the single element nIStart.
    if (nIEnd >= 0 && nIStart > nIEnd)
        return;
    int last = nIEnd < 0 ? nIStart : nIEnd;
    // For example, a lamp block with nIStart 2 and nIEnd -1 sets element 2 only. nIStart 0 with
    // nIEnd equal to the capacity raises Over Range before any element is set.
    if (nIStart < 0 || last >= capacity)
        Raise(CVARIANT_OVER_RANGE, sig, __LINE__);
    for (int i = nIStart; i <= last; ++i)
        SetElement(static_cast<std::size_t>(i), Bits(xSrc, isFloat));
}

void CVariant::GrowableRange(int xSrc, int dtSrc, int nIStart, int nIEnd, int ownType,
                             const char* sig) {
    if (dtSrc != ownType)
        Raise(CVARIANT_TYPE_MISMATCH, sig, __LINE__);
    if (type_ != ownType)
        ClearValue();
    bool isFloat = HasFloatElements(ownType);
    // Growth happens before the index check. nIStart -1 with nIEnd -1 gives needed 0, so there is
    // no growth, then Over Range. nIStart 5 with nIEnd 2 grows the array to 3 elements, then
    // returns as an empty range.
    std::int64_t needed = std::int64_t{nIEnd < 0 ? nIStart : nIEnd} + 1;
    GrowTo(needed, isFloat ? kOneFloat : kOneInt, sig, __LINE__);
    type_ = static_cast<BYTE>(dtSrc);
    if (nIEnd >= 0 && nIStart > nIEnd)
        return;
    if (nIStart < 0)
        Raise(CVARIANT_OVER_RANGE, sig, __LINE__);
    int last = nIEnd < 0 ? nIStart : nIEnd;
    for (int i = nIStart; i <= last; ++i)
        SetElement(static_cast<std::size_t>(i), Bits(xSrc, isFloat));
}

void CVariant::SetValToCString(const CString& strSrc, int dtSrc) {
    static constexpr const char* kSig = "SetValToCString(strSrc,dtSrc)";
    if (dtSrc != kString)
        Raise(CVARIANT_TYPE_MISMATCH, kSig, __LINE__);
    ChangeType(kString);
    try {
        // MakeText reuses an existing text of this value, which this assignment replaces.
        MakeText() = strSrc;
    } catch (const std::bad_alloc&) {
        Raise(CVARIANT_OUT_OF_MEMORY, kSig, __LINE__);
    }
    // Only the kept mark of the state survives a new text, as with the scalar setters.
    state_ &= kKeptMark;
}

void CVariant::SetValToHexString(const CString& strSrc, int dtSrc) {
    static constexpr const char* kSig = "SetValToHexString(strSrc,dtSrc)";
    if (dtSrc != kHexString)
        Raise(CVARIANT_TYPE_MISMATCH, kSig, __LINE__);
    ChangeType(kHexString);
    try {
        // A nonzero result from SetFromHexText is treated as a refusal and leaves an empty byte
        // string.
        CHexByteString& hex = MakeHex();
        if (hex.SetFromHexText(strSrc) != 0)
            hex.Clear(); // a negative number's text: no bytes
    } catch (const std::bad_alloc&) {
        Raise(CVARIANT_OUT_OF_MEMORY, kSig, __LINE__);
    }
    state_ &= kKeptMark;
}
