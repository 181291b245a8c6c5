// Step group records: the plain form and the encrypted envelope (AES-128 CBC from a fixed
// initialisation vector, filled up to the block boundary, read back through a memory file).
#include "testkit/Cipher.h"
#include "testkit/DocumentCompare.h"
#include "testkit/PrgTestSupport.h"
#include "testkit/TempDir.h"
#include "tpfile/EnvelopeKey.h"
#include "tpfile/RijndaelCipher.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using testkit::ArchiveWriter;

constexpr std::int32_t kSentinel = 0x13572468;

TpStepGroup SampleGroup(const char* name, int values) {
    TpStepGroup g;
    g.name = name;
    TpStep& s = g.steps.emplace_back();
    s.stepValue = 3;
    s.name = "s";
    s.itemNames = {"a", "bb"};
    s.links = {{1, 2}, {-1, 7}};
    for (int i = 0; i < values; ++i)
        g.values.push_back(prgtest::Value(("v" + std::to_string(i)).c_str(), 1, i));
    return g;
}

std::string Plain(const TpStepGroup& g) {
    ArchiveWriter w;
    testkit::WriteStepGroup(w, g);
    return w.bytes();
}

// Reads `count` enveloped groups and then the sentinel that follows them.
struct ReadResult {
    std::vector<TpStepGroup> groups;
    bool sentinelFollows = false;
};
ReadResult ReadEnveloped(const std::string& bytes, int count) {
    MemorySource source(bytes);
    ArchiveReader ar(source);
    ReadResult r;
    for (int i = 0; i < count; ++i)
        ReadStepGroup(ar, r.groups.emplace_back(), true);
    r.sentinelFollows = ar.ReadLong() == kSentinel;
    return r;
}

TEST(StepGroupEnvelope, PlainFormFieldByField) {
    ArchiveWriter w;
    w.String("grp") // name
        .Long(1)    // steps: 1
        .Long(3)
        .String("s") //   stepValue, name
        .Long(2)     //   k = 2 covers both runs
        .String("a")
        .String("bb") //   all k item names first
        .Long(1)
        .Long(2) //   then all k pairs
        .Long(-1)
        .Long(7)
        .Long(0) // values: none
        .Long(kSentinel);
    MemorySource source(w.bytes());
    ArchiveReader ar(source);
    TpStepGroup g;
    ReadStepGroup(ar, g, false);
    EXPECT_EQ(testkit::DiffStepGroup(g, SampleGroup("grp", 0)), "");
    EXPECT_EQ(ar.ReadLong(), kSentinel);
    TpStep fresh;
    EXPECT_EQ(fresh.stepValue, 1);
}

TEST(StepGroupEnvelope, TwoEnvelopesInARowFromTheSameVector) {
    TpStepGroup first = SampleGroup("first", 2), second = SampleGroup("second", 5);
    ArchiveWriter w;
    testkit::WriteEnvelope(w, Plain(first));
    testkit::WriteEnvelope(w, Plain(second));
    w.Long(kSentinel);
    ReadResult r = ReadEnveloped(w.bytes(), 2);
    EXPECT_EQ(testkit::DiffStepGroup(r.groups[0], first), "");
    EXPECT_EQ(testkit::DiffStepGroup(r.groups[1], second), "");
    EXPECT_TRUE(r.sentinelFollows);
}

// A writer that carries the chain over from one envelope to the next makes a second envelope
// whose first block does not decrypt: the record read from it is not the one written.
TEST(StepGroupEnvelope, ChainCarriedOverDoesNotDecrypt) {
    TpStepGroup first = SampleGroup("first", 2), second = SampleGroup("second", 5);
    ArchiveWriter w;
    testkit::WriteEnvelope(w, Plain(first));
    const std::string& soFar = w.bytes();
    std::vector<std::uint8_t> chain(soFar.end() - 16, soFar.end());
    testkit::WriteEnvelope(w, Plain(second), 0, chain);
    w.Long(kSentinel);

    MemorySource source(w.bytes());
    ArchiveReader ar(source);
    TpStepGroup a, b;
    ReadStepGroup(ar, a, true);
    EXPECT_EQ(testkit::DiffStepGroup(a, first), "");
    bool sameAsWritten = false;
    try {
        ReadStepGroup(ar, b, true);
        sameAsWritten = testkit::DiffStepGroup(b, second).empty();
    } catch (const CArchiveException&) {
    } catch (const TpLoadFailed&) {
    } catch (int) {
    }
    EXPECT_FALSE(sameAsWritten);
}

TEST(StepGroupEnvelope, FillUpToTheBlockIsNeverLookedAt) {
    TpStepGroup g;
    g.name = "eleven char"; // 1 + 11 bytes of name, two empty counts: 20 bytes
    const std::string record = Plain(g);
    ASSERT_EQ(record.size(), 20u);
    for (std::uint8_t fill : {0x00, 0xFF, 0xA5}) {
        SCOPED_TRACE("fill " + std::to_string(fill));
        ArchiveWriter w;
        testkit::WriteEnvelope(w, record, fill);
        ASSERT_EQ(w.size(), 4u + 32u);
        EXPECT_EQ(prgtest::LongAt(w.bytes(), 0), 32);
        w.Long(kSentinel);
        ReadResult r = ReadEnveloped(w.bytes(), 1);
        EXPECT_EQ(testkit::DiffStepGroup(r.groups[0], g), "");
        EXPECT_TRUE(r.sentinelFollows) << "the outer reader goes on after the 32 bytes";
    }
}

// A record far longer than the reader's buffer, in an envelope of many blocks.
TEST(StepGroupEnvelope, LongRecordAcrossManyBlocks) {
    TpStepGroup g = SampleGroup("long", 2000);
    g.values.push_back(prgtest::Fixed("lamp", 112, 1));
    ArchiveWriter w;
    testkit::WriteEnvelope(w, Plain(g));
    w.Long(kSentinel);
    ASSERT_GT(w.size(), 3u * ArchiveReader::kBufferSize);
    ReadResult r = ReadEnveloped(w.bytes(), 1);
    EXPECT_EQ(testkit::DiffStepGroup(r.groups[0], g), "");
    EXPECT_TRUE(r.sentinelFollows);
}

// The envelope is AES-128 in CBC mode with the library's key text and vector: openssl, given
// them, makes an envelope the reader opens.
TEST(StepGroupEnvelope, OpenSslMadeEnvelopeOpens) {
    if (std::system("openssl version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl is not installed (scripts/install-deps.sh installs it)";
    TpStepGroup g = SampleGroup("openssl", 3);
    std::string record = Plain(g);
    record.resize((record.size() + 15) / 16 * 16, '\x7f');
    auto hex = [](auto bytes, std::size_t n) {
        std::string s;
        char b[3];
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02x", bytes[i]);
            s += b;
        }
        return s;
    };
    testkit::TempDir dir;
    auto in = dir.Write("plain.bin", record);
    auto out = dir.path() / "cipher.bin";
    std::string cmd = "openssl enc -e -aes-128-cbc -nopad -K " +
                      hex(tpfile::envelope::KeyText(), 16) + " -iv " +
                      hex(tpfile::envelope::kInitVector, 16) + " -in '" + in.string() + "' -out '" +
                      out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    std::string cipher((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(cipher.size(), record.size());
    ArchiveWriter w;
    w.Long(static_cast<std::int32_t>(cipher.size())).Raw(cipher).Long(kSentinel);
    ReadResult r = ReadEnveloped(w.bytes(), 1);
    EXPECT_EQ(testkit::DiffStepGroup(r.groups[0], g), "");
    EXPECT_TRUE(r.sentinelFollows);
}

// cipherLength: the cipher refuses lengths that are not whole blocks; lengths no file can hold
// fail the load before anything is allocated for them.
TEST(StepGroupEnvelope, CipherLengthErrors) {
    const std::string body(64, '\x11');
    struct Case {
        std::int32_t length;
        const char* expect; // "cipher:<text>", "failed", or "end"
    } cases[] = {
        {24, "cipher:Data not multiple of Block Size"},
        {0, "cipher:Data not multiple of Block Size"},
        {17, "cipher:Data not multiple of Block Size"},
        {-16, "failed"},
        {-1, "failed"},
        {INT32_MIN, "failed"},
        {80, "failed"}, // 64 bytes follow
        {INT32_MAX, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cipherLength " + std::to_string(c.length));
        ArchiveWriter w;
        w.Long(c.length).Raw(body);
        MemorySource source(w.bytes());
        ArchiveReader ar(source);
        TpStepGroup g;
        std::string got = "none";
        try {
            ReadStepGroup(ar, g, true);
        } catch (const tpfile::CipherError& e) {
            got = std::string("cipher:") + e.what();
        } catch (const TpLoadFailed&) {
            got = "failed";
        } catch (const CArchiveException&) {
            got = "end";
        }
        EXPECT_EQ(got, c.expect);
    }
}

// A plaintext that ends before the record is complete raises the end of data, which the
// document reader absorbs like any other.
TEST(StepGroupEnvelope, PlaintextShorterThanTheRecord) {
    TpStepGroup g = SampleGroup("cut", 4);
    std::string record = Plain(g);
    std::string head = record.substr(0, 32);
    ArchiveWriter w;
    testkit::WriteEnvelope(w, head);
    MemorySource source(w.bytes());
    ArchiveReader ar(source);
    TpStepGroup read;
    EXPECT_THROW(ReadStepGroup(ar, read, true), CArchiveException);
}

// A count inside the decrypted record reads no further than the plaintext: the data ends there,
// and nothing after the envelope is taken for the record.
TEST(StepGroupEnvelope, CountsInsideEndAtThePlaintext) {
    TpStepGroup g;
    g.name = "n";
    ArchiveWriter plain;
    plain.String("n").Long(1000).Long(0); // 1000 steps announced, 4 bytes follow
    ArchiveWriter w;
    testkit::WriteEnvelope(w, plain.bytes());
    w.Raw(std::string(5000, '\0')); // plenty after the envelope, none inside it
    MemorySource source(w.bytes());
    ArchiveReader ar(source);
    TpStepGroup read;
    EXPECT_THROW(ReadStepGroup(ar, read, true), CArchiveException);
    EXPECT_EQ(ar.Remaining(), 5000u);
}

} // namespace
