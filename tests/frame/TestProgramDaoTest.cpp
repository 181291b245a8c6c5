// [Test Program] looked up by name in the password-protected user database.
#include "db/CTestProgramDao.h"
#include "testkit/RecordingHost.h"
#include "testkit/StationBuilder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace st = testkit::station;

// Builds a user row that carries only a name and a released flag, with both optional fields left
// unset.
st::UserRow Row(const char* name, bool released) {
    return {std::string(name), std::nullopt, released, std::nullopt};
}

// Each test gets its own temporary directory for the user database and a host that records every
// message box, so a test can require that none or exactly one was shown.
class TestProgramDao : public ::testing::Test {
protected:
    // Replaces the user database file in the temporary directory with the given rows, and the
    // empty third argument adds nothing else.
    void Write(const st::UserDatabase& users) {
        st::WriteUserDb(st::UserDbFile(dir.path()), users, {});
    }
    // The path as the library composes it, two backslashes before the file name.
    CString Path() const { return CString(dir.root() + "Data\\Db\\\\UserManage.mdb"); }

    testkit::TempDir dir;
    testkit::ScopedHost host;
};

TEST_F(TestProgramDao, NameEndingsAndQuotes) {
    st::UserDatabase users;
    // The rows include one name twice, an empty name, a name with a quote and a name whose own
    // ending is in mixed case, so each case below shows how the given name is trimmed before the
    // lookup.
    users.extraRows = {Row("TP", true),       Row("TP.prg", false), Row("", true),
                       Row("ab", false),      Row("O'Neil", true),  Row("TP", false),
                       Row("Mixed.Prg", true)};
    Write(users);
    struct Case {
        const char* given;
        const char* found; // null: no row
        BOOL released;
    };
    const Case cases[] = {
        {"TP", "TP", TRUE}, // the first of two rows with that name
        {"TP.prg", "TP", TRUE},
        {"TP.PRG", "TP", TRUE},
        {"TP.pRg", "TP", TRUE},
        {"TP.prg.prg", "TP.prg", FALSE}, // only the last ending goes
        {".prg", "", TRUE},              // becomes the empty name
        {"ab", "ab", FALSE},             // shorter than an ending: unchanged
        {"O'Neil", "O'Neil", TRUE},      // a quote is part of the name
        {"O'Neil.prg", "O'Neil", TRUE},
        {"Mixed.Prg.prg", "Mixed.Prg", TRUE},
        {"Missing", nullptr, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // A fresh object for each case means no case depends on the recordset a previous case left
        // open.
        CTestProgramDao dao(Path());
        // A name with no matching row still returns TRUE, and only the recordset is empty, as the
        // EOF check shows.
        ASSERT_EQ(dao.SelectByName(c.given), TRUE);
        if (!c.found) {
            EXPECT_TRUE(dao.IsEOF());
            continue;
        }
        ASSERT_FALSE(dao.IsEOF());
        EXPECT_EQ(dao.m_TPName, c.found);
        EXPECT_EQ(dao.m_Released, c.released);
        dao.Close();
        EXPECT_FALSE(dao.IsOpen());
    }
    // No case, whether found or not, may show a message box.
    EXPECT_TRUE(host.host.boxes.empty());
}

TEST_F(TestProgramDao, RowsAreReadThroughThePasswordHandleUntilClose) {
    st::UserDatabase users;
    users.extraRows = {Row("A", true), Row("A", false)};
    Write(users);
    CTestProgramDao dao(Path());
    // If the open fails, the recorded message texts are printed to show why.
    ASSERT_EQ(dao.SelectByName("A"), TRUE) << testing::PrintToString(host.host.Texts());
    ASSERT_NE(dao.m_pDatabase, nullptr);
    EXPECT_TRUE(dao.m_pDatabase->IsOpen());
    EXPECT_EQ(dao.m_Released, TRUE);
    // Both rows are named A, so released reads TRUE from the first row and FALSE after moving to
    // the second.
    dao.MoveNext();
    EXPECT_EQ(dao.m_Released, FALSE);
    dao.Close();
    // Closing the recordset also drops the database handle.
    EXPECT_EQ(dao.m_pDatabase, nullptr);
    EXPECT_TRUE(host.host.boxes.empty());
}

TEST_F(TestProgramDao, DatabaseErrorsShownUnderTheCaption) {
    struct Case {
        const char* what;
        st::UserDatabase users;
        bool write;
    };
    st::UserDatabase otherPassword;
    otherPassword.password = "9999";
    st::UserDatabase noTable;
    noTable.hasTable = false;
    st::UserDatabase damaged;
    damaged.bytes = std::string(100, 'x');
    const Case cases[] = {{"missing", {}, false},
                          {"other password", otherPassword, true},
                          {"no table", noTable, true},
                          {"not a database", damaged, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first stops a case from reading the previous case's database, and for
        // the missing case nothing is written back.
        std::filesystem::remove(st::UserDbFile(dir.path()));
        if (c.write)
            Write(c.users);
        // Clearing the recorded boxes lets each case require exactly one box of its own.
        host.host.boxes.clear();
        CTestProgramDao dao(Path());
        EXPECT_EQ(dao.SelectByName("TP"), FALSE);
        EXPECT_FALSE(dao.IsOpen());
        EXPECT_EQ(dao.m_pDatabase, nullptr);
        ASSERT_EQ(host.host.boxes.size(), 1u);
        // The one box must have its app flag unset, the caption below, an OK button with an
        // exclamation icon, and some text.
        EXPECT_FALSE(host.host.boxes[0].app);
        EXPECT_EQ(host.host.boxes[0].caption, "ZA Zizive");
        EXPECT_EQ(host.host.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_FALSE(host.host.boxes[0].text.empty());
    }
}

} // namespace
