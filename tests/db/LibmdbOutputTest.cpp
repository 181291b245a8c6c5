// What libmdb prints and which of its environment variables it reads: its warnings reach standard
// error as its own, beside the host's output and in order with it, the process's streams stay the
// host's, and none of its variables changes what is read or prints anything.
#include "Support.h"

#include "testkit/RecordingHost.h"
#include "testkit/RunTool.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

fs::path CorpusFile(const char* name) {
    return fs::path(ATSREPORT_SOURCE_DIR) / "fuzz/corpus/fuzz_db" / name;
}

// writer_mixed.mdb with one byte of the Items table's definition page changed, which makes
// libmdb print "Invalid data location detected in mdb_crack_row" for the table's first row.
fs::path DamagedCopy(const testkit::TempDir& dir) {
    std::ifstream in(CorpusFile("writer_mixed.mdb"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), 32768u);
    EXPECT_EQ(bytes[12288], 2) << "page 3 is a table definition";
    bytes[12372] = 0x20;
    return dir.Write("damaged.mdb", bytes);
}

// Every table's column names and values as text; the failure's description where reading fails.
std::string ReadEverything(const fs::path& path) {
    std::string all;
    try {
        CDaoDatabase db;
        db.Open(CString(path.string()));
        for (const CString& table : db.GetTableNames()) {
            all += "[" + table.str() + "]\n";
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, ("[" + table.str() + "]").c_str());
            CDaoFieldInfo info;
            for (int i = 0; i < rs.GetFieldCount(); ++i) {
                rs.GetFieldInfo(i, info);
                all += info.m_strName.str() + "\n";
            }
            COleVariant v;
            for (; !rs.IsEOF(); rs.MoveNext())
                for (int i = 0; i < rs.GetFieldCount(); ++i) {
                    rs.GetFieldValue(i, v);
                    all += v.IsNull() ? "NULL\n" : v.ToText().str() + "\n";
                }
        }
    } catch (const CDaoException& e) {
        all += "error: " + e.GetDescription().str() + "\n";
    }
    return all;
}

struct Reading {
    std::string read; // what ReadEverything gave
    std::string out;  // what reached standard output
    std::string err;  // what reached standard error
};

// Reads the file on a thread of its own: libmdb keeps what it read from the environment per
// thread, so only a fresh thread shows what a variable does.
Reading ReadOnNewThread(const fs::path& path) {
    Reading run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::thread([&] { run.read = ReadEverything(path); }).join();
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
}

std::vector<fs::path> SampleFiles(const testkit::TempDir& dir) {
    auto foreign = dbtest::MakeTable(
        "Größe", {{"Schlüssel", dbtest::jet::ColType::Long}, {"Wert", dbtest::jet::ColType::Memo}},
        {{std::int64_t{1}, std::string(5000, 'x') + "ü"}});
    return {
        dbtest::WriteDb(dir, {foreign}), CorpusFile("writer_mixed.mdb"),
        CorpusFile("access_memo_ole.mdb"), // Memo and OLE values on long value pages
        CorpusFile("access_jet3.mdb"),     // 8-bit text in the file's code page
    };
}

TEST(LibmdbOutput, WarningsGoToStandardErrorInOrderWithTheHostsOwn) {
    testkit::TempDir dir;
    const fs::path damaged = DamagedCopy(dir);
    testkit::ScopedHost scoped;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The host's own output, still in its buffer while libmdb prints, is neither lost nor moved.
    std::printf("before ");
    std::fprintf(stderr, "host ");
    std::string read = ReadEverything(damaged);
    std::printf("after\n");
    std::fprintf(stderr, "done\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "before after\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "host warning: Invalid data location detected in mdb_crack_row. Table:Items "
              "Column:0\ndone\n");
    EXPECT_THAT(read, ::testing::HasSubstr("cannot be taken apart"));
    EXPECT_THAT(scoped.host.traces, ::testing::IsEmpty());
}

// Variables libmdb reads when it opens a file; the library decodes text itself and names the
// file it opens exactly, so none of them counts.
TEST(LibmdbOutput, EnvironmentVariablesChangeNothing) {
    testkit::TempDir dir;
    const struct {
        const char* name;
        const char* value;
    } variables[] = {
        {"MDBICONV", "ASCII"}, // would turn every non-ASCII name into '?'
        {"MDBICONV", "NO-SUCH-CHARSET"},
        {"MDB_JET3_CHARSET", "CP437"}, // would decode Jet 3 text from another code page
        {"MDBPATH", "/nonexistent"},   // where libmdb looks for a name it cannot find
    };
    for (const fs::path& file : SampleFiles(dir)) {
        testkit::ScopedHost scoped;
        const Reading plain = ReadOnNewThread(file);
        ASSERT_THAT(plain.read, ::testing::Not(::testing::HasSubstr("error:"))) << file;
        for (const auto& variable : variables) {
            ::setenv(variable.name, variable.value, 1);
            const Reading steered = ReadOnNewThread(file);
            const char* after = std::getenv(variable.name);
            EXPECT_STREQ(after, variable.value) << "the variable itself is left as it was";
            ::unsetenv(variable.name);
            SCOPED_TRACE(file.filename().string() + " with " + variable.name + "=" +
                         variable.value);
            EXPECT_EQ(steered.read, plain.read);
            EXPECT_EQ(steered.out, "");
            EXPECT_EQ(steered.err, "");
        }
        EXPECT_THAT(scoped.host.traces, ::testing::IsEmpty()) << file;
    }
}

// Run by the next test in a process of its own that starts with MDBOPTS set: loading the library
// took the variable away before anything could read it, so libmdb prints none of its debug dumps
// (standard output) or complaints about options (standard error) on any thread.
TEST(LibmdbOutput, DISABLED_ChildStartedWithOptions) {
    EXPECT_EQ(std::getenv("MDBOPTS"), nullptr);
    testkit::TempDir dir;
    for (const fs::path& file : SampleFiles(dir))
        for (int thread = 0; thread < 2; ++thread) {
            const Reading r = ReadOnNewThread(file);
            SCOPED_TRACE(file.filename().string());
            EXPECT_THAT(r.read, ::testing::Not(::testing::HasSubstr("error:")));
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
        }
}

TEST(LibmdbOutput, OptionsSetWhenTheLibraryLoadsAreHidden) {
    const std::string options[] = {"debug_all", "use_index:no_memo:debug_row"};
    for (const std::string& value : options) {
        ::setenv("MDBOPTS", value.c_str(), 1);
        const testkit::ToolResult child = testkit::RunTool(
            "/proc/self/exe", {"--gtest_also_run_disabled_tests",
                               "--gtest_filter=LibmdbOutput.DISABLED_ChildStarted*"});
        ::unsetenv("MDBOPTS");
        SCOPED_TRACE("MDBOPTS=" + value);
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
        EXPECT_THAT(child.out, ::testing::HasSubstr("[  PASSED  ] 1 test."));
    }
}

} // namespace
