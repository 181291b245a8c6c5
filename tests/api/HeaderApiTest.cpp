#include "LogFixture.h"

#include "frame/TpContext.h"

#include <atsreport/HeaderValues.h>
#include <atsreport/LogQueries.h>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace jet = testkit::jet;
using apitest::Day;
using apitest::LogFixture;

const std::vector<jet::Column> kColumns = {
    {"SerialNo", jet::ColType::Text, 50}, {"RetestTimes", jet::ColType::Integer},
    {"Operator", jet::ColType::Text, 50}, {"Voltage", jet::ColType::Double},
    {"Gain", jet::ColType::Single},       {"Count", jet::ColType::Long},
    {"Passed", jet::ColType::YesNo},      {"Tested", jet::ColType::DateTime},
    {"Note", jet::ColType::Memo},
};

jet::Row Row(const char* serial, int times, jet::Value op, jet::Value voltage = 0.1,
             jet::Value passed = true) {
    return {std::string(serial),
            std::int64_t{times},
            std::move(op),
            std::move(voltage),
            1.1,
            std::int64_t{-40000},
            std::move(passed),
            jet::JetDate{COleDateTime(2024, 3, 5, 14, 30, 0).m_dt},
            std::monostate{}};
}

// Unit U1: first test on 2024-03-05 (retests 1..3 that day), last on 2024-03-07. Unit U2 has a
// retest record on a day without a log database; unit U3 one on a day whose log lacks it.
class HeaderValues : public ::testing::Test {
protected:
    void SetUp() override {
        g_currentTP.modelName = "Model X";
        log.WriteRetests({{"U1", Day(2024, 3, 5), 1},
                          {"U1", Day(2024, 3, 7), 4},
                          {"U2", Day(2024, 4, 1), 1},
                          {"U3", Day(2024, 3, 5), 1},
                          {"O'Neil", Day(2024, 3, 7), 1},
                          {"U4", Day(2024, 3, 7), 1}});
        log.WriteHeadInfo("20240305", kColumns,
                          {Row("U1", 2, "second", 2.5, false), Row("U1", 3, "third"),
                           Row("U1", 1, "first", 0.1, true), Row("X", 0, "other")});
        log.WriteHeadInfo("20240307", kColumns,
                          {Row("U1", 4, "last", 1e300), Row("U1", 4, std::monostate{}),
                           Row("O'Neil", 1, "quoted"), Row("U4", 1, "(null)")});
    }
    std::string Value(const char* serial, const char* var, int flag) {
        return DllGetHeaderVarValue(serial, var, flag).str();
    }
    const testkit::RecordingHost& Host() const { return log.host.host; }
    LogFixture log;
};

TEST_F(HeaderValues, ColumnsOfTheFirstAndLastTest) {
    struct Case {
        const char* serial;
        const char* var;
        int flag;
        const char* value;
    };
    const Case cases[] = {
        {"U1", "RetestTimes", 0, "1"},
        {"U1", "Operator", 0, "first"},
        {"U1", "RetestTimes", 1, "4"}, // the last test is on the later day
        {"U1", "Operator", 1, "last"}, // of two equal rows, the first stored
        {"U1", "[Operator]", 1, "last"},
        {"u1", "Operator", 0, "first"},
        {"U1", "Voltage", 0, "0.1"},
        {"U1", "Voltage", 1, "1e+300"},
        {"U1", "Gain", 0, "1.1"},
        {"U1", "Count", 0, "-40000"},
        {"U1", "Passed", 0, "1"},
        {"U1", "Tested", 0, "2024-03-05 14:30:00"},
        {"U1", "Note", 0, ""},
        {"O'Neil", "Operator", 0, "quoted"},
        {"U4", "Operator", 0, ""}, // a text that reads like a formatted Null
        {"U3", "Operator", 0, ""}, // no row of the unit that day
        {"U9", "Operator", 0, ""}, // no retest record: no database is opened
        {"U9", "ModelName", 0, "Model X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.serial, c.var, c.flag), c.value) << c.serial << " " << c.var;
    EXPECT_TRUE(Host().boxes.empty()) << Host().Texts().front();
}

TEST_F(HeaderValues, SecondRowOfADayAndYesNoFalse) {
    log.WriteRetests({{"U1", Day(2024, 3, 5), 1}, {"U1", Day(2024, 3, 5), 2}});
    EXPECT_EQ(Value("U1", "Passed", 0), "1");
    EXPECT_EQ(Value("U1", "RetestTimes", 1), "3");
    EXPECT_EQ(Value("U1", "Operator", 1), "third");
    log.WriteHeadInfo("20240305", kColumns, {Row("U1", 3, "x", 2.5, false)});
    EXPECT_EQ(Value("U1", "Passed", 1), "0");
    EXPECT_EQ(Value("U1", "Operator", 1), "x");
}

TEST_F(HeaderValues, DatabaseErrorsAreShownAndGiveEmpty) {
    struct Case {
        const char* serial;
        const char* var;
        const char* shown; // part of the message
    };
    const Case cases[] = {
        {"U2", "Operator", "TP@20240401.mdb"}, // the day's log database is missing
        {"U1", "NoSuchColumn", "NoSuchColumn"},
        {"U1", "modelname", "modelname"}, // only the exact name is the model
    };
    for (const Case& c : cases) {
        log.host.host.boxes.clear();
        EXPECT_EQ(Value(c.serial, c.var, 0), "") << c.var;
        ASSERT_EQ(Host().boxes.size(), 1u) << c.var;
        EXPECT_TRUE(Host().boxes[0].app);
        EXPECT_NE(Host().boxes[0].text.find(c.shown), std::string::npos) << Host().boxes[0].text;
    }
}

// A serial number holding a NUL is looked up up to the NUL, as a C string gives it, in a literal
// that keeps its closing quote: no statement error is shown.
TEST_F(HeaderValues, SerialNumberWithANul) {
    const CString serial(std::string_view("U1\0x", 4));
    CString date;
    int times = 0;
    DllGetTestDateBySNandFlag(serial, date, times, 0);
    EXPECT_EQ(date, "20240305");
    EXPECT_EQ(DllGetHeaderVarValue(serial, "Operator", 0), "first");
    EXPECT_TRUE(Host().boxes.empty()) << Host().Texts().front();
}

TEST(HeaderValuesNothingSelected, ModelNameAndEmpty) {
    testkit::ScopedHost host;
    g_currentTP = TpContext();
    EXPECT_EQ(DllGetHeaderVarValue("U1", "ModelName", 0), "");
    EXPECT_EQ(DllGetHeaderVarValue("U1", "Operator", 1), "");
    EXPECT_TRUE(host.host.boxes.empty());
}

} // namespace
