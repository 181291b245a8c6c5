// CVariant: one named, typed value of a test program (a test item variable, a vector value).
//
// The data type index (see DataTypes.h) decides the storage: a 4-byte scalar, a text, a byte
// string, a fixed block of 32 per-load or 64 per-lamp elements, a growable array, or a chart or
// picture record. Every scalar and every element carries a state byte; 0x10 marks it don't care.
//
// Errors: an operation that cannot handle a type, value, index or allocation first writes one
// line to the host's debug trace ("BaseClass\CVariant(<line>) : CVariant class Error ,
// <operation>, Type mismatch.\n" and likewise "Invalid Data.", "Over Range.", "Out of Memory.")
// and then throws an int: CVARIANT_TYPE_MISMATCH, CVARIANT_INVALID_DATA, CVARIANT_OVER_RANGE or
// CVARIANT_OUT_OF_MEMORY. SetArraySize alone returns 0 instead of throwing. What was done before
// the failing check (a type change, which clears the old value; a new name) stays done.
//
// The accessors after the setters are read-only views for callers; pick them by GetType.
#pragma once

#include <atsreport/CString.h>
#include <atsreport/Export.h>
#include <atsreport/ValueRecords.h>

#include <cstdint>
#include <memory>
#include <vector>

enum : int {
    CVARIANT_TYPE_MISMATCH = 202,
    CVARIANT_INVALID_DATA = 204,
    CVARIANT_OVER_RANGE = 205,
    CVARIANT_OUT_OF_MEMORY = 206,
};

// The active lengths of per-load and per-lamp arrays (0 to 31 and 0 to 63; 1 at load). The
// blocks always hold 32 and 64 elements; these say how many of them count.
ATSREPORT_API extern int g_activeLoadCount;
ATSREPORT_API extern int g_activeLampCount;

class ArchiveReader;

class ATSREPORT_API CVariant {
public:
    static constexpr BYTE kDontCare = 0x10; // state bit: value or element is don't care
    static constexpr BYTE kKeptMark = 0x01; // state bit the value setters keep

    CVariant();
    virtual ~CVariant();
    CVariant(const CVariant& b);
    CVariant& operator=(const CVariant& b);
    // Moving hands the storage over as it is, without the checks of a copy, so containers can
    // relocate values that a copy would refuse. The source is left a new, empty value.
    CVariant(CVariant&& b) noexcept;
    CVariant& operator=(CVariant&& b) noexcept;

    int GetType() const { return type_; }
    void SetName(const CString& name);
    const CString& GetName() const;
    int IsVectorType() const;
    // Active elements: the active load or lamp count for a fixed array that has storage, the
    // length of a growable array, 0 for an array without storage, -1 for every other type.
    int GetArraySize() const;
    // Makes the value a growable array of nSize elements (new elements 0). Returns 1, or 0 when
    // `type` is not a growable array type (the type change stays) or nSize is negative.
    int SetArraySize(int type, int nSize);
    void ClearValue();
    void SetDateTimeSpan(std::int32_t v);
    void SetDontCare();
    void SetDontCare(int nIdx);

    void SetVal(int type, int nVal);
    void SetAVal(int type, int nVal, int nIdx);
    // Range setters: elements nIStart..nIEnd inclusive; only nIStart when nIEnd < 0; none when
    // nIStart > nIEnd >= 0. dtSrc must be a type of the setter's own kind.
    void SetValToLAFloat(int xSrc, int dtSrc, int nIStart, int nIEnd);
    void SetValToLAInt(int xSrc, int dtSrc, int nIStart, int nIEnd);
    void SetValToTAFloat(int xSrc, int dtSrc, int nIStart, int nIEnd);
    void SetValToTAInt(int xSrc, int dtSrc, int nIStart, int nIEnd);
    void SetValToLampAFloat(int xSrc, int dtSrc, int nIStart, int nIEnd);
    void SetValToLampAInt(int xSrc, int dtSrc, int nIStart, int nIEnd);
    void SetValToCString(const CString& strSrc, int dtSrc);
    void SetValToHexString(const CString& strSrc, int dtSrc);

    // The state byte of a scalar kind (0 for arrays).
    BYTE GetState() const { return state_; }
    // The 4-byte scalar as stored: bits of a float for "Float" and "Float(%)", else an integer
    // (a "Byte" holds 0..255). 0 for kinds stored elsewhere.
    std::uint32_t GetRawValue() const { return value_; }
    float GetFloat() const;
    std::int32_t GetInt() const { return static_cast<std::int32_t>(value_); }
    // Owned records; null when the value has none.
    const CString* GetString() const;
    const CHexByteString* GetHexString() const;
    const CDsoChart* GetChart() const;
    const CDsoPicture* GetPicture() const;
    // Array storage: 32 or 64 for a fixed block that exists, a growable array's length, else 0.
    // The element accessors throw std::out_of_range outside the stored elements.
    int GetElementCount() const;
    int GetStateCount() const;
    std::uint32_t GetRawAt(int i) const;
    float GetFloatAt(int i) const;
    std::int32_t GetIntAt(int i) const { return static_cast<std::int32_t>(GetRawAt(i)); }
    BYTE GetStateAt(int i) const;

private:
    friend ArchiveReader& operator>>(ArchiveReader& ar, CVariant& v);

    // A value is kept small (no heap block for a scalar) because documents hold millions:
    // the name is shared by copies, and at most one owned block holds what the type stores.
    class Name {
    public:
        Name() = default;
        Name(const Name& o) noexcept;
        Name& operator=(const Name& o) noexcept;
        Name(Name&& o) noexcept : shared_(o.shared_) { o.shared_ = nullptr; }
        Name& operator=(Name&& o) noexcept;
        ~Name();
        const CString& Get() const;
        void Set(const CString& text);

    private:
        struct Shared;
        Shared* shared_ = nullptr; // null for ""; never changed while another value shares it
    };
    // What the owned block is.
    enum class Held : BYTE { None, Text, Hex, Chart, Picture, Array };
    struct ArrayBlock;

    void CopyFrom(const CVariant& b);
    void ChangeType(int type);
    void MakeFixedBlocks(std::size_t n, std::uint32_t fill, const char* sig, int line);
    void GrowTo(std::int64_t needed, std::uint32_t fill, const char* sig, int line);
    void SetElement(std::size_t i, std::uint32_t bits);
    // blockKind: which fixed block the setter fills (internal numbering).
    void FixedRange(int xSrc, int dtSrc, int nIStart, int nIEnd, int blockKind, const char* sig);
    void GrowableRange(int xSrc, int dtSrc, int nIStart, int nIEnd, int ownType, const char* sig);

    // The owned block. Each Make* releases a block of another kind first.
    CString& MakeText();
    CHexByteString& MakeHex();
    CDsoChart& MakeChart();
    CDsoPicture& MakePicture();
    ArrayBlock* Array() const;
    // The array block with room for at least n elements and n state bytes; counts unchanged.
    ArrayBlock& ArrayWithRoom(std::size_t n);
    // Sets the element count to n: kept elements stay, new ones are `fill`.
    std::uint32_t* ResizeElements(std::size_t n, std::uint32_t fill);
    // Sets the state count to n: kept bytes stay, new ones are 0.
    BYTE* ResizeStates(std::size_t n);
    void ReleaseHeld() noexcept;

    Name name_;               // the variable's name
    void* held_ = nullptr;    // owned storage of the kind heldKind_ says; null when none
    std::uint32_t value_ = 0; // 4-byte scalar (float bits or integer)
    BYTE type_ = 0;           // data type index
    BYTE state_ = 0;          // state byte of scalar kinds
    Held heldKind_ = Held::None;
};
