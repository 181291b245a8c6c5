// The test program document: its layout and defaults, the tail fields by format version, the
// refusal of encoded step groups, the end of data absorbed at its fixed points, and the counts
// that refuse a document or are read until the data ends.
#include "testkit/AllocationProbe.h"
#include "testkit/DocumentCompare.h"
#include "testkit/PrgTestSupport.h"
#include "testkit/RecordingHost.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>

namespace {

using prgtest::NewDocument;
using prgtest::Value;
using testkit::ArchiveWriter;
using testkit::PrgWriter;

// A new document at format version 42, field by field as the stream holds it.
std::string NewDocumentBytes() {
    // Writes each field with ArchiveWriter directly, not with PrgWriter, so the expected bytes do
    // not depend on the writer under test.
    ArchiveWriter w;
    // The six header texts are written as empty strings.
    for (int i = 0; i < 6; ++i)
        w.String("");                // 1 headerTexts
    w.String("")                     // 2 headerText7
        .Date(0, 45352.395833333336) // 3 created: 2024-03-01 09:30, valid
        .String("")                  // 4 headerText8
        .Long(0)
        .Long(0)
        .Long(1)
        .Long(42)             // 5 version1..3, formatVersion
        .String("Kelmar.rpf") // 6 profileFile
        .Long(1)              // 7 headerValue
        .Byte(0);             // 8 uutMode
    // uutBytes is a fixed run of 20 single bytes.
    for (int i = 0; i < 20; ++i)
        w.Byte(0); // 9 uutBytes
    w.Byte(157)    // 10 uutHeaderMark
        .Byte(0)   // 11 extraFlag
        .Byte(0)   // 12 recordEncoding: plain
        .Byte(1)   // 13 uutCount
        .Byte(0);  // 14 extraByte
    // extraText (9 bytes) and extraBytes (89 bytes) are raw fixed-size runs, not strings.
    for (int i = 0; i < 9 + 89; ++i)
        w.Byte(0);           // 15 extraText, 16 extraBytes
    w.String("")             // 17 modelName
        .Long(1)             // 18 loadCount
        .String("Output 1"); // 19 loadNames[0]
    // All 32 name slots are written even though loadCount is 1.
    for (int i = 1; i < 32; ++i)
        w.String(""); //    loadNames[1..31]
    // Each of the 32 loadSettingsA values and 32 loadSettingsB values is written as 1.
    for (int i = 0; i < 64; ++i)
        w.Long(1); // 20 loadSettingsA, 21 loadSettingsB
    // The 10 vector counts, 6 value table counts, 3 test item list counts and 3 step group list
    // counts are all zero, so no elements follow them.
    for (int i = 0; i < 10 + 6 + 3 + 3; ++i)
        w.Long(0); // 22 vectorCounts, 24 valueTableCounts, 26-31 lists
    w.String("")   // 32 versionText
        .Long(0)
        .String("") // 33 stationKind, stationText
        .Byte(255)  // 34 optionByte
        .Long(1)    // 35 lampCount
        .Long(0);   // 36 tailValue
    return w.bytes();
}

// Checks the size of a new document, that PrgWriter produces the same bytes as the hand-built
// listing, and that reading them gives back a document equal to a fresh one.
TEST(TpDocument, NewDocumentIs579BytesAndReadToItsLastByte) {
    const std::string bytes = NewDocumentBytes();
    ASSERT_EQ(bytes.size(), 579u);
    auto fresh = NewDocument();
    EXPECT_EQ(PrgWriter().Write(*fresh), bytes) << "the writer's new document";

    // A byte after the document must stay unread.
    MemorySource source(bytes + "X");
    ArchiveReader ar(source);
    auto doc = std::make_unique<TpDocument>();
    EXPECT_EQ(doc->ReadTpDocument(ar, "New.prg"), TRUE);
    // A position of exactly 579 shows the reader stopped at the document's end and left the
    // trailing "X" unread.
    EXPECT_EQ(ar.Position(), 579u);
    EXPECT_EQ(testkit::DiffDocument(*doc, *fresh), "");
}

TEST(TpDocument, ConstructionDefaults) {
    // Converts time(nullptr) to an OLE date: 25569 is the OLE day number of 1970-01-01, and
    // seconds divided by 86400 gives days. Subtracting 2 days keeps the bound below the local time
    // whatever the time zone; at time 0 this gives 25567.
    const COleDateTime before = COleDateTime(std::time(nullptr) / 86400.0 + 25569.0 - 2);
    TpDocument doc;
    EXPECT_EQ(doc.fileName, "Untitled.prg");
    EXPECT_EQ(doc.filePath, "");
    EXPECT_EQ(doc.unusedValue1, 0);
    EXPECT_EQ(doc.unusedValue2, 1);
    EXPECT_EQ(doc.unusedValue3, 0);
    EXPECT_EQ(doc.created.GetStatus(), COleDateTime::valid);
    EXPECT_GT(doc.created.m_dt, before.m_dt) << "the creation date is the local time now";
    // m_dt counts days, so multiplying by 86400 gives seconds, which must be whole to within a
    // millisecond.
    const double seconds = doc.created.m_dt * 86400.0;
    EXPECT_NEAR(seconds, std::round(seconds), 1e-3) << "whole seconds";
    EXPECT_EQ(doc.version3, 1);
    EXPECT_EQ(doc.formatVersion, 42);
    EXPECT_EQ(doc.profileFile, "Kelmar.rpf");
    EXPECT_EQ(doc.headerValue, 1);
    EXPECT_EQ(doc.uutHeaderMark, 157);
    EXPECT_EQ(doc.uutCount, 1);
    // With all nine bytes zero, FixedText yields an empty string.
    EXPECT_EQ(TpDocument::FixedText(doc.extraText.data(), 9), "");
    EXPECT_EQ(doc.loadCount, 1);
    EXPECT_EQ(doc.loadNames[0], "Output 1");
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(doc.loadNames[static_cast<std::size_t>(i)], "");
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(doc.loadSettingsA[static_cast<std::size_t>(i)], 1);
        EXPECT_EQ(doc.loadSettingsB[static_cast<std::size_t>(i)], 1);
    }
    EXPECT_EQ(doc.optionByte, 255);
    EXPECT_EQ(doc.lampCount, 1);
    EXPECT_EQ(doc.tailValue, 0);
}

// An empty stream still reads as success and leaves every field at its default.
TEST(TpDocument, EmptyFileLoadsAsAllDefaults) {
    auto doc = NewDocument();
    EXPECT_EQ(prgtest::Read(*doc, ""), TRUE);
    EXPECT_EQ(testkit::DiffDocument(*doc, *NewDocument()), "");
}

// A document with every field away from its default, every value type, and every list.
std::unique_ptr<TpDocument> RichDocument() {
    // Sets every header and tail field, every fixed array, two vector tables, two value tables,
    // three item lists and two step group lists, so a round trip covers each field.
    auto doc = NewDocument();
    for (int i = 0; i < 6; ++i)
        doc->headerTexts[static_cast<std::size_t>(i)] = "header " + std::to_string(i);
    doc->headerText7 = "seven";
    doc->created = COleDateTime(2001, 9, 8, 7, 6, 5);
    doc->headerText8 = "eight";
    doc->version1 = 3;
    doc->version2 = 14;
    doc->version3 = 15;
    doc->profileFile = "Other.rpf";
    doc->headerValue = -7;
    doc->uutMode = 2;
    for (int i = 0; i < 20; ++i)
        doc->uutBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    doc->uutHeaderMark = 1;
    doc->extraFlag = 9;
    doc->uutCount = 4;
    doc->extraByte = 8;
    for (int i = 0; i < 4; ++i)
        doc->extraText[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>("ABCD"[i]);
    // Index 88 is the last of the 89 extraBytes.
    doc->extraBytes[88] = 0xEE;
    doc->modelName = "Model X";
    doc->loadCount = 3;
    for (int i = 0; i < 32; ++i) {
        doc->loadNames[static_cast<std::size_t>(i)] = "L" + std::to_string(i);
        doc->loadSettingsA[static_cast<std::size_t>(i)] = i * 3;
        doc->loadSettingsB[static_cast<std::size_t>(i)] = -i;
    }
    CVector v1;
    v1.name = "vec1";
    v1.values = {Value("a", 1, 1), prgtest::Text("b", "text")};
    v1.valueCount = 2;
    CVector v2;
    v2.name = "vec2";
    doc->vectors[1].Reset(2);
    doc->vectors[1].Append(std::move(v1));
    doc->vectors[1].Append(std::move(v2));
    doc->vectors[9].Reset(1);
    doc->vectors[9].Append(CVector());
    // The vector and table counts are set by hand to match the sizes of the tables filled above.
    doc->vectorCounts = {0, 2, 0, 0, 0, 0, 0, 0, 0, 1};
    doc->valueTables[0].Reset(2);
    doc->valueTables[0].Append(prgtest::Fixed("load", 8, 1));
    doc->valueTables[0].Append(prgtest::Fixed("lamp", 111, 2));
    doc->valueTables[5].Reset(1);
    doc->valueTables[5].Append(Value("hex", 9, 123456));
    doc->valueTableCounts = {2, 0, 0, 0, 0, 1};
    // List 0 gets one item, list 1 two and list 2 three. TestItemsCanBeTakenInsteadOfKept relies
    // on these sizes.
    for (int list = 0; list < 3; ++list)
        for (int k = 0; k <= list; ++k) {
            std::string name = "item" + std::to_string(list) + std::to_string(k);
            CTestItemEntity item = prgtest::MakeItem(name.c_str(), k + 1, list);
            // k % 2 alternates enabled between 0 and 1 within each list.
            item.enabled = k % 2;
            doc->testItemLists[static_cast<std::size_t>(list)].push_back(std::move(item));
        }
    TpStepGroup group;
    group.name = "group";
    TpStep& step = group.steps.emplace_back();
    step.stepValue = 5;
    step.name = "step";
    step.itemNames = {"x", "y"};
    step.links = {{1, 2}, {3, 4}};
    group.steps.emplace_back();
    group.values.push_back(prgtest::Growable("g", 11, 5));
    doc->stepGroupLists[2].push_back(group);
    doc->stepGroupLists[0].emplace_back();
    doc->versionText = "version";
    doc->stationKind = 7;
    doc->stationText = "station";
    doc->optionByte = 3;
    doc->lampCount = 12;
    doc->tailValue = -5;
    return doc;
}

// Writes the rich document and reads it back into an empty one; DiffDocument must report no
// difference.
TEST(TpDocument, EveryFieldRoundTrips) {
    auto doc = RichDocument();
    std::string bytes = PrgWriter().Write(*doc);
    auto read = std::make_unique<TpDocument>();
    EXPECT_EQ(prgtest::Read(*read, bytes), TRUE);
    EXPECT_EQ(testkit::DiffDocument(*read, *doc), "");
    // FixedText stops at the first zero byte: four letters were set and five zeros follow, giving
    // "ABCD".
    EXPECT_EQ(TpDocument::FixedText(read->extraText.data(), 9), "ABCD");
}

// Loads the rich file and then a plain one into the same document. Every list and table must be
// replaced rather than added to, leaving exactly the plain document.
TEST(TpDocument, LoadingTwiceReplacesListsAndTables) {
    testkit::TempDir dir;
    auto rich = RichDocument();
    auto first = PrgWriter().WriteFile(*rich, dir.path() / "Program" / "Rich.prg");
    auto plain = NewDocument();
    plain->modelName = "Plain";
    plain->testItemLists[1].push_back(prgtest::MakeItem("only", 1));
    auto second = PrgWriter().WriteFile(*plain, dir.path() / "Program" / "Plain.prg");

    TpDocument doc;
    ASSERT_EQ(doc.LoadTpDocument(first.string().c_str()), TRUE);
    ASSERT_EQ(doc.LoadTpDocument(second.string().c_str()), TRUE);
    EXPECT_EQ(testkit::DiffDocument(doc, *plain), "");
}

TEST(TpDocument, StationPathIsMappedAndOpened) {
    testkit::TempDir dir;
    auto doc = RichDocument();
    // The file is written as Program/Mixed.prg but opened below with other letter case and
    // backslashes, so LoadTpDocument must map the path to the file on disk.
    PrgWriter().WriteFile(*doc, dir.path() / "Program" / "Mixed.prg");
    TpDocument read;
    // The stations compose with backslashes and their own letter case.
    CString path = CString(dir.root()) + "PROGRAM\\mixed.PRG";
    EXPECT_EQ(read.LoadTpDocument(path), TRUE);
    EXPECT_EQ(read.modelName, "Model X");
}

// A missing file and a directory with a program name both fail to open. Each failure is recorded
// in LoadProblem and no message box is shown.
TEST(TpDocument, UnopenableFileFailsSilently) {
    testkit::ScopedHost scoped;
    testkit::TempDir dir;
    // A directory named like a program file exists but cannot be read as one.
    dir.MakeDir("Program/Folder.prg");
    for (std::string path :
         {dir.root() + "Program\\Missing.prg", dir.root() + "Program\\Folder.prg"}) {
        TpDocument doc;
        EXPECT_EQ(doc.LoadTpDocument(path.c_str()), FALSE) << path;
        EXPECT_FALSE(doc.LoadProblem().empty());
    }
    EXPECT_TRUE(scoped.host.boxes.empty());
}

TEST(TpDocument, EncodedStepGroupsAreRefusedWithTheMessage) {
    // Each non-plain encoding is refused. Only encoding 1 has its step groups written in an
    // envelope, so refusal does not depend on how the step groups are laid out.
    for (int encoding : {1, 2, 255}) {
        SCOPED_TRACE("recordEncoding " + std::to_string(encoding));
        testkit::ScopedHost scoped;
        testkit::TempDir dir;
        auto written = RichDocument();
        written->recordEncoding = static_cast<std::uint8_t>(encoding);
        PrgWriter writer({.envelopeStepGroups = encoding == 1});
        writer.WriteFile(*written, dir.path() / "Program" / "A.prg");

        TpDocument doc;
        EXPECT_EQ(doc.LoadTpDocument((dir.root() + "Program\\A.prg").c_str()), FALSE);
        // Exactly one box is shown, with the caption, text and MB_OK | MB_ICONEXCLAMATION type
        // checked below.
        ASSERT_EQ(scoped.host.boxes.size(), 1u);
        const testkit::ShownBox& box = scoped.host.boxes[0];
        EXPECT_FALSE(box.app);
        EXPECT_EQ(box.caption, "ZA Zizive");
        EXPECT_EQ(box.text, "File format illegal - A.prg\nYou cannot open this test program");
        EXPECT_EQ(box.type, static_cast<unsigned>(MB_OK | MB_ICONEXCLAMATION));
        // What was read before the refusal stays; nothing after it is read.
        EXPECT_EQ(doc.profileFile, "Other.rpf");
        EXPECT_EQ(doc.recordEncoding, encoding);
        EXPECT_EQ(doc.modelName, "");
        EXPECT_EQ(doc.uutCount, 1);
    }
}

// Reading the rich document with its plain encoding succeeds and shows no box.
TEST(TpDocument, PlainDocumentShowsNothing) {
    testkit::ScopedHost scoped;
    auto doc = NewDocument();
    EXPECT_EQ(prgtest::Read(*doc, PrgWriter().Write(*RichDocument())), TRUE);
    EXPECT_TRUE(scoped.host.boxes.empty());
}

// A stored uutCount of 0 reads as 1; any other stored byte, up to 255, is kept as stored.
TEST(TpDocument, StoredUutCountZeroReadsAsOne) {
    for (int stored : {0, 1, 2, 255}) {
        auto written = NewDocument();
        written->uutCount = static_cast<std::uint8_t>(stored);
        auto doc = NewDocument();
        ASSERT_EQ(prgtest::Read(*doc, PrgWriter().Write(*written)), TRUE);
        EXPECT_EQ(doc->uutCount, stored == 0 ? 1 : stored) << "stored " << stored;
    }
}

// The tail fields by format version: present ones hold the file's values, the others their
// defaults; optionByte's default follows stationKind.
TEST(TpDocument, TailFieldsFollowTheFormatVersion) {
    // The table shows which fields each format version reads. Below 2, including -4, no tail field
    // is read. From 2 versionText is read; from 30 stationKind and stationText; from 31
    // optionByte; from 40 lampCount; from 41 tailValue; 1000 reads them all as 42 does. When
    // optionByte is not read, it is 0 after stationKind 2 and 255 after stationKind 0.
    struct Case {
        int formatVersion;
        int stationKind;
        const char* versionText;
        int expectedKind;
        const char* stationText;
        int optionByte;
        int lampCount;
        int tailValue;
    } cases[] = {
        {1, 2, "", 0, "", 255, 1, 0},     {2, 2, "v", 0, "", 255, 1, 0},
        {29, 2, "v", 0, "", 255, 1, 0},   {30, 0, "v", 0, "st", 255, 1, 0},
        {30, 2, "v", 2, "st", 0, 1, 0},   {31, 2, "v", 2, "st", 7, 1, 0},
        {39, 0, "v", 0, "st", 7, 1, 0},   {40, 2, "v", 2, "st", 7, 5, 0},
        {41, 2, "v", 2, "st", 7, 5, 9},   {42, 2, "v", 2, "st", 7, 5, 9},
        {1000, 3, "v", 3, "st", 7, 5, 9}, {-4, 2, "", 0, "", 255, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("formatVersion " + std::to_string(c.formatVersion) + ", stationKind " +
                     std::to_string(c.stationKind));
        auto written = NewDocument();
        written->formatVersion = c.formatVersion;
        written->versionText = "v";
        written->stationKind = c.stationKind;
        written->stationText = "st";
        written->optionByte = 7;
        written->lampCount = 5;
        written->tailValue = 9;
        std::string bytes = PrgWriter().Write(*written);

        // The "unread" suffix shows whether the reader goes past the last field its version
        // defines.
        MemorySource source(bytes + "unread");
        ArchiveReader ar(source);
        auto doc = NewDocument();
        ASSERT_EQ(doc->ReadTpDocument(ar, "T.prg"), TRUE);
        EXPECT_EQ(ar.Position(), bytes.size()) << "the file ends after its version's last field";
        EXPECT_EQ(doc->versionText, c.versionText);
        EXPECT_EQ(doc->stationKind, c.expectedKind);
        EXPECT_EQ(doc->stationText, c.stationText);
        EXPECT_EQ(doc->optionByte, c.optionByte);
        EXPECT_EQ(doc->lampCount, c.lampCount);
        EXPECT_EQ(doc->tailValue, c.tailValue);
    }
}

// Format 42 cut inside its tail: each field that is cut gets its default, reading goes on.
TEST(TpDocument, TailCutShortKeepsDefaults) {
    // Every cut here falls before tailValue, so it stays 0. Cutting inside stationText, or right
    // after stationKind, leaves stationKind at 0 as well, because the two are taken as a pair.
    // When the cut comes after stationText, the optionByte default follows the kind read: 0 for
    // kind 2 and 255 for kind 5.
    struct Case {
        const char* cutAfter; // the last complete field
        int extraBytes;       // bytes of the next field still present
        int stationKind;
        const char* versionText;
        int expectedKind;
        const char* stationText;
        int optionByte;
        int lampCount;
    } cases[] = {
        {"stepGroupLists[2].count", 0, 2, "", 0, "", 255, 1},
        {"versionText", 2, 2, "v", 0, "", 255, 1},
        {"stationKind", 0, 2, "v", 0, "", 255, 1},
        {"stationKind", 2, 2, "v", 0, "", 255, 1},
        {"stationText", 0, 2, "v", 2, "st", 0, 1},
        {"stationText", 0, 5, "v", 5, "st", 255, 1},
        {"optionByte", 0, 2, "v", 2, "st", 7, 1},
        {"optionByte", 3, 2, "v", 2, "st", 7, 1},
        {"lampCount", 0, 2, "v", 2, "st", 7, 5},
        {"lampCount", 2, 2, "v", 2, "st", 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("cut after ") + c.cutAfter + " + " + std::to_string(c.extraBytes) +
                     ", stationKind " + std::to_string(c.stationKind));
        auto written = NewDocument();
        written->versionText = "v";
        written->stationKind = c.stationKind;
        written->stationText = "st";
        written->optionByte = 7;
        written->lampCount = 5;
        written->tailValue = 9;
        PrgWriter writer;
        std::string bytes = writer.Write(*written);
        // The data keeps everything up to the end of the named field, plus extraBytes bytes of the
        // next field.
        bytes.resize(writer.Field(c.cutAfter).end + static_cast<std::size_t>(c.extraBytes));

        auto doc = NewDocument();
        ASSERT_EQ(prgtest::Read(*doc, bytes), TRUE);
        EXPECT_EQ(doc->versionText, c.versionText);
        EXPECT_EQ(doc->stationKind, c.expectedKind);
        EXPECT_EQ(doc->stationText, c.stationText);
        EXPECT_EQ(doc->optionByte, c.optionByte);
        EXPECT_EQ(doc->lampCount, c.lampCount);
        EXPECT_EQ(doc->tailValue, 0);
    }
}

// Counts of arrays and tables (vector and value tables, a vector's values, a test item's values
// and parameters, a step group's steps, items and values): a negative one refuses the document
// (FALSE, nothing shown); one beyond the bytes that remain is read until the data ends, with
// nothing allocated for the elements never read.
TEST(TpDocument, NegativeArrayCountsRefuseAndLargeOnesReadToTheEnd) {
    // Patches each listed count in turn inside the rich document's bytes and reads the result into
    // a new document.
    auto doc = RichDocument();
    PrgWriter writer;
    const std::string bytes = writer.Write(*doc);
    const char* counts[] = {
        "vectorCounts[1]",
        "valueTableCounts[0]",
        "vectors[1][0].values.count",
        "testItemLists[1][1].valuesA.count",
        "testItemLists[1][1].valuesB.count",
        "testItemLists[1][1].params.count",
        "stepGroupLists[2][0].steps.count",
        "stepGroupLists[2][0].steps[0].items.count",
        "stepGroupLists[2][0].values.count",
    };
    for (const char* name : counts) {
        const testkit::PrgField& f = writer.Field(name);
        // For each negative value the read returns FALSE, and LoadProblem mentions "negative"
        // without showing a box.
        for (std::int32_t bad : {-1, -1000, INT32_MIN}) {
            SCOPED_TRACE(std::string(name) + " = " + std::to_string(bad));
            testkit::ScopedHost scoped;
            auto read = NewDocument();
            EXPECT_EQ(prgtest::Read(*read, prgtest::PatchLong(bytes, f.begin, bad)), FALSE);
            EXPECT_NE(read->LoadProblem().find("negative"), std::string::npos)
                << read->LoadProblem();
            EXPECT_TRUE(scoped.host.boxes.empty());
        }
        // left is the number of bytes after the count; a count of left + 1 asks for more elements
        // than the remaining data holds.
        const auto left = static_cast<std::int32_t>(bytes.size() - f.end);
        for (std::int32_t large : {left + 1, INT32_MAX}) {
            SCOPED_TRACE(std::string(name) + " = " + std::to_string(large));
            testkit::ScopedHost scoped;
            auto read = NewDocument();
            testkit::ResetLargestAllocation();
            // The bytes after the count are read as its elements until the data ends (TRUE)
            // or they hold no typed value (its error ends the load, as any such error does).
            BOOL result = FALSE;
            int code = 0;
            // A read may also throw CVARIANT_TYPE_MISMATCH as an int, when the bytes after the
            // count hold no typed value; that counts as an accepted outcome too.
            try {
                result = prgtest::Read(*read, prgtest::PatchLong(bytes, f.begin, large));
            } catch (int thrown) {
                code = thrown;
            }
            EXPECT_TRUE(result == TRUE || code == CVARIANT_TYPE_MISMATCH)
                << result << " " << code << " " << read->LoadProblem();
            // The largest single allocation must stay below 64 times the file size, so the
            // announced count is never allocated up front.
            EXPECT_LT(testkit::LargestAllocation(), bytes.size() * 64);
            EXPECT_TRUE(scoped.host.boxes.empty());
        }
    }
}

// The cases of the rules, each cut right after the count: tables keep the count they announce
// with default elements; a list keeps what was complete, nothing here.
TEST(TpDocument, CountsFollowedByTheEndOfTheData) {
    // Two vectors in vectors[1], one element in valueTables[3] and three items in testItemLists[0]
    // give counts that the cuts below can end right after.
    auto doc = NewDocument();
    doc->vectors[1].Reset(2);
    for (int k = 0; k < 2; ++k) {
        CVector v;
        v.name = "vec";
        v.values = {Value("a", 1, k)};
        v.valueCount = 1;
        doc->vectors[1].Append(std::move(v));
    }
    doc->valueTables[3].Reset(1);
    doc->valueTables[3].Append(Value("t", 1, 5));
    for (int k = 0; k < 3; ++k)
        doc->testItemLists[0].push_back(prgtest::MakeItem("item", 1));
    PrgWriter writer;
    const std::string bytes = writer.Write(*doc);
    // Returns the data up to and including the named field.
    auto cutAfter = [&](const char* field) { return bytes.substr(0, writer.Field(field).end); };

    auto vectorsOnly = NewDocument();
    // Cut after the last vector count: vectors[1] answers the two entries announced, none of them
    // read, and the second is a default vector.
    ASSERT_EQ(prgtest::Read(*vectorsOnly, cutAfter("vectorCounts[9]")), TRUE);
    EXPECT_EQ(vectorsOnly->vectorCounts[1], 2);
    ASSERT_EQ(vectorsOnly->vectors[1].size(), 2);
    EXPECT_EQ(vectorsOnly->vectors[1].ReadCount(), 0);
    EXPECT_EQ(vectorsOnly->vectors[1][1].name, "");
    EXPECT_TRUE(vectorsOnly->vectors[1][1].values.empty());

    auto noItems = NewDocument();
    // Cut right after the count of three items: the list stays empty. The value table, which lies
    // before this count, was read in full.
    ASSERT_EQ(prgtest::Read(*noItems, cutAfter("testItemLists[0].count")), TRUE);
    EXPECT_TRUE(noItems->testItemLists[0].empty());
    EXPECT_EQ(noItems->valueTables[3].ReadCount(), 1);

    // Billions announced: the tables answer defaults for all of them, holding none.
    for (const char* count : {"vectorCounts[1]", "valueTableCounts[3]"}) {
        SCOPED_TRACE(count);
        const bool vectors = std::string(count).starts_with("vector");
        // Vector counts are cut after vectorCounts[9] and table counts after valueTableCounts[5];
        // the chosen count is then raised to INT32_MAX.
        const std::string huge =
            prgtest::PatchLong(cutAfter(vectors ? "vectorCounts[9]" : "valueTableCounts[5]"),
                               writer.Field(count).begin, INT32_MAX);
        testkit::ResetLargestAllocation();
        auto billions = NewDocument();
        ASSERT_EQ(prgtest::Read(*billions, huge), TRUE) << billions->LoadProblem();
        // Staying under 4096 bytes shows that the size of 2147483647 is answered without storing
        // elements.
        EXPECT_LT(testkit::LargestAllocation(), 4096u);
        if (vectors) {
            EXPECT_EQ(billions->vectors[1].size(), INT32_MAX);
            EXPECT_EQ(billions->vectors[1].ReadCount(), 0);
            EXPECT_EQ(billions->vectors[1][INT32_MAX - 1].name, "");
        } else {
            // Vectors come before value tables, so in the table case both vectors were read.
            EXPECT_EQ(billions->vectors[1].ReadCount(), 2);
            EXPECT_EQ(billions->valueTables[3].size(), INT32_MAX);
            EXPECT_EQ(billions->valueTables[3].ReadCount(), 0);
            EXPECT_EQ(billions->valueTables[3][INT32_MAX - 1].GetType(), 0);
        }
    }

    // A negative list count is an empty list, and reading goes on after it.
    auto empty = NewDocument();
    // patched is reused for both lists, and each read replaces what the previous one left.
    auto patched = NewDocument();
    const std::string once = writer.Write(*empty);
    // empty is filled by reading the unpatched bytes, so fields such as created hold the file's
    // values instead of the construction time, and can be compared with the patched read.
    ASSERT_EQ(prgtest::Read(*empty, once), TRUE);
    for (const char* list : {"testItemLists[1].count", "stepGroupLists[0].count"}) {
        SCOPED_TRACE(list);
        // A list count of -5 gives an empty list; unlike a negative table count, it does not
        // refuse the document.
        ASSERT_EQ(prgtest::Read(*patched, prgtest::PatchLong(once, writer.Field(list).begin, -5)),
                  TRUE)
            << patched->LoadProblem();
        EXPECT_EQ(testkit::DiffDocument(*patched, *empty), "");
    }
}

// A table takes its full count before its elements are read: where the data ends inside it,
// the elements after the end keep their defaults.
TEST(TpDocument, TablesAreMadeWholeWhereTheDataEnds) {
    // Two vectors and three table values are written so the data can be cut inside the second of
    // each.
    auto written = NewDocument();
    written->vectors[1].Reset(2);
    for (int k = 0; k < 2; ++k) {
        CVector v;
        v.name = "vec" + std::to_string(k);
        v.values = {Value("a", 1, k)};
        v.valueCount = 1;
        written->vectors[1].Append(std::move(v));
    }
    written->valueTables[3].Reset(3);
    for (int k = 0; k < 3; ++k)
        written->valueTables[3].Append(Value("t", 1, 40 + k));
    PrgWriter writer;
    const std::string bytes = writer.Write(*written);

    {
        SCOPED_TRACE("cut inside the second vector");
        auto doc = NewDocument();
        // Three bytes into the second vector: the first vector is complete, the second stays
        // default, and the value tables after it are never reached.
        std::size_t cut = writer.Field("vectors[1][1]").begin + 3;
        ASSERT_EQ(prgtest::Read(*doc, bytes.substr(0, cut)), TRUE);
        EXPECT_EQ(doc->vectorCounts[1], 2);
        ASSERT_EQ(doc->vectors[1].size(), 2);
        EXPECT_EQ(doc->vectors[1][0].name, "vec0");
        EXPECT_EQ(doc->vectors[1][0].values.at(0).GetInt(), 0);
        EXPECT_EQ(testkit::DiffVector(doc->vectors[1][1], CVector()), "");
        EXPECT_EQ(doc->valueTables[3].size(), 0) << "not reached";
    }
    {
        SCOPED_TRACE("cut inside the second value");
        auto doc = NewDocument();
        // One byte before the end of the second value: the table still has its full count of 3,
        // but only element 0 holds its value. Elements 1 and 2 stay default, while the vectors
        // before the table are complete.
        std::size_t cut = writer.Field("valueTables[3][1]").end - 1;
        ASSERT_EQ(prgtest::Read(*doc, bytes.substr(0, cut)), TRUE);
        ASSERT_EQ(doc->valueTables[3].size(), 3);
        EXPECT_EQ(doc->valueTables[3][0].GetInt(), 40);
        EXPECT_EQ(testkit::DiffVariant(doc->valueTables[3][1], CVariant()), "");
        EXPECT_EQ(testkit::DiffVariant(doc->valueTables[3][2], CVariant()), "");
        EXPECT_EQ(doc->vectors[1][1].name, "vec1");
    }
}

TEST(TpDocument, ListEndsWithTheLastCompleteItem) {
    auto written = NewDocument();
    for (int k = 0; k < 3; ++k)
        written->testItemLists[1].push_back(
            prgtest::MakeItem(("i" + std::to_string(k)).c_str(), 2));
    written->stepGroupLists[0].emplace_back();
    PrgWriter writer;
    const std::string bytes = writer.Write(*written);
    // Inside the second item's fields, before its parameter lists.
    std::size_t cut = writer.Field("testItemLists[1][1].params.count").end + 5;
    auto doc = NewDocument();
    ASSERT_EQ(prgtest::Read(*doc, bytes.substr(0, cut)), TRUE);
    ASSERT_EQ(doc->testItemLists[1].size(), 1u);
    EXPECT_EQ(testkit::DiffTestItem(doc->testItemLists[1][0], written->testItemLists[1][0]), "");
    EXPECT_TRUE(doc->testItemLists[2].empty());
    EXPECT_TRUE(doc->stepGroupLists[0].empty());
}

// An item cut inside its parameter lists is kept with derived lists; the document then ends.
TEST(TpDocument, ItemCutInsideItsListsIsKept) {
    auto written = NewDocument();
    for (int k = 0; k < 2; ++k)
        written->testItemLists[0].push_back(
            prgtest::MakeItem(("i" + std::to_string(k)).c_str(), 2));
    written->versionText = "v";
    PrgWriter writer;
    const std::string bytes = writer.Write(*written);
    // Four bytes into the second item's parameter lists: this item is kept with its lists rebuilt,
    // but the tail after it is not read.
    std::size_t cut = writer.Field("testItemLists[0][1].paramLists").begin + 4;
    auto doc = NewDocument();
    ASSERT_EQ(prgtest::Read(*doc, bytes.substr(0, cut)), TRUE);
    ASSERT_EQ(doc->testItemLists[0].size(), 2u);
    EXPECT_EQ(doc->testItemLists[0][1].name, "i1");
    EXPECT_EQ(doc->testItemLists[0][1].paramLists[0].GetHead().GetName(), "p0")
        << "derived, not read";
    EXPECT_EQ(doc->versionText, "") << "the tail is not read after the data ended";
}

} // namespace

// Items handed over while reading are the items a plain load keeps, in file order, and nothing
// else of the document changes; the item the data ends in is not handed over.
TEST(TpDocument, TestItemsCanBeTakenInsteadOfKept) {
    // Reads the same bytes twice, once keeping the items and once with a takeTestItem callback
    // set, and compares the results.
    auto written = RichDocument();
    PrgWriter writer;
    const std::string bytes = writer.Write(*written);
    struct Case {
        const char* label;
        std::size_t length;
        std::size_t handed; // items of list 2 handed over
    } cases[] = {
        {"whole", bytes.size(), 3},
        {"ends inside the last item's fields",
         writer.Field("testItemLists[2][2].params.count").end + 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto kept = NewDocument();
        ASSERT_EQ(prgtest::Read(*kept, bytes.substr(0, c.length)), TRUE);
        auto taking = NewDocument();
        std::vector<std::pair<int, int>> where;
        std::vector<CTestItemEntity> taken;
        // With the callback set, each complete item is passed with its list and index and is not
        // kept in testItemLists, as the empty lists below confirm.
        taking->takeTestItem = [&](int list, int index, CTestItemEntity& item) {
            where.emplace_back(list, index);
            taken.push_back(item);
        };
        ASSERT_EQ(prgtest::Read(*taking, bytes.substr(0, c.length)), TRUE);

        // The rich document has one item in list 0 and two in list 1, which are always handed
        // over; list 2 hands over c.handed of its three items.
        std::vector<std::pair<int, int>> expectedWhere = {{0, 0}, {1, 0}, {1, 1}};
        for (int k = 0; k < static_cast<int>(c.handed); ++k)
            expectedWhere.emplace_back(2, k);
        EXPECT_EQ(where, expectedWhere);
        std::size_t i = 0;
        for (std::size_t list = 0; list < 3; ++list) {
            EXPECT_TRUE(taking->testItemLists[list].empty());
            for (const CTestItemEntity& item : kept->testItemLists[list]) {
                ASSERT_LT(i, taken.size());
                EXPECT_EQ(testkit::DiffTestItem(taken[i++], item), "");
            }
        }
        EXPECT_EQ(i, taken.size());
        // Once the kept document's item lists are cleared, both documents must match in every
        // other field.
        for (auto& list : kept->testItemLists)
            list.clear();
        EXPECT_EQ(testkit::DiffDocument(*taking, *kept), "");
    }
}
