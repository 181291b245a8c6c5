// Threads that use two stations' catalogues at once, through copies of one value each, beside
// threads that read the same stations' logs: every answer is its own station's, and each station's
// catalogue databases are read once.
#include "ThreadFixture.h"

#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "station/StationCatalogues.h"
#include "testkit/CatalogueWriter.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace threadtest {
namespace {

namespace station = atsreport::station;
namespace cat = testkit::catalogue;

TEST(CatalogueThreads, EachStationIsReadOnceAndAnswersForItself) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    testkit::TempDir dir;
    const std::string items[] = {"Alpha", "Beta"};
    const std::string vectors[] = {"Curve", "Wave"};
    std::vector<station::Station> stations;
    for (int s = 0; s < 2; ++s) {
        st::Station written = LoggedStation(2);
        written.testItemFiles[0] = cat::TestItemFile{{}, {}, {{items[s], "V", "V", 1, 0, 0}}};
        for (std::size_t i = 1; i < written.testItemFiles.size(); ++i)
            written.testItemFiles[i] = cat::TestItemFile{};
        written.vectors = std::vector<cat::VectorDef>{{1, vectors[s], 21, vectors[s], {}}};
        const fs::path root = dir.path() / ("station" + std::to_string(s));
        st::WriteStation(root, written);
        stations.push_back({root.string(), 6100});
    }
    const std::string aloneHeaders = Headers(stations[0], 1);
    const std::uint64_t before = station::CatalogueDatabaseOpens();

    std::latch start(kThreads);
    std::vector<std::string> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                const int s = (t + round) % 2;
                if (t % 3 == 2) {
                    if (Headers(stations[0], 2) != aloneHeaders)
                        wrong[t] += "headers differ; ";
                    continue;
                }
                const station::Station copy = stations[static_cast<std::size_t>(s)];
                const station::CatalogueScope scope(copy);
                CString vector;
                DllGetVarDataTypeName(21, vector);
                if (!DllGetVarList(CString(items[s])) || DllGetVarList(CString(items[1 - s])) ||
                    vector != CString(vectors[s]))
                    wrong[t] += "station " + std::to_string(s) + " answered " + vector.str() + "; ";
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], "") << "thread " << t;
    EXPECT_EQ(station::CatalogueDatabaseOpens() - before, 2u * (kTestItemFiles + 1));
    EXPECT_TRUE(g_testItemCatalogue.IsEmpty());
    EXPECT_TRUE(g_vectorCatalogue.IsEmpty());
}

} // namespace
} // namespace threadtest
