// Reading typed values and their owned records from the test program stream.
//
// Each operator replaces its target by the next value of the archive. End of data leaves the
// target partly read (as far as the data went) and passes on as CArchiveException; an
// unsupported data type raises CVARIANT_TYPE_MISMATCH with the trace line "operator>>".
// Every count in the stream is checked against the bytes that remain before storage is made
// for it: a count the data cannot hold is the end of data, with nothing allocated for it.
#pragma once

#include "tpfile/ArchiveReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <atsreport/CVariant.h>
#include <atsreport/ValueRecords.h>

ArchiveReader& operator>>(ArchiveReader& ar, CVariant& v);

// The fewest bytes a typed value takes in the stream: an empty name, the type, the state and a
// "Byte".
inline constexpr std::uint64_t kSmallestStoredValue = 4;
// How many of n announced values the bytes that remain can hold: room for a run of values is
// made once, never beyond what the file can fill.
inline std::size_t ValuesThatFit(const ArchiveReader& ar, std::uint64_t n) {
    return static_cast<std::size_t>(std::min(n, ar.Remaining() / kSmallestStoredValue));
}
ArchiveReader& operator>>(ArchiveReader& ar, CHexByteString& s);
ArchiveReader& operator>>(ArchiveReader& ar, CDsoChart& c);
ArchiveReader& operator>>(ArchiveReader& ar, CDsoPicture& p);
