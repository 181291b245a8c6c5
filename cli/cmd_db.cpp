// atsreport db: the tables of an Access database, a table's rows, or a statement's rows, read
// through the library's own database adaptor (the same code the catalogue and log readers use).
#include "Command.h"
#include "Output.h"
#include "present/RecordJson.h"

#include "db/CDaoDatabase.h"
#include "db/CDaoException.h"
#include "db/CDaoRecordset.h"
#include "db/JetEngine.h"

#include <charconv>
#include <cstdio>
#include <memory>

namespace cli {
namespace {

// Values bound to the options by CLI11. An empty table or sql means it was not given. The password
// only counts when the option itself was given (RunDb's passwordGiven).
struct DbArgs {
    std::string file;
    std::string table;
    std::string sql;
    std::string password;
};

// Text with control characters shown as escapes, so each row stays one line.
void AppendCellText(std::string& out, std::string_view text) {
    // Copies each run of bytes at or above 0x20 in one append and escapes only the bytes below it.
    // Bytes from 0x80 up pass unchanged, so UTF-8 text survives. A tab becomes the two characters
    // \t, and byte 0x01 becomes the four characters \x01.
    std::size_t run = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20)
            continue;
        out.append(text.substr(run, i - run));
        run = i + 1;
        if (u == '\n')
            out += "\\n";
        else if (u == '\r')
            out += "\\r";
        else if (u == '\t')
            out += "\\t";
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        }
    }
    // The tail after the last control byte, or the whole text when there was none.
    out.append(text.substr(run));
}

// One cell of the table form, into `out` (whose storage is reused from row to row).
void CellText(const COleVariant& v, std::string& out) {
    // Cleared first because the caller reuses the same string for this column on every row.
    out.clear();
    char buf[16];
    switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
        out = "NULL";
        return;
    case VT_UI1:
    case VT_I2:
    case VT_I4: {
        // Byte, Integer and Long all fit in long, and their decimal text (at most eleven
        // characters) fits in buf.
        long value = v.vt == VT_UI1 ? v.bVal : v.vt == VT_I2 ? v.iVal : v.lVal;
        out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
        return;
    }
    case VT_BOOL:
        out = v.boolVal ? "True" : "False";
        return;
    case VT_BSTR: {
        std::string_view text = v.strVal.view();
        AppendCellText(out, text.substr(0, text.find('\0'))); // as ToText: up to a NUL
        return;
    }
    case VT_DATE:
        // A date AppendDateText cannot write falls through to the ToText text below.
        if (AppendDateText(out, COleDateTime(v.date)))
            return;
        break;
    default:
        break;
    }
    // Types without a case here, Double, Single and Currency among them, use the variant's ToText
    // text with control characters escaped.
    AppendCellText(out, v.ToText().view());
}

void ListTables(const Options& options, CDaoDatabase& db) {
    std::vector<CString> names = db.GetTableNames();
    if (options.json) {
        PrintJson({{"tables", names}});
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const CString& n : names)
        rows.push_back({n.str()});
    PrintTable({"TABLE"}, rows);
}

// One value as JSON text, written straight into the output: Integer/Long/Byte as integers,
// Double/Single/Currency as numbers, Text/Memo as strings, Yes/No as true/false, Date/Time as
// "YYYY-MM-DD HH:MM:SS" (outside the years 100..9999: the stored number), Null as null.
void AppendJsonValue(std::string& out, const COleVariant& v) {
    switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
        out += "null";
        return;
    case VT_UI1:
        AppendJsonInteger(out, v.bVal);
        return;
    case VT_I2:
        AppendJsonInteger(out, v.iVal);
        return;
    case VT_I4:
        AppendJsonInteger(out, v.lVal);
        return;
    case VT_BOOL:
        out += v.boolVal != 0 ? "true" : "false";
        return;
    case VT_R4:
        AppendJsonFloat(out, v.fltVal);
        return;
    case VT_R8:
        AppendJsonNumber(out, v.dblVal);
        return;
    case VT_CY:
        // Currency is held as a count of ten-thousandths, so 12345 is written as 1.2345.
        AppendJsonNumber(out, static_cast<double>(v.cyVal) / 10000.0);
        return;
    case VT_DATE:
        // The opening quote is written before the date is tried. If the date cannot be written,
        // the quote is removed and the stored day number is written as a plain number.
        out += '"';
        if (!AppendDateText(out, COleDateTime(v.date))) {
            out.pop_back();
            AppendJsonNumber(out, v.date);
            return;
        }
        out += '"';
        return;
    case VT_BSTR:
        AppendJsonString(out, v.strVal.view());
        return;
    default:
        // Any other type is written as its ToText text in a JSON string.
        AppendJsonString(out, v.ToText().view());
        return;
    }
}

// One field of the CSV form: the value's JSON text, strings without their quotes (and, as in the
// table, up to a NUL), Null as nothing; false when the value is Null.
bool CsvText(const COleVariant& v, std::string& out) {
    out.clear();
    switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
        // The return value tells a Null apart from an empty text, so that Null becomes an empty
        // field and empty text becomes "".
        return false;
    case VT_BSTR: {
        std::string_view text = v.strVal.view();
        // Text is taken up to its first NUL, without JSON quotes or escapes.
        out.append(text.substr(0, text.find('\0')));
        return true;
    }
    case VT_DATE:
        if (!AppendDateText(out, COleDateTime(v.date)))
            AppendJsonNumber(out, v.date);
        return true;
    case VT_UI1:
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    case VT_R4:
    case VT_R8:
    case VT_CY:
        // Numbers and Yes/No reuse the JSON text, so CSV and --json agree, for example true/false
        // and 1.1 for a Single.
        AppendJsonValue(out, v);
        return true;
    default: {
        const CString text = v.ToText();
        out.append(text.view().substr(0, text.view().find('\0')));
        return true;
    }
    }
}

// Rows are written as they are read: "columns" first, then one line per row.
void PrintRows(const Options& options, CDaoDatabase& db, const std::string& sql) {
    CDaoRecordset rs(&db);
    // A dynaset over the statement text; for a plain TABLE, RunDb passes "[name]" as the
    // statement.
    rs.Open(dbOpenDynaset, sql.c_str());
    const int fields = rs.GetFieldCount();
    std::vector<std::string> header;
    Json columns = Json::array();
    CDaoFieldInfo info;
    // The field descriptions feed both the JSON "columns" array and the header line, in field
    // order.
    for (int i = 0; i < fields; ++i) {
        rs.GetFieldInfo(i, info);
        columns.push_back(info);
        header.push_back(info.m_strName.str());
    }
    OutBuffer out;
    COleVariant v;
    if (options.json) {
        std::string& text = out.Text();
        // The JSON is written by hand, row by row, so memory does not grow with the table. Only
        // the column list goes through nlohmann, dumped with invalid UTF-8 replaced.
        text += "{\n  \"columns\": ";
        text += columns.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += ",\n  \"rows\": [";
        // The first row opens without a comma and each later row with one, so the array never has
        // a trailing comma.
        const char* separator = "\n    [";
        for (; !rs.IsEOF(); rs.MoveNext()) {
            text += separator;
            separator = ",\n    [";
            for (int i = 0; i < fields; ++i) {
                if (i > 0)
                    text += ", ";
                rs.GetFieldValue(i, v);
                AppendJsonValue(text, v);
            }
            text += ']';
            // Lets the buffer write out once a block of text has gathered.
            out.Row();
        }
        // With no rows the array closes right after its bracket, which is still valid JSON.
        text += "\n  ]\n}\n";
        out.Flush();
        return;
    }
    const bool csv = CurrentTableForm() == TableForm::Csv;
    TableStream table(out, std::move(header), CurrentTableForm());
    // One string and one Null flag per field, reused for every row.
    std::vector<std::string> cells(static_cast<std::size_t>(fields));
    std::vector<bool> nulls(cells.size());
    try {
        for (; !rs.IsEOF(); rs.MoveNext()) {
            for (int i = 0; i < fields; ++i) {
                const auto at = static_cast<std::size_t>(i);
                rs.GetFieldValue(i, v);
                if (csv)
                    nulls[at] = !CsvText(v, cells[at]);
                else
                    CellText(v, cells[at]);
            }
            // The Null flags go with CSV only; the table form already shows Null as the text NULL.
            table.Row(cells, csv ? &nulls : nullptr);
        }
    } catch (...) {
        table.Finish(); // the rows read before the failure are printed, then the error
        throw;
    }
    table.Finish();
}

void RunDb(const Options& options, const DbArgs& args, bool passwordGiven) {
    // TABLE and --sql are alternatives; when neither is given, the tables are listed.
    if (!args.table.empty() && !args.sql.empty())
        throw UsageError("give either a TABLE or --sql, not both");
    // The password is appended as ";PWD=" and the password to a connect string whose parts are
    // separated by ';', so a ';' in the password would cut it short.
    if (args.password.find(';') != std::string::npos)
        throw UsageError("a password containing ';' cannot be passed in a connect string");
    CDaoDatabase db;
    try {
        db.Open(CString(args.file), FALSE, TRUE,
                passwordGiven ? CString(";PWD=" + args.password) : CString());
    } catch (const CDaoException& e) {
        // Only a wrong-password failure without --password gets the hint. With a password given,
        // or on any other failure, the exception goes on unchanged.
        if (e.GetKind() != CDaoException::wrongPassword || passwordGiven)
            throw;
        throw CliError(e.GetDescription().str() + " Give it with --password P");
    }
    if (args.table.empty() && args.sql.empty())
        ListTables(options, db);
    else
        PrintRows(options, db, args.sql.empty() ? "[" + args.table + "]" : args.sql);
    // Pages skipped while reading are reported after the output, one warning line each on standard
    // error.
    for (const db::JetFile::StrayPage& s : db.File()->StrayPages())
        std::fprintf(stderr,
                     "atsreport: warning: the usage map of table '%s' also names page %u, a data "
                     "page of another table; it was skipped\n",
                     s.table.c_str(), s.page);
}

} // namespace

Command DbCommand(CLI::App& app, const Options& options) {
    // The arguments are shared with the action so the bound strings outlive this function. The
    // --password option pointer is kept to tell an empty password from none.
    auto args = std::make_shared<DbArgs>();
    CLI::App* sub = app.add_subcommand(
        "db", "List the tables of an Access database, print a table, or run a SELECT statement");
    sub->add_option("file", args->file, "The .mdb file")->required()->type_name("FILE");
    sub->add_option("table", args->table, "Print every row of this table")->type_name("TABLE");
    sub->add_option("--sql", args->sql,
                    "Run a statement: SELECT [DISTINCT] * FROM [T] [WHERE CONDITION] "
                    "[ORDER BY [F] [ASC|DESC]]")
        ->type_name("STATEMENT");
    auto* password =
        sub->add_option("--password", args->password, "The database password")->type_name("P");
    sub->footer("A CONDITION compares fields with literals ('text', whole numbers): [F] = <> < > "
                "<= >= literal,\n[F] [NOT] LIKE 'pattern' (% any run, _ one character), [F] IS "
                "[NOT] NULL, joined by NOT,\nAND, OR and parentheses. Text compares ignoring "
                "letter case; a comparison with Null is\nneither true nor false.\n"
                "Rows are printed as they are read. The table form takes its column widths from "
                "the first 1000 rows;\n--json prints {\"tables\": [...]} or {\"columns\": "
                "[{\"name\", \"type\"}], \"rows\": [[...], ...]} with one row per line:\n"
                "integers, numbers, strings, true/false, dates as \"YYYY-MM-DD HH:MM:SS\", "
                "null.\n--csv prints the same values as CSV under a header row: Null as an empty "
                "field, an empty text as \"\".\nA table damaged midway stops with status 1 "
                "after the rows read before the damage.");
    return Command{sub, atsreport::station::Access::Exclusive,
                   [&options, args, password] { RunDb(options, *args, password->count() > 0); },
                   RootUse::None, kJsonOption | kCsvOption};
}

} // namespace cli
