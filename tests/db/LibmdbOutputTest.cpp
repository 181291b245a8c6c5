// libmdb prints warnings and, when MDBOPTS asks, debug dumps: none of it may reach the process's
// standard streams (a host's JSON would stop being JSON), its warnings go to the host's trace,
// and none of libmdb's environment variables changes what is read.
#include "Support.h"

#include "testkit/RecordingHost.h"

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

// Reads the file on a thread of its own, because libmdb reads MDBOPTS once per thread.
Reading ReadOnNewThread(const fs::path& path) {
    Reading run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::thread([&] { run.read = ReadEverything(path); }).join();
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
}

TEST(LibmdbOutput, WarningsReachTheHostTraceNotTheTerminal) {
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
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "host done\n");
    EXPECT_THAT(read, ::testing::HasSubstr("cannot be taken apart"));
    EXPECT_THAT(scoped.host.traces,
                ::testing::Contains("libmdb: warning: Invalid data location detected in "
                                    "mdb_crack_row. Table:Items Column:0\n"));
}

TEST(LibmdbOutput, EnvironmentVariablesChangeNothing) {
    testkit::TempDir dir;
    auto foreign = dbtest::MakeTable(
        "Größe", {{"Schlüssel", dbtest::jet::ColType::Long}, {"Wert", dbtest::jet::ColType::Memo}},
        {{std::int64_t{1}, std::string(5000, 'x') + "ü"}});
    const std::vector<fs::path> files = {
        dbtest::WriteDb(dir, {foreign}), CorpusFile("writer_mixed.mdb"),
        CorpusFile("access_memo_ole.mdb"), // Memo and OLE values on long value pages
        CorpusFile("access_jet3.mdb"),     // 8-bit text in the file's code page
    };
    const struct {
        const char* name;
        const char* value;
    } variables[] = {
        {"MDBOPTS", "debug_all"},         // hex dumps of every row on standard output
        {"MDBOPTS", "no_memo:use_index"}, // would steer what libmdb reads, and print why not
        {"MDBICONV", "ASCII"},            // would turn every non-ASCII name into '?'
        {"MDBICONV", "NO-SUCH-CHARSET"},
        {"MDB_JET3_CHARSET", "CP437"}, // would decode Jet 3 text from another code page
    };
    for (const fs::path& file : files) {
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

} // namespace
