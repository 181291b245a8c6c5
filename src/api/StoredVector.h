// DllGetVectorData's body over a station and a program's context given: for callers that keep
// their own (the station layer), so that nothing is made current to read a vector.
#pragma once

#include "frame/Paths.h"
#include "frame/TpContext.h"

#include <atsreport/Records.h>

// The index-th stored vector of type dataType in the program file of context.name at the
// station: 1 when copied to vector, 0 when the file cannot be loaded or stores none there.
int ReadStoredVector(const frame::StationFiles& station, const TpContext& context, CVector& vector,
                     int dataType, int index);
