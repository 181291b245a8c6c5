// How the station layer holds the library: message boxes captured per call and the host's
// services back afterwards, the library's root and station number restored, failures as one line,
// and calls from several threads that do not see each other's station.
#include "StationFixture.h"

#include "station/Headers.h"
#include "station/Programs.h"

#include <atsreport/HostServices.h>

#include <stdexcept>
#include <thread>

namespace stationtest {
namespace {

namespace station = atsreport::station;

// A "/" is appended unless the root is empty or already ends in "/" or "\\". An empty root stays
// empty rather than becoming "/".
TEST(StationSession, RootWithSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},        {"/data", "/data/"}, {"/data/", "/data/"}, {"C:\\ats\\", "C:\\ats\\"},
        {"rel", "rel/"},
    };
    for (auto [root, expected] : cases)
        EXPECT_EQ(station::RootWithSeparator(root), expected) << root;
}

// Each line break becomes one space, so "\r\n" gives two. OneLine puts a non-empty caption before
// the text with ": ". Joined separates messages with "; " and leaves the captions out.
TEST(StationSession, MessagesAsOneLine) {
    const station::Messages messages = {{"", "No log data\nPlease select"},
                                        {"Caption", "line one\r\nline two"}};
    EXPECT_EQ(station::OneLine(messages[0]), "No log data Please select");
    EXPECT_EQ(station::OneLine(messages[1]), "Caption: line one  line two");
    EXPECT_EQ(station::Joined(messages), "No log data Please select; line one  line two");
    EXPECT_EQ(station::Joined({}), "");
}

// On success, error is emptied. A thrown int is reported with its number. A std::runtime_error
// gives its own text.
TEST(StationSession, FailuresAsOneLine) {
    std::string error;
    EXPECT_TRUE(station::RunGuarded([] {}, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(station::RunGuarded([] { throw 205; }, error));
    EXPECT_EQ(error, "a typed value could not be read (error 205)");
    EXPECT_FALSE(station::RunGuarded([] { throw std::runtime_error("cipher says no"); }, error));
    EXPECT_EQ(error, "cipher says no");
}

// The innermost scope takes the boxes: "two" goes to inner only. Once nested ends, "three" goes
// back to first. After both scopes, "four" reaches the host that ScopedHost put in place.
TEST(StationSession, ScopesCaptureBoxesAndRestoreTheHost) {
    testkit::ScopedHost outer;
    station::Messages first, inner;
    {
        station::MessageScope scope(first, station::Access::Exclusive);
        GetHostServices().AppMessageBox("one", MB_OK);
        {
            station::MessageScope nested(inner, station::Access::Exclusive);
            GetHostServices().MessageBox("two", "Caption", MB_OK);
        }
        GetHostServices().AppMessageBox("three", MB_OK);
        FileDialogRequest request;
        FileDialogResult result;
        // Inside a scope, a file dialog answers IDCANCEL.
        EXPECT_EQ(GetHostServices().FileDialog(request, result), IDCANCEL);
    }
    GetHostServices().AppMessageBox("four", MB_OK);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].text, "one");
    EXPECT_EQ(first[1].text, "three");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].caption, "Caption");
    EXPECT_EQ(outer.host.Texts(), std::vector<std::string>{"four"});
}

using StationThreads = StationTest;

// Two stations read at once from several threads: each call sees its own station only.
TEST_F(StationThreads, CallsAreSerialised) {
    testkit::TempDir other;
    Write(st::Station{.programs = {LoggedProgram()}});
    st::Program renamed = LoggedProgram();
    renamed.name = "OTHER";
    // The logs are written under names taken from the program, so OTHER gets more days than TP.
    for (st::LogDb& log : renamed.logs)
        log.fileName.clear();
    st::WriteStation(other.path(), st::Station{.programs = {renamed}});
    // Both stations have number 6100, so only their roots tell them apart.
    const station::Station stations[] = {Here(), {other.path().string(), 6100}};

    // The program name and the count of log dates together show which station a call actually
    // read.
    auto expected = [&](int s) {
        return station::ListPrograms(stations[s]).programs.at(0).name + " " +
               std::to_string(
                   station::ReadHeaderRows(stations[s], s ? "OTHER" : "TP", {}).logDate.size());
    };
    const std::string want[] = {expected(0), expected(1)};
    ASSERT_EQ(want[0], "TP 4");
    ASSERT_EQ(want[1], "OTHER 6"); // its other program's file is now one of its own days

    std::vector<std::string> wrong;
    std::mutex wrongMutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                // (t + i) % 2 alternates the station on each iteration and starts threads on
                // different ones, so both stations are read at the same time.
                const int s = (t + i) % 2;
                std::string got = expected(s);
                if (got != want[s]) {
                    // The threads share wrong, so each push takes the mutex.
                    std::lock_guard<std::mutex> lock(wrongMutex);
                    wrong.push_back(got);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
    // No box escaped the station layer to the fixture's host.
    EXPECT_TRUE(host.host.boxes.empty());
}

} // namespace
} // namespace stationtest
