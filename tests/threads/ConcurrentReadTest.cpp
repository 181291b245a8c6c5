// Threads that read databases through the database adaptor without the library lock, each with
// handles of its own, and threads that call the station layer (which takes the lock), all at
// once: every answer is the one a lone thread gets.
#include "ThreadFixture.h"

#include "platform/Charset.h"
#include "station/DayCache.h"
#include "station/Programs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>
#include <thread>

namespace threadtest {
namespace {

namespace station = atsreport::station;

TEST(ConcurrentReads, DatabaseReadersAndStationCallsAnswerAsWhenAlone) {
    constexpr int kDays = 3;
    constexpr int kReaders = 3;
    constexpr int kCallers = 3;
    constexpr int kRounds = 2;
    testkit::TempDir dir;
    const fs::path root = dir.path() / "station";
    st::WriteStation(root, LoggedStation(kDays));
    const station::Station here{root.string(), 6100};

    // Each reader has its own copy of the log databases, and all read the corpus files.
    std::vector<std::vector<fs::path>> files(kReaders);
    for (int r = 0; r < kReaders; ++r) {
        const fs::path own = dir.path() / ("reader" + std::to_string(r));
        fs::create_directories(own);
        for (const fs::path& f : LogFiles(root, kDays)) {
            fs::copy_file(f, own / f.filename());
            files[r].push_back(own / f.filename());
        }
        for (const fs::path& f : CorpusFiles())
            files[r].push_back(f);
    }

    std::vector<std::string> aloneFiles;
    for (const fs::path& f : files[0])
        aloneFiles.push_back(ReadAllTables(f));
    using Call = std::string (*)(const station::Station&);
    const Call calls[] = {
        [](const station::Station& s) { return Selection(s, true); },
        [](const station::Station& s) { return Selection(s, false); },
        [](const station::Station& s) { return Programs(s); },
        [](const station::Station& s) { return Unit(s, "SN1"); },
        [](const station::Station& s) { return Unit(s, "SN2"); },
        [](const station::Station& s) { return Names(s); },
    };
    std::vector<std::string> aloneCalls;
    for (Call call : calls)
        aloneCalls.push_back(call(here));
    // The answers are worth comparing: every file read whole, the station's facts found.
    for (const std::string& a : aloneFiles)
        ASSERT_EQ(a.find("error:"), std::string::npos) << a;
    ASSERT_NE(aloneCalls[0].find("day 20240103: SN1 SN2 SN3\n"), std::string::npos)
        << aloneCalls[0];
    ASSERT_NE(aloneCalls[3].find("Operator=op3\n"), std::string::npos) << aloneCalls[3];
    ASSERT_NE(aloneCalls[5].find("tp -> tp|1||\n"), std::string::npos) << aloneCalls[5];
    ASSERT_EQ(aloneCalls[5].find("model \n"), std::string::npos) << aloneCalls[5];
    ASSERT_NE(aloneCalls[5].find("no test program \"NOPE\"; it has TP"), std::string::npos)
        << aloneCalls[5];

    // Beside them a thread keeps changing the process's code page, as a host's DllSetCodePage
    // does: the answers stay as they were.
    std::latch start(kReaders + kCallers + 1);
    std::atomic<bool> done{false};
    std::vector<std::vector<std::string>> readerAnswers(kReaders), callerAnswers(kCallers);
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, r] {
            start.arrive_and_wait();
            const std::size_t n = files[r].size();
            readerAnswers[r].resize(n * kRounds);
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t file = (i + r) % n; // a different file than its neighbours
                    readerAnswers[r][round * n + file] = ReadAllTables(files[r][file]);
                }
        });
    for (int c = 0; c < kCallers; ++c)
        threads.emplace_back([&, c] {
            start.arrive_and_wait();
            const std::size_t n = std::size(calls);
            callerAnswers[c].resize(n * kRounds);
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t call = (i + c) % n;
                    callerAnswers[c][round * n + call] = calls[call](here);
                }
        });
    std::thread changer([&] {
        start.arrive_and_wait();
        const std::string original = platform::StationCodePageName();
        for (int i = 0; !done; ++i) {
            const station::LibraryLock lock(station::Access::Exclusive);
            platform::SetStationCodePage(i % 2 ? original : "CP1252");
        }
        const station::LibraryLock lock(station::Access::Exclusive);
        platform::SetStationCodePage(original);
    });
    for (std::thread& t : threads)
        t.join();
    done = true;
    changer.join();

    for (int r = 0; r < kReaders; ++r)
        for (std::size_t i = 0; i < readerAnswers[r].size(); ++i)
            EXPECT_EQ(readerAnswers[r][i], aloneFiles[i % aloneFiles.size()])
                << "reader " << r << ", " << files[r][i % aloneFiles.size()];
    for (int c = 0; c < kCallers; ++c)
        for (std::size_t i = 0; i < callerAnswers[c].size(); ++i)
            EXPECT_EQ(callerAnswers[c][i], aloneCalls[i % aloneCalls.size()])
                << "caller " << c << ", call " << i % aloneCalls.size();
}

// Threads that share the library lock convert names from the station's code page at once (as
// they do when they compare program names): each gets every name whole.
TEST(ConcurrentReads, NamesFromTheCodePageConvertWholeOnEveryThread) {
    const std::string original = platform::StationCodePageName();
    {
        const station::LibraryLock lock(station::Access::Exclusive);
        ASSERT_TRUE(platform::SetStationCodePage("CP1252"));
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::latch start(kThreads);
    std::vector<int> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const station::LibraryLock lock(station::Access::Read);
            start.arrive_and_wait();
            const std::string name = "Pr\xfc"
                                     "fung \x80 " +
                                     std::string(t * 40 + 1, '\xe9');
            const std::string expected = "Prüfung € " + [&] {
                std::string e;
                for (int i = 0; i < t * 40 + 1; ++i)
                    e += "é";
                return e;
            }();
            for (int i = 0; i < kRounds; ++i)
                wrong[t] += platform::NameAsUtf8(name) != expected;
        });
    for (std::thread& t : threads)
        t.join();
    {
        const station::LibraryLock lock(station::Access::Exclusive);
        platform::SetStationCodePage(original);
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Two logged stations under dir, of 4 and of 7 days.
std::vector<station::Station> TwoStations(const testkit::TempDir& dir) {
    std::vector<station::Station> stations;
    for (int days : {4, 7}) {
        const fs::path root = dir.path() / ("station" + std::to_string(days));
        st::WriteStation(root, LoggedStation(days));
        stations.push_back({root.string(), 6100});
    }
    return stations;
}

// Reports and header scans of two stations from many threads at once, each also reading its days
// on helper threads: every answer is the one a lone thread reading one day at a time gets.
TEST(ConcurrentReads, ReportsOfSeveralStationsAnswerAsWhenAlone) {
    constexpr int kThreads = 6;
    testkit::TempDir dir;
    const std::vector<station::Station> stations = TwoStations(dir);
    // A damaged day in the second station: named in its place by every thread.
    {
        std::ofstream broken(fs::path(stations[1].root) / "Log" / "TP" / "TP@20240105.mdb",
                             std::ios::binary | std::ios::trunc);
        broken << std::string(5000, 'x');
    }
    std::vector<std::string> alone;
    for (const station::Station& s : stations) {
        alone.push_back(Report(s, 1));
        alone.push_back(Headers(s, 1));
    }
    ASSERT_NE(alone[0].find("12 tests"), std::string::npos) << alone[0];
    ASSERT_NE(alone[2].find("unreadable 20240105"), std::string::npos) << alone[2];

    std::latch start(kThreads);
    std::vector<std::vector<std::string>> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 3; ++round)
                for (std::size_t s = 0; s < stations.size(); ++s) {
                    const unsigned jobs = static_cast<unsigned>(1 + (t + round) % 3);
                    answers[t].push_back(Report(stations[(s + t) % 2], jobs));
                    answers[t].push_back(Headers(stations[(s + t) % 2], jobs));
                }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < answers[t].size(); ++i) {
            const std::size_t s = (i / 2 % 2 + static_cast<std::size_t>(t)) % 2;
            EXPECT_EQ(answers[t][i], alone[s * 2 + i % 2]) << "thread " << t << ", answer " << i;
        }
}

// A server's threads share one cache of log databases, too small to hold them all, while a day's
// file keeps getting a new modification time: each report is still the one a lone thread reading
// the files gets.
TEST(ConcurrentReads, ReportsThroughASharedCacheAnswerAsWhenAlone) {
    constexpr int kThreads = 6;
    testkit::TempDir dir;
    const std::vector<station::Station> stations = TwoStations(dir);
    const std::vector<std::string> alone = {Report(stations[0], 1), Report(stations[1], 1)};
    station::HeaderDayCache probe(1 << 30);
    Report(stations[1], 1, &probe);
    ASSERT_EQ(probe.Stats().entries, 7u);
    // Room for about three of the eleven days.
    station::HeaderDayCache cache(probe.Stats().bytes * 3 / 7);

    const fs::path touched = fs::path(stations[1].root) / "Log" / "TP" / "TP@20240103.mdb";
    std::atomic<bool> done{false};
    std::thread toucher([&] {
        for (int i = 1; !done; ++i) {
            fs::last_write_time(touched,
                                fs::file_time_type::clock::now() + std::chrono::seconds(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::latch start(kThreads);
    std::vector<std::vector<std::string>> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 4; ++round)
                answers[t].push_back(
                    Report(stations[(round + t) % 2], static_cast<unsigned>(1 + t % 2), &cache));
        });
    for (std::thread& t : threads)
        t.join();
    done = true;
    toucher.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < answers[t].size(); ++i)
            EXPECT_EQ(answers[t][i], alone[(i + static_cast<std::size_t>(t)) % 2])
                << "thread " << t << ", answer " << i;
    const station::DayCacheStats stats = cache.Stats();
    EXPECT_GT(stats.evictions, 0u);
    EXPECT_LE(stats.bytes, cache.MaxBytes());
    // Whether threads met on a day depends on how the pool ran them; that the cache still serves
    // a day it holds does not.
    const std::vector<station::LogDay> days = station::LogDays(stations[0], "TP");
    ASSERT_FALSE(days.empty());
    const auto first = station::ReadCachedDay(stations[0], days[0], cache, station::Access::Read);
    const auto again = station::ReadCachedDay(stations[0], days[0], cache, station::Access::Read);
    EXPECT_EQ(first, again);
    EXPECT_EQ(cache.Stats().hits, stats.hits + 1);
}

} // namespace
} // namespace threadtest
