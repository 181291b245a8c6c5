// A host keeps its standard streams while the library works on another thread: every line it
// prints then arrives where it printed it, in its order, and so does what it prints afterwards.
// libmdb's own warnings arrive on standard error as whole lines of their own.
#include "ThreadFixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace threadtest {
namespace {

namespace station = atsreport::station;

// Splits libmdb's warnings off the lines; the rest is returned.
std::vector<std::string> WithoutLibmdbWarnings(const std::vector<std::string>& lines,
                                               int& warnings) {
    std::vector<std::string> rest;
    warnings = 0;
    for (const std::string& line : lines)
        if (line == LibmdbWarning())
            ++warnings;
        else
            rest.push_back(line);
    return rest;
}

std::vector<std::string> Numbered(const std::string& prefix, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(prefix + std::to_string(i));
    return lines;
}

TEST(HostOutput, LinesPrintedWhileAnotherThreadCallsTheLibraryAllArrive) {
    constexpr int kDays = 3;
    constexpr int kRounds = 3;
    constexpr int kMaxLines = 200000; // per stream: enough to span the calls, bounded in size
    testkit::TempDir dir;
    st::WriteStation(dir.path(), LoggedStation(kDays));
    const fs::path damaged = DamagedCopy(dir);
    const station::Station here{dir.path().string(), 6100};

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::atomic<int> printed{0};
    std::atomic<bool> working{true};
    std::thread printer([&] {
        int i = 0;
        for (; i < kMaxLines && (working || i < 100); ++i) {
            std::printf("out %d\n", i);
            std::fprintf(stderr, "err %d\n", i);
            printed = i + 1;
        }
        while (working)
            std::this_thread::yield();
    });
    while (printed < 100)
        std::this_thread::yield();
    std::vector<std::string> selections, tables;
    for (int round = 0; round < kRounds; ++round) {
        selections.push_back(Selection(here, true));
        tables.push_back(ReadAllTables(damaged)); // libmdb warns once on standard error
    }
    working = false;
    printer.join();
    std::printf("host after\n");
    std::fprintf(stderr, "host after\n");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    // The calls did their work: a selection of every day, a table read up to its damage.
    for (const std::string& s : selections) {
        EXPECT_THAT(s, ::testing::StartsWith("selected\n"));
        EXPECT_THAT(s, ::testing::HasSubstr("day 20240103: SN1 SN2 SN3\n"));
    }
    for (const std::string& t : tables)
        EXPECT_THAT(t, ::testing::HasSubstr("cannot be taken apart"));

    const int n = printed;
    std::vector<std::string> expectedOut = Numbered("out ", n);
    expectedOut.push_back("host after");
    std::vector<std::string> expectedErr = Numbered("err ", n);
    expectedErr.push_back("host after");
    EXPECT_TRUE(Lines(out) == expectedOut)
        << n << " lines printed, " << Lines(out).size() << " arrived on standard output";
    int warnings = 0;
    const std::vector<std::string> errLines = WithoutLibmdbWarnings(Lines(err), warnings);
    EXPECT_TRUE(errLines == expectedErr)
        << n << " lines printed, " << errLines.size() << " arrived on standard error";
    EXPECT_EQ(warnings, kRounds);
}

} // namespace
} // namespace threadtest
