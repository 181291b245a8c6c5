// The failures every client maps by kind and shows as worded here: the tool's exit status and
// line, the server's status, Python's exception.
#include "station/Failure.h"
#include "station/Session.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace st = atsreport::station;

// Each case makes a root under the temporary folder and asks RootFailure about it: a root whose
// only child is a lowercase "log" folder gives no failure, while an empty folder and a folder
// holding a plain file named Data are both NotAStation.
TEST(Failure, ARootThatCanGiveOnlyEmptyAnswersIsNamedWithItsKind) {
    testkit::TempDir dir;
    dir.MakeDir("empty");
    dir.MakeDir("lower/log");
    // A regular file named Data does not count as the Data folder, so "file" fails like "empty".
    dir.Write("file/Data", ""); // a file where the folder would be
    // The root "plain" is itself a regular file, so it fails as NoSuchFolder, the same as a path
    // that does not exist.
    dir.Write("plain", "");
    struct Case {
        const char* root; // under the temporary folder
        std::optional<st::FailureKind> kind;
        const char* text; // after the root
    };
    const Case cases[] = {
        {"lower", std::nullopt, ""},
        {"empty", st::FailureKind::NotAStation,
         ": not a station's data root: it holds none of Data, Program, Log"},
        {"file", st::FailureKind::NotAStation,
         ": not a station's data root: it holds none of Data, Program, Log"},
        {"missing", st::FailureKind::NoSuchFolder, ": no such folder"},
        {"plain", st::FailureKind::NoSuchFolder, ": no such folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const std::string root = (dir.path() / c.root).string();
        const std::optional<st::Failure> failure = st::RootFailure(st::Station{root});
        ASSERT_EQ(failure.has_value(), c.kind.has_value());
        // Cases expecting no failure stop here; the assert above has already checked that both
        // sides agree.
        if (!failure)
            continue;
        EXPECT_EQ(failure->kind, *c.kind);
        // Each message is the full root path followed by the case's text, e.g. ".../missing: no no
        // such folder" read as root + ": no such folder".
        EXPECT_EQ(failure->what(), root + c.text);
    }
}

// The empty name, "..", and names containing either slash kind are refused as NoSuchProgram before
// any path is built.
TEST(Failure, ANameThatLeavesItsFolderNamesNoProgram) {
    testkit::TempDir dir;
    dir.MakeDir("Log");
    const st::Station station{dir.path().string()};
    for (const char* name : {"", "..", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        try {
            st::RetestDbPath(station, name);
            ADD_FAILURE() << "no failure";
        } catch (const st::Failure& f) {
            EXPECT_EQ(f.kind, st::FailureKind::NoSuchProgram);
            // The name is quoted as given, so the empty name reads "\"\" names no test program".
            EXPECT_EQ(f.what(), "\"" + std::string(name) + "\" names no test program");
        }
    }
    // The station holds only a Log folder, yet "TP" still gets a path naming TP and TestInfo.mdb
    // without a throw.
    const std::string path = st::RetestDbPath(station, "TP");
    EXPECT_NE(path.find("TP"), std::string::npos) << path;
    EXPECT_NE(path.find("TestInfo.mdb"), std::string::npos) << path;
}

TEST(Failure, WordingsTheClientsShare) {
    EXPECT_EQ(st::NoRetestRecord("U1", "TP").what(),
              std::string("unit \"U1\" has no retest record in TP"));
    EXPECT_EQ(st::NoRetestRecord("U1", "TP").kind, st::FailureKind::NoSuchUnit);
    EXPECT_EQ(st::NoHeaderRow("U1", "/r/Log/TP/TP@20240305.mdb").what(),
              std::string("unit \"U1\" has no row in [HeadInfoSet] of /r/Log/TP/TP@20240305.mdb"));
    EXPECT_EQ(st::MissingColumn("TP", "Vout").kind, st::FailureKind::MissingColumn);
    // LeftOutNoDate gives back a string, not a Failure, so it is compared as text.
    EXPECT_EQ(st::LeftOutNoDate("/r/Log/TP/TP@20240305 - Copy.mdb"),
              "/r/Log/TP/TP@20240305 - Copy.mdb is left out: its date part is no date");
}

} // namespace
