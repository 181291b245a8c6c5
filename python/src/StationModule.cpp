// atsreport._native.Station: a station's catalogues, programs and logs over the station layer
// (src/station), which points the library at the station for each call and collects what it
// shows. Records cross as the tool's JSON forms (present/RecordJson.h) and columns as Columns.h
// makes them; the package's Station (python/atsreport/_station.py) makes frames of both.
#include "StationModule.h"

#include "Columns.h"
#include "Documents.h"
#include "JsonValues.h"
#include "LibraryCall.h"
#include "TableColumns.h"

#include "present/RecordJson.h"
#include "present/ReportJson.h"

#include "db/CDaoDatabase.h"
#include "db/TestItemVars.h"
#include "frame/Globals.h"
#include "frame/Paths.h"
#include "frame/Selection.h"
#include "platform/Charset.h"
#include "platform/FileSystem.h"
#include "station/Failure.h"
#include "station/Headers.h"
#include "station/Programs.h"
#include "station/Report.h"
#include "station/StationCatalogues.h"
#include "station/StationFiles.h"

#include <atsreport/COleDateTime.h>
#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>
#include <atsreport/Library.h>
#include <atsreport/VectorQueries.h>

#include <pybind11/stl.h>

#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace py = pybind11;
namespace pr = atsreport::present;
namespace st = atsreport::station;

namespace pyatsreport {
namespace {

using Json = atsreport::present::Json;

// body(), which only reads, with the library pointed at the station; what it showed joins
// `shown`, also when body throws.
template <class Body>
auto AtStation(const st::Station& station, std::vector<std::string>& shown, Body&& body) {
    st::Messages messages;
    struct Keeper {
        std::vector<std::string>& shown;
        st::Messages& messages;
        ~Keeper() { Keep(shown, messages); }
    } keeper{shown, messages};
    st::LibraryCall call(station, messages, st::Access::Read);
    return body();
}

py::tuple ColumnTuple(ColumnBuffer&& c) {
    py::str name = Utf8Text(c.name);
    py::tuple arrays = ColumnArrays(std::move(c));
    return py::make_tuple(name, arrays[0], arrays[1]);
}

ColumnKind KindOfValueKind(st::ValueKind kind) {
    switch (kind) {
    case st::ValueKind::Bool:
        return ColumnKind::Bool;
    case st::ValueKind::Byte:
        return ColumnKind::UInt8;
    case st::ValueKind::Short:
        return ColumnKind::Int16;
    case st::ValueKind::Long:
        return ColumnKind::Int32;
    case st::ValueKind::Currency:
        return ColumnKind::Currency;
    case st::ValueKind::Single:
        return ColumnKind::Float32;
    case st::ValueKind::Double:
        return ColumnKind::Float64;
    case st::ValueKind::Date:
        return ColumnKind::Date;
    case st::ValueKind::Text:
        return ColumnKind::Text;
    case st::ValueKind::Decimal:
        return ColumnKind::Numeric;
    case st::ValueKind::Bytes:
        break;
    }
    return ColumnKind::Bytes;
}

// A header column of the station layer as a column buffer: the storages the two share are moved,
// floating Nulls become NaN and texts are gathered into one run.
ColumnBuffer FromHeaderColumn(st::HeaderColumn&& h) {
    ColumnBuffer c = EmptyColumn(h.name, h.type, KindOfValueKind(h.kind));
    c.rows = h.size();
    c.nulls = std::move(h.null);
    switch (c.kind) {
    case ColumnKind::Bool:
    case ColumnKind::UInt8:
        c.u8 = std::move(h.u8);
        break;
    case ColumnKind::Int16:
        c.i16 = std::move(h.i16);
        break;
    case ColumnKind::Int32:
        c.i32 = std::move(h.i32);
        break;
    case ColumnKind::Currency:
        c.i64 = std::move(h.i64);
        break;
    case ColumnKind::Float32:
        c.f32 = std::move(h.f32);
        for (std::size_t r = 0; r < c.rows; ++r)
            if (c.nulls[r])
                c.f32[r] = std::numeric_limits<float>::quiet_NaN();
        break;
    case ColumnKind::Float64:
        c.f64 = std::move(h.f64);
        for (std::size_t r = 0; r < c.rows; ++r)
            if (c.nulls[r])
                c.f64[r] = std::numeric_limits<double>::quiet_NaN();
        break;
    case ColumnKind::Date:
        c.f64 = std::move(h.f64);
        break;
    case ColumnKind::Text:
    case ColumnKind::Numeric:
    case ColumnKind::Bytes:
        for (const std::string& s : h.str) {
            c.chars += s;
            c.ends.push_back(c.chars.size());
        }
        break;
    }
    SettleColumn(c);
    return c;
}

// The log databases' date parts (YYYYMMDD, as the scan takes them) as nanoseconds since 1970
// (INT64_MIN: NaT).
std::vector<std::int64_t> LogDates(const std::vector<std::string>& parts) {
    std::vector<std::int64_t> ns(parts.size(), std::numeric_limits<std::int64_t>::min());
    const std::string* last = nullptr;
    std::int64_t lastValue = std::numeric_limits<std::int64_t>::min();
    for (std::size_t r = 0; r < parts.size(); ++r) {
        if (!last || parts[r] != *last) {
            last = &parts[r];
            lastValue = std::numeric_limits<std::int64_t>::min();
            int y = 0, m = 0, d = 0;
            if (std::sscanf(last->c_str(), "%4d%2d%2d", &y, &m, &d) == 3) {
                COleDateTime date(y, m, d, 0, 0, 0);
                if (date.GetStatus() == COleDateTime::valid)
                    lastValue = DateNanoseconds(date.m_dt).value_or(lastValue);
            }
        }
        ns[r] = lastValue;
    }
    return ns;
}

// What reading a period met, as the tool says it: an unknown program is a LookupError, a column
// in no log database a KeyError; copies left out, unreadable days and a passing text no test
// holds become warnings.
void SayPeriodRead(std::vector<std::string>& shown, const st::PeriodRead& read,
                   const std::string& tp, const std::string& passTextWarning) {
    Keep(shown, read.messages);
    if (const std::string unknown = st::UnknownProgramError(read, tp); !unknown.empty())
        throw Refusal(Category::Lookup, unknown);
    if (!read.missingColumns.empty())
        throw Refused(st::MissingColumn(tp, read.missingColumns.front()));
    for (const st::LogDay& d : read.notDates)
        shown.push_back(st::LeftOutNoDate(st::ShownLogPath(d)));
    for (const st::UnreadableLog& u : read.unreadable)
        shown.push_back(atsreport::station::ShownLogPath(u.day) + " cannot be read: " + u.error);
    if (!passTextWarning.empty())
        shown.push_back(passTextWarning);
}

class NativeStation {
    // Every call of the station's, so that its messages show the paths under its root as found
    // on disk. (Defined before the members that use it, which deduce its type.)
    // A call that may change the library's state: it holds the library alone.
    template <class Body> auto CallExclusive(Body&& body) {
        return pyatsreport::CallLibrary(st::Access::Exclusive, std::forward<Body>(body),
                                        station_.root);
    }
    // A call that reads log databases through station functions only, which lock for
    // themselves: other threads' reads run beside it.
    template <class Body> auto CallReading(Body&& body) {
        return pyatsreport::CallLibrary(st::Access::Unlocked, std::forward<Body>(body),
                                        station_.root);
    }

public:
    NativeStation(const py::bytes& root, int id, std::optional<std::string> codepage)
        : station_{std::string(root), id}, codepage_(std::move(codepage)) {
        if (codepage_)
            station_.codePage = CallExclusive([&] { return CodePageNamed(*codepage_); });
    }

    // Why the root can give only empty answers, as the tool words it (bytes: the root's own);
    // None for a station's root.
    std::optional<py::bytes> RootProblem() {
        std::optional<st::Failure> failure;
        {
            py::gil_scoped_release released;
            failure = st::RootFailure(station_);
        }
        if (!failure)
            return std::nullopt;
        return py::bytes(failure->what());
    }

    py::object TestItems() {
        return JsonToPython(
            Catalogued([](const st::CatalogueLists& c) { return pr::CatalogueJson(c.testItems); }));
    }

    py::object Variables(const std::string& item) {
        return JsonToPython(Catalogued([&](const st::CatalogueLists& c) {
            const CTIVarList* vars = FindTestItemVars(c.testItems, CString(item));
            if (!vars)
                throw Refusal(Category::Key, "no test item \"" + item + "\" in the catalogue");
            return pr::VarsJson(c.vectors, *vars);
        }));
    }

    py::object Types() {
        return JsonToPython(
            Catalogued([](const st::CatalogueLists& c) { return pr::DataTypesJson(c.vectors); }));
    }

    py::object VectorItems(const std::string& type) {
        return JsonToPython(Catalogued([&](const st::CatalogueLists& c) {
            return pr::VectorItemsJson(c.vectors,
                                       *FindVectorItems(c.vectors, VectorType(c.vectors, type)));
        }));
    }

    py::object Programs() {
        st::ProgramList list = CallReading([&](std::vector<std::string>& shown) {
            st::ProgramList l = st::ListPrograms(station_);
            Keep(shown, l.messages);
            for (st::ProgramInfo& p : l.programs) {
                // In the station's code page, as the tool lists it.
                p.name = st::CodePageOf(station_).NameAsUtf8(p.name);
                Keep(shown, p.messages);
                if (!p.error.empty())
                    shown.push_back(p.name + ": " + p.error);
            }
            return l;
        });
        auto textOrNone = [](const std::string& s) {
            return s.empty() ? py::object(py::none()) : py::object(Utf8Text(s));
        };
        py::list out;
        for (const st::ProgramInfo& p : list.programs) {
            py::dict d;
            d["name"] = Utf8Text(p.name);
            d["programFile"] = p.programFile;
            d["released"] = p.released ? py::object(py::bool_(*p.released)) : py::none();
            d["logDays"] = p.logDays;
            d["firstLogDate"] = textOrNone(p.firstLogDate);
            d["lastLogDate"] = textOrNone(p.lastLogDate);
            d["modelName"] = Utf8Text(p.modelName);
            out.append(d);
        }
        return out;
    }

    py::object Program(const std::string& typed, bool fromLog) {
        return JsonToPython(CallReading([&](std::vector<std::string>& shown) {
            const std::string tp = Resolved(typed);
            st::ProgramFacts facts = Facts(tp, fromLog, shown);
            if (facts.programFileEndedAt)
                shown.push_back(
                    st::EndedEarlyText(platform::MapToOsPath(st::ProgramFilePath(station_, tp)),
                                       *facts.programFileEndedAt));
            // Date parts are file names: shown in the station's code page, as the tool shows them
            // in its --codepage.
            for (TestDateEntry& day : facts.context.testDates)
                day.date = CString(st::CodePageOf(station_).NameAsUtf8(day.date.view()));
            return Json(facts.context);
        }));
    }

    py::object Units(const std::string& typed, const std::string& date) {
        std::vector<std::string> serials = CallReading([&](std::vector<std::string>& shown) {
            const std::string tp = Resolved(typed);
            st::DayUnits day = st::UnitsOnDate(station_, tp, date);
            if (!day.logged)
                throw Refusal(Category::Lookup,
                              "no log database of " + tp + " for the date " + date);
            Keep(shown, day.messages);
            return std::move(day.serialNumbers);
        });
        py::list out;
        for (const std::string& s : serials)
            out.append(Utf8Text(s));
        return out;
    }

    py::tuple Unit(const std::string& typed, const std::string& serial, bool last) {
        st::UnitHeader unit = CallReading([&](std::vector<std::string>& shown) {
            const std::string tp = Resolved(typed);
            st::UnitHeader u = st::ReadUnitHeader(station_, tp, serial, last);
            Keep(shown, u.messages);
            if (u.status == st::UnitStatus::NoRetestRecord)
                throw Refused(st::NoRetestRecord(serial, tp));
            if (u.status == st::UnitStatus::NoRow)
                throw Refused(st::NoHeaderRow(serial, platform::MapToOsPath(u.path)));
            if (u.status != st::UnitStatus::Found)
                throw Refusal(u.fileMissing ? Category::NotFound : Category::Damaged, u.error);
            return u;
        });
        py::list columns;
        for (const st::HeaderField& f : unit.fields) {
            ColumnBuffer c = EmptyColumn(f.name, f.type, KindOfType(f.type));
            AppendValue(c, f.value);
            SettleColumn(c);
            columns.append(ColumnTuple(std::move(c)));
        }
        return py::make_tuple(Utf8Text(unit.date), unit.times, columns);
    }

    // As `atsreport vector` prints it.
    py::object Vector(const std::string& typed, const std::string& type, int index) {
        return JsonToPython(
            Catalogued([&](const st::CatalogueLists& c, std::vector<std::string>& shown) {
                const std::string tp = Resolved(typed);
                const int dataType = VectorType(c.vectors, type);
                const st::VectorRead read = st::ReadVector(station_, tp, dataType, index);
                Keep(shown, read.messages);
                switch (read.status) {
                case st::VectorStatus::Found:
                    break;
                case st::VectorStatus::NotSelected:
                    throw Refusal(Category::Lookup, read.error);
                case st::VectorStatus::NoSuchType:
                case st::VectorStatus::NoVector:
                    throw Refusal(Category::Key, read.error);
                case st::VectorStatus::Failed:
                    throw Refusal(Category::Damaged, read.error);
                }
                if (read.programFileEndedAt)
                    shown.push_back(
                        st::EndedEarlyText(platform::MapToOsPath(st::ProgramFilePath(station_, tp)),
                                           *read.programFileEndedAt));
                return pr::VectorJson(c.vectors, tp, dataType, index, read.items, read.vector);
            }));
    }

    // The document as read_prg gives it, its vector types named by this station's catalogue.
    py::bytes ReadPrg(const py::bytes& path, const std::optional<std::string>& codepage) {
        const std::string file = path;
        // Reads files only, as the module's read_prg does, beside other threads' reads.
        return py::bytes(pyatsreport::CallLibrary(
            st::Access::Read,
            [&](std::vector<std::string>& shown) {
                const std::shared_ptr<const st::CatalogueLists> catalogues =
                    st::CataloguesOf(station_);
                KeepProblems(shown, catalogues->problems);
                if (!codepage)
                    return DocumentJson(file, st::CodePageOf(station_), shown,
                                        &catalogues->vectors);
                return DocumentJson(file, *CodePageNamed(*codepage), shown, &catalogues->vectors);
            },
            station_.root));
    }

    py::tuple Headers(const std::string& typed, const std::string& since, const std::string& until,
                      unsigned jobs) {
        // Everything but the Python objects is made with the interpreter's lock released.
        struct Read {
            std::vector<std::int64_t> logDate; // nanoseconds, as DatetimeArray takes them
            std::vector<ColumnBuffer> columns;
            std::vector<std::array<std::string, 3>> unreadable; // date, file, error
        };
        Read read = CallReading([&](std::vector<std::string>& shown) {
            const std::string tp = Resolved(typed);
            st::HeaderQuery query;
            query.since = since;
            query.until = until;
            query.jobs = jobs;
            st::HeaderTable t = st::ReadHeaderRows(station_, tp, query);
            Keep(shown, t.scan.messages);
            for (const st::LogDay& d : t.scan.notDates)
                shown.push_back(st::LeftOutNoDate(st::ShownLogPath(d)));
            Read out;
            for (const st::HeaderScan::Day& d : t.scan.days)
                if (!d.error.empty()) {
                    shown.push_back(atsreport::station::ShownLogPath(d.day) +
                                    " cannot be read: " + d.error);
                    out.unreadable.push_back(
                        {d.day.datePart, atsreport::station::ShownLogPath(d.day), d.error});
                }
            out.logDate = LogDates(t.logDate);
            for (st::HeaderColumn& h : t.columns) {
                out.columns.push_back(FromHeaderColumn(std::move(h)));
                h = st::HeaderColumn(); // released column by column
            }
            return out;
        });
        py::list unreadable;
        for (const auto& [date, file, error] : read.unreadable) {
            py::dict day;
            day["date"] = Utf8Text(date);
            day["file"] = Utf8Text(file);
            day["error"] = Utf8Text(error);
            unreadable.append(day);
        }
        py::list columns;
        for (ColumnBuffer& c : read.columns) {
            columns.append(ColumnTuple(std::move(c)));
            c = ColumnBuffer(); // what the arrays did not take goes now
        }
        return py::make_tuple(DatetimeArray(std::move(read.logDate)), columns, unreadable);
    }

    // The report's figures as `atsreport report --json` gives them. A column no log database
    // of the period has is a KeyError, as an unknown column of a table is.
    py::object
    Report(const std::string& typed, const std::string& since, const std::string& until,
           const std::optional<std::string>& resultColumn, const std::string& passText,
           const std::vector<std::tuple<std::string, std::optional<double>, std::optional<double>>>&
               vars,
           unsigned jobs) {
        return JsonToPython(CallReading([&](std::vector<std::string>& shown) {
            const std::string tp = Resolved(typed);
            st::ReportQuery query{since, until, {resultColumn, passText, {}}, jobs};
            for (const auto& [name, lo, hi] : vars)
                query.spec.vars.push_back({name, lo, hi});
            st::Report report = st::ComputeReport(station_, tp, query);
            SayPeriodRead(shown, report, tp,
                          st::PassTextWarning(resultColumn, passText, report.figures.tests,
                                              report.figures.resultTexts));
            return atsreport::present::ReportJson(tp, since, until, report);
        }));
    }

    // The units of a period as `atsreport units --json` lists them.
    py::object UnitResults(const std::string& typed, const std::string& since,
                           const std::string& until, const std::string& firstUntil,
                           const std::optional<std::string>& resultColumn,
                           const std::string& passText, bool failedFirst, unsigned jobs) {
        return JsonToPython(CallReading([&](std::vector<std::string>& shown) {
            const std::string tp = Resolved(typed);
            st::UnitQuery query;
            query.since = since;
            query.until = until;
            query.firstTested = !firstUntil.empty();
            query.firstUntil = firstUntil;
            query.resultColumn = resultColumn;
            query.passText = passText;
            query.failedFirst = failedFirst;
            query.jobs = jobs;
            st::UnitResults results = st::ComputeUnitResults(station_, tp, query);
            SayPeriodRead(
                shown, results, tp,
                st::PassTextWarning(resultColumn, passText, results.tests, results.resultTexts));
            Json list = Json::array();
            for (const st::UnitResult& u : results.units)
                list.push_back(atsreport::present::UnitResultJson(u));
            return list;
        }));
    }

    py::list Retests(const std::string& typed) {
        TableRead read = CallReading([&](std::vector<std::string>& shown) {
            const std::string tp = Resolved(typed);
            std::string path;
            try {
                path = st::RetestDbPath(station_, tp);
            } catch (const st::Failure& f) {
                throw Refused(f);
            }
            return AtStation(station_, shown, [&] {
                CDaoDatabase db;
                OpenDatabase(db, path, std::nullopt);
                return ReadTable(db, "UUTRetest", std::nullopt);
            });
        });
        py::list out;
        for (ColumnBuffer& c : read.columns)
            out.append(ColumnTuple(std::move(c)));
        return out;
    }

private:
    // The program a name given names, as the tool resolves it (st::ResolveProgramName) in the
    // station's code page: a str as shown by programs(), or the bytes its files have. Refusal
    // (Lookup) when that shown name fits several programs, or when the station has no such
    // program (a mistyped name would otherwise read as a program without data). Runs inside
    // CallLibrary.
    std::string Resolved(const std::string& name) {
        st::ProgramName program = st::ResolveProgramName(station_, name);
        if (!program.error.empty())
            throw Refusal(Category::Lookup, program.error);
        if (std::string error = st::NoSuchProgram(station_, name, program); !error.empty())
            throw Refusal(Category::Lookup, error);
        return std::move(program.name);
    }

    // What selecting tp builds; Refusal (Lookup) when it cannot be selected.
    st::ProgramFacts Facts(const std::string& tp, bool fromLog, std::vector<std::string>& shown) {
        st::ProgramFacts facts = st::ReadProgramFacts(station_, tp, fromLog);
        Keep(shown, facts.messages);
        if (!facts.selected)
            throw Refusal(Category::Lookup, "test program \"" + tp +
                                                "\" cannot be selected from its " +
                                                (fromLog ? "logs" : "program file") +
                                                (facts.error.empty() ? "" : ": " + facts.error));
        return facts;
    }

    // A vector type by index (20..29) or table name; Refusal (Key) when the catalogue has none.
    static int VectorType(const CVectorCatalogue& vectors, const std::string& text) {
        int type = DataTypeIndex(vectors, CString(text));
        if (type < 0 && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
            type = std::stoi(text);
        if (!DllIsVectorDataType(type) || !FindVectorItems(vectors, type))
            throw Refusal(Category::Key, "no vector type \"" + text + "\" in the vector catalogue");
        return type;
    }

    // What the station's catalogues lack, as warnings beside the answer they leave short.
    static void KeepProblems(std::vector<std::string>& shown,
                             const std::vector<st::CatalogueProblem>& problems) {
        for (const st::CatalogueProblem& p : problems)
            shown.push_back(p.text);
    }

    // body(catalogues) (JSON) over the station's catalogues, beside other threads' reads: the
    // catalogues are a value of the station's and the library's stay the host's.
    template <class Body> Json Catalogued(Body&& body) {
        return CallReading([&](std::vector<std::string>& shown) {
            const std::shared_ptr<const st::CatalogueLists> catalogues = st::CataloguesOf(station_);
            KeepProblems(shown, catalogues->problems);
            if constexpr (std::is_invocable_v<Body&, const st::CatalogueLists&,
                                              std::vector<std::string>&>)
                return Json(body(*catalogues, shown));
            else
                return Json(body(*catalogues));
        });
    }

    st::Station station_;
    std::optional<std::string> codepage_;
};

} // namespace

void AddStation(py::module_& m) {
    py::class_<NativeStation>(m, "Station")
        .def(py::init<py::bytes, int, std::optional<std::string>>(), py::arg("root"),
             py::arg("station"), py::arg("codepage"))
        .def("root_problem", &NativeStation::RootProblem)
        .def("test_items", &NativeStation::TestItems)
        .def("variables", &NativeStation::Variables, py::arg("item"))
        .def("types", &NativeStation::Types)
        .def("vector_items", &NativeStation::VectorItems, py::arg("type"))
        .def("programs", &NativeStation::Programs)
        .def("program", &NativeStation::Program, py::arg("tp"), py::arg("from_log"))
        .def("units", &NativeStation::Units, py::arg("tp"), py::arg("date"))
        .def("unit", &NativeStation::Unit, py::arg("tp"), py::arg("serial"), py::arg("last"))
        .def("vector", &NativeStation::Vector, py::arg("tp"), py::arg("type"), py::arg("index"))
        .def("read_prg", &NativeStation::ReadPrg, py::arg("path"), py::arg("codepage"))
        .def("headers", &NativeStation::Headers, py::arg("tp"), py::arg("since"), py::arg("until"),
             py::arg("jobs"))
        .def("retests", &NativeStation::Retests, py::arg("tp"))
        .def("report", &NativeStation::Report, py::arg("tp"), py::arg("since"), py::arg("until"),
             py::arg("result_column"), py::arg("pass_text"), py::arg("vars"), py::arg("jobs"))
        .def("unit_results", &NativeStation::UnitResults, py::arg("tp"), py::arg("since"),
             py::arg("until"), py::arg("first_until"), py::arg("result_column"),
             py::arg("pass_text"), py::arg("failed_first"), py::arg("jobs"));
}

} // namespace pyatsreport
