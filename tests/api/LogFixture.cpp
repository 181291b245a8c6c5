/*
 * Builds the on-disk layout the log query tests read, under a temporary data root:
 * Log/<tp>/TestInfo.mdb and one <tp>@<date>.mdb per day, written through the Jet writer. The
 * constructor points g_dataRoot at the root and installs a context holding only the program name.
 * The destructor resets both globals, so nothing a test selects outlives the fixture.
 */
#include "LogFixture.h"

#include "frame/Globals.h"
#include "frame/TpContext.h"

#include <atsreport/COleDateTime.h>

namespace apitest {

namespace jet = testkit::jet;

double Day(int year, int month, int day) {
    // Noon is half a day past midnight, so the whole-day part of the OLE date is the given day.
    return COleDateTime(year, month, day, 12, 0, 0).m_dt;
}

LogFixture::LogFixture(std::string name) : tp(std::move(name)) {
    g_dataRoot = CString(dir.root());
    g_currentTP = TpContext();
    g_currentTP.name = CString(tp);
}

LogFixture::~LogFixture() {
    g_currentTP = TpContext();
    g_dataRoot = "";
}

void LogFixture::WriteRetests(const std::vector<Retest>& rows) const {
    jet::Table t;
    t.name = "UUTRetest";
    t.columns = {{"ID", jet::ColType::Long},
                 {"SerialNo", jet::ColType::Text, 50},
                 {"RetestTime", jet::ColType::DateTime},
                 {"Times", jet::ColType::Integer}};
    // IDs count from 1 in row order. A missing time stays monostate, which becomes a Null
    // [RetestTime].
    std::int64_t id = 0;
    for (const Retest& r : rows) {
        jet::Value time = std::monostate{};
        if (r.time)
            time = jet::JetDate{*r.time};
        t.rows.push_back({++id, r.serialNo, time, static_cast<std::int64_t>(r.times)});
    }
    jet::WriteDatabase(dir.path() / "Log" / tp / "TestInfo.mdb", {t});
}

void LogFixture::WriteHeadInfo(const std::string& date, const std::vector<jet::Column>& columns,
                               const std::vector<jet::Row>& rows) const {
    jet::Table t;
    t.name = "HeadInfoSet";
    t.columns = columns;
    t.rows = rows;
    jet::WriteDatabase(dir.path() / "Log" / tp / (tp + "@" + date + ".mdb"), {t});
}

} // namespace apitest
