// Loading the catalogues: DllInitDataBaseInfo over six test-item files holding 2,000 test items
// with 40,000 variables and a vector database of 50 vector types, compared with mdb-export
// reading the same tables in the same run; and what a station's catalogues cost a call once read.
#include "db/Catalogues.h"
#include "frame/Globals.h"
#include "station/StationCatalogues.h"
#include "testkit/CatalogueWriter.h"
#include "testkit/RecordingHost.h"
#include "testkit/TempDir.h"

#include <atsreport/Library.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace testkit::catalogue;

constexpr int kItems = 2000;
constexpr int kVars = 40000;
constexpr int kVectors = 50;
constexpr int kVectorItems = 12;

struct Fixture {
    testkit::TempDir dir;
    std::vector<std::pair<std::string, std::string>> tables; // (file, table) for mdb-export

    Fixture() {
        TestItemFiles files;
        for (auto& f : files)
            f = TestItemFile{};
        // Items spread over the six files; each has conditions and results.
        const int varsPerItem = kVars / kItems;
        for (int item = 0; item < kItems; ++item) {
            TestItemFile& f = *files[static_cast<size_t>(item % 6)];
            const std::string name = "TestItem_" + std::to_string(item);
            for (int v = 0; v < varsPerItem; ++v) {
                VarRow row{name,
                           "Var" + std::to_string(v),
                           "Variable " + std::to_string(v),
                           item * 100 + v,
                           v % 12,
                           v % 3 == 0 ? 32 : 0};
                row.id = (item * varsPerItem + v) % 30000;
                (v % 2 ? f.testResults : f.testConditions).push_back(row);
            }
        }
        for (int g = 0; g < 40; ++g)
            files[0]->globalParameters.push_back(
                VarRow{std::nullopt, "G" + std::to_string(g), "Global", g, g % 5, 0});
        std::vector<VectorDef> vectors;
        for (int v = 0; v < kVectors; ++v) {
            VectorDef def{
                v, "Vector " + std::to_string(v), 20 + v % 10, "Vec" + std::to_string(v), {}};
            for (int i = 0; i < kVectorItems; ++i)
                def.items.push_back({i, i % 5, "Item" + std::to_string(i), "Item", 0});
            vectors.push_back(def);
            tables.emplace_back("Vector.mdb", *def.tableName);
        }
        tables.emplace_back("Vector.mdb", "VectorList");
        for (int n = 1; n <= 6; ++n)
            for (const char* t : {"GlobalParameter", "TestCondition", "TestResult"})
                tables.emplace_back(TestItemFileName(n), t);
        WriteCatalogues(dir.path(), files, vectors);
    }

    std::string DbPath(const std::string& file) const {
        return (dir.path() / "Data" / "Db" / file).string();
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

// Runs mdb-export over every table once; seconds, or a negative value when it cannot run.
double MdbExportSeconds() {
    auto start = std::chrono::steady_clock::now();
    for (const auto& [file, table] : Data().tables) {
        pid_t pid = fork();
        if (pid == 0) {
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string path = Data().DbPath(file);
            execlp("mdb-export", "mdb-export", path.c_str(), table.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InitDataBaseInfo(benchmark::State& state) {
    testkit::ScopedHost host; // message boxes would mean a broken fixture
    const CString root(Data().dir.root());
    double mdbExport = MdbExportSeconds();
    double loadSeconds = 0;
    for (auto _ : state) {
        g_testItemCatalogue.RemoveAll();
        g_vectorCatalogue.RemoveAll();
        auto start = std::chrono::steady_clock::now();
        DllInitDataBaseInfo(root);
        loadSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int vars = 0;
    for (const CTICatalogueEntry& e : g_testItemCatalogue)
        vars += e.vars.GetCount();
    if (!host.host.boxes.empty() || g_vectorCatalogue.GetCount() != kVectors)
        state.SkipWithError("the catalogue did not load cleanly");
    state.counters["testItems"] = g_testItemCatalogue.GetCount();
    state.counters["variables"] = vars;
    state.counters["mdbExport_s"] = mdbExport;
    // mdb-export's time over ours: how many times faster the load is than exporting the tables.
    state.counters["ratio_vs_mdbExport"] =
        mdbExport / (loadSeconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_InitDataBaseInfo)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A call that uses a station's catalogues after the first: the databases are looked at, not read,
// and the catalogues swapped into the library and back.
void BM_StationCataloguesAgain(benchmark::State& state) {
    namespace station = atsreport::station;
    testkit::ScopedHost host;
    const station::Station here{Data().dir.path().string(), 6100};
    {
        const station::CatalogueScope first(here);
        // The items, and GlobalTestItem for the global parameters.
        if (!first.Problems().empty() || first.TestItems().GetCount() != kItems + 1)
            state.SkipWithError("the catalogue did not load cleanly");
    }
    const std::uint64_t opens = station::CatalogueDatabaseOpens();
    for (auto _ : state) {
        const station::CatalogueScope scope(here);
        benchmark::DoNotOptimize(scope.TestItems().GetCount());
    }
    if (station::CatalogueDatabaseOpens() != opens)
        state.SkipWithError("the catalogue was read again");
}
BENCHMARK(BM_StationCataloguesAgain)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
