/*
 * Tests the file dialog wrapper through a recording host that captures each request and returns a
 * scripted answer and path. Mode 1 opens and mode 0 saves; any other mode shows nothing and leaves
 * the outputs. The filter is built from the description and pattern. The result is 1 for IDOK, 0
 * for IDCANCEL, and any other answer is returned as given.
 */
#include "testkit/RecordingHost.h"

#include <atsreport/FileDialog.h>

#include <gtest/gtest.h>

namespace {

TEST(FileDialog, OpenAndSaveWithOneFilterEntry) {
    struct Case {
        int mode;
        bool open;
        int answer;
        int result;
    };
    // The last case shows that an answer other than IDOK or IDCANCEL comes back unchanged as the
    // result.
    const Case cases[] = {{1, true, IDOK, 1},
                          {0, false, IDOK, 1},
                          {1, true, IDCANCEL, 0},
                          {0, false, IDCANCEL, 0},
                          {1, true, 7, 7}};
    for (const Case& c : cases) {
        // A fresh host per case, so dialogs holds only this case's single request.
        testkit::ScopedHost scoped;
        scoped.host.dialogAnswer = c.answer;
        scoped.host.dialogResult = {"/data/out/report.csv", "report.csv"};
        CString path = "p", title = "t";
        EXPECT_EQ(
            DllDlgGetFileName(c.mode, "*.csv", "Reports", "report.csv", "/data/out", path, title),
            c.result);
        ASSERT_EQ(scoped.host.dialogs.size(), 1u);
        const FileDialogRequest& r = scoped.host.dialogs[0];
        EXPECT_EQ(r.open, c.open);
        EXPECT_EQ(r.filter, "Reports (*.csv)|*.csv||");
        EXPECT_EQ(r.defaultExt, "*.csv");
        EXPECT_EQ(r.fileName, "report.csv");
        EXPECT_EQ(r.initialDir, "/data/out");
        EXPECT_EQ(r.flags, 6u);
        // What the dialog reports is passed on whatever the answer.
        EXPECT_EQ(path, "/data/out/report.csv");
        EXPECT_EQ(title, "report.csv");
    }
}

TEST(FileDialog, EmptyNameAndFolderPassThrough) {
    testkit::ScopedHost scoped;
    CString path, title;
    EXPECT_EQ(DllDlgGetFileName(0, "*.txt", "", "", "", path, title), 0);
    ASSERT_EQ(scoped.host.dialogs.size(), 1u);
    // With an empty description the filter still keeps the space before the parenthesised pattern.
    EXPECT_EQ(scoped.host.dialogs[0].filter, " (*.txt)|*.txt||");
    EXPECT_TRUE(scoped.host.dialogs[0].fileName.IsEmpty());
    EXPECT_TRUE(scoped.host.dialogs[0].initialDir.IsEmpty());
}

TEST(FileDialog, OtherModesShowNothing) {
    for (int mode : {2, -1, 100}) {
        testkit::ScopedHost scoped;
        scoped.host.dialogAnswer = IDOK;
        CString path = "p", title = "t";
        EXPECT_EQ(DllDlgGetFileName(mode, "*.csv", "R", "", "", path, title), 0);
        EXPECT_TRUE(scoped.host.dialogs.empty());
        EXPECT_EQ(path, "p");
        EXPECT_EQ(title, "t");
    }
}

} // namespace
