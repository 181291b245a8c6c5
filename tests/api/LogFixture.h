// A data root with one test program's log folder, written with the Jet writer: "TestInfo.mdb"
// with [UUTRetest] and log databases with [HeadInfoSet]. The fixture makes the program current
// (a context with only its name) and points the library at the root; it restores both after.
#pragma once

#include "testkit/JetWriter.h"
#include "testkit/RecordingHost.h"
#include "testkit/TempDir.h"

#include <optional>
#include <string>
#include <vector>

namespace apitest {

// One row of [UUTRetest]; no time gives a Null [RetestTime].
struct Retest {
    std::string serialNo;
    std::optional<double> time; // OLE date
    int times;
};

// An OLE date of a day at noon.
double Day(int year, int month, int day);

class LogFixture {
public:
    explicit LogFixture(std::string tp = "TP");
    ~LogFixture();
    LogFixture(const LogFixture&) = delete;
    LogFixture& operator=(const LogFixture&) = delete;

    void WriteRetests(const std::vector<Retest>& rows) const;
    // [HeadInfoSet] of the log database of a date (YYYYMMDD), with the columns and rows given;
    // the table needs [SerialNo] and [RetestTimes] for the queries to find rows.
    void WriteHeadInfo(const std::string& date, const std::vector<testkit::jet::Column>& columns,
                       const std::vector<testkit::jet::Row>& rows) const;

    std::string tp;
    testkit::TempDir dir;
    testkit::ScopedHost host;
};

} // namespace apitest
