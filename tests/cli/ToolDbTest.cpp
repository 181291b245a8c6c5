// atsreport db: listings, rows as tables and JSON, statements, passwords and errors.
#include "db/ByteView.h"
#include "db/JetEngine.h"
#include "db/JetFormat.h"
#include "testkit/JetFixtures.h"
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <atsreport/COleDateTime.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace jet = testkit::jet;
using jet::ColType;
using jet::JetDate;
using jet::MakeTable;
using nlohmann::json;

class ToolDb : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(ATSREPORT_TOOL_PATH).empty())
            GTEST_SKIP() << "the tool is not built";
        auto all =
            MakeTable("All Types",
                      {{"Int", ColType::Integer},
                       {"Lng", ColType::Long},
                       {"Byt", ColType::Byte},
                       {"Dbl", ColType::Double},
                       {"Sgl", ColType::Single},
                       {"Txt", ColType::Text, 30},
                       {"YN", ColType::YesNo},
                       {"When", ColType::DateTime}},
                      {{std::int64_t{-7}, std::int64_t{100000}, std::int64_t{255}, 0.1, 1.1,
                        std::string("Grüße \"quoted\"\tand tab"), true, JetDate{45352.75}},
                       {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                        std::monostate{}, std::monostate{}, false, std::monostate{}}});
        auto other =
            MakeTable("Other", {{"K", ColType::Text, 5}}, {{std::string("b")}, {std::string("A")}});
        jet::Options options;
        options.password = "1725";
        plain_ = jet::WriteDb(dir_, {all, other}).string();
        locked_ = jet::WriteDb(dir_, {other}, options, "locked.mdb").string();
    }
    testkit::ToolResult Run(std::vector<std::string> args) {
        return testkit::RunTool(ATSREPORT_TOOL_PATH, args);
    }
    testkit::TempDir dir_;
    std::string plain_, locked_;
};

TEST_F(ToolDb, ListsTables) {
    auto r = Run({"db", plain_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "TABLE\nAll Types\nOther\n");
    r = Run({"--json", "db", plain_});
    EXPECT_EQ(json::parse(r.out), json::parse(R"({"tables": ["All Types", "Other"]})"));
}

TEST_F(ToolDb, PrintsRowsAsJsonWithTypedValues) {
    auto r = Run({"db", plain_, "All Types", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json expected = json::parse(R"({
      "columns": [
        {"name": "Int", "type": "Integer"}, {"name": "Lng", "type": "Long"},
        {"name": "Byt", "type": "Byte"}, {"name": "Dbl", "type": "Double"},
        {"name": "Sgl", "type": "Single"}, {"name": "Txt", "type": "Text"},
        {"name": "YN", "type": "Yes/No"}, {"name": "When", "type": "Date/Time"}],
      "rows": [
        [-7, 100000, 255, 0.1, 1.1, "Grüße \"quoted\"\tand tab", true, "2024-03-01 18:00:00"],
        [null, null, null, null, null, null, false, null]]})");
    EXPECT_EQ(json::parse(r.out), expected) << r.out;
}

TEST_F(ToolDb, PrintsRowsAsATable) {
    auto r = Run({"db", plain_, "--sql", "SELECT * FROM [All Types] WHERE [YN] = 0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Int   Lng   Byt   Dbl   Sgl   Txt   YN     When\n"
                     "NULL  NULL  NULL  NULL  NULL  NULL  False  NULL\n");
    r = Run({"db", plain_, "--sql", "SELECT * FROM Other ORDER BY K"});
    EXPECT_EQ(r.out, "K\nA\nb\n");
}

// The conditions a person types reach the evaluator whole: comparisons of order, LIKE, Null
// tests and their logic.
TEST_F(ToolDb, StatementsTakeConditions) {
    struct Case {
        const char* where;
        const char* ints; // the [Int] of each row found, as JSON
    };
    const Case cases[] = {
        {"[Lng] >= 100000 AND [Txt] LIKE 'GRÜSSE%' OR [Txt] LIKE 'grüße%'", "[-7]"},
        {"[Int] IS NULL", "[null]"},
        {"NOT ([Int] < 0) OR [Dbl] IS NOT NULL", "[-7]"},
        {"NOT ([Int] < 0)", "[]"},
    };
    for (const Case& c : cases) {
        auto r = Run({"--json", "db", plain_, "--sql",
                      std::string("SELECT * FROM [All Types] WHERE ") + c.where});
        ASSERT_EQ(r.exitCode, 0) << c.where << ": " << r.err;
        const json answer = json::parse(r.out);
        json ints = json::array();
        for (const json& row : answer["rows"])
            ints.push_back(row[0]);
        EXPECT_EQ(ints, json::parse(c.ints)) << c.where;
    }
}

TEST_F(ToolDb, Passwords) {
    auto r = Run({"--json", "db", locked_, "Other", "--password", "1725"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["rows"], json::parse(R"([["b"], ["A"]])"));
    r = Run({"db", locked_, "--password", "1726"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "atsreport: Not a valid password for database '" + locked_ + "'.\n");
    // Without one, the answer says how to give it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"db", locked_}, {"db", locked_, "Other"}}) {
        r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "atsreport: A password is required for database '" + locked_ +
                             "'. Give it with --password P\n");
    }
}

TEST_F(ToolDb, DatabaseErrorsExitWithOne) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int exitCode = 1;
    };
    const std::string missing = (dir_.path() / "nope.mdb").string();
    const Case cases[] = {
        {{"db", missing}, "atsreport: Could not find file '" + missing + "'.\n"},
        {{"db", plain_, "Nope"}, "atsreport: Cannot find the input table 'Nope'.\n"},
        {{"db", plain_, "--sql", "SELECT K FROM Other"},
         "atsreport: Syntax error in SQL statement \"SELECT K FROM Other\": expected '*' (only "
         "whole rows can be selected) but found 'K' at position 8.\n"},
        // Arguments that cannot go together are a usage error.
        {{"db", plain_, "Other", "--sql", "SELECT * FROM Other"},
         "atsreport: give either a TABLE or --sql, not both\n",
         2},
    };
    for (const Case& c : cases) {
        auto r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Rows are written as they are read: the table form takes its widths from the first 1000 rows,
// and a longer cell after them shifts only its own line; JSON holds every row.
TEST_F(ToolDb, LongTablesStream) {
    auto t = MakeTable("Long", {{"N", ColType::Long}, {"Name", ColType::Text, 40}});
    t.rowCount = 2500;
    t.generate = [](std::size_t i, jet::Row& row) {
        row = {static_cast<std::int64_t>(i), std::string(i == 2000 ? "a much longer name" : "x")};
    };
    const std::string path = jet::WriteDb(dir_, {t}, {}, "long.mdb").string();
    auto r = Run({"db", path, "Long"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, nl; (nl = r.out.find('\n', start)) != std::string::npos;
         start = nl + 1)
        lines.push_back(r.out.substr(start, nl - start));
    ASSERT_EQ(lines.size(), 2501u);
    EXPECT_EQ(lines[0], "N    Name"); // 999 is the widest number of the first 1000 rows
    EXPECT_EQ(lines[1], "0    x");
    EXPECT_EQ(lines[2001], "2000  a much longer name");
    EXPECT_EQ(lines[2500], "2499  x");

    r = Run({"--json", "db", path, "Long"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json rows = json::parse(r.out)["rows"];
    ASSERT_EQ(rows.size(), 2500u);
    EXPECT_EQ(rows[2000], json::parse(R"([2000, "a much longer name"])"));
}

// Dates print as the library formats them, whatever order they come in: runs of one day, the
// seconds around midnight that round into the next day, days before 1899-12-30, years below
// 1000 (with four digits, as ISO 8601 readers expect), the last second of 9999.
TEST_F(ToolDb, DatesAsTheLibraryFormatsThem) {
    const double s = 1.0 / 86400.0;
    const double values[] = {45352.0,
                             45352.75,
                             45352.0 + 0.4 * s,
                             45352.0 + 0.6 * s,
                             45352.0 + 1.6 * s,
                             45353.0 - 1.6 * s,
                             45353.0 - 0.6 * s, // 23:59:59.4
                             45353.0 - 0.4 * s, // rounds into the next day
                             45352.5,
                             45353.0 + 0.2 * s,
                             45400.25,
                             45352.25,
                             1.0,
                             1.0 - 0.4 * s,
                             0.5,
                             0.0,
                             -0.5,
                             -1.25,
                             -1.0 - 0.4 * s,
                             COleDateTime(999, 12, 31, 23, 59, 59).m_dt,
                             COleDateTime(999, 12, 31, 23, 59, 59).m_dt + 0.6 * s,
                             COleDateTime(1000, 1, 1, 0, 0, 0).m_dt + 1.5 * s,
                             COleDateTime(9999, 12, 31, 23, 59, 59).m_dt,
                             COleDateTime(9999, 12, 31, 23, 59, 59).m_dt + 0.3 * s};
    std::vector<jet::Row> rows;
    std::string table = "When\n", csv = "When\r\n", json = "";
    for (double v : values) {
        rows.push_back({JetDate{v}});
        const COleDateTime date(v);
        ASSERT_EQ(date.GetStatus(), COleDateTime::valid) << v;
        // The library's text, with the year in four digits where it leaves it shorter.
        std::string text = date.Format("%Y-%m-%d %H:%M:%S").str();
        text.insert(0, 19 - text.size(), '0');
        table += text + "\n";
        csv += text + "\r\n";
        json += std::string(json.empty() ? "" : ",") + "\n    [\"" + text + "\"]";
    }
    const std::string path =
        jet::WriteDb(dir_, {MakeTable("Dates", {{"When", ColType::DateTime}}, rows)}, {},
                     "dates.mdb")
            .string();
    auto r = Run({"db", path, "Dates"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, table);
    EXPECT_NE(r.out.find("\n0999-12-31 23:59:59\n"), std::string::npos);
    r = Run({"--json", "db", path, "Dates"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\n  \"columns\": [{\"name\":\"When\",\"type\":\"Date/Time\"}],\n  "
                     "\"rows\": [" +
                         json + "\n  ]\n}\n");
    r = Run({"--csv", "db", path, "Dates"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, csv);
}

// A table damaged midway: the rows before the damage have been printed, the error follows on
// standard error (after libmdb's own warning) and the status says the output is incomplete.
TEST_F(ToolDb, DamageMidwayEndsTheStreamWithAnError) {
    std::ifstream in(std::string(ATSREPORT_SOURCE_DIR) + "/fuzz/corpus/fuzz_db/writer_mixed.mdb",
                     std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 32768u);
    bytes[19312] = static_cast<char>(0x8b); // the row offset of row 27 of page 4
    const std::string path = dir_.Write("midway.mdb", bytes).string();
    for (bool asJson : {false, true}) {
        std::vector<std::string> args = {"db", path, "Items"};
        if (asJson)
            args.insert(args.begin(), "--json");
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.out.find(asJson ? "[26, " : "\n26 "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(asJson ? "[27, " : "\n27 "), std::string::npos) << r.out;
        // libmdb's own warning, as libmdb prints it, then the tool's line naming the file.
        EXPECT_EQ(r.err, "warning: Invalid page buffer detected in mdb_crack_row.\n"
                         "atsreport: The database '" +
                             path +
                             "' is damaged: table 'Items': row 27 of page 4 cannot be taken "
                             "apart; 27 of its 40 rows were read before it.\n");
    }
}

// Rows lost inside a table that opens (a zeroed data page, a page's row count cleared): the
// rows read are printed, then the table, the page and what was lost, with status 1.
TEST_F(ToolDb, LostRowsAreNamedNotDropped) {
    auto many = MakeTable("Many", {{"ID", ColType::Long}, {"Name", ColType::Text, 40}});
    many.rowCount = 300;
    many.generate = [](std::size_t i, jet::Row& row) {
        row = {static_cast<std::int64_t>(i), "name " + std::to_string(i)};
    };
    const std::string whole = jet::BuildDatabase({many});
    // The table's data pages are the ones whose owner is its definition page.
    const std::uint32_t tdef = db::JetFile::OpenBytes(whole, "m", "")->FindTable("Many")->tdefPage;
    const db::ByteView view(whole);
    std::vector<std::size_t> pages;
    for (std::size_t pg = 1; pg < whole.size() / 4096; ++pg)
        if (view.U8(pg * 4096) == db::jet::kDataPageType && view.U32(pg * 4096 + 4) == tdef)
            pages.push_back(pg);
    ASSERT_GE(pages.size(), 2u);
    const std::size_t second = pages[1];
    const std::size_t countAt = second * 4096 + db::jet::kJet4.rowCountOffset;
    const std::size_t onFirst = view.U16(pages[0] * 4096 + db::jet::kJet4.rowCountOffset);
    const std::size_t onSecond = view.U16(countAt);

    std::string zeroed = whole;
    zeroed.replace(second * 4096, 4096, std::string(4096, '\0'));
    std::string uncounted = whole;
    uncounted[countAt] = uncounted[countAt + 1] = '\0';
    struct Case {
        std::string bytes;
        std::size_t printed; // rows before the error
        std::string says;
    };
    const Case cases[] = {
        {zeroed, onFirst,
         "table 'Many': page " + std::to_string(second) +
             ", which its usage map names, is not a data page: the rows it held are lost; " +
             std::to_string(onFirst) + " of its 300 rows were read before it."},
        {uncounted, 300 - onSecond,
         "table 'Many': " + std::to_string(onSecond) +
             " of its 300 rows are missing from its pages (" + std::to_string(300 - onSecond) +
             " read)."},
    };
    for (const Case& c : cases) {
        const std::string path = dir_.Write("lost.mdb", c.bytes).string();
        SCOPED_TRACE(c.says);
        auto r = Run({"--csv", "db", path, "Many"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + static_cast<long>(c.printed));
        EXPECT_EQ(r.err, "atsreport: The database '" + path + "' is damaged: " + c.says + "\n");
        r = Run({"--json", "db", path, "--sql", "SELECT * FROM [Many] WHERE [ID] <> 7"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// libmdb's variables steer nothing: standard output stays exactly what it is without them (and
// JSON stays JSON), standard error stays silent.
TEST_F(ToolDb, LibmdbEnvironmentChangesNothing) {
    const std::string corpus = std::string(ATSREPORT_SOURCE_DIR) + "/fuzz/corpus/fuzz_db/";
    const std::vector<std::vector<std::string>> commands = {
        {"--json", "db", plain_, "All Types"},
        {"db", plain_, "All Types"},
        {"--json", "db", corpus + "access_memo_ole.mdb", "MSP_PROJECTS"},
        {"db", corpus + "access_jet3.mdb", "Table1"},
    };
    const std::pair<const char*, const char*> variables[] = {
        {"MDBOPTS", "debug_all"},
        {"MDBOPTS", "use_index:no_memo"},
        {"MDBICONV", "ASCII"},
        {"MDB_JET3_CHARSET", "CP437"},
    };
    for (const auto& args : commands) {
        const auto plain = Run(args);
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        for (const auto& [name, value] : variables) {
            ::setenv(name, value, 1);
            const auto steered = Run(args);
            ::unsetenv(name);
            SCOPED_TRACE(args[args.size() - 2] + " with " + name + "=" + value);
            EXPECT_EQ(steered.exitCode, 0);
            EXPECT_EQ(steered.out, plain.out);
            EXPECT_EQ(steered.err, "");
            if (args[0] == "--json") {
                EXPECT_TRUE(json::accept(steered.out));
            }
        }
    }
}

// --csv: a header row, CRLF line ends, a field quoted when it holds a comma, a quote, CR or LF
// (its quotes doubled); values as --json has them; Null an empty field where an empty text is "".
TEST_F(ToolDb, CsvQuotesWhatItMustAndTellsNullFromEmptyText) {
    auto t =
        MakeTable("Csv",
                  {{"Id", ColType::Long},
                   {"Txt", ColType::Text, 40},
                   {"Num", ColType::Double},
                   {"YN", ColType::YesNo},
                   {"When", ColType::DateTime}},
                  {{std::int64_t{1}, std::string("plain"), 1.5, true, JetDate{45352.75}},
                   {std::int64_t{2}, std::string("a,b"), 2.0, false, std::monostate{}},
                   {std::int64_t{3}, std::string("say \"hi\""), -0.25, true, JetDate{0.5}},
                   {std::int64_t{4}, std::string("two\r\nlines\nand\rmore"), std::monostate{},
                    false, std::monostate{}},
                   {std::int64_t{5}, std::string(""), std::monostate{}, false, std::monostate{}},
                   {std::int64_t{6}, std::monostate{}, std::monostate{}, false, std::monostate{}},
                   {std::int64_t{7}, std::string(" Grüße "), 1e300, false, std::monostate{}}});
    const std::string path = jet::WriteDb(dir_, {t}, {}, "csv.mdb").string();
    auto r = Run({"--csv", "db", path, "Csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Id,Txt,Num,YN,When\r\n"
                     "1,plain,1.5,true,2024-03-01 18:00:00\r\n"
                     "2,\"a,b\",2.0,false,\r\n"
                     "3,\"say \"\"hi\"\"\",-0.25,true,1899-12-30 12:00:00\r\n"
                     "4,\"two\r\nlines\nand\rmore\",,false,\r\n"
                     "5,\"\",,false,\r\n"
                     "6,,,false,\r\n"
                     "7, Grüße ,1e+300,false,\r\n");
    // The option works after the command too, and on a statement's rows.
    r = Run({"db", path, "--sql", "SELECT * FROM [Csv] WHERE [Id] = 5", "--csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Id,Txt,Num,YN,When\r\n5,\"\",,false,\r\n");
    r = Run({"--csv", "db", path});
    EXPECT_EQ(r.out, "TABLE\r\nCsv\r\n");
}

TEST_F(ToolDb, CsvAndJsonCannotGoTogether) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--csv", "--json", "db", plain_, "Other"},
          std::vector<std::string>{"--json", "db", plain_, "Other", "--csv"}}) {
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "atsreport: --json and --csv cannot go together\n");
        EXPECT_EQ(r.out, "");
    }
}

// One CSV record as its fields, each with whether it was quoted (an empty field that was not is
// a Null), read by RFC 4180's grammar; `at` moves past the record's line end.
struct CsvField {
    std::string text;
    bool quoted = false;
};
std::vector<CsvField> ReadCsvRecord(const std::string& csv, std::size_t& at) {
    std::vector<CsvField> fields(1);
    while (at < csv.size()) {
        const char c = csv[at++];
        CsvField& f = fields.back();
        if (c == '"' && f.text.empty() && !f.quoted) {
            f.quoted = true;
            for (; at < csv.size(); ++at) {
                if (csv[at] != '"') {
                    f.text += csv[at];
                } else if (at + 1 < csv.size() && csv[at + 1] == '"') {
                    f.text += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            if (!f.quoted && !f.text.empty() && f.text.back() == '\r')
                f.text.pop_back();
            break;
        } else if (!(c == '\r' && f.quoted)) {
            f.text += c;
        }
    }
    return fields;
}

std::vector<std::vector<CsvField>> ReadCsv(const std::string& csv) {
    std::vector<std::vector<CsvField>> records;
    for (std::size_t at = 0; at < csv.size();)
        records.push_back(ReadCsvRecord(csv, at));
    return records;
}

// db --csv replaces mdb-export: on every table of the real Access files, the same header, the
// same rows in the same order, the same Nulls, the same texts; numbers equal as numbers, Yes/No
// as 1/0, dates in mdb-export's -T form of the tool's; OLE objects are left aside.
TEST_F(ToolDb, CsvHoldsWhatMdbExportGivesOnTheCorpus) {
    const std::string mdbExport = "/usr/bin/mdb-export";
    if (!jet::HaveCorpus() || !std::filesystem::exists(mdbExport))
        GTEST_SKIP() << "no corpus or no mdb-export";
    std::size_t compared = 0;
    for (const char* file : {"jet3_testV1997.mdb", "jet4_testV2000.mdb", "jet4_test2V2000.mdb",
                             "jet4_testUnicodeCompV2003.mdb", "jet4_overflowTestV2000.mdb",
                             "jet4_V2000_no-password.mdb"}) {
        const std::string path = (jet::CorpusDir() / file).string();
        const json tables = json::parse(Run({"--json", "db", path}).out)["tables"];
        for (const std::string table : tables) {
            SCOPED_TRACE(std::string(file) + " " + table);
            const json columns = json::parse(Run({"--json", "db", path, table}).out)["columns"];
            auto ours = Run({"--csv", "db", path, table});
            ASSERT_EQ(ours.exitCode, 0) << ours.err;
            auto theirs = testkit::RunTool(mdbExport, {"-T", "%Y-%m-%d %H:%M:%S", path, table});
            ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
            const auto a = ReadCsv(ours.out), b = ReadCsv(theirs.out);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t row = 0; row < a.size(); ++row) {
                ASSERT_EQ(a[row].size(), columns.size()) << "row " << row;
                ASSERT_EQ(b[row].size(), columns.size()) << "row " << row;
                for (std::size_t col = 0; col < columns.size(); ++col) {
                    const CsvField &x = a[row][col], &y = b[row][col];
                    const std::string type = columns[col]["type"];
                    SCOPED_TRACE("row " + std::to_string(row) + " column " +
                                 columns[col]["name"].get<std::string>() + " (" + type + ")");
                    EXPECT_EQ(x.text.empty() && !x.quoted, y.text.empty() && !y.quoted)
                        << "a Null in one and not in the other";
                    if (row == 0 || type == "Text" || type == "Memo" || type == "Date/Time") {
                        EXPECT_EQ(x.text.substr(0, 200), y.text.substr(0, 200));
                        EXPECT_EQ(x.text.size(), y.text.size());
                    } else if (type == "Yes/No") {
                        EXPECT_EQ(x.text == "true" ? "1" : "0", y.text);
                    } else if (type.find("OLE") != std::string::npos || type == "Binary") {
                        continue; // mdb-export writes raw bytes; ours are the values' text
                    } else {
                        EXPECT_DOUBLE_EQ(std::strtod(x.text.c_str(), nullptr),
                                         std::strtod(y.text.c_str(), nullptr))
                            << x.text << " / " << y.text;
                    }
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 400u); // the corpus holds about 480 comparable cells
}

} // namespace
