/*
 * Holds a CVariant: a one-byte type code, a state, a 32-bit value, a shared name, and at most one
 * heap object whose kind heldKind_ records (text, hex byte string, chart, picture or an element
 * array). Scalars and vector references live in the 32-bit value, and arrays live in one
 * ArrayBlock of element words followed by state bytes. ChangeType clears storage when the type
 * differs, and the Make* helpers and ArrayWithRoom release storage of any other kind before making
 * their own, so only the current type's storage exists. Errors go through Raise, which traces the
 * operation's text and throws the int code; SetArraySize instead traces and returns 0.
 */
#include <atsreport/CVariant.h>

#include "BaseClass/DataTypeTable.h"
#include "BaseClass/VariantError.h"

#include <atsreport/HostServices.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <new>
#include <stdexcept>

// These are active element counts shared by every load and lamp array. GetArraySize reports them
// instead of the stored element count, and SetVal fills elements 0 to count-1.
int g_activeLoadCount = 1;
int g_activeLampCount = 1;

using namespace datatype;
using variant_error::Raise;

namespace variant_error {

// Any code other than the three named ones reads as Out of Memory. The message only goes to the
// host's debug trace and nothing is thrown here.
void Trace(int code, const char* signature, int line) {
    const char* reason = code == CVARIANT_TYPE_MISMATCH  ? "Type mismatch."
                         : code == CVARIANT_INVALID_DATA ? "Invalid Data."
                         : code == CVARIANT_OVER_RANGE   ? "Over Range."
                                                         : "Out of Memory.";
    CString text;
    text.Format("%s(%d) : CVariant class Error , %s, %s\n", "BaseClass\\CVariant", line, signature,
                reason);
    GetHostServices().DebugTrace(text);
}

// The thrown object is the plain int code, so only a catch of int or a catch-all receives it, not
// a catch of std::exception.
void Raise(int code, const char* signature, int line) {
    Trace(code, signature, line);
    throw code;
}

} // namespace variant_error

namespace {

// This is the default element of a new float block or grown float array; kOneInt is the integer
// default.
constexpr std::uint32_t kOneFloat = 0x3F800000; // bits of 1.0f
constexpr std::uint32_t kOneInt = 1;
// Setting an element ANDs its state byte with this mask, so only the kept mark survives.
constexpr BYTE kKeep = CVariant::kKeptMark;

bool IsLoad(int t) {
    return IsKind(t, Kind::LoadArray);
}
bool IsLamp(int t) {
    return IsKind(t, Kind::LampArray);
}
bool IsGrowable(int t) {
    return IsKind(t, Kind::GrowableArray);
}
bool IsPlainScalar(int t) {
    return IsKind(t, Kind::Scalar);
}
// Types a CVariant can hold besides the vector references and the unnamed placeholder.
bool HasStorage(int t) {
    // Types absent from the fixed table, and name-only types, count as having no storage, so copy
    // assignment refuses them.
    const FixedType* f = FindFixedType(t);
    return f && f->kind != Kind::NameOnly;
}

// Runs an allocation; a failure becomes Out of Memory with the operation's text.
template <class F> void Allocating(const char* sig, int line, F&& f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        Raise(CVARIANT_OUT_OF_MEMORY, sig, line);
    } catch (const std::length_error&) {
        Raise(CVARIANT_OUT_OF_MEMORY, sig, line);
    }
}

} // namespace

// ---- storage ----

struct CVariant::Name::Shared {
    // This counts the Name objects pointing at this block; the last one to drop it deletes it.
    std::atomic<int> refs{1}; // values sharing this name
    CString text;
};

// Copying shares the block and adds a reference rather than copying the text.
CVariant::Name::Name(const Name& o) noexcept : shared_(o.shared_) {
    if (shared_)
        shared_->refs.fetch_add(1, std::memory_order_relaxed);
}

CVariant::Name& CVariant::Name::operator=(const Name& o) noexcept {
    // This is copy-and-swap: the old block's reference is dropped by copy's destructor, which also
    // makes self-assignment harmless.
    Name copy(o);
    std::swap(shared_, copy.shared_);
    return *this;
}

CVariant::Name& CVariant::Name::operator=(Name&& o) noexcept {
    // Swapping hands this object's old block to o, whose destructor releases it.
    std::swap(shared_, o.shared_);
    return *this;
}

// The acq_rel decrement makes every earlier use of the text by other holders visible before the
// last holder deletes it.
CVariant::Name::~Name() {
    if (shared_ && shared_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete shared_;
}

const CString& CVariant::Name::Get() const {
    // A name never set, or set empty, has no block and reads as this one static empty string.
    static const CString empty;
    return shared_ ? shared_->text : empty;
}

void CVariant::Name::Set(const CString& text) {
    // Empty text drops the block, so an unnamed value carries no allocation. A sole owner rewrites
    // its text in place, while a shared block is left to its other holders and a fresh block with
    // refs 1 takes its place.
    if (text.IsEmpty()) {
        *this = Name();
    } else if (shared_ && shared_->refs.load(std::memory_order_acquire) == 1) {
        shared_->text = text;
    } else {
        auto* fresh = new Shared;
        fresh->text = text;
        *this = Name();
        shared_ = fresh;
    }
}

// Elements, then as many state bytes as there is room for elements, in one allocation. The two
// counts differ only where the archive gave them apart.
struct CVariant::ArrayBlock {
    std::uint32_t count = 0;      // elements
    std::uint32_t stateCount = 0; // state bytes
    // States start capacity words after Elements, so any change of capacity moves the state bytes.
    // ArrayWithRoom therefore copies both parts into a new block.
    std::uint32_t capacity = 0;   // room for elements, and for state bytes
    std::uint32_t* Elements() { return reinterpret_cast<std::uint32_t*>(this + 1); }
    BYTE* States() { return reinterpret_cast<BYTE*>(Elements() + capacity); }
    const std::uint32_t* Elements() const {
        return reinterpret_cast<const std::uint32_t*>(this + 1);
    }
    const BYTE* States() const { return reinterpret_cast<const BYTE*>(Elements() + capacity); }

    static ArrayBlock* Make(std::size_t capacity) {
        // The cap keeps capacity times 5 bytes, plus the header, within 32 bits. The largest
        // allowed capacity, 536870911, needs 2684354555 bytes.
        if (capacity > std::numeric_limits<std::uint32_t>::max() / 8)
            throw std::bad_alloc();
        // The header is followed directly by the element words, then the state bytes. Nothing
        // initialises these; only the first count words and stateCount bytes are meaningful, and
        // the resize helpers fill them.
        void* raw = ::operator new(sizeof(ArrayBlock) + capacity * (sizeof(std::uint32_t) + 1));
        auto* block = new (raw) ArrayBlock;
        block->capacity = static_cast<std::uint32_t>(capacity);
        return block;
    }
    // This matches the ::operator new in Make, and ArrayBlock's members are all trivial, so no
    // destructor call is needed.
    static void Release(ArrayBlock* block) noexcept { ::operator delete(block); }
};
static_assert(sizeof(CVariant) <= 32, "a value stays small: documents hold millions");

// held_ is cast back by heldKind_, so each object is deleted as the type it was created with.
// Afterwards the value holds nothing.
void CVariant::ReleaseHeld() noexcept {
    switch (heldKind_) {
    case Held::None:
        break;
    case Held::Text:
        delete static_cast<CString*>(held_);
        break;
    case Held::Hex:
        delete static_cast<CHexByteString*>(held_);
        break;
    case Held::Chart:
        delete static_cast<CDsoChart*>(held_);
        break;
    case Held::Picture:
        delete static_cast<CDsoPicture*>(held_);
        break;
    case Held::Array:
        ArrayBlock::Release(static_cast<ArrayBlock*>(held_));
        break;
    }
    held_ = nullptr;
    heldKind_ = Held::None;
}

// An existing text is returned as it is, for the caller to assign over. Storage of any other kind
// is dropped and an empty CString made; MakeHex, MakeChart and MakePicture follow the same
// pattern.
CString& CVariant::MakeText() {
    if (heldKind_ != Held::Text)
        ReleaseHeld();
    if (!held_) {
        held_ = new CString();
        heldKind_ = Held::Text;
    }
    return *static_cast<CString*>(held_);
}

CHexByteString& CVariant::MakeHex() {
    if (heldKind_ != Held::Hex)
        ReleaseHeld();
    if (!held_) {
        held_ = new CHexByteString();
        heldKind_ = Held::Hex;
    }
    return *static_cast<CHexByteString*>(held_);
}

CDsoChart& CVariant::MakeChart() {
    if (heldKind_ != Held::Chart)
        ReleaseHeld();
    if (!held_) {
        held_ = new CDsoChart();
        heldKind_ = Held::Chart;
    }
    return *static_cast<CDsoChart*>(held_);
}

CDsoPicture& CVariant::MakePicture() {
    if (heldKind_ != Held::Picture)
        ReleaseHeld();
    if (!held_) {
        held_ = new CDsoPicture();
        heldKind_ = Held::Picture;
    }
    return *static_cast<CDsoPicture*>(held_);
}

// This returns null when the value holds anything but an array, so every caller tests it before
// reading counts.
CVariant::ArrayBlock* CVariant::Array() const {
    return heldKind_ == Held::Array ? static_cast<ArrayBlock*>(held_) : nullptr;
}

// Any non-array storage is dropped first. A block already large enough is returned with its
// contents untouched.
CVariant::ArrayBlock& CVariant::ArrayWithRoom(std::size_t n) {
    if (heldKind_ != Held::Array)
        ReleaseHeld();
    ArrayBlock* old = Array();
    if (old && old->capacity >= n)
        return *old;
    // Growing by one element at a time must not copy the whole array each time.
    std::size_t room = n;
    // For example, capacity 10 and n 11 give room max(11, 10 + 5) = 15. No block, or an empty one,
    // gives exactly n.
    if (old && old->capacity > 0)
        room = std::max<std::size_t>(n, old->capacity + old->capacity / 2);
    ArrayBlock* fresh = ArrayBlock::Make(room);
    if (old) {
        fresh->count = old->count;
        fresh->stateCount = old->stateCount;
        // Each part is copied by its own count, since the state bytes sit at a new offset in the
        // new block.
        std::copy_n(old->Elements(), old->count, fresh->Elements());
        std::copy_n(old->States(), old->stateCount, fresh->States());
        ArrayBlock::Release(old);
    }
    held_ = fresh;
    heldKind_ = Held::Array;
    return *fresh;
}

// Shrinking only lowers count; the words past it stay in the block but are no longer read. Growth
// fills the new words with fill, and the returned pointer lets the caller write the first n words.
std::uint32_t* CVariant::ResizeElements(std::size_t n, std::uint32_t fill) {
    ArrayBlock& a = ArrayWithRoom(n);
    if (n > a.count)
        std::fill(a.Elements() + a.count, a.Elements() + n, fill);
    a.count = static_cast<std::uint32_t>(n);
    return a.Elements();
}

// This resizes the state bytes in the same way: new bytes are 0 and the element count is
// untouched.
BYTE* CVariant::ResizeStates(std::size_t n) {
    ArrayBlock& a = ArrayWithRoom(n);
    if (n > a.stateCount)
        std::fill(a.States() + a.stateCount, a.States() + n, BYTE{0});
    a.stateCount = static_cast<std::uint32_t>(n);
    return a.States();
}

// ---- the value ----

CVariant::CVariant() = default;
CVariant::~CVariant() {
    ReleaseHeld();
}

CVariant::CVariant(const CVariant& b) : CVariant() {
    *this = b;
}

CVariant::CVariant(CVariant&& b) noexcept : CVariant() {
    *this = std::move(b);
}

// b is left with type 0, an empty name, no storage, and value and state 0.
CVariant& CVariant::operator=(CVariant&& b) noexcept {
    if (this == &b)
        return *this;
    ReleaseHeld();
    name_ = std::move(b.name_);
    type_ = b.type_;
    state_ = b.state_;
    value_ = b.value_;
    held_ = b.held_;
    heldKind_ = b.heldKind_;
    b.held_ = nullptr;
    b.heldKind_ = Held::None;
    b.name_ = Name();
    b.type_ = 0;
    b.ClearValue();
    return *this;
}

void CVariant::SetName(const CString& name) {
    name_.Set(name);
}

const CString& CVariant::GetName() const {
    return name_.Get();
}

// Each getter returns null unless the held object is of its own kind, so a type whose storage was
// never made reads as absent.
const CString* CVariant::GetString() const {
    return heldKind_ == Held::Text ? static_cast<const CString*>(held_) : nullptr;
}
const CHexByteString* CVariant::GetHexString() const {
    return heldKind_ == Held::Hex ? static_cast<const CHexByteString*>(held_) : nullptr;
}
const CDsoChart* CVariant::GetChart() const {
    return heldKind_ == Held::Chart ? static_cast<const CDsoChart*>(held_) : nullptr;
}
const CDsoPicture* CVariant::GetPicture() const {
    return heldKind_ == Held::Picture ? static_cast<const CDsoPicture*>(held_) : nullptr;
}

int CVariant::GetElementCount() const {
    const ArrayBlock* a = Array();
    return a ? static_cast<int>(a->count) : 0;
}

int CVariant::GetStateCount() const {
    const ArrayBlock* a = Array();
    return a ? static_cast<int>(a->stateCount) : 0;
}

int CVariant::IsVectorType() const {
    return datatype::IsVectorType(type_) ? 1 : 0;
}

float CVariant::GetFloat() const {
    return std::bit_cast<float>(value_);
}

// The index is checked against the element count only; GetStateAt checks against stateCount, since
// the two counts may differ.
std::uint32_t CVariant::GetRawAt(int i) const {
    if (i < 0 || i >= GetElementCount())
        throw std::out_of_range("CVariant element index");
    return Array()->Elements()[i];
}

float CVariant::GetFloatAt(int i) const {
    return std::bit_cast<float>(GetRawAt(i));
}

BYTE CVariant::GetStateAt(int i) const {
    if (i < 0 || i >= GetStateCount())
        throw std::out_of_range("CVariant state index");
    return Array()->States()[i];
}

void CVariant::ClearValue() {
    // Only the current type's storage is ever present, so releasing all of it is releasing
    // that type's storage.
    state_ = 0;
    value_ = 0;
    ReleaseHeld();
}

// The same type keeps value, state and storage, so the setters that call this update in place.
void CVariant::ChangeType(int type) {
    if (type != type_)
        ClearValue();
    type_ = static_cast<BYTE>(type);
}

void CVariant::SetDateTimeSpan(std::int32_t v) {
    ChangeType(kDateTimeSpan);
    value_ = static_cast<std::uint32_t>(v);
}

// For example, a load array with any elements and g_activeLoadCount 4 gives 4, however many
// elements it stores. An empty array gives 0, and any non-array type gives -1.
int CVariant::GetArraySize() const {
    if (IsLoad(type_))
        return GetElementCount() == 0 ? 0 : g_activeLoadCount;
    if (IsLamp(type_))
        return GetElementCount() == 0 ? 0 : g_activeLampCount;
    if (IsGrowable(type_))
        return GetElementCount();
    return -1;
}

// This returns 1 on success and 0 on refusal, tracing without throwing. ChangeType runs first, so
// even a refused call leaves the value with the requested type, cleared if the type differed.
int CVariant::SetArraySize(int type, int nSize) {
    static constexpr const char* kSig = "SetArraySize(type, nSize)";
    ChangeType(type);
    if (!IsGrowable(type)) {
        variant_error::Trace(CVARIANT_TYPE_MISMATCH, kSig, __LINE__);
        return 0;
    }
    if (nSize < 0) { // no array has a negative length; refuse it as the type check does
        variant_error::Trace(CVARIANT_OVER_RANGE, kSig, __LINE__);
        return 0;
    }
    // Size 0 drops the array entirely, so both counts then read 0.
    if (nSize == 0) {
        ReleaseHeld();
        return 1;
    }
    try {
        // State bytes are reset from the value array's old length, not the state array's: the
        // archive may have given more state bytes than elements.
        const std::size_t old = static_cast<std::size_t>(GetElementCount());
        const auto n = static_cast<std::size_t>(nSize);
        ResizeElements(n, 0);
        BYTE* states = ResizeStates(n);
        // For example, 3 elements with 5 state bytes, grown to 6: ResizeStates zeroes byte 5 only,
        // and this fill zeroes bytes 3 and 4 as well.
        if (old < n)
            std::fill(states + old, states + n, BYTE{0});
    } catch (const std::bad_alloc&) {
        variant_error::Trace(CVARIANT_OUT_OF_MEMORY, kSig, __LINE__);
        return 0;
    }
    return 1;
}

CVariant& CVariant::operator=(const CVariant& b) {
    if (this == &b) {
        // Copying onto itself must still check what a copy checks; copy from a snapshot.
        CVariant snapshot;
        // CopyFrom branches on b's type, not the snapshot's, so the snapshot gets b's storage
        // while its own type is still 0. The assignment below then runs the full checks against a
        // distinct object.
        snapshot.CopyFrom(b);
        snapshot.name_ = b.name_;
        snapshot.type_ = b.type_;
        return *this = snapshot;
    }
    // Storage is kept only when the types match, so CopyFrom finds either nothing or storage of
    // its own kind.
    if (b.type_ != type_)
        ClearValue();
    type_ = b.type_;
    name_ = b.name_;
    if (datatype::IsVectorType(type_)) {
        auto v = static_cast<std::int32_t>(b.value_);
        // A vector reference must lie in -1..500. Otherwise Invalid Data is raised, by which point
        // the type and name have already been taken from b.
        if (v < -1 || v > 500)
            Raise(CVARIANT_INVALID_DATA, "operator=", __LINE__);
        value_ = b.value_;
        state_ = b.state_;
        return *this;
    }
    // A placeholder stores no value, only b's state.
    if (type_ == kPlaceholder) {
        value_ = 0;
        state_ = b.state_;
        return *this;
    }
    if (!HasStorage(type_))
        Raise(CVARIANT_TYPE_MISMATCH, "operator=(b)", __LINE__);
    // Allocation failures inside CopyFrom become Out of Memory with this operation's text.
    Allocating("operator=(b)", __LINE__, [&] { CopyFrom(b); });
    return *this;
}

// The storage part of a copy, for a type this value already has. A source without storage of
// its kind gives a target without it (or an empty text, byte string or record where the copy
// always makes one), never a read of storage that is not there.
void CVariant::CopyFrom(const CVariant& b) {
    const int t = b.type_;
    if (IsPlainScalar(t) || datatype::IsVectorType(t) || t == kPlaceholder) {
        value_ = b.value_;
        state_ = b.state_;
    } else if (t == kString) {
        const CString* from = b.GetString();
        MakeText() = from ? *from : CString();
        state_ = b.state_;
    } else if (t == kHexString) {
        CHexByteString& hex = MakeHex();
        if (const CHexByteString* from = b.GetHexString())
            hex.Assign(*from);
        else
            hex.Clear();
        state_ = b.state_;
    } else if (IsLoad(t) || IsLamp(t) || IsGrowable(t)) {
        const ArrayBlock* from = b.Array();
        const std::size_t n = from ? from->count : 0;
        // A growable array gets one state byte per element (the archive may have given fewer:
        // the missing ones read as 0); a fixed block is copied as it is.
        const std::size_t states = IsGrowable(t) ? n : from ? from->stateCount : 0;
        // from is null only when both counts are 0. This return therefore keeps the copies below
        // from reading through a null pointer.
        if (n == 0 && states == 0) {
            ReleaseHeld();
            return;
        }
        ArrayBlock& a = ArrayWithRoom(std::max(n, states));
        // Zeroing the counts makes both resizes fill their whole range afresh, so nothing of the
        // target's previous array survives.
        a.count = a.stateCount = 0;
        std::copy_n(from->Elements(), n, ResizeElements(n, 0));
        BYTE* to = ResizeStates(states);
        // For example, a growable array with 4 elements and 2 source state bytes copies 2 bytes;
        // bytes 2 and 3 stay 0 from ResizeStates.
        std::copy_n(from->States(), std::min<std::size_t>(states, from->stateCount), to);
    } else if (t == kDsoChart) {
        const CDsoChart* from = b.GetChart();
        MakeChart() = from ? *from : CDsoChart();
    } else if (t == kDsoPicture) {
        const CDsoPicture* from = b.GetPicture();
        MakePicture() = from ? *from : CDsoPicture();
    }
}

// Only the state changes here; the scalar's value is kept.
void CVariant::SetDontCare() {
    if (!IsPlainScalar(type_))
        Raise(CVARIANT_TYPE_MISMATCH, "SetDontCare()", __LINE__);
    state_ = kDontCare;
}

void CVariant::SetDontCare(int nIdx) {
    static constexpr const char* kSig = "SetDontCare(nIdx)";
    if (IsLoad(type_) || IsLamp(type_)) {
        // For a fixed array the index must lie below the block capacity. The blocks are created
        // with default elements if missing, and the element at nIdx keeps its value.
        int capacity = IsLoad(type_) ? kLoadCapacity : kLampCapacity;
        if (nIdx < 0 || nIdx >= capacity)
            Raise(CVARIANT_OVER_RANGE, kSig, __LINE__);
        bool isFloat = HasFloatElements(type_);
        MakeFixedBlocks(static_cast<std::size_t>(capacity), isFloat ? kOneFloat : kOneInt,
                        "SetDontCare(nIDx)", __LINE__);
    } else if (IsGrowable(type_)) {
        // For example, nIdx 4 on an empty integer array grows it to 5 elements of 1, then sets
        // element 4 to 0 with state kDontCare. The int64 keeps nIdx + 1 from overflowing at
        // INT_MAX.
        if (nIdx < 0)
            Raise(CVARIANT_OVER_RANGE, kSig, __LINE__);
        GrowTo(std::int64_t{nIdx} + 1, HasFloatElements(type_) ? kOneFloat : kOneInt, kSig,
               __LINE__);
        Array()->Elements()[nIdx] = 0; // 0 and 0.0f have the same bits
    } else {
        Raise(CVARIANT_TYPE_MISMATCH, kSig, __LINE__);
    }
    // This is reached only once the block holds at least nIdx + 1 state bytes.
    Array()->States()[nIdx] = kDontCare;
}

// Creates missing fixed blocks: n elements of `fill`, n zero state bytes.
void CVariant::MakeFixedBlocks(std::size_t n, std::uint32_t fill, const char* sig, int line) {
    Allocating(sig, line, [&] {
        ArrayBlock& a = ArrayWithRoom(n);
        // A block already of n elements is kept as it is. A block of any other length is refilled
        // entirely, dropping its values, and the same holds for the state bytes.
        if (a.count != n) {
            std::fill_n(a.Elements(), n, fill);
            a.count = static_cast<std::uint32_t>(n);
        }
        if (a.stateCount != n) {
            std::fill_n(a.States(), n, BYTE{0});
            a.stateCount = static_cast<std::uint32_t>(n);
        }
    });
}

// Grows (never shrinks) a growable array and its state array to `needed` elements; new
// elements are `fill`, new state bytes 0.
void CVariant::GrowTo(std::int64_t needed, std::uint32_t fill, const char* sig, int line) {
    // needed of 0 or less, as with a negative index plus one, does nothing and leaves the index
    // check to the caller.
    if (needed <= 0)
        return;
    Allocating(sig, line, [&] {
        // Sizes above INT32_MAX become Out of Memory, since the counts are read back as int.
        if (needed > std::numeric_limits<std::int32_t>::max())
            throw std::bad_alloc();
        auto n = static_cast<std::size_t>(needed);
        // Elements and states grow separately because their counts can differ, and a longer part
        // is never cut.
        if (static_cast<std::size_t>(GetElementCount()) < n)
            ResizeElements(n, fill);
        if (static_cast<std::size_t>(GetStateCount()) < n)
            ResizeStates(n);
    });
}

// There is no bounds or storage check here: callers make the block and check the index first.
// Keeping only the kept mark means a new value drops an earlier don't-care.
void CVariant::SetElement(std::size_t i, std::uint32_t bits) {
    ArrayBlock* a = Array();
    a->Elements()[i] = bits;
    a->States()[i] &= kKeep;
}
