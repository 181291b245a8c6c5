// A station is a value: its paths compose without the library's lock or process state, its code
// page stays its own (never another station's, never the Dll* functions'), and its catalogues
// answer for it whichever station was asked before.
#include "StationFixture.h"

#include "db/Catalogues.h"
#include "db/TestItemVars.h"
#include "frame/Paths.h"
#include "platform/Charset.h"
#include "platform/Utf8.h"
#include "station/Programs.h"
#include "station/StationCatalogues.h"
#include "station/StationFiles.h"
#include "testkit/CatalogueWriter.h"

#include <atsreport/Selection.h>

#include <chrono>
#include <future>
#include <latch>
#include <thread>

namespace stationtest {
namespace {

namespace station = atsreport::station;
namespace cat = testkit::catalogue;
namespace fs = std::filesystem;

// "Q" and the bytes C4 E3: "QÄã" in CP1252, "Q你" in CP936; its model name likewise.
const std::string kName = "Q\xC4\xE3";

class StationValue : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        st::Program named;
        named.name = kName;
        named.file = st::ProgramFile{};
        named.file->modelName = "M\xC4\xE3";
        Write(st::Station{.programs = {named}});
    }
    void TearDown() override {
        platform::SetStationCodePage("");
        StationTest::TearDown();
    }
    station::Station WithCodePage(const char* name) const {
        station::Station s = Here();
        if (name)
            s.codePage = station::NewCodePage(name);
        return s;
    }
    // What the station shows of the program: its name as shown, the program that name resolves
    // to, and the model name its file holds.
    static std::string Shown(const station::Station& s) {
        const std::string shown = station::CodePageOf(s).NameAsUtf8(kName);
        const station::ProgramName resolved = station::ResolveProgramName(s, shown);
        return shown + "|" + std::to_string(resolved.name == kName) + "|" +
               station::ProgramModelName(s, kName) + "|" +
               station::ReadProgramFacts(s, kName, false).context.modelName.str();
    }
};

TEST_F(StationValue, CodePageStaysWithItsStation) {
    EXPECT_EQ(station::NewCodePage("NO-SUCH-CODE-PAGE"), nullptr);
    ASSERT_TRUE(platform::SetStationCodePage("CP1252")); // the process's, as --codepage sets it
    struct Case {
        const char* codePage; // the station's own; null: the process's
        std::string shown;
    };
    const Case cases[] = {
        {"CP936", "Q你|1|M你|M你"},
        {"CP1252", "QÄã|1|MÄã|MÄã"},
        {nullptr, "QÄã|1|MÄã|MÄã"},
        // None of its own: the name shown with U+FFFD, the model's bytes as they are.
        {"", platform::ValidUtf8(kName) + "|1|M\xC4\xE3|M\xC4\xE3"},
    };
    // Asked in turn, and again in reverse: no station's answer depends on the one before.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[pass ? std::size(cases) - 1 - i : i];
            EXPECT_EQ(Shown(WithCodePage(c.codePage)), c.shown)
                << (c.codePage ? c.codePage : "process");
        }
    EXPECT_EQ(platform::StationCodePageName(), "CP1252");

    // The Dll* functions read the process-default station in the process's code page only.
    ASSERT_TRUE(platform::SetStationCodePage(""));
    Shown(WithCodePage("CP936"));
    g_dataRoot = CString(dir.path().string() + "/");
    ASSERT_EQ(DllSetCurrentTP(CString(kName), 0), 1);
    EXPECT_EQ(g_currentTP.modelName, "M\xC4\xE3");
    EXPECT_EQ(platform::StationCodePageName(), "");
}

// Composing a station's paths takes no lock: they come while another thread holds the library
// alone, and leave the process's data root as it was.
TEST_F(StationValue, PathsWithoutTheLock) {
    g_dataRoot = "D:\\HOST\\";
    const station::Station s{"/srv/st 1", 6590};
    std::latch held(1);
    std::promise<void> release;
    std::thread holder([&] {
        const station::LibraryLock lock(station::Access::Exclusive);
        held.count_down();
        release.get_future().wait();
    });
    held.wait();
    auto paths = std::async(std::launch::async, [&] {
        std::vector<std::string> out = station::CatalogueDbPaths(s);
        out.push_back(station::UserDbPath(s));
        out.push_back(station::ProgramFilePath(s, "T P"));
        out.push_back(station::TestInfoDbPath(s, "T P"));
        out.push_back(std::to_string(station::IsStationRoot(s)));
        return out;
    });
    const bool answered = paths.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    holder.join();
    ASSERT_TRUE(answered) << "composing paths waited for the library's lock";
    const std::vector<std::string> want = {"/srv/st 1/Data\\Db\\SysTi_1.mdb",
                                           "/srv/st 1/Data\\Db\\SysTi_2.mdb",
                                           "/srv/st 1/Data\\Db\\SysTi_3.mdb",
                                           "/srv/st 1/Data\\Db\\UserTi_1.mdb",
                                           "/srv/st 1/Data\\Db\\UserTi_2.mdb",
                                           "/srv/st 1/Data\\Db\\UserTi_3.mdb",
                                           "/srv/st 1/Data\\Db\\Vector.mdb",
                                           "/srv/st 1/Data\\Db\\\\UserManage.mdb",
                                           "/srv/st 1/Program\\T P.prg",
                                           "/srv/st 1/Log\\T P\\TestInfo.mdb",
                                           "0"};
    EXPECT_EQ(paths.get(), want);
    EXPECT_EQ(g_dataRoot, "D:\\HOST\\");
    const frame::StationFiles files = station::FilesOf(s);
    EXPECT_EQ(files.atsId, 6590);
    EXPECT_EQ(files.paths.LogDb("T", "20240101"), "/srv/st 1/Log\\T\\T@20240101.mdb");
}

// Catalogues of two stations asked alternately: each answers with its own, each is read once, and
// the library's catalogues (the host's) are untouched.
TEST_F(StationValue, CataloguesOfTwoStationsAlternately) {
    testkit::TempDir other;
    const fs::path roots[] = {dir.path(), other.path()};
    const char* items[] = {"Alpha", "Beta"};
    const char* vectors[] = {"Curve", "Wave"};
    for (int s = 0; s < 2; ++s) {
        st::Station written;
        written.testItemFiles[1] = cat::TestItemFile{{}, {}, {{items[s], "V", "V", 1, 0, 0}}};
        written.vectors = std::vector<cat::VectorDef>{{1, vectors[s], 21, vectors[s], {}}};
        cat::WriteCatalogues(roots[s], written.testItemFiles, written.vectors);
    }
    const station::Station stations[] = {Here(), {other.path().string(), 6100}};
    const std::uint64_t before = station::CatalogueDatabaseOpens();
    for (int round = 0; round < 4; ++round)
        for (int s : {round % 2, 1 - round % 2}) {
            const auto lists = station::CataloguesOf(stations[s]);
            SCOPED_TRACE("station " + std::to_string(s) + ", round " + std::to_string(round));
            ASSERT_EQ(lists->testItems.GetCount(), 1);
            EXPECT_EQ(lists->testItems.GetHead().name, items[s]);
            EXPECT_EQ(TestItemClass(lists->testItems, CString(items[s])), 1);
            EXPECT_EQ(TestItemClass(lists->testItems, CString(items[1 - s])), 0);
            const CTIVarList* vars = FindTestItemVars(lists->testItems, CString(items[s]));
            ASSERT_NE(vars, nullptr);
            EXPECT_EQ(vars->GetHead().callName, "V");
            EXPECT_EQ(FindTestItemVars(lists->testItems, CString(items[1 - s])), nullptr);
            EXPECT_EQ(DataTypeName(lists->vectors, 21), vectors[s]);
            EXPECT_EQ(DataTypeIndex(lists->vectors, CString(vectors[s])), 21);
            EXPECT_EQ(DataTypeIndex(lists->vectors, CString(vectors[1 - s])), -99);
            // Five of the seven databases are missing: one line says so.
            ASSERT_EQ(lists->problems.size(), 1u);
            EXPECT_EQ(lists->problems[0].kind, station::CatalogueFailure::Missing);
        }
    EXPECT_EQ(station::CatalogueDatabaseOpens() - before, 4u);
    EXPECT_TRUE(g_testItemCatalogue.IsEmpty());
    EXPECT_TRUE(g_vectorCatalogue.IsEmpty());
}

} // namespace
} // namespace stationtest
