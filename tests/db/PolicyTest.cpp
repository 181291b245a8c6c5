// The four error policies, as a reader applies them, seen through the recording host.
#include "Support.h"

#include "testkit/RecordingHost.h"

namespace {

using db::ErrorPolicy;
using dbtest::MakeTable;
using dbtest::jet::ColType;

// One row of expectations per error policy for a reader that fails. The `caption` and `type`
// fields are checked only when `boxes` is nonzero, so the rows without a box leave them empty or
// zero.
struct PolicyCase {
    const char* name;
    ErrorPolicy policy;
    bool passesOn; // the exception leaves RunWithPolicy
    int boxes;     // message boxes shown
    bool appBox;   // the application's box (else one with a caption)
    const char* caption;
    unsigned type;
};

// Of the four policies, only ReportAndFail and ReportWithCaption expect a box, and only PassOn
// lets the `CDaoException` leave `RunWithPolicy`. The application's own box is expected only under
// ReportAndFail.
const PolicyCase kPolicies[] = {
    {"report_and_fail", ErrorPolicy::ReportAndFail, false, 1, true, "", MB_OK},
    {"swallow", ErrorPolicy::Swallow, false, 0, false, "", 0},
    {"report_with_caption", ErrorPolicy::ReportWithCaption, false, 1, false, "ZA Zizive",
     MB_OK | MB_ICONEXCLAMATION},
    {"pass_on", ErrorPolicy::PassOn, true, 0, false, "", 0},
};

class Policies : public ::testing::TestWithParam<PolicyCase> {
protected:
    // Each test gets a fresh file with the single row Key `LoadNum`, Value 3. The failing test
    // asks for `LampNum`, which matches no row.
    void SetUp() override {
        path_ = dbtest::WriteDb(
            dir_, {MakeTable("Keys", {{"Key", ColType::Text, 20}, {"Value", ColType::Text, 20}},
                             {{std::string("LoadNum"), std::string("3")}})});
    }
    testkit::TempDir dir_;
    std::filesystem::path path_;
};

// A single-row reader whose key has no row: MoveFirst raises "No current record.".
TEST_P(Policies, HandleAFailingReader) {
    const PolicyCase& c = GetParam();
    testkit::ScopedHost scoped;
    std::string value = "before";
    bool done = false;
    bool escaped = false;
    try {
        // The lambda throws at `MoveFirst`, so the assignment to `value` below it never runs under
        // any policy.
        done = db::RunWithPolicy(c.policy, [&] {
            CDaoDatabase database;
            database.Open(CString(path_.string()));
            CDaoRecordset rs(&database);
            rs.Open(dbOpenDynaset, "Select * From [Keys] where [Key] = 'LampNum'");
            rs.MoveFirst();
            value = "after";
        });
    } catch (const CDaoException& e) {
        escaped = true;
        EXPECT_EQ(e.GetDescription().str(), "No current record.");
    }
    EXPECT_EQ(escaped, c.passesOn);
    // `done` stays false in every case. Under PassOn the throw skips the assignment to `done`;
    // under the other three, `RunWithPolicy` returns false.
    EXPECT_FALSE(done);
    EXPECT_EQ(value, "before"); // what was stored before the error stays
    // ASSERT rather than EXPECT, so that `boxes[0]` is not read when the count already differs.
    ASSERT_EQ(static_cast<int>(scoped.host.boxes.size()), c.boxes);
    if (c.boxes) {
        const testkit::ShownBox& box = scoped.host.boxes[0];
        EXPECT_EQ(box.app, c.appBox);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, "No current record.");
        EXPECT_EQ(box.type, c.type);
    }
}

TEST_P(Policies, SuccessShowsNothing) {
    testkit::ScopedHost scoped;
    std::string value;
    // On success, every policy returns true and shows no box, Swallow and PassOn included.
    bool done = db::RunWithPolicy(GetParam().policy, [&] {
        CDaoDatabase database;
        database.Open(CString(path_.string()));
        CDaoRecordset rs(&database);
        rs.Open(dbOpenDynaset, "Select * From [Keys] where [Key] = 'LoadNum'");
        rs.MoveFirst();
        value = rs.GetFieldValue("[Value]").ToText().str();
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(value, "3");
    EXPECT_TRUE(scoped.host.boxes.empty());
}

// Only database errors are the policies' business.
TEST_P(Policies, OtherExceptionsPassThrough) {
    testkit::ScopedHost scoped;
    // A `std::runtime_error` escapes every policy, even Swallow, and no box is shown for it.
    EXPECT_THROW(db::RunWithPolicy(GetParam().policy, [] { throw std::runtime_error("disk"); }),
                 std::runtime_error);
    EXPECT_TRUE(scoped.host.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(All, Policies, ::testing::ValuesIn(kPolicies),
                         [](const auto& info) { return std::string(info.param.name); });

// The description shown is the one that names what failed.
TEST(PolicyDescriptions, NameWhatFailed) {
    testkit::TempDir dir;
    auto path = dbtest::WriteDb(dir, {MakeTable("A", {{"X", ColType::Long}})});
    struct Case {
        std::string file;
        const char* sql;
        std::string expected;
    };
    // This path is inside the temporary directory but is never written, so `Open` fails on it.
    std::string missing = (dir.path() / "missing.mdb").string();
    // The syntax error's position is counted from 1. "SELECT * FROM [A] WHERE [X] = 'O'" is 33
    // characters long, so the stray `Brien` starts at position 34.
    const Case cases[] = {
        {missing, "[A]", "Could not find file '" + missing + "'."},
        {path.string(), "SELECT * FROM [B]", "Cannot find the input table 'B'."},
        {path.string(), "SELECT * FROM [A] WHERE [Y] = 1", "No field 'Y' in table 'A'."},
        {path.string(), "SELECT * FROM [A] WHERE [X] = 'O'Brien'",
         "Syntax error in SQL statement \"SELECT * FROM [A] WHERE [X] = 'O'Brien'\": expected the "
         "end of the statement but found 'Brien' at position 34."},
    };
    for (const Case& c : cases) {
        // A new host for each case, so `Texts()` holds only that case's single box.
        testkit::ScopedHost scoped;
        db::RunWithPolicy(ErrorPolicy::ReportAndFail, [&] {
            CDaoDatabase database;
            database.Open(CString(c.file));
            CDaoRecordset rs(&database);
            rs.Open(dbOpenDynaset, c.sql);
        });
        EXPECT_EQ(scoped.host.Texts(), std::vector<std::string>{c.expected});
    }
}

} // namespace
