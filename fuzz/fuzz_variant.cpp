// Typed values read one after another from arbitrary bytes, each then copied, written back and
// changed by the setters. Any crash, sanitizer report, unexpected exception or a value that does
// not survive its own byte form is a finding.
#include "tpfile/VariantArchive.h"

#include "BaseClass/DataTypeTable.h"

#include "testkit/ArchiveWriter.h"
#include "testkit/VariantText.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Whether the value holds the storage its type names, so its byte form reads back as itself.
bool HasFullStorage(const CVariant& v) {
    using namespace datatype;
    const FixedType* t = FindFixedType(v.GetType());
    switch (t ? t->kind : Kind::Scalar) {
    case Kind::Text:
        return v.GetString() != nullptr;
    case Kind::ByteString:
        return v.GetHexString() != nullptr;
    case Kind::Chart:
        return v.GetChart() != nullptr;
    case Kind::Picture:
        return v.GetPicture() != nullptr;
    case Kind::LoadArray:
        return v.GetElementCount() == kLoadCapacity && v.GetStateCount() == kLoadCapacity;
    case Kind::LampArray:
        return v.GetElementCount() == kLampCapacity && v.GetStateCount() == kLampCapacity;
    default:
        return true;
    }
}

void WriteBackAndCompare(const CVariant& v) {
    if (!HasFullStorage(v))
        return;
    testkit::ArchiveWriter w;
    w.Value(v);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    CVariant again;
    try {
        ar >> again;
    } catch (int) {
        return; // a type without a byte form: the writer stops at its type byte
    }
    if (testkit::Describe(again) != testkit::Describe(v) || ar.Remaining() != 0)
        std::abort();
}

void Exercise(const CVariant& v) {
    try {
        CVariant copy(v);
        copy.GetArraySize();
        CVariant other;
        other = copy;
        other.SetAVal(v.GetType(), 7, 3);
        other.SetDontCare(2);
    } catch (int) {
    }
    try {
        CVariant scalar(v);
        scalar.SetVal(v.GetType(), -5);
        scalar.SetDontCare();
    } catch (int) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource src(std::span<const std::uint8_t>(data, size));
    ArchiveReader ar(src);
    // Every value consumes at least its name's prefix byte, so the loop ends with the data.
    for (;;) {
        CVariant v;
        try {
            ar >> v;
        } catch (int) {
            continue; // an unsupported type; the next value starts after its type byte
        } catch (const CArchiveException&) {
            break;
        }
        Exercise(v);
        WriteBackAndCompare(v);
    }
    return 0;
}
