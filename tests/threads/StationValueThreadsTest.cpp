// Two stations whose 8-bit names and texts decode differently (CP1252, CP936), asked for reports,
// units, a unit, catalogues, a vector and names from many threads at once: each answer is the one
// a lone thread gets, and neither station's code page reaches the other's answers.
#include "ThreadFixture.h"

#include "db/Catalogues.h"
#include "platform/Charset.h"
#include "platform/Utf8.h"
#include "station/Headers.h"
#include "station/Programs.h"
#include "station/Report.h"
#include "station/StationCatalogues.h"
#include "station/StationFiles.h"
#include "testkit/CatalogueWriter.h"
#include "testkit/NamedValues.h"
#include "tpfile/TpDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

namespace threadtest {
namespace {

namespace station = atsreport::station;
namespace cat = testkit::catalogue;

// "P" and the two bytes C4 E3: "PÄã" in CP1252, "P你" in CP936.
const std::string kEightBitName = "P\xC4\xE3";

// LoggedStation(days) with its own test item and vector type 21, and a program named with 8-bit
// bytes whose model and stored vector are named with them too.
st::Station EightBitStation(int days, const std::string& item, const std::string& vectorType) {
    // Starts from LoggedStation so that TP and its logs are there. It then puts one item under the
    // given name in the first test-item file and empties the rest.
    st::Station s = LoggedStation(days);
    s.testItemFiles[0] = cat::TestItemFile{{}, {}, {{item, "V", "V", 1, 0, 0}}};
    for (std::size_t i = 1; i < s.testItemFiles.size(); ++i)
        s.testItemFiles[i] = cat::TestItemFile{};
    // A single vector definition of data type 21 named vectorType. The stations pass Curve and
    // Wave, so their catalogues differ.
    s.vectors = std::vector<cat::VectorDef>{{1, vectorType, 21, vectorType, {{1, 0, "X", "X", 0}}}};
    st::Program named;
    named.name = kEightBitName;
    named.file = st::ProgramFile{};
    named.file->modelName = "M\xC4\xE3";
    // The edit sets one vector at index 1 and appends a vector named with the 8-bit bytes, holding
    // one value X. Vector reads it back by type 21.
    named.file->edit = [](TpDocument& doc) {
        doc.vectorCounts[1] = 1;
        doc.vectors[1].Reset(1);
        CVector v;
        v.name = "V\xC4\xE3";
        v.values = {testkit::NamedValue("X", 0, 5)};
        v.valueCount = 1;
        doc.vectors[1].Append(std::move(v));
    };
    s.programs.push_back(named);
    return s;
}

std::string Catalogue(const station::Station& where) {
    // Each test item with its class, then the name of data type 21: station 0 lists Alpha class 2,
    // and station 1 gives type 21 Wave.
    const auto lists = station::CataloguesOf(where);
    std::string text;
    for (const CTICatalogueEntry& e : lists->testItems)
        text += e.name.str() + " class " + std::to_string(TestItemClass(lists->testItems, e.name)) +
                "\n";
    return text + "type 21 " + DataTypeName(lists->vectors, 21).str() + "\n";
}

std::string Vector(const station::Station& where) {
    // Status, error, vector name and item count, joined with |. Alone, station 0 gives 0||VÄã|1.
    const station::VectorRead read = station::ReadVector(where, kEightBitName, 21, 0);
    return std::to_string(static_cast<int>(read.status)) + "|" + read.error + "|" +
           read.vector.name.str() + "|" + std::to_string(read.items.GetCount());
}

std::string EightBitNames(const station::Station& where) {
    const platform::CodePage& page = station::CodePageOf(where);
    // Decodes the raw name with the station's own code page, then resolves the shown name back.
    // The answer matches only when that code page maps the name back to the stored bytes.
    const std::string shown = page.NameAsUtf8(kEightBitName);
    const station::ProgramName resolved = station::ResolveProgramName(where, shown);
    return shown + " -> " + platform::ValidUtf8(resolved.name) + "|" + resolved.error + "|model " +
           station::ProgramModelName(where, kEightBitName);
}

std::string Units(const station::Station& where) {
    station::UnitQuery query;
    query.resultColumn = "Operator";
    query.passText = "op1";
    const station::UnitResults results = station::ComputeUnitResults(where, "TP", query);
    std::string text;
    for (const station::UnitResult& u : results.units)
        text += u.serialNo + " " + std::to_string(u.tests) + "\n";
    return text;
}

TEST(StationValueThreads, TwoCodePagesAnswerAsWhenAlone) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 3;
    testkit::TempDir dir;
    std::vector<station::Station> stations;
    const char* codePages[] = {"CP1252", "CP936"};
    for (int s = 0; s < 2; ++s) {
        const fs::path root = dir.path() / ("station" + std::to_string(s));
        // Station 0 has three log days, item Alpha and type Curve. Station 1 has four days, Beta
        // and Wave, so each call's answers differ between the stations.
        st::WriteStation(root, EightBitStation(3 + s, s ? "Beta" : "Alpha", s ? "Wave" : "Curve"));
        station::Station value{root.string(), 6100};
        value.codePage = station::NewCodePage(codePages[s]);
        ASSERT_TRUE(value.codePage);
        stations.push_back(value);
    }
    using Call = std::function<std::string(const station::Station&)>;
    // The checks below pick answers by position: 3 is the catalogue, 4 the vector and 5 the names.
    const std::vector<Call> calls = {
        [](const station::Station& s) { return Report(s, 1); },
        [](const station::Station& s) { return Units(s); },
        [](const station::Station& s) { return Unit(s, "SN2"); },
        [](const station::Station& s) { return Catalogue(s); },
        [](const station::Station& s) { return Vector(s); },
        [](const station::Station& s) { return EightBitNames(s); },
        [](const station::Station& s) { return Programs(s); },
        [](const station::Station& s) { return Selection(s, true); },
    };
    // Reference answers, one per station and call, taken on this thread before any worker starts.
    std::vector<std::vector<std::string>> alone(2);
    for (int s = 0; s < 2; ++s)
        for (const Call& call : calls)
            alone[s].push_back(call(stations[s]));
    // The lone answers are each station's own: its code page, its catalogue.
    EXPECT_EQ(alone[0][5], "PÄã -> " + platform::ValidUtf8(kEightBitName) + "||model MÄã");
    EXPECT_EQ(alone[1][5], "P你 -> " + platform::ValidUtf8(kEightBitName) + "||model M你");
    EXPECT_EQ(alone[0][4], "0||VÄã|1");
    EXPECT_EQ(alone[1][4], "0||V你|1");
    EXPECT_NE(alone[0][3].find("Alpha class 2"), std::string::npos) << alone[0][3];
    EXPECT_NE(alone[1][3].find("type 21 Wave"), std::string::npos) << alone[1][3];
    EXPECT_NE(alone[0][0], alone[1][0]) << "three days against four";

    // Every worker waits at the latch until all six arrive, so their calls begin together.
    std::latch start(kThreads);
    // Each string is written only by its own thread, so recording a mismatch needs no lock.
    std::vector<std::string> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t i = 0; i < calls.size(); ++i) {
                    // Thread t starts its sweep at call t, and the station flips with each step
                    // and each round. For t 1, round 0, i 0 that is Units on station 1; in round 1
                    // the same call goes to station 0.
                    const std::size_t call = (i + static_cast<std::size_t>(t)) % calls.size();
                    const int s = (t + round + static_cast<int>(i)) % 2;
                    if (calls[call](stations[s]) != alone[s][call])
                        wrong[t] +=
                            "station " + std::to_string(s) + " call " + std::to_string(call) + "; ";
                }
        });
    // Joining first makes every thread's writes to wrong visible to the checks below.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], "") << "thread " << t;
}

} // namespace
} // namespace threadtest
