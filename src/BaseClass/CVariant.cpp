#include <atsreport/CVariant.h>

#include "BaseClass/DataTypeTable.h"
#include "BaseClass/VariantError.h"

#include <atsreport/HostServices.h>

#include <bit>
#include <new>
#include <stdexcept>

int g_activeLoadCount = 1;
int g_activeLampCount = 1;

using namespace datatype;
using variant_error::Raise;

namespace variant_error {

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

void Raise(int code, const char* signature, int line) {
    Trace(code, signature, line);
    throw code;
}

} // namespace variant_error

namespace {

constexpr std::uint32_t kOneFloat = 0x3F800000; // bits of 1.0f
constexpr std::uint32_t kOneInt = 1;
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

CVariant::CVariant() = default;
CVariant::~CVariant() = default;

CVariant::CVariant(const CVariant& b) : CVariant() {
    *this = b;
}

CVariant::CVariant(CVariant&& b) noexcept : CVariant() {
    *this = std::move(b);
}

CVariant& CVariant::operator=(CVariant&& b) noexcept {
    if (this == &b)
        return *this;
    name_ = std::move(b.name_);
    type_ = b.type_;
    state_ = b.state_;
    value_ = b.value_;
    text_ = std::move(b.text_);
    hex_ = std::move(b.hex_);
    chart_ = std::move(b.chart_);
    picture_ = std::move(b.picture_);
    elements_ = std::move(b.elements_);
    states_ = std::move(b.states_);
    b.name_ = CString();
    b.type_ = 0;
    b.ClearValue();
    return *this;
}

int CVariant::IsVectorType() const {
    return datatype::IsVectorType(type_) ? 1 : 0;
}

float CVariant::GetFloat() const {
    return std::bit_cast<float>(value_);
}

std::uint32_t CVariant::GetRawAt(int i) const {
    if (i < 0 || i >= GetElementCount())
        throw std::out_of_range("CVariant element index");
    return elements_[static_cast<std::size_t>(i)];
}

float CVariant::GetFloatAt(int i) const {
    return std::bit_cast<float>(GetRawAt(i));
}

BYTE CVariant::GetStateAt(int i) const {
    if (i < 0 || i >= GetStateCount())
        throw std::out_of_range("CVariant state index");
    return states_[static_cast<std::size_t>(i)];
}

void CVariant::ClearValue() {
    // Only the current type's storage is ever present, so releasing all of it is releasing
    // that type's storage.
    state_ = 0;
    value_ = 0;
    text_.reset();
    hex_.reset();
    chart_.reset();
    picture_.reset();
    std::vector<std::uint32_t>().swap(elements_);
    std::vector<BYTE>().swap(states_);
}

void CVariant::ChangeType(int type) {
    if (type != type_)
        ClearValue();
    type_ = static_cast<BYTE>(type);
}

void CVariant::SetDateTimeSpan(std::int32_t v) {
    ChangeType(kDateTimeSpan);
    value_ = static_cast<std::uint32_t>(v);
}

int CVariant::GetArraySize() const {
    if (IsLoad(type_))
        return elements_.empty() ? 0 : g_activeLoadCount;
    if (IsLamp(type_))
        return elements_.empty() ? 0 : g_activeLampCount;
    if (IsGrowable(type_))
        return static_cast<int>(elements_.size());
    return -1;
}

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
    if (nSize == 0) {
        std::vector<std::uint32_t>().swap(elements_);
        std::vector<BYTE>().swap(states_);
        return 1;
    }
    try {
        elements_.resize(static_cast<std::size_t>(nSize), 0);
        states_.resize(static_cast<std::size_t>(nSize), 0);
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
        snapshot.CopyFrom(b);
        snapshot.name_ = b.name_;
        snapshot.type_ = b.type_;
        return *this = snapshot;
    }
    if (b.type_ != type_)
        ClearValue();
    type_ = b.type_;
    name_ = b.name_;
    if (datatype::IsVectorType(type_)) {
        auto v = static_cast<std::int32_t>(b.value_);
        if (v < -1 || v > 500)
            Raise(CVARIANT_INVALID_DATA, "operator=", __LINE__);
        value_ = b.value_;
        state_ = b.state_;
        return *this;
    }
    if (type_ == kPlaceholder) {
        value_ = 0;
        state_ = b.state_;
        return *this;
    }
    if (!HasStorage(type_))
        Raise(CVARIANT_TYPE_MISMATCH, "operator=(b)", __LINE__);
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
        if (!text_)
            text_ = std::make_unique<CString>();
        *text_ = b.text_ ? *b.text_ : CString();
        state_ = b.state_;
    } else if (t == kHexString) {
        if (!hex_)
            hex_ = std::make_unique<CHexByteString>();
        if (b.hex_)
            hex_->Assign(*b.hex_);
        else
            hex_->Clear();
        state_ = b.state_;
    } else if (IsLoad(t) || IsLamp(t)) {
        elements_ = b.elements_;
        states_ = b.states_;
    } else if (IsGrowable(t)) {
        std::size_t n = b.elements_.size();
        elements_ = b.elements_;
        // The archive may give fewer state bytes than elements; the missing ones read as 0.
        states_.assign(n, 0);
        std::copy_n(b.states_.begin(), std::min(n, b.states_.size()), states_.begin());
    } else if (t == kDsoChart) {
        if (!chart_)
            chart_ = std::make_unique<CDsoChart>();
        *chart_ = b.chart_ ? *b.chart_ : CDsoChart();
    } else if (t == kDsoPicture) {
        if (!picture_)
            picture_ = std::make_unique<CDsoPicture>();
        *picture_ = b.picture_ ? *b.picture_ : CDsoPicture();
    }
}

void CVariant::SetDontCare() {
    if (!IsPlainScalar(type_))
        Raise(CVARIANT_TYPE_MISMATCH, "SetDontCare()", __LINE__);
    state_ = kDontCare;
}

void CVariant::SetDontCare(int nIdx) {
    static constexpr const char* kSig = "SetDontCare(nIdx)";
    if (IsLoad(type_) || IsLamp(type_)) {
        int capacity = IsLoad(type_) ? kLoadCapacity : kLampCapacity;
        if (nIdx < 0 || nIdx >= capacity)
            Raise(CVARIANT_OVER_RANGE, kSig, __LINE__);
        bool isFloat = HasFloatElements(type_);
        MakeFixedBlocks(static_cast<std::size_t>(capacity), isFloat ? kOneFloat : kOneInt,
                        "SetDontCare(nIDx)", __LINE__);
    } else if (IsGrowable(type_)) {
        if (nIdx < 0)
            Raise(CVARIANT_OVER_RANGE, kSig, __LINE__);
        GrowTo(std::int64_t{nIdx} + 1, HasFloatElements(type_) ? kOneFloat : kOneInt, kSig,
               __LINE__);
        elements_[static_cast<std::size_t>(nIdx)] = 0; // 0 and 0.0f have the same bits
    } else {
        Raise(CVARIANT_TYPE_MISMATCH, kSig, __LINE__);
    }
    states_[static_cast<std::size_t>(nIdx)] = kDontCare;
}

// Creates missing fixed blocks: n elements of `fill`, n zero state bytes.
void CVariant::MakeFixedBlocks(std::size_t n, std::uint32_t fill, const char* sig, int line) {
    Allocating(sig, line, [&] {
        if (elements_.size() != n)
            elements_.assign(n, fill);
        if (states_.size() != n)
            states_.assign(n, 0);
    });
}

// Grows (never shrinks) a growable array and its state array to `needed` elements; new
// elements are `fill`, new state bytes 0.
void CVariant::GrowTo(std::int64_t needed, std::uint32_t fill, const char* sig, int line) {
    if (needed <= 0)
        return;
    Allocating(sig, line, [&] {
        if (needed > static_cast<std::int64_t>(elements_.max_size()))
            throw std::bad_alloc();
        auto n = static_cast<std::size_t>(needed);
        if (elements_.size() < n)
            elements_.resize(n, fill);
        if (states_.size() < n)
            states_.resize(n, 0);
    });
}

void CVariant::SetElement(std::size_t i, std::uint32_t bits) {
    elements_[i] = bits;
    states_[i] &= kKeep;
}
