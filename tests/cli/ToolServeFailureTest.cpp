// atsreport serve when a view fails: a request whose view throws (here through the test hook
// ATSREPORT_TEST_THROWING_VIEW, whose reader task throws) is answered 500 with one line, and
// the server goes on answering the next requests.
#include "ServeFixture.h"
#include "testkit/DemoRoot.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using servetest::Get;
using servetest::Reply;
using servetest::Server;

constexpr const char* kHook = "ATSREPORT_TEST_THROWING_VIEW";
constexpr const char* kThrowing = "/test/throwing-view";

// The server, started with the hook's variable set (or not) in its environment.
std::unique_ptr<Server> Serve(const fs::path& root, bool hook) {
    if (hook)
        setenv(kHook, kThrowing, 1);
    auto server = std::make_unique<Server>(std::vector<std::string>{root.string()});
    unsetenv(kHook);
    return server;
}

TEST(ToolServeFailure, AViewThatThrowsAnswers500AndTheServerGoesOn) {
    testkit::TempDir dir;
    testkit::WriteDemoRoot(dir.path() / "north");
    const auto server = Serve(dir.path() / "north", true);
    const Reply before = Get(server->port(), "/");
    EXPECT_EQ(before.status, 200);
    for (int i = 0; i < 2; ++i) { // a failure is not kept: asked again, it fails again
        const Reply failed = Get(server->port(), kThrowing);
        EXPECT_EQ(failed.status, 500);
        EXPECT_EQ(failed.body, "the answer could not be made: a reader failed, as "
                               "ATSREPORT_TEST_THROWING_VIEW asks\n");
        EXPECT_EQ(failed.Header("content-type"), "text/plain; charset=utf-8");
    }
    // The next requests are answered, by views that read through the same pool.
    EXPECT_EQ(Get(server->port(), "/").body, before.body);
    EXPECT_EQ(Get(server->port(), "/station/north/problems").status, 200);
    EXPECT_EQ(Get(server->port(), "/api/unit?sn=zzz").status, 200);
    const std::string log = server->Log();
    EXPECT_NE(log.find("GET /test/throwing-view 500"), std::string::npos) << log;
    const testkit::ToolResult r = server->Stop(SIGTERM);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ToolServeFailure, WithoutTheHookThePathIsNoPage) {
    testkit::TempDir dir;
    testkit::WriteDemoRoot(dir.path() / "north");
    const auto server = Serve(dir.path() / "north", false);
    EXPECT_EQ(Get(server->port(), kThrowing).status, 404);
    server->Stop(SIGTERM);
}

} // namespace
