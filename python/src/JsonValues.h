// The tool's JSON form of a record (present/RecordJson.h) as Python values, so that the module's
// dicts and frames carry exactly the fields and values the tool prints: objects become dicts (keys
// in the record's order), arrays lists, numbers int or float, text str (invalid UTF-8 replaced).
// Needs the interpreter's lock.
#pragma once

#include <nlohmann/json.hpp>
#include <pybind11/pybind11.h>

namespace pyatsreport {

pybind11::object JsonToPython(const nlohmann::ordered_json& value);

} // namespace pyatsreport
