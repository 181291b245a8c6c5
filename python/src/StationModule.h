// atsreport._native.Station: a station's catalogues, test programs and logs (StationModule.cpp).
#pragma once

#include <pybind11/pybind11.h>

namespace pyatsreport {

void AddStation(pybind11::module_& m);

} // namespace pyatsreport
