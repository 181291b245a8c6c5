// The archive primitives: encodings byte by byte, unaligned reads, the end of data, and refusal
// of lengths the data cannot hold.
#include "tpfile/ArchiveReader.h"
#include "platform/Charset.h"
#include "tpfile/CByteArrayFile.h"

#include "testkit/AllocationProbe.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/TempDir.h"

#include <atsreport/Library.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using testkit::ArchiveWriter;
using testkit::LengthForm;

namespace {

// Each int is cut to a char. This lets bytes 0x80 to 0xFF be written as plain numbers in the
// tables below.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// Runs a read and says whether it ended with the end-of-data error.
bool EndsWithEof(ArchiveReader& ar, const std::function<void()>& read) {
    // Only endOfFile counts as true. Any other CArchiveException cause gives false, and so does a
    // read that finishes without throwing. Other exception types are not caught and pass through.
    try {
        read();
    } catch (const CArchiveException& e) {
        return e.m_cause == CArchiveException::endOfFile;
    }
    (void)ar;
    return false;
}

// One expected length prefix: how many characters there are, the form the writer is told to use,
// and the exact bytes that must open the record.
struct PrefixCase {
    std::size_t length;
    LengthForm form;
    std::string prefix;
};

class StringPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(StringPrefix, WriterUsesTheFormAndReaderReadsIt) {
    const PrefixCase& c = GetParam();
    // The characters cycle through a to z, so a shift of even one byte would change what reads
    // back.
    std::string text(c.length, 'x');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    ArchiveWriter w;
    w.String(text, c.form).Byte(0x5A);
    ASSERT_EQ(w.bytes().substr(0, c.prefix.size()), c.prefix);
    // The total is prefix plus one byte per character plus the sentinel. This shows 8-bit strings
    // store exactly one byte per character.
    ASSERT_EQ(w.size(), c.prefix.size() + c.length + 1);

    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    EXPECT_EQ(ar.ReadString().str(), text);
    // If the sentinel reads correctly, the reader stopped exactly where the characters end.
    EXPECT_EQ(ar.ReadByte(), 0x5A); // the reader stopped exactly after the characters
}

// "70000_shortest": the length and the form it is written in.
std::string PrefixName(const testing::TestParamInfo<PrefixCase>& info) {
    // The array is indexed by the form's integer value. Its order must therefore follow the
    // LengthForm enumerators.
    static const char* const kForms[] = {"shortest", "word", "dword"};
    return std::to_string(info.param.length) + "_" + kForms[static_cast<int>(info.param.form)];
}

// The table shows the rules for the shortest form. Up to 254 the length fits in one byte. From
// 255, a 0xFF escape comes first and then a little-endian WORD, and 0xFFFD is the largest length
// written that way. From 0xFFFE, FF FF FF comes first and then a DWORD: 70000 is 0x00011170, which
// gives 70 11 01 00. Word and Dword forms can be forced even for lengths as small as 0 and 3.
INSTANTIATE_TEST_SUITE_P(
    Archive, StringPrefix,
    testing::Values(
        PrefixCase{0, LengthForm::Shortest, Bytes({0x00})},
        PrefixCase{254, LengthForm::Shortest, Bytes({0xFE})},
        PrefixCase{255, LengthForm::Shortest, Bytes({0xFF, 0xFF, 0x00})},
        PrefixCase{0xFFFD, LengthForm::Shortest, Bytes({0xFF, 0xFD, 0xFF})},
        PrefixCase{0xFFFE, LengthForm::Shortest, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        PrefixCase{70000, LengthForm::Shortest, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
        PrefixCase{3, LengthForm::Word, Bytes({0xFF, 0x03, 0x00})},
        PrefixCase{0, LengthForm::Dword, Bytes({0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
        PrefixCase{3, LengthForm::Dword, Bytes({0xFF, 0xFF, 0xFF, 3, 0, 0, 0})}),
    PrefixName);

// One 16-bit string record, bytes included, and the UTF-8 it must become.
struct WideCase {
    const char* what;
    std::string bytes; // the whole string record
    std::string utf8;  // what it reads as
};

class WideText : public testing::TestWithParam<WideCase> {};

TEST_P(WideText, BecomesUtf8) {
    // A 0x77 byte is added after the record. Reading it next proves the whole record was used up.
    MemorySource src(GetParam().bytes + "\x77");
    ArchiveReader ar(src);
    EXPECT_EQ(ar.ReadString().str(), GetParam().utf8);
    EXPECT_EQ(ar.ReadByte(), 0x77);
}

// The length after the marker counts 16-bit units, so one character made of a surrogate pair has
// length 2. An unpaired half of a pair becomes the same three-byte output, and the character after
// it still comes through. A second marker before the length is passed over.
INSTANTIATE_TEST_SUITE_P(
    Archive, WideText,
    testing::Values(
        // marker 0xFF 0xFFFE, then a one-byte length of 16-bit units
        WideCase{"latin", Bytes({0xFF, 0xFE, 0xFF, 0x03, 'A', 0, 0xE9, 0, 0x2C, 0x67}),
                 "A\xC3\xA9\xE6\x9C\xAC"},
        WideCase{"empty", Bytes({0xFF, 0xFE, 0xFF, 0x00}), ""},
        // the length after the marker in its WORD form
        WideCase{"word length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'Z', 0}), "Z"},
        WideCase{"dword length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 'Q', 0}),
                 "Q"},
        WideCase{"surrogate pair", Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}),
                 "\xF0\x9F\x98\x80"},
        WideCase{"lone high surrogate", Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 'b', 0}),
                 "\xEF\xBF\xBD"
                 "b"},
        WideCase{"lone low surrogate", Bytes({0xFF, 0xFE, 0xFF, 0x01, 0x00, 0xDE}), "\xEF\xBF\xBD"},
        WideCase{"repeated marker", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'k', 0}),
                 "k"}),
    [](const auto& info) {
        // Spaces become underscores so the case name works as a parameter name in test output.
        std::string n = info.param.what;
        for (char& c : n)
            if (c == ' ')
                c = '_';
        return n;
    });

// WideString turns the UTF-8 text into 16-bit units; the reader turns them back. Both the default
// and the forced Dword length must read back unchanged. Remaining of 0 shows both records were
// fully used up.
TEST(ArchiveWriter, WideStringRoundTripsThroughTheReader) {
    ArchiveWriter w;
    w.WideString("Ma\xC3\x9F \xE6\xB8\xAC\xE8\xA9\xA6 \xF0\x9F\x98\x80")
        .WideString("x", LengthForm::Dword);
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    EXPECT_EQ(ar.ReadString().str(), "Ma\xC3\x9F \xE6\xB8\xAC\xE8\xA9\xA6 \xF0\x9F\x98\x80");
    EXPECT_EQ(ar.ReadString().str(), "x");
    EXPECT_EQ(ar.Remaining(), 0u);
}

TEST(ArchiveReader, FixedWidthValuesAtEveryOffsetAndAcrossTheBuffer) {
    // 4093..4095 put the value across the end of the first 4096-byte buffer.
    for (std::size_t offset : {1u, 2u, 3u, 5u, 4093u, 4094u, 4095u}) {
        SCOPED_TRACE(offset);
        ArchiveWriter w;
        w.Raw(std::string(offset, '\x11'))
            .Long(-123456789)
            .Double(-2.5e-300)
            .Count(0x1234)
            .Count(70000)
            .Float(3.25f)
            .Date(2, 45000.75);
        MemorySource src(w.bytes());
        ArchiveReader ar(src);
        for (std::size_t i = 0; i < offset; ++i)
            ASSERT_EQ(ar.ReadByte(), 0x11);
        EXPECT_EQ(ar.ReadLong(), -123456789);
        EXPECT_EQ(ar.ReadDouble(), -2.5e-300);
        EXPECT_EQ(ar.ReadCount(), 0x1234u);
        EXPECT_EQ(ar.ReadCount(), 70000u);
        EXPECT_EQ(ar.ReadFloat(), 3.25f);
        // Status 2 comes back as null, and the value is kept even though the status is null.
        COleDateTime d = ar.ReadDate();
        EXPECT_EQ(d.GetStatus(), COleDateTime::null);
        EXPECT_EQ(d.m_dt, 45000.75);
        EXPECT_EQ(ar.Position(), w.size());
        EXPECT_EQ(ar.Remaining(), 0u);
    }
}

TEST(ArchiveReader, LittleEndianByteExamples) {
    // A count of 0xFFFF is not a value but the escape: the DWORD after it, 5, is the count. 0xFFFE
    // is below the escape, so it is read as the count itself.
    MemorySource src(Bytes({0x2A, 0x00, 0x00, 0x00,             // LONG 42
                            0xFE, 0xFF, 0xFF, 0xFF,             // LONG -2
                            0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, // count 0xFFFF + DWORD 5
                            0xFE, 0xFF,                         // count 0xFFFE
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F})); // 1.0
    ArchiveReader ar(src);
    EXPECT_EQ(ar.ReadLong(), 42);
    EXPECT_EQ(ar.ReadLong(), -2);
    EXPECT_EQ(ar.ReadCount(), 5u);
    EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
    EXPECT_EQ(ar.ReadDouble(), 1.0);
}

TEST(ArchiveReader, DateKeepsStatusAndValueUnchecked) {
    // Status 0 reads as valid, 1 as invalid and 2 as null. Any other number, such as 7 or -1,
    // reads as invalid. The stored value is kept as it is, even one as extreme as -1e308.
    struct {
        std::int32_t stored;
        COleDateTime::DateTimeStatus read;
    } cases[] = {{0, COleDateTime::valid},
                 {1, COleDateTime::invalid},
                 {2, COleDateTime::null},
                 {7, COleDateTime::invalid},
                 {-1, COleDateTime::invalid}};
    for (const auto& c : cases) {
        ArchiveWriter w;
        w.Date(c.stored, -1e308);
        MemorySource src(w.bytes());
        ArchiveReader ar(src);
        COleDateTime d = ar.ReadDate();
        EXPECT_EQ(d.GetStatus(), c.read) << c.stored;
        EXPECT_EQ(d.m_dt, -1e308);
    }
}

// Bytes that stop too early for the read the case runs.
struct ShortCase {
    const char* what;
    std::string bytes;
    std::function<void(ArchiveReader&)> read;
};

class ShortRead : public testing::TestWithParam<ShortCase> {};

// Each cut-short read must throw endOfFile and take every byte that was there. Remaining must be 0
// and Position must equal the data size. A later ReadBytes then returns 0 and does not throw.
TEST_P(ShortRead, EndsWithEndOfDataAndConsumesTheRest) {
    MemorySource src(GetParam().bytes);
    ArchiveReader ar(src);
    EXPECT_TRUE(EndsWithEof(ar, [&] { GetParam().read(ar); }));
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(ar.Position(), GetParam().bytes.size());
    char b;
    EXPECT_EQ(ar.ReadBytes(&b, 1), 0u);
}

// With Expect(count, size), 3 elements of 2 bytes need 6 bytes but only 5 remain. In the last case
// ~0 times 16 overflows 64 bits, and it must still be refused, not wrapped to a small size. The
// two huge cases declare lengths far beyond the 2 bytes that follow.
INSTANTIATE_TEST_SUITE_P(
    Archive, ShortRead,
    testing::Values(
        ShortCase{"byte of nothing", "", [](ArchiveReader& ar) { ar.ReadByte(); }},
        ShortCase{"long of 3", Bytes({1, 2, 3}), [](ArchiveReader& ar) { ar.ReadLong(); }},
        ShortCase{"double of 7", std::string(7, '\0'), [](ArchiveReader& ar) { ar.ReadDouble(); }},
        ShortCase{"date without its value", Bytes({0, 0, 0, 0, 1, 2}),
                  [](ArchiveReader& ar) { ar.ReadDate(); }},
        ShortCase{"count of 1", Bytes({5}), [](ArchiveReader& ar) { ar.ReadCount(); }},
        ShortCase{"long count cut", Bytes({0xFF, 0xFF, 5, 0}),
                  [](ArchiveReader& ar) { ar.ReadCount(); }},
        ShortCase{"string chars missing", Bytes({5, 'a', 'b', 'c'}),
                  [](ArchiveReader& ar) { ar.ReadString(); }},
        ShortCase{"word prefix cut", Bytes({0xFF, 0x01}),
                  [](ArchiveReader& ar) { ar.ReadString(); }},
        ShortCase{"dword prefix cut", Bytes({0xFF, 0xFF, 0xFF, 1, 0}),
                  [](ArchiveReader& ar) { ar.ReadString(); }},
        ShortCase{"16-bit marker alone", Bytes({0xFF, 0xFE, 0xFF}),
                  [](ArchiveReader& ar) { ar.ReadString(); }},
        ShortCase{"odd byte of a 16-bit char", Bytes({0xFF, 0xFE, 0xFF, 1, 'a'}),
                  [](ArchiveReader& ar) { ar.ReadString(); }},
        ShortCase{"huge dword length", Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b'}),
                  [](ArchiveReader& ar) { ar.ReadString(); }},
        ShortCase{"huge 16-bit length",
                  Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}),
                  [](ArchiveReader& ar) { ar.ReadString(); }},
        ShortCase{"expect more than remains", Bytes({1, 2, 3, 4, 5}),
                  [](ArchiveReader& ar) { ar.Expect(3, 2); }},
        ShortCase{"expect a count that overflows", Bytes({1}),
                  [](ArchiveReader& ar) { ar.Expect(~std::uint64_t{0}, 16); }}),
    [](const auto& info) {
        // Names such as "16-bit" contain hyphens, so every character that is not a letter or digit
        // becomes an underscore.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// The second LONG has only 3 of its 4 bytes. Its throw leaves `second` at -1, and the earlier
// value stays 7.
TEST(ArchiveReader, PartialValueIsNotStoredAndEarlierValuesStay) {
    MemorySource src(Bytes({7, 0, 0, 0, 1, 2, 3}));
    ArchiveReader ar(src);
    std::int32_t first = ar.ReadLong();
    std::int32_t second = -1;
    EXPECT_THROW(second = ar.ReadLong(), CArchiveException);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, -1);
}

// ReadBytes gives back how many bytes it copied. It stops short at the end of the data and does
// not throw.
TEST(ArchiveReader, ReadBytesCopiesWhatThereIs) {
    MemorySource src(Bytes({1, 2, 3}));
    ArchiveReader ar(src);
    char out[10] = {};
    EXPECT_EQ(ar.ReadBytes(out, 10), 3u);
    EXPECT_EQ(std::string(out, 3), Bytes({1, 2, 3}));
    EXPECT_EQ(ar.ReadBytes(out, 10), 0u);
}

TEST(ArchiveReader, ReadBytesAcrossBufferRefillsKeepsOrder) {
    std::string data(3 * ArchiveReader::kBufferSize + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    MemorySource src(data);
    ArchiveReader ar(src);
    std::string out;
    // After this one byte the buffer is partly used, so the large read starts in the middle of a
    // buffer.
    out += static_cast<char>(ar.ReadByte()); // leaves the buffer part-used
    std::string big(2 * ArchiveReader::kBufferSize + 5, '\0');
    ASSERT_EQ(ar.ReadBytes(big.data(), big.size()), big.size());
    out += big;
    std::string rest(100, '\0');
    // The data is 3 buffers plus 17 bytes; 1 plus 2 buffers plus 5 have been taken. That leaves a
    // buffer plus 11 bytes, and this read takes up to 100 of them.
    rest.resize(ar.ReadBytes(rest.data(), rest.size()));
    out += rest;
    EXPECT_EQ(out, data.substr(0, out.size()));
    EXPECT_EQ(ar.Position(), out.size());
}

// A source that stops delivering at byte N, while claiming more, ends every read there.
TEST(ArchiveReader, SourceThatFailsAtByteN) {
    ArchiveWriter w;
    // The record layout is: LONG at bytes 0 to 3, then a 1-byte prefix and 11 characters at 4 to
    // 15, then a LONG at 16 to 19, then a double at 20 to 27.
    w.Long(1).String("hello world").Long(2).Double(3.0);
    for (std::size_t cut = 0; cut < w.size(); ++cut) {
        SCOPED_TRACE(cut);
        testkit::CutOffSource src(w.bytes(), cut);
        ArchiveReader ar(src);
        int completed = 0;
        try {
            EXPECT_EQ(ar.ReadLong(), 1);
            ++completed;
            EXPECT_EQ(ar.ReadString().str(), "hello world");
            ++completed;
            EXPECT_EQ(ar.ReadLong(), 2);
            ++completed;
            EXPECT_EQ(ar.ReadDouble(), 3.0);
            ++completed;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        // A cut at 10, for example, falls inside the string, so only the first LONG completes.
        // Every cut is below 28, so the double never completes.
        int expected = cut < 4 ? 0 : cut < 16 ? 1 : cut < 20 ? 2 : 3;
        EXPECT_EQ(completed, expected);
        // Whatever value failed, the reader has used every byte the source gave.
        EXPECT_EQ(ar.Position(), cut);
    }
}

TEST(ArchiveReader, ReadsThroughABufferNotByteByByte) {
    ArchiveWriter w;
    for (int i = 0; i < 3000; ++i)
        w.Long(i);
    // Cutting at the full size means the source never stops early; it is used here only to count
    // reads.
    testkit::CutOffSource src(w.bytes(), w.size());
    ArchiveReader ar(src);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(ar.ReadLong(), i);
    // 3000 LONGs are 12000 bytes. Reading through a buffer keeps the source reads at or below
    // 12000/kBufferSize + 3, not one per value.
    EXPECT_LE(src.reads, 3u + w.size() / ArchiveReader::kBufferSize);
}

TEST(ArchiveReader, HugeLengthsAreRefusedWithoutAllocating) {
    ArchiveWriter w;
    // After the FF FF FF escape, a DWORD length of 0x7FFFFFF0 is followed by only 64 bytes.
    w.Raw(Bytes({0xFF, 0xFF, 0xFF})).Dword(0x7FFFFFF0).Raw(std::string(64, 'a'));
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    testkit::ResetLargestAllocation();
    EXPECT_THROW(ar.ReadString(), CArchiveException);
    // The string is refused by checking its length against the data before any buffer of that size
    // is made.
    EXPECT_LT(testkit::LargestAllocation(), 4096u);

    // The bound is what the source claims, so a lying source still cannot force more.
    testkit::CutOffSource lying(w.bytes(), 10);
    ArchiveReader ar2(lying);
    testkit::ResetLargestAllocation();
    EXPECT_THROW(ar2.ReadString(), CArchiveException);
    EXPECT_LT(testkit::LargestAllocation(), 4096u);
}

// The file is written as "Program/Demo.prg" but opened as "PROGRAM\\demo.PRG". The path still
// resolves despite the different separator and letter case.
TEST(ArchiveReader, OpensFilesReadOnlyAndRefusesMissingOnes) {
    testkit::TempDir dir;
    ArchiveWriter w;
    w.String("Model").Long(0x01020304);
    dir.Write("Program/Demo.prg", w.bytes());
    auto source = OpenFileSource(dir.root() + "PROGRAM\\demo.PRG");
    ASSERT_NE(source, nullptr);
    ArchiveReader ar(std::move(source));
    EXPECT_EQ(ar.ReadString().str(), "Model");
    EXPECT_EQ(ar.ReadLong(), 0x01020304);
    EXPECT_EQ(OpenFileSource(dir.root() + "Program\\missing.prg"), nullptr);
    EXPECT_EQ(OpenFileSource(dir.root() + "Program"), nullptr); // a directory is no file
}

// A file is read a chunk at a time: runs of every length across the chunk boundaries give the
// file's bytes in order, Remaining() counts down to 0, and the end reads nothing more.
TEST(ArchiveReader, FileSourceDeliversTheFileAcrossChunks) {
    testkit::TempDir dir;
    std::string bytes(600'000, '\0');
    // A linear congruential sequence gives bytes without a visible pattern. Only its top 8 bits
    // are used for each byte.
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    dir.Write("Program/Big.prg", bytes);
    auto source = OpenFileSource(dir.root() + "Program\\Big.prg");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Remaining(), bytes.size());
    std::string got;
    // The first five runs take 566,243 bytes. The last run asks for 100,000 but gets only the
    // 33,757 that are left.
    const std::size_t runs[] = {1, 4096, 262'143, 3, 300'000, 100'000};
    for (std::size_t run : runs) {
        std::string part(run, '\0');
        part.resize(source->Read(part.data(), run));
        got += part;
        EXPECT_EQ(source->Remaining(), bytes.size() - got.size());
    }
    EXPECT_EQ(got.size(), bytes.size());
    // EXPECT_TRUE keeps a failure from printing both 600,000-byte strings.
    EXPECT_TRUE(got == bytes);
    char more;
    EXPECT_EQ(source->Read(&more, 1), 0u);
    EXPECT_FALSE(source->Failed());
}

class CodePageText : public testing::Test {
protected:
    // The code page is a process-wide setting. Resetting it to pass-through keeps one test's
    // setting from reaching the next.
    void TearDown() override { DllSetCodePage(""); }
};

TEST_F(CodePageText, EightBitTextPassesThroughUnlessACodePageIsNamed) {
    const std::string gbk = Bytes({0xB2, 0xE2, 0xCA, 0xD4}); // two characters in CP936
    ArchiveWriter w;
    w.String(gbk).String(gbk).String(Bytes({'a', 0x81})).WideString("\xC3\xA9");
    MemorySource src(w.bytes());
    ArchiveReader ar(src);
    // No code page has been set yet, so the 8-bit bytes come through unchanged.
    EXPECT_EQ(ar.ReadString().str(), gbk);
    ASSERT_EQ(DllSetCodePage("CP936"), TRUE);
    EXPECT_EQ(ar.ReadString().str(), "\xE6\xB5\x8B\xE8\xAF\x95");
    // The last byte of this string starts a two-byte character but has no second byte. It becomes
    // a replacement sequence.
    EXPECT_EQ(ar.ReadString().str(), "a\xEF\xBF\xBD"); // a lead byte cut off at the end
    EXPECT_EQ(ar.ReadString().str(), "\xC3\xA9");      // 16-bit text is not touched
}

// An unknown name returns FALSE and leaves CP1252 in force, so 0x80 still converts. An empty name
// returns TRUE and brings back pass-through.
TEST_F(CodePageText, UnknownNameKeepsTheSettingAndEmptyRestoresPassThrough) {
    ASSERT_EQ(DllSetCodePage("CP1252"), TRUE);
    EXPECT_EQ(DllSetCodePage("NO-SUCH-CODEPAGE"), FALSE);
    EXPECT_EQ(platform::FromStationCodePage(Bytes({0x80})), "\xE2\x82\xAC");
    EXPECT_EQ(DllSetCodePage(""), TRUE);
    EXPECT_EQ(platform::FromStationCodePage(Bytes({0x80})), Bytes({0x80}));
}

} // namespace
