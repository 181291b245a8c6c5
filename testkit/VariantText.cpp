/*
 * Builds the one-line text that Describe returns for a CVariant: the type number, then a value
 * chosen by the type's storage kind, then the state in hex. Helpers print raw 32-bit words as
 * numbers, bytes as two hex digits, and sequences as runs of equal items, which keeps long arrays
 * short in test output.
 */
#include "testkit/VariantText.h"

#include "BaseClass/DataTypeTable.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>

namespace testkit {
namespace {

using namespace datatype;

bool IsFloatKind(int t) {
    return HasFloatElements(t);
}

// Float kinds reinterpret the raw word as a float printed with up to nine significant digits;
// other kinds print it as a signed 32-bit integer, so 0xFFFFFFFF gives "-1".
std::string Number(std::uint32_t bits, bool isFloat) {
    char buf[32];
    if (isFloat)
        std::snprintf(buf, sizeof buf, "%.9g", std::bit_cast<float>(bits));
    else
        std::snprintf(buf, sizeof buf, "%d", static_cast<std::int32_t>(bits));
    return buf;
}

std::string Hex(unsigned b) {
    char buf[8];
    // Masking to the low byte keeps the output at two digits; 0x1AB gives "AB".
    std::snprintf(buf, sizeof buf, "%02X", b & 0xFF);
    return buf;
}

// "[a b*3 c]": runs of equal items as item*count.
std::string Runs(int n, const std::function<std::string(int)>& item) {
    std::string out = "[";
    // Each pass moves j past every item equal to item(i). The items 2,1,1,1 give "[2 1*3]", and n
    // of 0 gives "[]".
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && item(j) == item(i))
            ++j;
        if (i)
            out += ' ';
        out += item(i);
        if (j - i > 1)
            out += '*' + std::to_string(j - i);
        i = j;
    }
    return out + "]";
}

} // namespace

std::string Describe(const CVariant& v) {
    const int t = v.GetType();
    std::string out = std::to_string(t) + ' ';
    std::string state = " s" + Hex(v.GetState());
    // Used only for the array kinds: the elements, then " s", then the per-element state bytes,
    // each written as runs.
    auto fixed = [&] {
        bool f = IsFloatKind(t);
        return Runs(v.GetElementCount(), [&](int i) { return Number(v.GetRawAt(i), f); }) + " s" +
               Runs(v.GetStateCount(), [&](int i) { return Hex(v.GetStateAt(i)); });
    };
    const FixedType* ft = FindFixedType(t);
    // This test comes before the null check on ft, so vector types and the placeholder print their
    // raw value even without a fixed-type entry.
    if (IsVectorType(t) || t == kPlaceholder || (ft && ft->kind == Kind::Scalar))
        return out + Number(v.GetRawValue(), IsFloatKind(t)) + state;
    // A type with no fixed-type entry has no storage to show.
    if (!ft)
        return out + "-";
    switch (ft->kind) {
    case Kind::Text:
        if (!v.GetString())
            return out + "none" + state;
        return out + '"' + v.GetString()->str() + '"' + state;
    case Kind::ByteString: {
        if (!v.GetHexString())
            return out + "none" + state;
        std::string bytes;
        for (BYTE b : v.GetHexString()->GetBytes())
            bytes.append(bytes.empty() ? "" : " ").append(Hex(b));
        return out + '<' + bytes + '>' + state;
    }
    case Kind::LoadArray:
    case Kind::LampArray:
    case Kind::GrowableArray:
        return out + fixed();
    case Kind::Chart: {
        const CDsoChart* c = v.GetChart();
        if (!c)
            return out + "none" + state;
        // strnlen stops at the first NUL or after 100 bytes, whichever comes first. The two series
        // runs follow each other with no separator.
        return out + "chart(" + std::string(c->chartText1, strnlen(c->chartText1, 100)) + ' ' +
               std::to_string(c->chartValue1) + ' ' + std::to_string(c->chartValue2) +
               " n=" + std::to_string(c->pointCount) + ' ' +
               Runs(int(c->seriesA.size()), [&](int i) { return std::to_string(c->seriesA[i]); }) +
               Runs(int(c->seriesB.size()), [&](int i) { return std::to_string(c->seriesB[i]); }) +
               ')' + state;
    }
    case Kind::Picture: {
        const CDsoPicture* p = v.GetPicture();
        if (!p)
            return out + "none" + state;
        return out + "picture(" + std::to_string(p->pictureKind) +
               " n=" + std::to_string(p->byteCount) + ' ' +
               Runs(int(p->bytes.size()), [&](int i) { return Hex(p->bytes[i]); }) + ')' + state;
    }
    default:
        return out + "-";
    }
}

} // namespace testkit
