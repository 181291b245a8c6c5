// atsreport._native: the library's answers as Python values and numpy arrays. The package
// atsreport (python/atsreport) is its interface; names here are private to it.
//
// Paths arrive as bytes (os.fsencode), so any file name the system allows reaches the library.
#include "Columns.h"
#include "Documents.h"
#include "LibraryCall.h"

#include "StationModule.h"
#include "TableColumns.h"
#include "platform/Charset.h"

#include "present/ReportJson.h"
#include "station/StationCatalogues.h"

#include <pybind11/stl.h>

namespace py = pybind11;
using namespace pyatsreport;

namespace {

py::list ListTables(const py::bytes& path, std::optional<std::string> password) {
    std::string file = path;
    // Reads the file only: other threads' reads run beside it.
    std::vector<std::string> names = CallLibrary(atsreport::station::Access::Read, [&] {
        CDaoDatabase db;
        OpenDatabase(db, file, password);
        return TableNames(db);
    });
    py::list out;
    for (const std::string& name : names)
        out.append(Utf8Text(name));
    return out;
}

// [(name, values, mask)] of the table's columns, as Columns.h makes them.
py::list ReadMdb(const py::bytes& path, const std::string& table,
                 std::optional<std::string> password,
                 std::optional<std::vector<std::string>> columns) {
    std::string file = path;
    TableRead read = CallLibrary(atsreport::station::Access::Read, [&] { // reads the file only
        CDaoDatabase db;
        OpenDatabase(db, file, password);
        return ReadTable(db, table, columns);
    });
    py::list out;
    for (ColumnBuffer& c : read.columns) {
        py::str name = Utf8Text(c.name);
        py::tuple arrays = ColumnArrays(std::move(c));
        c = ColumnBuffer(); // what the arrays did not take goes now, not with the last column
        out.append(py::make_tuple(name, arrays[0], arrays[1]));
    }
    return out;
}

// The document as `atsreport prg --json` prints it (JSON text; the package parses it).
py::bytes ReadPrg(const py::bytes& path, std::optional<std::string> codepage) {
    std::string file = path;
    // Sets nothing of the process's (the code page is the call's own): runs beside other reads.
    std::string text =
        CallLibrary(atsreport::station::Access::Read, [&](std::vector<std::string>& shown) {
            if (!codepage)
                return DocumentJson(file, platform::ProcessCodePage(), shown);
            return DocumentJson(file, *CodePageNamed(*codepage), shown);
        });
    return py::bytes(text);
}

} // namespace

PYBIND11_MODULE(_native, m) {
    m.doc() = "The atsreport library's answers as numpy arrays; use the atsreport package.";
    m.def("list_tables", &ListTables, py::arg("path"), py::arg("password"));
    m.def("read_mdb", &ReadMdb, py::arg("path"), py::arg("table"), py::arg("password"),
          py::arg("columns"));
    m.def("read_prg", &ReadPrg, py::arg("path"), py::arg("codepage"));
    AddStation(m);
    // For tests: how often the catalogue databases were read, by any station.
    m.def("catalogue_database_opens", &atsreport::station::CatalogueDatabaseOpens);
    // The keys of a unit's JSON, which the units frame takes as its columns.
    py::tuple unitFields(std::size(atsreport::present::fields::kUnitResult));
    for (std::size_t i = 0; i < unitFields.size(); ++i)
        unitFields[i] = std::string(atsreport::present::fields::kUnitResult[i]);
    m.attr("unit_result_fields") = unitFields;
    m.attr("version") = ATSREPORT_VERSION; // the library's, as the tool's --version prints it
}
