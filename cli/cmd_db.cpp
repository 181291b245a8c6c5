// atsreport db: the tables of an Access database, a table's rows, or a statement's rows, read
// through the library's own database adaptor (the same code the catalogue and log readers use).
#include "Command.h"
#include "Output.h"

#include "db/CDaoDatabase.h"
#include "db/CDaoRecordset.h"
#include "db/JetFormat.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cli {
namespace {

struct DbArgs {
    std::string file;
    std::string table;
    std::string sql;
    std::string password;
};

Json JsonValue(const COleVariant& v) {
    switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
        return nullptr;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_BOOL:
        return v.boolVal != 0;
    case VT_R4: {
        // The float's shortest decimal form, so 1.1 stays 1.1 rather than 1.100000023841858.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf - 1, v.fltVal);
        *r.ptr = '\0';
        return std::strtod(buf, nullptr);
    }
    case VT_R8:
        return v.dblVal;
    case VT_CY:
        return static_cast<double>(v.cyVal) / 10000.0;
    case VT_DATE: {
        COleDateTime dt(v.date);
        if (dt.GetStatus() == COleDateTime::valid)
            return dt.Format("%Y-%m-%d %H:%M:%S").str();
        return v.date; // outside the years 100..9999: the stored number
    }
    case VT_BSTR:
        return v.strVal.str();
    default:
        return v.ToText().str();
    }
}

// One line per row: control characters are shown as escapes.
std::string CellText(const COleVariant& v) {
    if (v.IsNull())
        return "NULL";
    std::string text = v.vt == VT_BSTR ? v.strVal.str() : v.ToText().str();
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

void ListTables(const Options& options, CDaoDatabase& db) {
    std::vector<CString> names = db.GetTableNames();
    if (options.json) {
        Json list = Json::array();
        for (const CString& n : names)
            list.push_back(n.str());
        PrintJson({{"tables", list}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const CString& n : names)
        rows.push_back({n.str()});
    PrintTable({"TABLE"}, rows);
}

void PrintRows(const Options& options, CDaoDatabase& db, const std::string& sql) {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql.c_str());
    const int fields = rs.GetFieldCount();
    std::vector<CDaoFieldInfo> info(static_cast<std::size_t>(fields));
    for (int i = 0; i < fields; ++i)
        rs.GetFieldInfo(i, info[static_cast<std::size_t>(i)]);
    Json columns = Json::array();
    std::vector<std::string> header;
    for (const CDaoFieldInfo& f : info) {
        columns.push_back({{"name", f.m_strName.str()}, {"type", db::jet::TypeName(f.m_nType)}});
        header.push_back(f.m_strName.str());
    }
    Json rows = Json::array();
    std::vector<std::vector<std::string>> cells;
    COleVariant v;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Json row = Json::array();
        std::vector<std::string> line;
        for (int i = 0; i < fields; ++i) {
            rs.GetFieldValue(i, v);
            if (options.json)
                row.push_back(JsonValue(v));
            else
                line.push_back(CellText(v));
        }
        if (options.json)
            rows.push_back(std::move(row));
        else
            cells.push_back(std::move(line));
    }
    if (options.json)
        PrintJson({{"columns", columns}, {"rows", rows}});
    else
        PrintTable(header, cells);
}

void RunDb(const Options& options, const DbArgs& args, bool passwordGiven) {
    if (!args.table.empty() && !args.sql.empty())
        throw CliError("give either a TABLE or --sql, not both");
    if (args.password.find(';') != std::string::npos)
        throw CliError("a password containing ';' cannot be passed in a connect string");
    CDaoDatabase db;
    db.Open(CString(args.file), FALSE, TRUE,
            passwordGiven ? CString(";PWD=" + args.password) : CString());
    if (args.table.empty() && args.sql.empty())
        ListTables(options, db);
    else
        PrintRows(options, db, args.sql.empty() ? "[" + args.table + "]" : args.sql);
}

CommandRegistrar reg(60, [](CLI::App& app, const Options& options) {
    auto args = std::make_shared<DbArgs>();
    CLI::App* sub = app.add_subcommand(
        "db", "List the tables of an Access database, print a table, or run a SELECT statement");
    sub->add_option("file", args->file, "The .mdb file")->required()->type_name("FILE");
    sub->add_option("table", args->table, "Print every row of this table")->type_name("TABLE");
    sub->add_option("--sql", args->sql,
                    "Run a statement: SELECT [DISTINCT] * FROM [T] [WHERE [F] = | <> literal] "
                    "[ORDER BY [F] [ASC|DESC]]")
        ->type_name("STATEMENT");
    auto* password =
        sub->add_option("--password", args->password, "The database password")->type_name("P");
    return Command{sub,
                   [&options, args, password] { RunDb(options, *args, password->count() > 0); }};
});

} // namespace
} // namespace cli
