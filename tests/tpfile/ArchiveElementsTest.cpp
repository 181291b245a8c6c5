// Element arrays are taken from the reader's buffer in runs rather than one LONG at a time: runs
// that cross buffer refills, and data that ends inside a run, must read exactly as single reads.
#include "tpfile/ArchiveReader.h"
#include "tpfile/VariantArchive.h"

#include "testkit/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using testkit::ArchiveWriter;

namespace {

// A value that differs in every byte from its neighbours, so a shifted or torn element shows.
std::int32_t ElementValue(int i) {
    return static_cast<std::int32_t>(0x01020304u * static_cast<std::uint32_t>(i + 1) ^ 0x80C0E0F0u);
}

struct ArrayCase {
    const char* what;
    int type;     // data type index of the array
    int elements; // elements stored
    bool counted; // a growable array stores its count; fixed blocks do not
};

const ArrayCase kArrays[] = {
    {"load block", 7, 32, false},
    {"lamp block", 111, 64, false},
    {"growable array over several buffers", 11, 2500, true},
};

// The record of an integer array of the case's type: name, type, state bytes, then elements.
ArchiveWriter WriteArray(const ArrayCase& c, std::size_t leadBytes) {
    ArchiveWriter w;
    w.Raw(std::string(leadBytes, '\x5A'));
    w.String("A").Byte(static_cast<std::uint8_t>(c.type));
    if (c.counted)
        w.Count(static_cast<std::uint32_t>(c.elements));
    w.Raw(std::string(static_cast<std::size_t>(c.elements), '\x00'));
    if (c.counted)
        w.Count(static_cast<std::uint32_t>(c.elements));
    for (int i = 0; i < c.elements; ++i)
        w.Long(ElementValue(i));
    return w;
}

void SkipLead(ArchiveReader& ar, std::size_t leadBytes) {
    for (std::size_t i = 0; i < leadBytes; ++i)
        ASSERT_EQ(ar.ReadByte(), 0x5A);
}

TEST(ArchiveElements, RunsAcrossTheBufferReadEveryElement) {
    // Leads that put the first element at, before and across the end of the first buffer.
    for (const ArrayCase& c : kArrays) {
        for (std::size_t lead : {0u, 1u, 3u, 3990u, 4000u, 4001u, 4002u, 4003u, 4090u}) {
            SCOPED_TRACE(std::string(c.what) + ", lead " + std::to_string(lead));
            ArchiveWriter w = WriteArray(c, lead);
            w.Long(-77); // what follows the array is read from the right place
            MemorySource src(w.bytes());
            ArchiveReader ar(src);
            SkipLead(ar, lead);
            CVariant v;
            ar >> v;
            ASSERT_EQ(v.GetElementCount(), c.elements);
            for (int i = 0; i < c.elements; ++i)
                ASSERT_EQ(v.GetIntAt(i), ElementValue(i)) << "element " << i;
            EXPECT_EQ(ar.ReadLong(), -77);
            EXPECT_EQ(ar.Remaining(), 0u);
        }
    }
}

// A source that claims all its bytes but delivers fewer passes the length check, so the data
// ends inside the run itself: the whole elements delivered stay, nothing of the torn one is
// stored, the rest stay zero, and the reader has taken everything the source gave.
TEST(ArchiveElements, DataEndingInsideTheRunKeepsOnlyWholeElements) {
    for (const ArrayCase& c : kArrays) {
        for (std::size_t lead : {0u, 4001u}) {
            ArchiveWriter w = WriteArray(c, lead);
            const std::size_t first = w.size() - 4 * static_cast<std::size_t>(c.elements);
            // Every cut in the first elements, around the buffer end, and in the last elements.
            std::vector<std::size_t> cuts;
            for (std::size_t at = first; at < w.size(); ++at)
                if (at < first + 12 || at + 12 >= w.size() || (at >= 4090 && at < 4100) ||
                    (at >= 8186 && at < 8196))
                    cuts.push_back(at);
            for (std::size_t cut : cuts) {
                SCOPED_TRACE(std::string(c.what) + ", lead " + std::to_string(lead) + ", cut " +
                             std::to_string(cut));
                testkit::CutOffSource src(w.bytes(), cut);
                ArchiveReader ar(src);
                SkipLead(ar, lead);
                CVariant v;
                try {
                    ar >> v;
                    FAIL() << "read past the end of the data";
                } catch (const CArchiveException& e) {
                    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
                }
                const int whole = static_cast<int>((cut - first) / 4);
                ASSERT_EQ(v.GetElementCount(), c.elements);
                for (int i = 0; i < c.elements; ++i)
                    ASSERT_EQ(v.GetIntAt(i), i < whole ? ElementValue(i) : 0) << "element " << i;
                EXPECT_EQ(ar.Position(), cut);
            }
        }
    }
}

} // namespace
