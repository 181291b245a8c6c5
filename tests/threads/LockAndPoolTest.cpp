// The library lock and the pool of readers: a caller that needs the library alone gets it within
// a bounded wait while reads keep starting; holds are asserted where they are relied on; the
// pool's tasks hand their exceptions to their caller, run on the caller when it waits (so tasks
// that wait for tasks finish with two readers), honour a group's limit, and borrow their caller's
// hold instead of asking for the lock again.
#include "ThreadFixture.h"

#include "station/DayCache.h"
#include "station/Programs.h"
#include "station/ReaderPool.h"
#include "station/Session.h"
#include "station/StationCatalogues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace threadtest {
namespace {

namespace station = atsreport::station;
using station::Access;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the lock in that mode and lets it go.
void LockAs(Access access) {
    const station::LibraryLock lock(access);
}
void CallAs(const station::Station& here, Access access) {
    station::Messages shown;
    const station::LibraryCall call(here, shown, access);
}

// Runs body on a thread of its own; fails the test (and ends the process, since a thread that
// hangs cannot be joined) when it has not ended after `limit`.
template <class Body> void WithinOrAbort(std::chrono::seconds limit, Body body) {
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "still running after " << limit.count() << " s: a deadlock";
        std::fflush(stdout);
        std::_Exit(3);
    }
    runner.join();
    done.get();
}

// ---- the lock ----

// Four threads keep starting reads of 50 ms each, overlapping one another, so that at every moment
// some read runs. A caller that then asks for the library alone waits for the reads already
// running, not for the ones that start after it asked: it gets in within a few reads' time.
// (libstdc++'s shared_mutex, the lock before this one, let such a caller wait for seconds.)
TEST(FairLock, AnExclusiveCallerWaitsOnlyForTheReadsAlreadyRunning) {
    constexpr int kReaders = 4;
    constexpr auto kHold = milliseconds(50);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::latch started(kReaders);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&, r] {
            // Staggered, so the reads overlap and the lock is never free of them.
            std::this_thread::sleep_for(kHold * r / kReaders);
            started.count_down();
            while (!stop) {
                const station::LibraryLock lock(Access::Read);
                ++reads;
                std::this_thread::sleep_for(kHold);
            }
        });
    started.wait();
    std::this_thread::sleep_for(kHold * 2);
    double worst = 0;
    for (int round = 0; round < 5; ++round) {
        const int readsBefore = reads;
        const Clock::time_point asked = Clock::now();
        {
            const station::LibraryLock lock(Access::Exclusive);
            worst = std::max(worst, Ms(Clock::now() - asked));
            station::AssertHeld(Access::Exclusive);
        }
        // Reads went on between the rounds: the caller did not get in because they stopped.
        std::this_thread::sleep_for(kHold * 2);
        EXPECT_GT(reads, readsBefore) << "round " << round;
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    // One read's hold, plus scheduling (ThreadSanitizer slows every step).
    EXPECT_LT(worst, 1000.0) << "the caller that needed the library alone waited " << worst
                             << " ms behind reads of " << kHold.count() << " ms";
    RecordProperty("worst_exclusive_wait_ms", std::to_string(worst));
    std::printf("worst exclusive wait beside %d readers holding %lld ms: %.1f ms\n", kReaders,
                static_cast<long long>(kHold.count()), worst);
}

// Requests are served in the order they came: a read asked for while an exclusive caller waits
// runs after that caller, and reads asked for together run together.
TEST(FairLock, ReadsAskedAfterAWaitingExclusiveCallerRunAfterIt) {
    std::mutex orderMutex;
    std::vector<std::string> order;
    auto note = [&](std::string what) {
        const std::lock_guard lock(orderMutex);
        order.push_back(std::move(what));
    };
    std::latch firstIn(1);
    std::atomic<bool> release{false};
    std::thread first([&] {
        const station::LibraryLock lock(Access::Read);
        firstIn.count_down();
        while (!release)
            std::this_thread::sleep_for(milliseconds(1));
        note("first read ends");
    });
    firstIn.wait();
    std::thread writer([&] {
        const station::LibraryLock lock(Access::Exclusive);
        note("exclusive");
    });
    std::this_thread::sleep_for(milliseconds(100)); // the writer waits by now
    std::thread late([&] {
        const station::LibraryLock lock(Access::Read);
        note("late read");
    });
    std::this_thread::sleep_for(milliseconds(100));
    {
        const std::lock_guard lock(orderMutex);
        EXPECT_TRUE(order.empty()) << "a read asked for after the exclusive caller ran first";
    }
    release = true;
    first.join();
    writer.join();
    late.join();
    EXPECT_EQ(order, (std::vector<std::string>{"first read ends", "exclusive", "late read"}));
}

TEST(FairLock, AThreadThatHoldsItReentersInEitherMode) {
    WithinOrAbort(std::chrono::seconds(20), [] {
        const station::LibraryLock outer(Access::Exclusive);
        const station::LibraryLock again(Access::Exclusive);
        const station::LibraryLock read(Access::Read);
        EXPECT_EQ(station::HeldAccess(), Access::Exclusive);
    });
    WithinOrAbort(std::chrono::seconds(20), [] {
        const station::LibraryLock outer(Access::Read);
        const station::LibraryLock again(Access::Read);
        EXPECT_THROW(LockAs(Access::Exclusive), std::logic_error);
        EXPECT_EQ(station::HeldAccess(), Access::Read);
    });
    EXPECT_EQ(station::HeldAccess(), Access::Unlocked);
}

// ---- asserted holds ----

TEST(AssertHeld, AWrongHoldFails) {
    EXPECT_THROW(station::AssertHeld(Access::Exclusive), std::logic_error);
    EXPECT_THROW(station::AssertHeld(Access::Read), std::logic_error);
    EXPECT_THROW(station::AssertHeld(Access::Covered), std::logic_error);
    EXPECT_NO_THROW(station::AssertHeld(Access::Unlocked));
    {
        const station::LibraryLock lock(Access::Read);
        EXPECT_THROW(station::AssertHeld(Access::Exclusive), std::logic_error);
        EXPECT_NO_THROW(station::AssertHeld(Access::Read));
    }
    {
        const station::LibraryLock lock(Access::Exclusive);
        EXPECT_NO_THROW(station::AssertHeld(Access::Exclusive));
        EXPECT_NO_THROW(station::AssertHeld(Access::Read));
    }
}

// The station functions that rely on a hold check it: a call that says a hold covers it fails
// when none does, and one that changes the library's state fails under a read.
TEST(AssertHeld, StationCallsUnderTheWrongHoldFail) {
    testkit::TempDir dir;
    const fs::path root = dir.path() / "station";
    st::WriteStation(root, LoggedStation(1));
    const station::Station here{root.string(), 6100};
    EXPECT_THROW(CallAs(here, Access::Covered), std::logic_error);
    const std::vector<station::LogDay> days = station::LogDays(here, "TP");
    ASSERT_EQ(days.size(), 1u);
    station::HeaderDayCache cache(1 << 20);
    EXPECT_THROW(station::ReadCachedDay(here, days[0], cache, Access::Covered), std::logic_error);
    EXPECT_NO_THROW(station::ReadCachedDay(here, days[0], cache, Access::Read));
    {
        const station::LibraryLock lock(Access::Read);
        EXPECT_NO_THROW(station::ReadCachedDay(here, days[0], cache, Access::Covered));
        // Putting a station's catalogues where the Dll* functions find them changes the
        // process's state; a vector read no longer does.
        EXPECT_THROW({ const station::CatalogueScope scope(here); }, std::logic_error);
        EXPECT_NO_THROW(station::ReadVector(here, "TP", 20, 0));
    }
}

// ---- the pool ----

TEST(ReaderPool, ATasksExceptionComesBackToItsCaller) {
    station::ReaderPool pool(2);
    station::TaskGroup group(0, pool);
    std::atomic<int> ran{0};
    for (int k = 0; k < 20; ++k)
        group.Run([&, k] {
            ++ran;
            if (k == 5 || k == 9)
                throw std::runtime_error("task " + std::to_string(k));
        });
    try {
        group.Wait();
        ADD_FAILURE() << "Wait did not throw";
    } catch (const std::runtime_error& e) {
        // The first that failed in the order submitted, as a serial run meets it.
        EXPECT_STREQ(e.what(), "task 5");
    }
    EXPECT_GE(ran, 6);
}

TEST(ReaderPool, WaitingForOneTaskRethrowsItsException) {
    station::ReaderPool pool(2);
    station::TaskGroup group(3, pool);
    group.Run([] {});
    group.Run([] { throw std::out_of_range("second"); });
    EXPECT_NO_THROW(group.Wait(0));
    EXPECT_THROW(group.Wait(1), std::out_of_range);
}

// Tasks that submit tasks of their own and wait for them, many levels deep, with two readers:
// every waiting thread runs what it waits for, so all finish.
TEST(ReaderPool, TasksWaitingOnTasksFinishWithTwoReaders) {
    WithinOrAbort(std::chrono::seconds(60), [] {
        station::ReaderPool pool(2);
        std::atomic<long> sum{0};
        std::function<void(int)> spawn = [&](int depth) {
            if (depth == 0) {
                ++sum;
                return;
            }
            station::TaskGroup group(0, pool);
            for (int i = 0; i < 4; ++i)
                group.Run([&, depth] { spawn(depth - 1); });
            group.Wait();
        };
        spawn(5);
        EXPECT_EQ(sum, 4 * 4 * 4 * 4 * 4);
        EXPECT_LE(pool.Started(), 2u);
    });
}

// A pool that could start no thread still answers: each caller runs its own tasks, nested ones
// too, and their exceptions still come back.
TEST(ReaderPool, WithoutReadersEveryCallerRunsItsOwnTasks) {
    WithinOrAbort(std::chrono::seconds(60), [] {
        station::ReaderPool pool(0);
        std::atomic<int> sum{0};
        station::TaskGroup outer(0, pool);
        for (int i = 0; i < 4; ++i)
            outer.Run([&] {
                station::TaskGroup inner(0, pool);
                for (int k = 0; k < 4; ++k)
                    inner.Run([&] { ++sum; });
                inner.Wait();
            });
        outer.Wait();
        EXPECT_EQ(sum, 16);
        EXPECT_EQ(pool.Started(), 0u);
        station::TaskGroup failing(0, pool);
        failing.Run([] { throw std::runtime_error("no reader"); });
        EXPECT_THROW(failing.Wait(), std::runtime_error);
    });
}

TEST(ReaderPool, ALimitOfOneRunsEveryTaskOnTheCallerInOrder) {
    station::ReaderPool pool(4);
    station::TaskGroup group(1, pool);
    std::vector<int> order;
    std::set<std::thread::id> threads;
    for (int k = 0; k < 10; ++k)
        group.Run([&, k] {
            order.push_back(k);
            threads.insert(std::this_thread::get_id());
        });
    EXPECT_TRUE(order.empty()) << "a task ran before the caller waited";
    group.Wait();
    std::vector<int> expected(10);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(pool.Started(), 0u) << "no reader was needed";
}

TEST(ReaderPool, AGroupsLimitBoundsItsTasksAtOnce) {
    station::ReaderPool pool(4);
    station::TaskGroup group(2, pool);
    std::atomic<int> now{0}, most{0};
    for (int k = 0; k < 40; ++k)
        group.Run([&] {
            const int running = ++now;
            int seen = most;
            while (running > seen && !most.compare_exchange_weak(seen, running)) {
            }
            std::this_thread::sleep_for(milliseconds(2));
            --now;
        });
    group.Wait();
    EXPECT_LE(most, 2);
}

TEST(ReaderPool, ResultsEqualASerialRun) {
    std::vector<std::uint64_t> serial(200), pooled(200);
    auto work = [](std::size_t k) {
        std::uint64_t h = k + 1;
        for (int i = 0; i < 20000; ++i)
            h = h * 6364136223846793005ull + 1442695040888963407ull;
        return h;
    };
    for (std::size_t k = 0; k < serial.size(); ++k)
        serial[k] = work(k);
    station::TaskGroup group(0); // the process's pool
    for (std::size_t k = 0; k < pooled.size(); ++k)
        group.Run([&, k] { pooled[k] = work(k); });
    group.Wait();
    EXPECT_EQ(pooled, serial);
}

// The tasks of a caller that holds the lock borrow its hold as a read: they never ask for the
// lock again, so an exclusive caller waiting meanwhile cannot wedge them behind it.
TEST(ReaderPool, TasksBorrowTheirCallersHoldAndAWaitingWriterCannotWedgeThem) {
    WithinOrAbort(std::chrono::seconds(60), [] {
        station::ReaderPool pool(2);
        std::thread writer;
        std::atomic<bool> writerIn{false};
        {
            const station::LibraryLock read(Access::Read);
            writer = std::thread([&] {
                const station::LibraryLock lock(Access::Exclusive);
                writerIn = true;
            });
            std::this_thread::sleep_for(milliseconds(50)); // the writer waits for our read
            station::TaskGroup group(0, pool);
            std::atomic<int> covered{0};
            for (int k = 0; k < 8; ++k)
                group.Run([&] {
                    station::AssertHeld(Access::Read);
                    const station::LibraryLock again(Access::Read); // re-enters, never waits
                    EXPECT_THROW(LockAs(Access::Exclusive), std::logic_error);
                    ++covered;
                });
            group.Wait();
            EXPECT_EQ(covered, 8);
            EXPECT_FALSE(writerIn);
        }
        writer.join();
        EXPECT_TRUE(writerIn);
    });
    // A caller that holds it alone lends it as a read too; a caller that holds nothing lends
    // nothing, and its tasks take the lock themselves.
    station::ReaderPool pool(2);
    {
        const station::LibraryLock alone(Access::Exclusive);
        station::TaskGroup group(0, pool);
        for (int k = 0; k < 4; ++k)
            group.Run([] { EXPECT_EQ(station::HeldAccess(), Access::Read); });
        group.Wait();
        EXPECT_EQ(station::HeldAccess(), Access::Exclusive);
    }
    station::TaskGroup group(0, pool);
    for (int k = 0; k < 4; ++k)
        group.Run([] {
            EXPECT_EQ(station::HeldAccess(), Access::Unlocked);
            const station::LibraryLock lock(Access::Exclusive);
        });
    group.Wait();
}

// A group that ends without waiting (its caller left by an exception) drops the tasks not
// started and waits for the running ones; nothing is left to run on freed memory.
TEST(ReaderPool, AGroupEndedWithoutWaitingDropsWhatDidNotStart) {
    station::ReaderPool pool(2);
    std::atomic<int> ran{0};
    {
        station::TaskGroup group(0, pool);
        for (int k = 0; k < 50; ++k)
            group.Run([&] {
                std::this_thread::sleep_for(milliseconds(5));
                ++ran;
            });
    }
    const int after = ran;
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(ran, after);
    EXPECT_LT(after, 50);
}

} // namespace
} // namespace threadtest
