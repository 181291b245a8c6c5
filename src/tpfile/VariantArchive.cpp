#include "tpfile/VariantArchive.h"

#include "BaseClass/DataTypeTable.h"
#include "BaseClass/VariantError.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace datatype;

namespace {

std::uint32_t ReadBits(ArchiveReader& ar) {
    return static_cast<std::uint32_t>(ar.ReadLong());
}

// A block or array of n four-byte elements, created whole and then filled in order, so that
// the data ending inside it leaves the elements read so far (and zeros after them).
template <class T> void ReadElements(ArchiveReader& ar, std::vector<T>& out, std::uint64_t n) {
    ar.Expect(n, 4);
    out.assign(static_cast<std::size_t>(n), 0);
    ar.ReadElements(out.data(), out.size());
}

void ReadStates(ArchiveReader& ar, std::vector<BYTE>& out, std::uint64_t n) {
    ar.Expect(n, 1);
    out.assign(static_cast<std::size_t>(n), 0);
    ar.ReadExact(out.data(), out.size());
}

void ReadSeries(ArchiveReader& ar, std::vector<std::int32_t>& series, std::int32_t count) {
    std::vector<std::int32_t>().swap(series);
    if (count <= 0)
        return;
    ReadElements(ar, series, static_cast<std::uint64_t>(count));
}

// The bytes the data holds stay in the field when it ends inside it.
template <std::size_t N> void ReadField(ArchiveReader& ar, char (&field)[N]) {
    ar.ReadExact(field, N);
}

// The kind of a fixed type; none for the vector reference types and unknown indexes. The fixed
// type table is searched in order, so its kinds are indexed once by the type byte rather than
// searched for every value read.
std::optional<Kind> KindOf(BYTE t) {
    static const auto kinds = [] {
        std::array<std::optional<Kind>, 256> byIndex{};
        for (const FixedType& fixed : FixedTypes())
            if (fixed.index >= 0 && fixed.index < 256 && !byIndex[fixed.index])
                byIndex[fixed.index] = fixed.kind; // the first entry wins, as in FindFixedType
        return byIndex;
    }();
    return kinds[t];
}

bool HasStateByte(int t) {
    return (t >= kFloat && t <= kByte) || t == kHexString || t == kPlaceholder || t == kDsoChart ||
           t == kDsoPicture;
}

} // namespace

ArchiveReader& operator>>(ArchiveReader& ar, CHexByteString& s) {
    std::int32_t n = ar.ReadLong();
    s.Clear();
    if (n <= 0)
        return ar;
    ar.Expect(static_cast<std::uint64_t>(n), 1);
    std::vector<BYTE> bytes(static_cast<std::size_t>(n));
    std::size_t got = ar.ReadBytes(bytes.data(), bytes.size());
    s.SetBytes(bytes.data(), static_cast<int>(got)); // the bytes that were there stay
    if (got < bytes.size())
        ar.EndOfData();
    return ar;
}

ArchiveReader& operator>>(ArchiveReader& ar, CDsoChart& c) {
    ReadField(ar, c.chartText1);
    ReadField(ar, c.chartText2);
    ReadField(ar, c.chartText3);
    c.chartValue2 = ar.ReadLong(); // stored before the first value
    c.chartValue1 = ar.ReadLong();
    c.chartValue3 = ar.ReadLong();
    c.chartValue4 = ar.ReadLong();
    c.chartValue5 = ar.ReadLong();
    c.chartValue6 = ar.ReadLong();
    c.pointCount = ar.ReadLong();
    ReadSeries(ar, c.seriesA, c.pointCount);
    ReadSeries(ar, c.seriesB, c.pointCount);
    return ar;
}

ArchiveReader& operator>>(ArchiveReader& ar, CDsoPicture& p) {
    p.pictureKind = ar.ReadLong();
    p.byteCount = ar.ReadLong();
    // The old data goes whatever the count, so bytes and byteCount never disagree.
    std::vector<BYTE>().swap(p.bytes);
    if (p.byteCount > 0)
        ReadStates(ar, p.bytes, static_cast<std::uint64_t>(p.byteCount));
    return ar;
}

ArchiveReader& operator>>(ArchiveReader& ar, CVariant& v) {
    v.ClearValue();
    v.name_ = ar.ReadString();
    v.type_ = ar.ReadByte();
    const int t = v.type_;
    const std::optional<Kind> kind = KindOf(v.type_);

    if (HasStateByte(t))
        v.state_ = ar.ReadByte();
    else if (kind == Kind::LoadArray)
        ReadStates(ar, v.states_, kLoadCapacity);
    else if (kind == Kind::LampArray)
        ReadStates(ar, v.states_, kLampCapacity);
    else if (kind == Kind::GrowableArray)
        ReadStates(ar, v.states_, ar.ReadCount());

    if (IsVectorType(t)) {
        // The second type byte replaces the first. Storage is kept apart from the 4-byte value,
        // so a type with owned storage here is an empty value of that type, not a misread one.
        v.type_ = ar.ReadByte();
        v.value_ = ReadBits(ar);
        if (v.type_ == kByte)
            v.value_ &= 0xFF; // a byte holds only the low 8 bits of what was stored
        return ar;
    }

    switch (t) {
    case kFloat:
    case kFloatPercent:
    case kInteger:
    case kShort:
    case kPlaceholder:
    case kDateTimeSpan:
        v.value_ = ReadBits(ar);
        break;
    case kByte:
        v.value_ = ar.ReadByte();
        break;
    case kString:
        v.text_ = std::make_unique<CString>();
        *v.text_ = ar.ReadString();
        break;
    case kFloatLoad:
    case kIntegerLoad:
    case kFloatPercentLoad:
        ReadElements(ar, v.elements_, kLoadCapacity);
        break;
    case kFloatLamp:
    case kIntegerLamp:
    case kFloatPercentLamp:
        ReadElements(ar, v.elements_, kLampCapacity);
        break;
    case kFloatArray:
    case kIntegerArray:
        ReadElements(ar, v.elements_, ar.ReadCount());
        break;
    case kHexString:
        v.hex_ = std::make_unique<CHexByteString>();
        ar >> *v.hex_;
        break;
    case kDsoChart:
        v.chart_ = std::make_unique<CDsoChart>();
        ar >> *v.chart_;
        break;
    case kDsoPicture:
        v.picture_ = std::make_unique<CDsoPicture>();
        ar >> *v.picture_;
        break;
    default:
        variant_error::Raise(CVARIANT_TYPE_MISMATCH, "operator>>", __LINE__);
    }
    return ar;
}
