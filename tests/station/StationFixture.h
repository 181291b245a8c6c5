// A station for the station layer's tests: one logged program "TP" with typed header columns over
// several days (one a copy, one damaged), and programs that exist only as a file, a log folder or
// a row of the user database.
#pragma once

#include "frame/Globals.h"
#include "frame/TpContext.h"
#include "station/Session.h"
#include "testkit/RecordingHost.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stationtest {

namespace st = testkit::station;
namespace jet = testkit::jet;

// The columns of [HeadInfoSet] after [SerialNo] and [RetestTimes] on the full days.
std::vector<jet::Column> TypedColumns();

// TP: TestInfo.mdb with model "Log model" and retest records of SN1 (tested on the 2nd and the
// 3rd), SN2 (the 2nd), SN3 (a day without a log database) and SN4 (the 2nd, without a header
// row); log days 20240102 and 20240103 (typed columns), 20240104 (damaged), "20240105 - Copy",
// 20240106 (fewer columns: no Vout, Passed as text) and a file of another program that only
// starts like it.
st::Program LoggedProgram();

class StationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Write(const st::Station& s) const { st::WriteStation(dir.path(), s); }
    atsreport::station::Station Here() const { return {dir.path().string(), 6100}; }

    testkit::TempDir dir;
    testkit::ScopedHost host; // boxes that escaped the station layer land here
};

} // namespace stationtest
