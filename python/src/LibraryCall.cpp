/*
 * Keep appends each message box as a one-line text. WarnShown raises each text as a
 * LibraryWarning. The module is imported only when there is something to warn of, and a warning a
 * filter turns into an error stops the rest.
 */
#include "LibraryCall.h"

namespace py = pybind11;

namespace pyatsreport {

void Keep(std::vector<std::string>& shown, const atsreport::station::Messages& messages) {
    for (const atsreport::station::Message& m : messages)
        shown.push_back(atsreport::station::OneLine(m));
}

void WarnShown(const std::vector<std::string>& shown) {
    if (shown.empty())
        return;
    py::object category = py::module_::import("atsreport._errors").attr("LibraryWarning");
    for (const std::string& message : shown) {
        auto text = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
            message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        if (!text)
            throw py::error_already_set();
        // stacklevel 2: the warning points at the caller of the package's function.
        if (PyErr_WarnEx(category.ptr(), PyUnicode_AsUTF8(text.ptr()), 2) < 0)
            throw py::error_already_set();
    }
}

} // namespace pyatsreport
