// atsreport logs TP and atsreport unit TP SERIAL: which units a test program logged on which
// dates, and what one unit's first or last test logged in its header.
#include "Command.h"
#include "Json.h"
#include "Output.h"

#include "api/HeaderValue.h"
#include "db/Dao.h"
#include "db/SqlText.h"
#include "frame/Paths.h"

#include <atsreport/HeaderValues.h>
#include <atsreport/LogQueries.h>
#include <atsreport/Selection.h>

#include <memory>

namespace cli {
namespace {

struct LogsArgs {
    std::string tp;
    std::string date;
    std::string serial;
};

struct UnitArgs {
    std::string tp;
    std::string serial;
    bool last = false;
    std::vector<std::string> vars;
};

std::vector<std::string> Texts(const CStringList& list) {
    std::vector<std::string> out;
    for (const CString& s : list)
        out.push_back(s.str());
    return out;
}

// Selects the test program from its logs; the catalogues are not needed.
void SelectFromLogs(const Options& options, const std::string& tp) {
    if (!options.rootGiven)
        throw CliError("--root is required");
    InitLibrary(options, false);
    frame::SetDataRoot(CString(StationRoot(options)));
    if (!DllSetCurrentTP(CString(tp), 1))
        throw CliError("test program \"" + tp + "\" cannot be selected from its logs");
}

void RunLogs(const Options& options, const LogsArgs& args) {
    SelectFromLogs(options, args.tp);
    CStringList dates;
    DllGetAllTestDates(dates);
    std::vector<std::string> shown;
    for (const std::string& d : Texts(dates))
        if (args.date.empty() || d == args.date)
            shown.push_back(d);
    if (!args.date.empty() && shown.empty())
        throw CliError("no log database of " + args.tp + " for the date " + args.date);
    std::string firstLog;
    if (!args.serial.empty()) {
        firstLog = DllGetTestDateBySN(CString(args.serial)).str();
        if (firstLog.empty())
            throw CliError("unit \"" + args.serial + "\" is in no log database of " + args.tp);
    }

    Json list = Json::array();
    std::vector<std::vector<std::string>> rows;
    for (const std::string& d : shown) {
        CStringList serials;
        DllGetUUTSNsByDate(CString(d), serials);
        list.push_back({{"date", d}, {"serialNumbers", JsonList(serials)}});
        for (const std::string& s : Texts(serials))
            rows.push_back({d, s});
    }
    if (options.json) {
        Json out = {{"testDates", list}};
        if (!args.serial.empty()) {
            out["serialNo"] = args.serial;
            out["firstLogDate"] = firstLog;
        }
        PrintJson(out);
        return;
    }
    PrintTable({"DATE", "SERIAL NUMBER"}, rows);
    if (!args.serial.empty())
        std::printf("\n%s first logged on %s\n", ValidUtf8(args.serial).c_str(), firstLog.c_str());
}

// The columns of [HeadInfoSet] in the day's log database; CliError when the database cannot be
// read or holds no row of the unit.
std::vector<std::string> HeaderColumns(const std::string& tp, const std::string& date,
                                       const std::string& serial) {
    const CString path = frame::LogDbPath(CString(tp), CString(date));
    try {
        CDaoDatabase database;
        database.Open(path);
        CDaoRecordset rs(&database);
        CString sql;
        sql.Format("SELECT * FROM [HeadInfoSet] WHERE SerialNo = %s", db::SqlQuote(serial).c_str());
        rs.Open(dbOpenDynaset, sql);
        if (rs.IsEOF())
            throw CliError("unit \"" + serial + "\" has no row in [HeadInfoSet] of " + path.str());
        std::vector<std::string> columns;
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
            CDaoFieldInfo info;
            rs.GetFieldInfo(i, info);
            columns.push_back(info.m_strName.str());
        }
        return columns;
    } catch (const CDaoException& e) {
        throw CliError(e.GetDescription().str());
    }
}

bool HasColumn(const std::vector<std::string>& columns, const std::string& name) {
    for (const std::string& c : columns)
        if (CString(c).CompareNoCase(name.c_str()) == 0)
            return true;
    return false;
}

void RunUnit(const Options& options, const UnitArgs& args) {
    SelectFromLogs(options, args.tp);
    const int flag = args.last ? 1 : 0;
    CString date;
    int times = 0;
    DllGetTestDateBySNandFlag(CString(args.serial), date, times, flag);
    if (date.IsEmpty())
        throw CliError("unit \"" + args.serial + "\" has no retest record in " + args.tp);
    const std::vector<std::string> columns = HeaderColumns(args.tp, date.str(), args.serial);
    std::vector<std::string> vars = args.vars.empty() ? columns : args.vars;
    for (const std::string& v : vars)
        if (v != "ModelName" && !HasColumn(columns, v))
            throw CliError("no header variable \"" + v + "\" in [HeadInfoSet]");

    Json header = Json::object();
    std::vector<std::vector<std::string>> rows;
    for (const std::string& v : vars) {
        std::string value = DllGetHeaderVarValue(CString(args.serial), CString(v), flag).str();
        header[v] = value;
        rows.push_back({v, value});
    }
    if (options.json) {
        PrintJson({{"serialNo", args.serial},
                   {"test", args.last ? "last" : "first"},
                   {"date", date.str()},
                   {"times", times},
                   {"header", header}});
        return;
    }
    std::printf("%s, %s test: %s, test number %d\n\n", ValidUtf8(args.serial).c_str(),
                args.last ? "last" : "first", date.c_str(), times);
    PrintTable({"VARIABLE", "VALUE"}, rows);
}

} // namespace

Command LogsCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<LogsArgs>();
    CLI::App* sub = app.add_subcommand(
        "logs", "The dates a test program logged results on, with the units tested each day");
    sub->add_option("TP", args->tp, "Test program name (without .prg)")->required();
    sub->add_option("--date", args->date, "Only this date (YYYYMMDD)")->type_name("D");
    sub->add_option("--serial", args->serial, "Also the date of this unit's first log")
        ->type_name("S");
    return Command{sub, [&options, args] { RunLogs(options, *args); }};
}

Command UnitCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<UnitArgs>();
    CLI::App* sub =
        app.add_subcommand("unit", "A unit's first (or last) test and the header values it logged");
    sub->add_option("TP", args->tp, "Test program name (without .prg)")->required();
    sub->add_option("SERIAL", args->serial, "Serial number of the unit")->required();
    sub->add_flag("--last", args->last, "The unit's last test instead of its first");
    sub->add_option("VAR", args->vars, "Header variables (default: every column of the day)");
    return Command{sub, [&options, args] { RunUnit(options, *args); }};
}

} // namespace cli
