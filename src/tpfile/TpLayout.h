// The constants of the test program file's layout: field runs, list counts, the format versions
// that add the tail fields and the item formats that decide a test item's parameter lists. Readers
// and testkit's writer take them from here; reading code holds no numbers of the format of its own.
// A count read from the stream is refused when it exceeds the bytes that remain, since no element
// takes less than one byte; storage grows only with the elements actually read.
#pragma once

#include <cstdint>

namespace tplayout {

// Header runs.
constexpr int kHeaderTexts = 6;    // field 1
constexpr int kUutBytes = 20;      // field 9
constexpr int kExtraText = 9;      // field 15, a fixed character field
constexpr int kExtraBytes = 89;    // field 16
constexpr int kLoadSlots = 32;     // fields 19 to 21: one entry per possible load
constexpr int kVectorTables = 10;  // field 22/23: table i holds vectors of data type 20 + i
constexpr int kValueTables = 6;    // fields 24/25
constexpr int kTestItemLists = 3;  // fields 26 to 28
constexpr int kStepGroupLists = 3; // fields 29 to 31

// recordEncoding: how step group records are stored. Only plain documents are accepted.
constexpr std::uint8_t kPlainRecords = 0;
constexpr std::uint8_t kEnvelopedRecords = 1;

// Tail fields and the format version from which each is present.
constexpr int kVersionTextSince = 2; // versionText
constexpr int kStationSince = 30;    // stationKind, stationText
constexpr int kOptionByteSince = 31; // optionByte
constexpr int kLampCountSince = 40;  // lampCount
constexpr int kTailValueSince = 41;  // tailValue
constexpr int kCurrentFormat = 42;   // what a new document carries

// optionByte when the file does not hold it, by stationKind.
constexpr int kStationKindWithoutOptions = 2;
constexpr std::uint8_t kOptionByteNone = 0;
constexpr std::uint8_t kOptionByteDefault = 255;

// A test item's own format byte: from kAllListsFormat all six parameter lists are stored, from
// kThreeListsFormat the first three, below it none.
constexpr int kAllListsFormat = 110;
constexpr int kThreeListsFormat = 100;

// The one value name in list 1 that may appear once; later ones are turned into a time span.
constexpr const char* kTestResultName = "TestResult";
constexpr const char* kElapsedTimeName = "ElapsedTime";

// The step group envelope grows its plaintext through a memory file by this much.
constexpr unsigned kEnvelopeGrowIncrement = 1000000;

} // namespace tplayout
