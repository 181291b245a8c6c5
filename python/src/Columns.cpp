/*
 * ColumnArrays turns one ColumnBuffer into a (values, mask) tuple, choosing the array form by the
 * column's kind. Fixed-width kinds hand their vector to numpy through Adopt, so the values are not
 * copied. Text, bytes, decimal and out-of-range date columns become object arrays through
 * ObjectArray, which takes one new reference per row from a callback. Row r's text or bytes are
 * the slice of c.chars that ends[r-1] and ends[r] bound. Text columns are settled first, so that
 * rows marked as sharing a text reuse one str.
 */
#include "Columns.h"

#include "platform/DateParts.h"

#include <pybind11/numpy.h>

#include <datetime.h>

#include <algorithm>
#include <string_view>

namespace py = pybind11;

namespace pyatsreport {
namespace {

// The vector becomes the array's memory; the array's base capsule frees it.
template <class T> py::array Adopt(std::vector<T>&& values, const py::dtype& dtype) {
    // An empty vector gets a plain zero-length array of the dtype, so no capsule is made for a
    // vector with no buffer.
    if (values.empty())
        return py::array(dtype, std::vector<py::ssize_t>{0});
    // The vector moves to the heap so that its buffer keeps its address for the array's whole
    // life; the capsule deletes it when numpy drops the array's base. With stride sizeof(T),
    // element i lies at data() + i * sizeof(T).
    auto* owner = new std::vector<T>(std::move(values));
    py::capsule base(owner, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array(dtype, {static_cast<py::ssize_t>(owner->size())},
                     {static_cast<py::ssize_t>(sizeof(T))}, owner->data(), base);
}

// The dtype follows the element type: uint8, int16, int32, float32 or float64, as ColumnArrays
// uses them.
template <class T> py::array Adopt(std::vector<T>&& values) {
    return Adopt(std::move(values), py::dtype::of<T>());
}

py::array Mask(std::vector<std::uint8_t>&& nulls) {
    // One byte per row, read by numpy as bool without copying: True where the row is Null.
    return Adopt(std::move(nulls), py::dtype("?"));
}

// An object array whose cells make(row) fills with new references (nullptr on a Python error).
template <class Make> py::array ObjectArray(std::size_t rows, Make&& make) {
    // Each cell of a new object array already holds a reference, which Py_XSETREF drops when
    // make's new reference takes its place.
    py::array out(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows)});
    auto** cells = static_cast<PyObject**>(out.mutable_data());
    for (std::size_t r = 0; r < rows; ++r) {
        PyObject* value = make(r);
        // A null from make means a Python error is already set; the throw carries it out, and the
        // partly filled array is released with it.
        if (!value)
            throw py::error_already_set();
        Py_XSETREF(cells[r], value);
    }
    return out;
}

// ends[r] is the exclusive end of row r in chars. With ends {3, 3, 8}, row 0 is chars[0,3), row 1
// is empty and row 2 is chars[3,8).
std::string_view Run(const ColumnBuffer& c, std::size_t r) {
    const std::size_t begin = r == 0 ? 0 : c.ends[r - 1];
    return std::string_view(c.chars).substr(begin, c.ends[r] - begin);
}

// Every cell takes an owned reference, so None needs its own increment.
PyObject* NewNone() {
    Py_INCREF(Py_None);
    return Py_None;
}

// Text cells: the rows SettleColumn found equal share one str, made once.
py::array TextArray(ColumnBuffer& c) {
    SettleColumn(c); // a column settled before comes back at once
    // shared[k] is decoded once, from the row that sharedRows[k] names; each row whose textIds
    // entry is k then takes a new reference to it.
    std::vector<py::object> shared(c.sharedRows.size());
    for (std::size_t k = 0; k < shared.size(); ++k) {
        const std::string_view run = Run(c, c.sharedRows[k]);
        PyObject* text =
            PyUnicode_DecodeUTF8(run.data(), static_cast<Py_ssize_t>(run.size()), "replace");
        if (!text)
            throw py::error_already_set();
        shared[k] = py::reinterpret_steal<py::object>(text);
    }
    return ObjectArray(c.rows, [&](std::size_t r) -> PyObject* {
        if (c.nulls[r])
            return NewNone();
        // A row marked kOwnText decodes its own run; a failed decode returns null, which
        // ObjectArray raises.
        if (const std::uint32_t id = c.textIds[r]; id != ColumnBuffer::kOwnText)
            return shared[id].inc_ref().ptr();
        std::string_view run = Run(c, r);
        return PyUnicode_DecodeUTF8(run.data(), static_cast<Py_ssize_t>(run.size()), "replace");
    });
}

// Each non-Null row's bytes are copied into a bytes object as they are stored.
py::array BytesArray(const ColumnBuffer& c) {
    return ObjectArray(c.rows, [&](std::size_t r) -> PyObject* {
        if (c.nulls[r])
            return NewNone();
        std::string_view run = Run(c, r);
        return PyBytes_FromStringAndSize(run.data(), static_cast<Py_ssize_t>(run.size()));
    });
}

// "[-]I.FFFF" of an amount in ten-thousandths, exact for every 64-bit value.
std::string CurrencyText(std::int64_t amount) {
    const bool negative = amount < 0;
    // Through unsigned arithmetic, so the lowest value negates without overflow.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    // Worked example: -12345 gives magnitude 12345, fraction "2345" and "-1.2345"; 5 gives
    // fraction "5", padded to "0.0005".
    std::string fraction = std::to_string(magnitude % 10000);
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." +
           std::string(4 - fraction.size(), '0') + fraction;
}

py::array DecimalArray(const ColumnBuffer& c) {
    // Decimal is looked up once per column, not per row. Currency gets text built from its
    // ten-thousandths so that the four places stay; Numeric gets its stored text.
    py::object decimal = py::module_::import("decimal").attr("Decimal");
    return ObjectArray(c.rows, [&](std::size_t r) -> PyObject* {
        if (c.nulls[r])
            return NewNone();
        if (c.kind == ColumnKind::Currency)
            return decimal(CurrencyText(c.i64[r])).release().ptr();
        return decimal(py::str(std::string(Run(c, r)))).release().ptr();
    });
}

// The slow form of a date column: objects, for a column datetime64[ns] cannot hold.
py::array DateObjects(const ColumnBuffer& c) {
    // The datetime C API is imported once; the second test catches an import that failed and left
    // it unset.
    if (!PyDateTimeAPI)
        PyDateTime_IMPORT;
    if (!PyDateTimeAPI)
        throw py::error_already_set();
    return ObjectArray(c.rows, [&](std::size_t r) -> PyObject* {
        if (c.nulls[r])
            return NewNone();
        platform::DateParts p;
        // A date SplitDate refuses stays the stored number, as a float; the others become a
        // datetime with no microseconds.
        if (!platform::SplitDate(COleDateTime(c.f64[r]), p))
            return PyFloat_FromDouble(c.f64[r]);
        return PyDateTime_FromDateAndTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
    });
}

} // namespace

// The nanoseconds are moved into the array, and INT64_MIN reads as NaT.
py::array DatetimeArray(std::vector<std::int64_t>&& ns) {
    return Adopt(std::move(ns), py::dtype("M8[ns]"));
}

py::str Utf8Text(std::string_view text) {
    PyObject* s =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!s)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

// The mask is None except for Bool with a Null and for the three integer kinds, which always carry
// one.
py::tuple ColumnArrays(ColumnBuffer&& c) {
    py::object none = py::none();
    switch (c.kind) {
    case ColumnKind::Bool: {
        // Yes/No is never Null in a table; a column that some log databases lack is.
        const bool anyNull = std::find(c.nulls.begin(), c.nulls.end(), 1) != c.nulls.end();
        // Without any Null, the mask stays None, so the values are read as a plain bool array.
        py::object mask = anyNull ? py::object(Mask(std::move(c.nulls))) : none;
        return py::make_tuple(Adopt(std::move(c.u8), py::dtype("?")), mask);
    }
    case ColumnKind::UInt8:
        return py::make_tuple(Adopt(std::move(c.u8)), Mask(std::move(c.nulls)));
    case ColumnKind::Int16:
        return py::make_tuple(Adopt(std::move(c.i16)), Mask(std::move(c.nulls)));
    case ColumnKind::Int32:
        return py::make_tuple(Adopt(std::move(c.i32)), Mask(std::move(c.nulls)));
    case ColumnKind::Float32:
        return py::make_tuple(Adopt(std::move(c.f32)), none);
    case ColumnKind::Float64:
        return py::make_tuple(Adopt(std::move(c.f64)), none);
    case ColumnKind::Date:
        // datesAsNs means i64 already holds nanoseconds; otherwise dates are rebuilt from the f64
        // values.
        if (c.datesAsNs)
            return py::make_tuple(DatetimeArray(std::move(c.i64)), none);
        return py::make_tuple(DateObjects(c), none);
    case ColumnKind::Currency:
    case ColumnKind::Numeric:
        return py::make_tuple(DecimalArray(c), none);
    case ColumnKind::Text:
        return py::make_tuple(TextArray(c), none);
    case ColumnKind::Bytes:
        return py::make_tuple(BytesArray(c), none);
    }
    // A kind the switch does not list answers (None, None).
    return py::make_tuple(none, none);
}

} // namespace pyatsreport
