/*
 * Builds the data shared by the station tests. TypedColumns gives one header column of each listed
 * type. LoggedProgram derives every full log day of program TP from one typed day, adds variants
 * that differ in name, content or columns, and matches the retest records to the header rows.
 * StationTest clears the library's process-wide state before and after each test, so one test's
 * program, root or station number cannot leak into the next.
 */
#include "StationFixture.h"

#include <atsreport/HostServices.h>

namespace stationtest {

// Operator is the only column with a length, 20. Passed is Yes/No, which the header row comment
// below notes cannot hold Null.
std::vector<jet::Column> TypedColumns() {
    return {{"Passed", jet::ColType::YesNo},      {"Vout", jet::ColType::Double},
            {"TestTime", jet::ColType::DateTime}, {"Operator", jet::ColType::Text, 20},
            {"Slot", jet::ColType::Byte},         {"Gain", jet::ColType::Single},
            {"Remark", jet::ColType::Memo},       {"Price", jet::ColType::Currency},
            {"Level", jet::ColType::Integer},     {"Count", jet::ColType::Long}};
}

st::Program LoggedProgram() {
    st::Program p;
    p.name = "TP";
    p.released = true;
    st::TestInfo info{st::TpInfoRows("Log model", {"L1"}, 1, false)};
    // SN1's attempts 1 and 2 line up with its header rows on 20240102 and 20240103.
    info.retests = {{"SN1", st::Date(2024, 1, 2, 9), 1},
                    {"SN1", st::Date(2024, 1, 3, 10), 2},
                    {"SN2", st::Date(2024, 1, 2, 11), 1},
                    {"SN3", st::Date(2024, 2, 1, 8), 1},
                    {"SN4", st::Date(2024, 1, 2, 12), 1}};
    p.testInfo = info;

    st::LogDb day2;
    day2.date = "20240102";
    day2.headerColumns = TypedColumns();
    // Values follow the order of TypedColumns. SN2 supplies only Passed, so the rest of its
    // columns stay Null.
    day2.heads = {{"SN1",
                   1,
                   {false, 11.5, st::Date(2024, 1, 2, 9, 30), std::string("eli"), std::int64_t{3},
                    0.25, std::string("long remark"), std::int64_t{123456}, std::int64_t{-7},
                    std::int64_t{100000}}},
                  // Nulls everywhere a Null can be stored (Yes/No cannot).
                  {"SN2", 1, {true}}};
    day2.spcVars = st::SequenceRows({"Voltage"});

    // Copies day2's columns and variable rows and replaces only the date and heads.
    st::LogDb day3 = day2;
    day3.date = "20240103";
    day3.heads = {{"SN1",
                   2,
                   {true, 12.0, st::Date(2024, 1, 3, 10, 15), std::string("ana"), std::int64_t{4},
                    0.5, std::string(""), std::int64_t{-5}, std::int64_t{8}, std::int64_t{-1}}}};

    st::LogDb damaged;
    damaged.date = "20240104";
    // Bytes that are not a database, to give the damaged day.
    damaged.bytes = std::string(4096, 'x');

    st::LogDb copy = day2;
    copy.date = "20240105 - Copy";

    st::LogDb day6;
    day6.date = "20240106";
    // A lowercase, text-typed "passed" and a Double "Slot" differ from TypedColumns in name case
    // and in type.
    day6.headerColumns = {{"passed", jet::ColType::Text, 10}, {"Slot", jet::ColType::Double}};
    day6.heads = {{"SN5", 1, {std::string("yes"), 2.5}}};
    day6.spcVars = st::SequenceRows({"Voltage"});

    // Day2's content under a file name whose program part is TP2, not TP.
    st::LogDb other = day2; // in TP's folder, but a log of "TP2"
    other.date = "20240107";
    other.fileName = "TP2@20240107.mdb";

    p.logs = {day2, day3, damaged, copy, day6, other};
    return p;
}

// A fresh TpContext, so no program chosen by an earlier test is current.
void StationTest::SetUp() {
    g_currentTP = TpContext();
}

// The data root and station number go back to "" and 6100; 6100 is also the number Here() gives.
void StationTest::TearDown() {
    g_currentTP = TpContext();
    g_dataRoot = "";
    g_atsId = 6100;
}

} // namespace stationtest
