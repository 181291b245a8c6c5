// Header values through the station layer: one unit's row, read once, must answer what the API
// answers one variable at a time; rows over a period come as whole typed columns, a day at a time.
#include "StationFixture.h"

#include "db/JetFormat.h"
#include "station/Headers.h"

#include <atsreport/HeaderValues.h>
#include <atsreport/Selection.h>

#include <cmath>

namespace stationtest {
namespace {

namespace station = atsreport::station;
using station::ValueKind;

using Headers = StationTest;

TEST_F(Headers, UnitRowAnswersWhatTheApiAnswers) {
    st::Program p = LoggedProgram();
    // A column named like the model name variable answers the model name, as the API does.
    p.logs[0].headerColumns.push_back({"ModelName", jet::ColType::Text, 20});
    p.logs[0].heads[0] = {"SN1",
                          1,
                          {false, 11.5, st::Date(2024, 1, 2, 9, 30), std::string("eli"),
                           std::int64_t{3}, 0.25, std::string("long remark"), std::int64_t{123456},
                           std::int64_t{-7}, std::int64_t{100000}, std::string("column text")}};
    Write(st::Station{.programs = {p}});

    // The API answers through the library's global data root and current program, so both are set
    // before DllGetHeaderVarValue is called; the boxes are then cleared so that the check after
    // the loop sees only what the reads showed.
    g_dataRoot = CString(dir.root());
    ASSERT_EQ(DllSetCurrentTP("TP", 1), 1);
    host.host.boxes.clear();
    for (const char* serial : {"SN1", "SN2"}) {
        for (bool last : {false, true}) {
            SCOPED_TRACE(std::string(serial) + (last ? " last" : " first"));
            const station::UnitHeader unit = station::ReadUnitHeader(Here(), "TP", serial, last);
            ASSERT_EQ(unit.status, station::UnitStatus::Found) << unit.error;
            // As the expectations show, only SN1 has a later record: its last row is on 20240103
            // as retest 2, and every other pick is on 20240102 as retest 1.
            EXPECT_EQ(unit.date, std::string(serial) == "SN1" && last ? "20240103" : "20240102");
            EXPECT_EQ(unit.times, std::string(serial) == "SN1" && last ? 2 : 1);
            ASSERT_EQ(unit.fields.size(),
                      2u + p.logs[unit.date == "20240102" ? 0 : 1].headerColumns.size());
            for (const station::HeaderField& f : unit.fields)
                EXPECT_EQ(f.text, DllGetHeaderVarValue(serial, CString(f.name), last).str())
                    << f.name;
            // Names as a caller spells them.
            for (const char* asked : {"retesttimes", "[Vout]", "VOUT", "ModelName"}) {
                std::string text;
                ASSERT_TRUE(unit.Text(asked, text)) << asked;
                EXPECT_EQ(text, DllGetHeaderVarValue(serial, asked, last).str()) << asked;
            }
            std::string text;
            // An unknown name returns false instead of an empty text.
            EXPECT_FALSE(unit.Text("NoSuchColumn", text));
        }
    }
    // Reading through the station layer puts up no message box on the host.
    EXPECT_TRUE(host.host.boxes.empty()) << testing::PrintToString(host.host.Texts());

    const station::UnitHeader sn1 = station::ReadUnitHeader(Here(), "TP", "SN1", false);
    const station::HeaderField* vout = sn1.Find("vout");
    ASSERT_NE(vout, nullptr);
    // The field keeps the Jet column type as an int and the raw value, here read as dblVal.
    EXPECT_EQ(vout->type, static_cast<int>(db::jet::ColumnType::Double));
    EXPECT_EQ(vout->value.dblVal, 11.5);
    // The model name comes from the logs, not from the added ModelName column.
    EXPECT_EQ(sn1.modelName, "Log model");
}

TEST_F(Headers, UnitWithoutARowTellsWhy) {
    st::Program p = LoggedProgram();
    Write(st::Station{.programs = {p}});
    struct Case {
        const char* serial;
        station::UnitStatus status;
        const char* inError;
    } cases[] = {
        {"SN9", station::UnitStatus::NoRetestRecord, nullptr},
        {"SN4", station::UnitStatus::NoRow, nullptr},
        {"SN3", station::UnitStatus::Failed, "TP@20240201.mdb"}, // no log database that day
    };
    for (const Case& c : cases) {
        const station::UnitHeader unit = station::ReadUnitHeader(Here(), "TP", c.serial, false);
        EXPECT_EQ(unit.status, c.status) << c.serial;
        EXPECT_TRUE(unit.fields.empty()) << c.serial;
        if (c.inError)
            EXPECT_NE(unit.error.find(c.inError), std::string::npos) << unit.error;
        else
            EXPECT_EQ(unit.error, "") << c.serial;
        // Problems come back through status and error only; nothing is left in messages.
        EXPECT_TRUE(unit.messages.empty()) << station::Joined(unit.messages);
    }

    // Retest records that cannot be read fail with what the library showed.
    p.testInfo->hasUUTRetest = false;
    Write(st::Station{.programs = {p}});
    const station::UnitHeader unit = station::ReadUnitHeader(Here(), "TP", "SN1", false);
    EXPECT_EQ(unit.status, station::UnitStatus::Failed);
    EXPECT_NE(unit.error.find("UUTRetest"), std::string::npos) << unit.error;
    EXPECT_TRUE(unit.messages.empty());
    EXPECT_TRUE(host.host.boxes.empty());
}

TEST_F(Headers, ScanHandsOverEachDayOfThePeriodAsTypedColumns) {
    Write(st::Station{.programs = {LoggedProgram()}});
    struct Seen {
        std::string date, error;
        std::size_t rows;
        std::vector<std::string> columns;
    };
    std::vector<Seen> seen;
    std::vector<station::HeaderColumn> day2;
    station::HeaderQuery query;
    query.since = "20240102";
    query.until = "20240106";
    const station::HeaderScan scan =
        station::ScanHeaderRows(Here(), "TP", query, [&](const station::HeaderDay& d) {
            Seen s{d.day.datePart, d.error, d.rows, {}};
            for (const station::HeaderColumn& c : d.columns) {
                s.columns.push_back(c.name);
                // Each column holds exactly one entry per row of its day.
                EXPECT_EQ(c.size(), d.rows) << c.name;
            }
            seen.push_back(s);
            if (d.day.datePart == "20240102")
                day2 = d.columns;
        });

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].date, "20240102");
    EXPECT_EQ(seen[1].date, "20240103");
    EXPECT_EQ(seen[2].date, "20240104");
    // 20240105 is a "- Copy" file with no date, so it is listed in notDates and never passed to
    // the callback.
    EXPECT_EQ(seen[3].date, "20240106");
    EXPECT_EQ(seen[0].rows, 2u);
    EXPECT_EQ(seen[0].columns.size(), 12u);
    // The day 20240104 is still passed to the callback, but with an error naming its file, zero
    // rows and no columns.
    EXPECT_NE(seen[2].error.find("TP@20240104.mdb"), std::string::npos) << seen[2].error;
    EXPECT_EQ(seen[2].rows, 0u);
    EXPECT_TRUE(seen[2].columns.empty());
    // 20240106 has only its own four columns, spelled as that database stores them.
    EXPECT_EQ(seen[3].columns,
              (std::vector<std::string>{"SerialNo", "RetestTimes", "passed", "Slot"}));
    // The returned scan holds the same days the callback saw.
    ASSERT_EQ(scan.days.size(), 4u);
    EXPECT_EQ(scan.days[2].error, seen[2].error);
    EXPECT_EQ(scan.days[3].columns, seen[3].columns);
    ASSERT_EQ(scan.notDates.size(), 1u);
    EXPECT_EQ(scan.notDates[0].datePart, "20240105 - Copy");
    EXPECT_TRUE(scan.messages.empty());

    // Each kind in its own storage, Null in the mask; the text is the API's.
    struct Expect {
        const char* name;
        ValueKind kind;
        // Row 2's empty text is a Null, marked in the null mask.
        std::vector<std::string> text; // per row
    } expects[] = {
        {"SerialNo", ValueKind::Text, {"SN1", "SN2"}},
        {"RetestTimes", ValueKind::Short, {"1", "1"}},
        {"Passed", ValueKind::Bool, {"0", "1"}},
        {"Vout", ValueKind::Double, {"11.5", ""}},
        {"TestTime", ValueKind::Date, {"2024-01-02 09:30:00", ""}},
        {"Operator", ValueKind::Text, {"eli", ""}},
        {"Slot", ValueKind::Byte, {"3", ""}},
        {"Gain", ValueKind::Single, {"0.25", ""}},
        {"Remark", ValueKind::Text, {"long remark", ""}},
        {"Price", ValueKind::Currency, {"12.3456", ""}},
        {"Level", ValueKind::Short, {"-7", ""}},
        {"Count", ValueKind::Long, {"100000", ""}},
    };
    // The columns come in the table's order, which matches this list.
    ASSERT_EQ(day2.size(), std::size(expects));
    for (std::size_t c = 0; c < day2.size(); ++c) {
        const station::HeaderColumn& column = day2[c];
        EXPECT_EQ(column.name, expects[c].name);
        EXPECT_EQ(column.kind, expects[c].kind) << column.name;
        EXPECT_EQ(column.kind, station::KindOfType(column.type)) << column.name;
        for (std::size_t row = 0; row < 2; ++row)
            EXPECT_EQ(column.Text(row), expects[c].text[row]) << column.name << " row " << row;
    }
    // Bool values are stored in u8 as 0 or 1. Vout's null mask marks row 2 (index 1) as Null.
    EXPECT_EQ(day2[2].u8, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(day2[3].null, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(day2[3].f64[0], 11.5);
    // A Date is stored in f64 as the same day count that st::Date holds.
    EXPECT_NEAR(day2[4].f64[0], st::Date(2024, 1, 2, 9, 30).days, 1e-9);
    EXPECT_EQ(day2[6].u8[0], 3);
    EXPECT_EQ(day2[7].f32[0], 0.25f);
    // Currency is kept in i64 at ten thousand times its value: 123456 / 10000 gives the text
    // "12.3456".
    EXPECT_EQ(day2[9].i64[0], 123456);
    EXPECT_EQ(day2[10].i16[0], -7);
    EXPECT_EQ(day2[11].i32[0], 100000);
    // A Double column fills f64 only; str and i32 stay empty.
    EXPECT_TRUE(day2[3].str.empty() && day2[3].i32.empty()); // only its own storage
}

TEST_F(Headers, PeriodBoundsAndColumnsAsked) {
    Write(st::Station{.programs = {LoggedProgram()}});
    const struct {
        const char* since;
        const char* until;
        std::vector<std::string> days;
    } periods[] = {
        {"", "", {"20240102", "20240103", "20240104", "20240106"}},
        {"20240103", "", {"20240103", "20240104", "20240106"}},
        {"", "20240103", {"20240102", "20240103"}},
        {"20240103", "20240103", {"20240103"}},
        {"20240107", "", {}},
    };
    for (const auto& p : periods) {
        // The names are asked as "[VOUT]", "serialno", yet they come back as SerialNo, Vout, with
        // stored spelling and in table order.
        station::HeaderQuery query{p.since, p.until, {"[VOUT]", "serialno"}};
        std::vector<std::string> days;
        station::ScanHeaderRows(Here(), "TP", query, [&](const station::HeaderDay& d) {
            days.push_back(d.day.datePart);
            // Days with an error, and 20240106, which has no Vout, are left out of the column
            // check.
            if (d.error.empty() && d.day.datePart != "20240106") {
                ASSERT_EQ(d.columns.size(), 2u);
                EXPECT_EQ(d.columns[0].name, "SerialNo");
                EXPECT_EQ(d.columns[1].name, "Vout");
            }
        });
        EXPECT_EQ(days, p.days) << p.since << ".." << p.until;
    }
}

TEST_F(Headers, TableJoinsTheDaysColumnByColumn) {
    Write(st::Station{.programs = {LoggedProgram()}});
    station::HeaderQuery query;
    query.columns = {"SerialNo", "Passed", "Slot", "Vout"};
    // Rows of every day are stacked in one table, with logDate giving each row's day. The erroring
    // day 20240104 adds no rows, so the table holds four.
    const station::HeaderTable table = station::ReadHeaderRows(Here(), "TP", query);
    EXPECT_EQ(table.logDate,
              (std::vector<std::string>{"20240102", "20240102", "20240103", "20240106"}));
    ASSERT_EQ(table.columns.size(), 4u);
    const station::HeaderColumn& serial = table.columns[0];
    const station::HeaderColumn& passed = table.columns[1];
    const station::HeaderColumn& vout = table.columns[2];
    // The columns come back in table order, not in the order asked, so index 2 is Vout and index 3
    // is Slot.
    const station::HeaderColumn& slot = table.columns[3];
    EXPECT_EQ(serial.str, (std::vector<std::string>{"SN1", "SN2", "SN1", "SN5"}));
    // Yes/No on two days, text on the third: text, as the record set formats the values.
    EXPECT_EQ(passed.kind, ValueKind::Text);
    EXPECT_EQ(passed.str, (std::vector<std::string>{"False", "True", "True", "yes"}));
    // Missing on the last day: Null there.
    EXPECT_EQ(vout.name, "Vout");
    EXPECT_EQ(vout.kind, ValueKind::Double);
    // Vout is Null for SN2 on day 2 and for SN5, whose 20240106 table has no Vout column.
    EXPECT_EQ(vout.null, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    // Byte, then Double: numbers.
    EXPECT_EQ(slot.kind, ValueKind::Double);
    EXPECT_EQ(slot.null, (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(slot.f64[0], 3.0);
    EXPECT_EQ(slot.f64[2], 4.0);
    EXPECT_EQ(slot.f64[3], 2.5);
    // Every joined column is as long as logDate.
    for (const station::HeaderColumn& c : table.columns)
        EXPECT_EQ(c.size(), table.logDate.size()) << c.name;
    ASSERT_EQ(table.scan.days.size(), 4u);
    // The table also keeps the scan, including the error of the 20240104 day.
    EXPECT_FALSE(table.scan.days[2].error.empty());
}

} // namespace
} // namespace stationtest
