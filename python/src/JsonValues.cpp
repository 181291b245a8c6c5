/*
 * JsonToPython converts a JSON value to Python recursively, each container's elements in order.
 * Null and discarded values become None, as does binary, which this form does not carry.
 */
#include "JsonValues.h"

#include "Columns.h"

namespace py = pybind11;

namespace pyatsreport {

py::object JsonToPython(const nlohmann::ordered_json& value) {
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        return py::none();
    case Type::boolean:
        return py::bool_(value.get<bool>());
    case Type::number_integer:
        return py::int_(value.get<std::int64_t>());
    case Type::number_unsigned:
        return py::int_(value.get<std::uint64_t>());
    case Type::number_float:
        return py::float_(value.get<double>());
    case Type::string:
        return Utf8Text(value.get_ref<const std::string&>());
    case Type::array: {
        // The list is made at full length and filled by index, one recursive call per element.
        py::list list(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            list[i] = JsonToPython(value[i]);
        return list;
    }
    case Type::object: {
        py::dict dict;
        // items() follows the ordered_json's insertion order, so the dict's keys come in the
        // record's order.
        for (const auto& [key, element] : value.items())
            dict[Utf8Text(key)] = JsonToPython(element);
        return dict;
    }
    case Type::binary:
        break;
    }
    return py::none();
}

} // namespace pyatsreport
