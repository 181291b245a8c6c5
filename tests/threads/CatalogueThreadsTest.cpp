// Threads that use two stations' catalogues at once, through copies of one value each, beside
// threads that read the same stations' logs: every answer is its own station's, and each station's
// catalogue databases are read once. Asked as values, they need no exclusive hold: they answer
// while another thread reads under the library lock.
#include "ThreadFixture.h"

#include "db/Catalogues.h"
#include "db/TestItemVars.h"
#include "frame/Globals.h"
#include "station/Session.h"
#include "station/StationCatalogues.h"
#include "testkit/CatalogueWriter.h"

#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace threadtest {
namespace {

namespace station = atsreport::station;
namespace cat = testkit::catalogue;

const std::string kItems[] = {"Alpha", "Beta"};
const std::string kVectors[] = {"Curve", "Wave"};

// Two stations under dir whose catalogues differ in every answer: station s has the test item
// kItems[s] only and the vector type 21 named kVectors[s].
std::vector<station::Station> TwoStations(const testkit::TempDir& dir) {
    std::vector<station::Station> stations;
    for (int s = 0; s < 2; ++s) {
        st::Station written = LoggedStation(2);
        written.testItemFiles[0] = cat::TestItemFile{{}, {}, {{kItems[s], "V", "V", 1, 21, 0}}};
        for (std::size_t i = 1; i < written.testItemFiles.size(); ++i)
            written.testItemFiles[i] = cat::TestItemFile{};
        written.vectors = std::vector<cat::VectorDef>{{1, kVectors[s], 21, kVectors[s], {}}};
        const fs::path root = dir.path() / ("station" + std::to_string(s));
        st::WriteStation(root, written);
        stations.push_back({root.string(), 6100});
    }
    return stations;
}

// A station's catalogue answers as one text, through the lookups that take its catalogues.
std::string CatalogueAnswers(const station::Station& here) {
    const std::shared_ptr<const station::CatalogueLists> c = station::CataloguesOf(here);
    std::string text;
    for (const std::string& item : kItems) {
        text += item + " class " + std::to_string(TestItemClass(c->testItems, CString(item)));
        if (const CTIVarList* vars = FindTestItemVars(c->testItems, CString(item)))
            for (const CTIVar& v : *vars)
                text += " " + v.callName.str() + ":" + DataTypeName(c->vectors, v.dataType).str();
        text += "; ";
    }
    for (int type = 20; type <= 22; ++type)
        text += std::to_string(type) + "=" + DataTypeName(c->vectors, type).str() + "/" +
                std::to_string(DataTypeIndex(c->vectors, DataTypeName(c->vectors, type))) +
                (FindVectorItems(c->vectors, type) ? " items" : "") + "; ";
    for (const station::CatalogueProblem& p : c->problems)
        text += p.text + "; ";
    return text;
}

TEST(CatalogueThreads, AnswerBesideAReadHoldAsWhenAlone) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 30;
    testkit::TempDir dir;
    const std::vector<station::Station> stations = TwoStations(dir);
    const std::string alone[] = {CatalogueAnswers(stations[0]), CatalogueAnswers(stations[1])};
    ASSERT_NE(alone[0], alone[1]);
    ASSERT_NE(alone[0].find("Alpha class 2 V:Curve"), std::string::npos) << alone[0];

    // The holder keeps the library lock for reading until every asker is done: an asker that
    // wanted it exclusively would wait for ever (the test's timeout shows it).
    std::latch held(1);
    std::latch done(kThreads);
    std::thread holder([&] {
        const station::LibraryLock lock(station::Access::Read);
        held.count_down();
        done.wait();
    });
    held.wait();
    std::latch start(kThreads);
    std::vector<std::string> wrong(kThreads);
    std::vector<std::thread> askers;
    for (int t = 0; t < kThreads; ++t)
        askers.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t s = static_cast<std::size_t>((t + round) % 2);
                const std::string answer = CatalogueAnswers(station::Station(stations[s]));
                if (answer != alone[s])
                    wrong[t] += "station " + std::to_string(s) + " answered " + answer + "\n";
            }
            done.count_down();
        });
    for (std::thread& t : askers)
        t.join();
    holder.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], "") << "thread " << t;
    EXPECT_TRUE(g_testItemCatalogue.IsEmpty());
    EXPECT_TRUE(g_vectorCatalogue.IsEmpty());
}

TEST(CatalogueThreads, EachStationIsReadOnceAndAnswersForItself) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    testkit::TempDir dir;
    const std::string(&items)[2] = kItems;
    const std::string(&vectors)[2] = kVectors;
    const std::vector<station::Station> stations = TwoStations(dir);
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
