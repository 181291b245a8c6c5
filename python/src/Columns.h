// Column buffers (TableColumns.h) become numpy arrays: whole, with the buffer handed to the array
// (a capsule owns it) wherever numpy holds the type, never one Python object a cell there.
//
//   Yes/No           bool array; with a mask (pandas' nullable boolean) when a value is Null, as
//                    in header rows of a day that lacks the column
//   Byte/Integer/Long  values (uint8/int16/int32) plus a bool mask, True for Null: the package
//                    makes pandas' nullable UInt8/Int16/Int32 of the pair
//   Single/Double    float32/float64, NaN for Null
//   Date/Time        datetime64[ns], NaT for Null; a column with a date outside its range (or
//                    one the date type refuses) is an object array of datetime.datetime (the
//                    second as the date type rounds it) or, for a refused date, the stored
//                    number, as the tool's JSON prints it
//   Currency/Decimal object array of decimal.Decimal (Currency with its four places)
//   Text/Memo/GUID   object array of str (invalid UTF-8 replaced), equal short texts sharing
//                    one object
//   binary, OLE      object array of bytes
// Null is None in every object array. Needs the interpreter's lock.
#pragma once

#include "TableColumns.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace pyatsreport {

// (values, mask): mask is None except for the nullable integers.
pybind11::tuple ColumnArrays(ColumnBuffer&& column);

// Nanoseconds since 1970 (INT64_MIN for NaT) as a datetime64[ns] array, without copying.
pybind11::array DatetimeArray(std::vector<std::int64_t>&& ns);

// UTF-8 from the library as a str, an invalid sequence replaced rather than refused.
pybind11::str Utf8Text(std::string_view text);

} // namespace pyatsreport
