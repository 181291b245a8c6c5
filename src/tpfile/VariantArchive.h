// Reading typed values and their owned records from the test program stream.
//
// Each operator replaces its target by the next value of the archive. End of data leaves the
// target partly read (as far as the data went) and passes on as CArchiveException; an
// unsupported data type raises CVARIANT_TYPE_MISMATCH with the trace line "operator>>".
// Every count in the stream is checked against the bytes that remain before storage is made
// for it: a count the data cannot hold is the end of data, with nothing allocated for it.
#pragma once

#include "tpfile/ArchiveReader.h"

#include <atsreport/CVariant.h>
#include <atsreport/ValueRecords.h>

ArchiveReader& operator>>(ArchiveReader& ar, CVariant& v);
ArchiveReader& operator>>(ArchiveReader& ar, CHexByteString& s);
ArchiveReader& operator>>(ArchiveReader& ar, CDsoChart& c);
ArchiveReader& operator>>(ArchiveReader& ar, CDsoPicture& p);
