/*
 * Tests the log queries that read the current test program. Dates and serial numbers come from its
 * test-date entries, and a unit's first or last test comes from [UUTRetest] in its TestInfo.mdb.
 * LogLists fills g_currentTP directly with three dates, the last with no units. RetestRecords
 * writes the table through LogFixture, which also makes the program current. An empty program name
 * means nothing is selected, and the list queries then leave their outputs alone.
 */
#include "LogFixture.h"

#include "db/CUUTRetestDao.h"
#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "testkit/StringLists.h"

#include <atsreport/LogQueries.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using apitest::Day;
using apitest::LogFixture;
using apitest::Retest;

using testkit::Texts;

// Keeps the given order, so expected lists can be compared element by element.
CStringList List(std::initializer_list<const char*> texts) {
    CStringList list;
    for (const char* t : texts)
        list.AddTail(t);
    return list;
}

TestDateEntry Entry(const char* date, std::initializer_list<const char*> serials) {
    TestDateEntry e;
    e.date = date;
    e.serialNumbers = List(serials);
    return e;
}

class LogLists : public ::testing::Test {
protected:
    void SetUp() override {
        g_currentTP = TpContext();
        g_currentTP.name = "TP";
        // S2 is on both of the first two dates, so lookups by serial must pick the first entry and
        // list queries repeat it.
        g_currentTP.testDates.AddTail(Entry("20240105", {"S1", "S2"}));
        g_currentTP.testDates.AddTail(Entry("20240106", {"S2", "S3"}));
        g_currentTP.testDates.AddTail(Entry("20240107", {}));
    }
    void TearDown() override { g_currentTP = TpContext(); }
};

TEST_F(LogLists, DatesAndSerialNumbersAppend) {
    CStringList dates = List({"held"});
    DllGetAllTestDates(dates);
    EXPECT_EQ(Texts(dates), (std::vector<std::string>{"held", "20240105", "20240106", "20240107"}));

    CStringList all = List({"held"});
    DllGetAllUUTSNs(all);
    EXPECT_EQ(Texts(all), (std::vector<std::string>{"held", "S1", "S2", "S2", "S3"}));

    struct Case {
        const char* date;
        std::vector<std::string> serials;
    };
    // "2024010" is a prefix of a real date and "20240108" is absent; both give nothing, so dates
    // are matched whole.
    for (const Case& c : {Case{"20240106", {"S2", "S3"}}, Case{"20240107", {}}, Case{"2024010", {}},
                          Case{"20240108", {}}}) {
        CStringList s;
        DllGetUUTSNsByDate(c.date, s);
        EXPECT_EQ(Texts(s), c.serials) << c.date;
    }
}

TEST_F(LogLists, ByDatesFollowsTheTestDatesAndRepeatsDuplicates) {
    // The entries are walked in their own order, each adding its serials once per time its date is
    // requested. 20240105 gives S1 S2, then 20240106, asked twice, gives S2 S3 S2 S3; "nope" adds
    // nothing.
    CStringList dates = List({"20240106", "nope", "20240105", "20240106"});
    CStringList serials;
    DllGetUUTSNsByDates(&dates, serials);
    EXPECT_EQ(Texts(serials), (std::vector<std::string>{"S1", "S2", "S2", "S3", "S2", "S3"}));
}

TEST_F(LogLists, DateBySerialTakesTheFirstEntryHoldingIt) {
    EXPECT_EQ(DllGetTestDateBySN("S2"), "20240105");
    EXPECT_EQ(DllGetTestDateBySN("S3"), "20240106");
    EXPECT_EQ(DllGetTestDateBySN("s3"), "");
    EXPECT_EQ(DllGetTestDateBySN(""), "");
}

TEST_F(LogLists, NothingSelectedLeavesEverythingAlone) {
    // Clearing the name alone deselects the program, although its dates are still there.
    g_currentTP.name = "";
    CStringList list = List({"held"});
    DllGetAllTestDates(list);
    DllGetAllUUTSNs(list);
    DllGetUUTSNsByDate("20240105", list);
    CStringList dates = List({"20240105"});
    DllGetUUTSNsByDates(&dates, list);
    EXPECT_EQ(Texts(list), std::vector<std::string>{"held"});
    EXPECT_EQ(DllGetTestDateBySN("S1"), "");
    CString date = "unchanged";
    int times = -7;
    // The host exists before the flagged lookup so any message box it raised would be recorded;
    // none is expected.
    testkit::ScopedHost host;
    EXPECT_EQ(DllGetTestDateBySNandFlag("S1", date, times, 0), 0);
    EXPECT_EQ(date, "unchanged");
    EXPECT_EQ(times, -7);
    EXPECT_TRUE(host.host.boxes.empty());
}

// The retest records of a program selected from its file (no test dates) are still read.
class RetestRecords : public ::testing::Test {
protected:
    void SetUp() override {
        log.WriteRetests({
            {"S1", Day(2024, 3, 5), 2},
            {"S1", Day(2024, 3, 7), 3},
            {"S1", Day(2023, 12, 31), 1},
            {"S2", Day(2024, 1, 1), 1},
            {"O'Neil", Day(2024, 2, 9), 4},
            {"NullTime", std::nullopt, 5},
            {"Ancient", -700000.0, 1}, // before the year 100: no date can name a log file
        });
        // With fromLog 0 and no test dates the retest table is still read.
        g_currentTP.fromLog = 0;
    }
    // Returns 1 and the outputs, which start as "unchanged" and -1.
    std::pair<std::string, int> Find(const char* serial, int flag) {
        CString date = "unchanged";
        int times = -1;
        EXPECT_EQ(DllGetTestDateBySNandFlag(serial, date, times, flag), 1);
        return {date.str(), times};
    }
    LogFixture log;
};

TEST_F(RetestRecords, FirstAndLastTest) {
    struct Case {
        const char* serial;
        int flag;
        std::string date;
        int times;
    };
    // Flag 0 takes the earliest [RetestTime] and any other flag the latest. For S1 that is
    // 2023-12-31 with 1 and 2024-03-07 with 3, and flag 5 acts as 1. Quoted serials must match
    // only their own rows, and no match leaves both outputs unchanged.
    const Case cases[] = {
        {"S1", 0, "20231231", 1},
        {"S1", 1, "20240307", 3},
        {"S1", 5, "20240307", 3},
        {"s1", 0, "20231231", 1}, // the engine compares text ignoring case
        {"S2", 0, "20240101", 1}, // zeros, not blanks
        {"O'Neil", 1, "20240209", 4},
        {"NullTime", 0, "", 5},
        {"Ancient", 0, "", 1},
        {"S9", 0, "unchanged", -1},
        {"S1' OR ''='", 0, "unchanged", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.serial, c.flag), std::make_pair(c.date, c.times)) << c.serial;
    EXPECT_TRUE(log.host.host.boxes.empty()) << log.host.host.Texts().front();
}

TEST_F(RetestRecords, MissingDatabaseIsShownOnceAndLeavesTheOutputs) {
    // Another program name points at a folder with no TestInfo.mdb. The lookup shows one message
    // box, still returns 1 and leaves the outputs.
    g_currentTP.name = "Other";
    EXPECT_EQ(Find("S1", 0), std::make_pair(std::string("unchanged"), -1));
    ASSERT_EQ(log.host.host.boxes.size(), 1u);
    EXPECT_TRUE(log.host.host.boxes[0].app);
    EXPECT_NE(log.host.host.boxes[0].text.find("TestInfo.mdb"), std::string::npos)
        << log.host.host.boxes[0].text;
}

TEST(RetestDao, MissingTableIsShownAndLeavesTheOutputs) {
    LogFixture log;
    testkit::jet::Table other;
    other.name = "TPInfo";
    other.columns = {{"Key", testkit::jet::ColType::Text}};
    // The database holds only a TPInfo table, so reading [UUTRetest] fails. The DAO must show one
    // message, keep both outputs and end closed.
    testkit::jet::WriteDatabase(log.dir.path() / "Log" / "TP" / "TestInfo.mdb", {other});
    CUUTRetestDao dao;
    dao.m_strDBPath = CString(log.dir.root() + "Log\\TP\\TestInfo.mdb");
    CString date = "unchanged";
    int times = 3;
    dao.FindLastTest("S1", date, times);
    EXPECT_EQ(date, "unchanged");
    EXPECT_EQ(times, 3);
    EXPECT_EQ(log.host.host.boxes.size(), 1u);
    EXPECT_FALSE(dao.IsOpen());
}

TEST(RetestDao, DateText) {
    struct Case {
        COleDateTime time;
        const char* text;
    };
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    // Years 100..9999 format as YYYYMMDD with leading zeros, so year 100 gives "01000101". A null
    // date and one of 1e9 days both give an empty text.
    const Case cases[] = {{COleDateTime(2024, 3, 5, 23, 59, 59), "20240305"},
                          {COleDateTime(100, 1, 1, 0, 0, 0), "01000101"},
                          {COleDateTime(9999, 12, 31, 0, 0, 0), "99991231"},
                          {null, ""},
                          {COleDateTime(1e9), ""}};
    for (const Case& c : cases)
        EXPECT_EQ(RetestDateText(c.time), c.text) << c.time.m_dt;
}

} // namespace
