/*
 * Checks the frame module's shared globals, how data paths are built from them, the entry points
 * that store the data root and the station number, and the host that shows message boxes.
 * RootGuard swaps g_dataRoot for one scope, so each path case composes against its own root and
 * the next test sees the old root again. Paths come from joining the root, a fixed folder that
 * ends in a backslash, and a file name, with no separator added or removed. Installing a host
 * services object redirects every box and trace, and passing null returns to a default that writes
 * to standard error.
 */
#include "frame/Globals.h"
#include "frame/Paths.h"
#include "testkit/RecordingHost.h"

#include <atsreport/HostServices.h>
#include <atsreport/Library.h>

#include <gtest/gtest.h>

namespace {

// Restores the data root the test changed.
class RootGuard {
public:
    // The old root is copied before the new one is written, so the destructor can put it back even
    // when a failed assertion returns early.
    explicit RootGuard(const char* root) : saved_(g_dataRoot) { g_dataRoot = root; }
    ~RootGuard() { g_dataRoot = saved_; }

private:
    CString saved_;
};

// By the time any test body runs, the module is already registered and the default folders and
// station number are in place; each folder ends in a backslash, which the path cases below depend
// on.
TEST(Globals, InitialValuesBeforeRegistration) {
    EXPECT_TRUE(frame::IsModuleRegistered());
    EXPECT_TRUE(frame::GlobalsWereReadyAtRegistration());
    EXPECT_EQ(g_dbFolder, "Data\\Db\\");
    EXPECT_EQ(g_programFolder, "Program\\");
    EXPECT_EQ(g_logFolder, "Log\\");
    EXPECT_EQ(g_atsId, 6100);
}

// DllInitATSId stores its argument unchecked: zero, a negative number and the largest int all read
// back as given. The old value is put back so later tests start from the default station.
TEST(Globals, StationNumberTakesAnyInt) {
    const int saved = g_atsId;
    for (int id : {0, -1, 6200, 2147483647}) {
        DllInitATSId(id);
        EXPECT_EQ(g_atsId, id);
    }
    g_atsId = saved;
}

TEST(Paths, ComposedByPlainConcatenation) {
    struct Case {
        const char* root;
        CString got;
        const char* want;
    };
    // with() keeps the guard alive while compose runs, so each path is built from its case's root
    // and the root reverts afterwards. For example, "D:\\ATS\\" + "Data\\Db\\" + "Vector.mdb"
    // gives the first expected path.
    auto with = [](const char* root, auto compose) {
        RootGuard g(root);
        return compose();
    };
    const CString tp("Demo");
    const Case cases[] = {
        {"D:\\ATS\\", with("D:\\ATS\\", frame::VectorDbPath), "D:\\ATS\\Data\\Db\\Vector.mdb"},
        {"D:\\ATS\\", with("D:\\ATS\\", [] { return frame::TestItemDbPath(1); }),
         "D:\\ATS\\Data\\Db\\SysTi_1.mdb"},
        {"D:\\ATS\\", with("D:\\ATS\\", [] { return frame::TestItemDbPath(6); }),
         "D:\\ATS\\Data\\Db\\UserTi_3.mdb"},
        // Two backslashes in a row before the user database's name, kept as composed.
        {"D:\\ATS\\", with("D:\\ATS\\", frame::UserDbPath), "D:\\ATS\\Data\\Db\\\\UserManage.mdb"},
        {"D:\\ATS\\", with("D:\\ATS\\", [&] { return frame::ProgramFilePath(tp); }),
         "D:\\ATS\\Program\\Demo.prg"},
        {"D:\\ATS\\", with("D:\\ATS\\", [&] { return frame::LogFolderPath(tp); }),
         "D:\\ATS\\Log\\Demo\\"},
        {"D:\\ATS\\", with("D:\\ATS\\", [&] { return frame::TestInfoDbPath(tp); }),
         "D:\\ATS\\Log\\Demo\\TestInfo.mdb"},
        {"D:\\ATS\\", with("D:\\ATS\\", [&] { return frame::LogDbPath(tp, "2024-03-01"); }),
         "D:\\ATS\\Log\\Demo\\Demo@2024-03-01.mdb"},
        // A root without its trailing backslash is not repaired.
        {"D:\\ATS", with("D:\\ATS", frame::VectorDbPath), "D:\\ATSData\\Db\\Vector.mdb"},
        {"D:\\ATS", with("D:\\ATS", [&] { return frame::ProgramFilePath(tp); }),
         "D:\\ATSProgram\\Demo.prg"},
        {"D:\\ATS", with("D:\\ATS", [&] { return frame::LogFolderPath(tp); }),
         "D:\\ATSLog\\Demo\\"},
        // An empty root gives paths relative to the working directory.
        {"", with("", frame::VectorDbPath), "Data\\Db\\Vector.mdb"},
        {"", with("", frame::UserDbPath), "Data\\Db\\\\UserManage.mdb"},
        // Letter case and spaces pass through untouched.
        {"/srv/st 1/", with("/srv/st 1/", [] { return frame::ProgramFilePath("my TP.x"); }),
         "/srv/st 1/Program\\my TP.x.prg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.str(), c.want) << "root " << c.root;
    // An index outside the mapped ones yields an empty name rather than a null pointer, here for 0
    // and 7.
    EXPECT_STREQ(frame::TestItemDbName(0), "");
    EXPECT_STREQ(frame::TestItemDbName(7), "");
}

// The scoped host catches any box the call might show. The root is stored exactly as given: no
// backslash is added and the folder need not exist. The guard restores whatever root the loop
// leaves behind.
TEST(LibraryEntry, InitStoresTheRootVerbatim) {
    testkit::ScopedHost host;
    RootGuard g("");
    for (const char* root : {"relative\\no-slash", "", "/tmp/does-not-exist/", "C:\\A\\B\\"}) {
        DllInitDataBaseInfo(root);
        EXPECT_EQ(g_dataRoot, root);
    }
}

// While the recorder is installed, GetHostServices returns it and it answers IDOK. It logs each
// box with its kind, caption, type and text, and logs traces apart, so these three calls give two
// boxes and one trace.
TEST(HostServices, DefaultAndInstalled) {
    testkit::RecordingHost rec;
    DllSetHostServices(&rec);
    EXPECT_EQ(&GetHostServices(), &rec);
    EXPECT_EQ(GetHostServices().MessageBox("text", "ZA Zizive", MB_OK | MB_ICONEXCLAMATION), IDOK);
    GetHostServices().AppMessageBox("line1\nline2", MB_OK);
    GetHostServices().DebugTrace("trace");
    // Uninstalling here means no later call reaches the local recorder after it is destroyed.
    DllSetHostServices(nullptr);
    EXPECT_NE(&GetHostServices(), &rec);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_FALSE(rec.boxes[0].app);
    EXPECT_EQ(rec.boxes[0].caption, "ZA Zizive");
    EXPECT_EQ(rec.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(rec.boxes[1].app);
    EXPECT_EQ(rec.boxes[1].text, "line1\nline2");
    EXPECT_EQ(rec.traces, std::vector<std::string>{"trace"});

    // The default host prints one line per box on standard error and answers OK.
    testing::internal::CaptureStderr();
    // The default host writes the caption, or "atsreport" for an application box, then the text
    // with its newline turned into a space.
    EXPECT_EQ(GetHostServices().MessageBox("No log data\nPlease select", "ZA Zizive", MB_OK), IDOK);
    EXPECT_EQ(GetHostServices().AppMessageBox("File not found", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZA Zizive: No log data Please select\natsreport: File not found\n");
}

} // namespace
