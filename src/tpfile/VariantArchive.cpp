#include "tpfile/VariantArchive.h"

#include "BaseClass/DataTypeTable.h"
#include "BaseClass/VariantError.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

using namespace datatype;

namespace {

std::uint32_t ReadBits(ArchiveReader& ar) {
    return static_cast<std::uint32_t>(ar.ReadLong());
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
    ar.Expect(static_cast<std::uint64_t>(count), 4);
    series.assign(static_cast<std::size_t>(count), 0);
    ar.ReadElements(series.data(), series.size());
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
    if (n <= 0) {
        s.Clear();
        return ar;
    }
    // Documents hold many short byte strings: they pass through one reused buffer rather than
    // a fresh one each (SetBytes makes the string's own buffer anyway).
    constexpr std::size_t kReused = 4096;
    static thread_local std::array<BYTE, kReused> shortBytes;
    std::vector<BYTE> longBytes;
    std::size_t got = 0;
    BYTE* bytes = shortBytes.data();
    try {
        ar.Expect(static_cast<std::uint64_t>(n), 1);
        if (static_cast<std::size_t>(n) > kReused) {
            longBytes.resize(static_cast<std::size_t>(n));
            bytes = longBytes.data();
        }
        got = ar.ReadBytes(bytes, static_cast<std::size_t>(n));
    } catch (...) {
        s.Clear(); // a string that could not be read is empty, not what it held
        throw;
    }
    s.SetBytes(bytes, static_cast<int>(got)); // the bytes that were there stay
    if (got < static_cast<std::size_t>(n))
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
    {
        // A document repeats a few names over millions of values ("TestResult", "Var1"): the
        // names read last are kept so that equal ones share one allocation. A few names a set,
        // the one used last first, so that frequent names whose hashes meet do not evict each
        // other on every value. Long names are rare and not kept, so the cache stays small.
        constexpr std::size_t kSets = 128, kWays = 4, kLongest = 48;
        static thread_local std::array<std::array<CVariant::Name, kWays>, kSets> recent;
        CString text = ar.ReadString();
        if (text.IsEmpty() || text.GetLength() > static_cast<int>(kLongest)) {
            v.name_.Set(text);
        } else {
            auto& set = recent[std::hash<std::string_view>{}(text.view()) % kSets];
            std::size_t way = 0;
            while (way < kWays && set[way].Get() != text)
                ++way;
            if (way == kWays) {
                way = kWays - 1; // the one used longest ago makes room
                set[way].Set(text);
            }
            std::rotate(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(way),
                        set.begin() + static_cast<std::ptrdiff_t>(way) + 1);
            v.name_ = set[0];
        }
    }
    v.type_ = ar.ReadByte();
    const int t = v.type_;
    const std::optional<Kind> kind = KindOf(v.type_);

    // Counts are checked against the bytes that remain before room is made for them; the bytes
    // the data holds stay when it ends inside a run.
    auto readStates = [&](std::uint64_t n) {
        ar.Expect(n, 1);
        BYTE* states = v.ResizeStates(static_cast<std::size_t>(n));
        ar.ReadExact(states, static_cast<std::size_t>(n));
    };
    auto readElements = [&](std::uint64_t n) {
        ar.Expect(n, 4);
        std::uint32_t* elements = v.ResizeElements(static_cast<std::size_t>(n), 0);
        ar.ReadElements(elements, static_cast<std::size_t>(n));
    };
    if (HasStateByte(t))
        v.state_ = ar.ReadByte();
    else if (kind == Kind::LoadArray)
        readStates(kLoadCapacity);
    else if (kind == Kind::LampArray)
        readStates(kLampCapacity);
    else if (kind == Kind::GrowableArray)
        readStates(ar.ReadCount());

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
        v.MakeText() = ar.ReadString();
        break;
    case kFloatLoad:
    case kIntegerLoad:
    case kFloatPercentLoad:
        readElements(kLoadCapacity);
        break;
    case kFloatLamp:
    case kIntegerLamp:
    case kFloatPercentLamp:
        readElements(kLampCapacity);
        break;
    case kFloatArray:
    case kIntegerArray:
        readElements(ar.ReadCount());
        break;
    case kHexString:
        ar >> v.MakeHex();
        break;
    case kDsoChart:
        ar >> v.MakeChart();
        break;
    case kDsoPicture:
        ar >> v.MakePicture();
        break;
    default:
        variant_error::Raise(CVARIANT_TYPE_MISMATCH, "operator>>", __LINE__);
    }
    return ar;
}
