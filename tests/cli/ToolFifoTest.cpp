// A FIFO, a folder or a link to nothing where a station file should be: every command that
// reads that file returns at once and names it, instead of waiting for a writer in open().
#include "testkit/DemoRoot.h"
#include "testkit/RunTool.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These are the three kinds of entry put at a station file's path in place of the real file.
enum class Stand { Fifo, Folder, BrokenLink };

struct Case {
    const char* file; // below the root
    Stand stand;
    std::vector<std::vector<std::string>> commands; // each names the file in its messages
};

// Each stand maps to the text its error message must contain. A link to nothing gets the same
// missing-file message that an absent file would.
const char* Says(Stand s) {
    switch (s) {
    case Stand::Fifo:
        return "FIFO";
    case Stand::Folder:
        return "directory";
    case Stand::BrokenLink:
        return "Could not find file";
    }
    return "";
}

class ToolFifo : public ::testing::Test {
protected:
    // One demo root is shared by every case and built once for the suite. Each case puts the real
    // file back, so the next case starts from the whole demo root.
    static void SetUpTestSuite() {
        root_ = new testkit::TempDir;
        testkit::WriteDemoRoot(root_->path());
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    static testkit::TempDir* root_;
};
testkit::TempDir* ToolFifo::root_ = nullptr;

TEST_F(ToolFifo, EveryCommandReturnsAndNamesTheFile) {
    const std::string day = "Log/PSU-200/PSU-200@20240304.mdb";
    // The day's log file is tried as a FIFO, a folder and a broken link, with the same two
    // commands each time.
    const Case cases[] = {
        {"Data/Db/SysTi_1.mdb", Stand::Fifo, {{"catalogue"}}},
        {"Data/Db/Vector.mdb", Stand::Fifo, {{"catalogue"}, {"types"}}},
        {"Data/Db/UserManage.mdb", Stand::Fifo, {{"program", "PSU-200"}}},
        {"Program/PSU-200.prg", Stand::Fifo, {{"program", "PSU-200"}, {"prg", "PSU-200"}}},
        {"Log/PSU-200/TestInfo.mdb",
         Stand::Fifo,
         {{"logs", "PSU-200"}, {"program", "PSU-200", "--log"}, {"unit", "PSU-200", "PSU2400159"}}},
        {day.c_str(), Stand::Fifo, {{"unit", "PSU-200", "PSU2400159"}, {"db", "@"}}},
        {day.c_str(), Stand::Folder, {{"unit", "PSU-200", "PSU2400159"}, {"db", "@"}}},
        {day.c_str(), Stand::BrokenLink, {{"unit", "PSU-200", "PSU2400159"}, {"db", "@"}}},
    };
    const fs::path root = root_->path();
    for (const Case& c : cases) {
        const fs::path path = root / c.file;
        const fs::path kept = root / "kept";
        // The real file is moved to "kept" so the stand can take its path, and it is moved back
        // after the case's commands.
        fs::rename(path, kept);
        switch (c.stand) {
        case Stand::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Stand::Folder:
            fs::create_directory(path);
            break;
        case Stand::BrokenLink:
            fs::create_symlink(root / "nothing.mdb", path);
            break;
        }
        for (std::vector<std::string> args : c.commands) {
            SCOPED_TRACE(std::string(c.file) + ": " + args[0] + " with a " + Says(c.stand));
            // "@" stands for the file's full path. Because prg is given a file rather than a
            // program name, its name argument is also replaced by the path.
            for (std::string& a : args)
                if (a == "@")
                    a = path.string();
                else if (args[0] == "prg" && a == "PSU-200")
                    a = path.string();
            args.insert(args.begin(), {"--root", root.string()});
            testkit::ToolResult r = testkit::RunTool(ATSREPORT_TOOL_PATH, args);
            // A negative exitCode is what this check reads as the tool not ending by itself, for
            // example while blocked opening the FIFO.
            EXPECT_GE(r.exitCode, 0) << "the tool did not end by itself";
            // The message must name both the file and the kind of entry found there.
            EXPECT_NE(r.err.find(path.filename().string()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(Says(c.stand)), std::string::npos) << r.err;
        }
        // fs::remove deletes the FIFO, the empty folder or the link itself, so the rename can put
        // the real file back.
        fs::remove(path);
        fs::rename(kept, path);
    }
}

} // namespace
