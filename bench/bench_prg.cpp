// Loading a large test program: a generated document of about 50 MB (5,000 test items with mixed
// parameter types, load and lamp arrays, growable arrays, vectors and value tables).
//
// Reports LoadTpDocument's throughput next to reading the file's bytes alone in the same run, the
// ratio of the two, and the peak heap a load takes against the file's size. Then the whole tool,
// `atsreport prg`, as a separate process on that program and on two dense ones (every value a
// "Byte" in a value table; test items whose parameters are "Byte" values and whose lists are
// derived): its end-to-end throughput and its peak resident memory against the file's size.
#include "platform/FileBytes.h"
#include "testkit/PrgWriter.h"
#include "testkit/TempDir.h"
#include "tpfile/TpDocument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <string>

// Heap accounting for the peak-memory figure: while g_counting is set, every operator new and
// delete is counted by its usable size. Off during the timed runs, so it costs them nothing.
namespace {
bool g_counting = false;
std::ptrdiff_t g_heapNow = 0;
std::ptrdiff_t g_heapPeak = 0;

void* Counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    if (g_counting) {
        g_heapNow += static_cast<std::ptrdiff_t>(malloc_usable_size(p));
        g_heapPeak = std::max(g_heapPeak, g_heapNow);
    }
    return p;
}
void Uncounted(void* p) {
    if (p && g_counting)
        g_heapNow -= static_cast<std::ptrdiff_t>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) {
    return Counted(n);
}
void* operator new[](std::size_t n) {
    return Counted(n);
}
void operator delete(void* p) noexcept {
    Uncounted(p);
}
void operator delete[](void* p) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Uncounted(p);
}

namespace {

constexpr int kItems = 5000;
constexpr int kParamsPerItem = 12;
constexpr int kKinds = 9; // kinds of parameter value, cycled through

CVariant MakeValue(int kind, int seed, const std::string& name) {
    CVariant v;
    v.SetName(CString(name));
    switch (kind % kKinds) {
    case 0:
        v.SetVal(0, seed);
        break;
    case 1:
        v.SetVal(1, seed);
        break;
    case 2:
        v.SetValToCString(CString("value text " + std::to_string(seed)), 4);
        break;
    case 3:
        for (int i = 0; i < 32; ++i)
            v.SetAVal(6, seed + i, i);
        break;
    case 4:
        for (int i = 0; i < 64; ++i)
            v.SetAVal(111, seed - i, i);
        break;
    case 5:
        for (int i = 0; i < 24; ++i)
            v.SetAVal(10, seed * i, i);
        break;
    case 6:
        v.SetVal(9, 12345678);
        break;
    case 7:
        for (int i = 0; i < 64; ++i)
            v.SetAVal(112, i, i);
        v.SetDontCare(3);
        break;
    default:
        v.SetVal(21, seed % 400);
        break;
    }
    return v;
}

CTestItemEntity MakeItem(int n) {
    CTestItemEntity item;
    item.name = CString("Test item " + std::to_string(n));
    item.text1 = "description of the test item";
    item.enabled = n % 7 != 0;
    for (int p = 0; p < kParamsPerItem; ++p) {
        std::string name = "Var" + std::to_string(p);
        TpItemParam& param = item.params.emplace_back();
        param.linkA = {n, p};
        param.value = MakeValue(p + n, n + p, name);
        for (int list = 0; list < CTestItemEntity::kParamLists; ++list) {
            CVariant v = MakeValue(p + n, n * list + p, list == 0 && p == 0 ? "TestResult" : name);
            item.paramLists[static_cast<std::size_t>(list)].AddTail(v);
        }
    }
    item.valuesA.push_back(MakeValue(n, n, "a"));
    return item;
}

std::filesystem::path WriteProgram(const testkit::TempDir& dir) {
    TpDocument doc;
    testkit::MakeReproducible(doc);
    doc.modelName = "Benchmark model";
    doc.loadCount = 32;
    for (int i = 0; i < 32; ++i)
        doc.loadNames[static_cast<std::size_t>(i)] = CString("Load " + std::to_string(i + 1));
    for (int t = 0; t < tplayout::kVectorTables; ++t) {
        doc.vectors[static_cast<std::size_t>(t)].Reset(20);
        for (int k = 0; k < 20; ++k) {
            CVector v;
            v.name = CString("vector " + std::to_string(k));
            for (int i = 0; i < 10; ++i)
                v.values.push_back(MakeValue(i, k, "item" + std::to_string(i)));
            v.valueCount = static_cast<int>(v.values.size());
            doc.vectors[static_cast<std::size_t>(t)].Append(std::move(v));
        }
    }
    for (int t = 0; t < tplayout::kValueTables; ++t) {
        doc.valueTables[static_cast<std::size_t>(t)].Reset(50);
        for (int k = 0; k < 50; ++k)
            doc.valueTables[static_cast<std::size_t>(t)].Append(
                MakeValue(k, k, "v" + std::to_string(k)));
    }
    for (int n = 0; n < kItems; ++n)
        doc.testItemLists[static_cast<std::size_t>(n % 3)].push_back(MakeItem(n));
    return testkit::PrgWriter().WriteFile(doc, dir.path() / "Program" / "Bench.prg");
}

// A 10 MB program whose values are all "Byte" values without names: the densest value the
// format holds (4 bytes each).
constexpr int kByteValues = 2'500'000;
std::filesystem::path WriteByteProgram(const testkit::TempDir& dir) {
    TpDocument doc;
    testkit::MakeReproducible(doc);
    doc.valueTables[0].Reset(kByteValues);
    for (int k = 0; k < kByteValues; ++k) {
        CVariant v;
        v.SetVal(5, k & 0xFF);
        doc.valueTables[0].Append(std::move(v));
    }
    return testkit::PrgWriter().WriteFile(doc, dir.path() / "Program" / "Bytes.prg");
}

// Test items of an old format (no stored lists): each parameter, a "Byte" value with a short
// name, becomes seven values in memory from 20 bytes of file.
std::filesystem::path WriteDerivedProgram(const testkit::TempDir& dir) {
    TpDocument doc;
    testkit::MakeReproducible(doc);
    for (int n = 0; n < 500; ++n) {
        CTestItemEntity& item = doc.testItemLists[0].emplace_back();
        item.name = CString("Item " + std::to_string(n));
        item.itemFormat = 99;
        for (int p = 0; p < 1000; ++p) {
            TpItemParam& param = item.params.emplace_back();
            param.value.SetName(CString("P" + std::to_string(p % 10)));
            param.value.SetVal(5, p & 0xFF);
        }
    }
    return testkit::PrgWriter().WriteFile(doc, dir.path() / "Program" / "Derived.prg");
}

struct Program {
    testkit::TempDir dir;
    std::filesystem::path path;
    std::size_t bytes = 0;
    explicit Program(std::filesystem::path (*write)(const testkit::TempDir&) = WriteProgram)
        : path(write(dir)), bytes(std::filesystem::file_size(path)) {}
};

Program& TheProgram() {
    static Program program;
    return program;
}

void BM_ReadFileBytes(benchmark::State& state) {
    Program& p = TheProgram();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (!platform::ReadWholeFile(p.path.string(), bytes))
            state.SkipWithError("cannot read the program");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Construction and LoadTpDocument; the document's destruction is outside the timing.
void BM_LoadTpDocument(benchmark::State& state) {
    Program& p = TheProgram();
    for (auto _ : state) {
        auto doc = std::make_unique<TpDocument>();
        if (!doc->LoadTpDocument(CString(p.path.string())))
            state.SkipWithError("the program did not load");
        benchmark::DoNotOptimize(doc->testItemLists[0].data());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
}
BENCHMARK(BM_LoadTpDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole life of a document as the library's readers use it: construct, load, destroy.
void BM_LoadAndDestroy(benchmark::State& state) {
    Program& p = TheProgram();
    for (auto _ : state) {
        TpDocument doc;
        if (!doc.LoadTpDocument(CString(p.path.string())))
            state.SkipWithError("the program did not load");
        benchmark::DoNotOptimize(doc.testItemLists[0].data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
}
BENCHMARK(BM_LoadAndDestroy)->Unit(benchmark::kMillisecond)->UseRealTime();

// One run of the tool as its own process, output discarded: wall time, CPU time and peak
// resident memory.
struct ToolRun {
    bool ok = false;
    double seconds = 0;    // wall clock, start to exit
    double cpuSeconds = 0; // user + system
    double peakBytes = 0;
};

// Tools are started by a small process forked before the benchmark grows: a child forked from a
// large process starts with that process's resident pages counted as its own peak.
class Launcher {
public:
    Launcher() {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            Serve(toChild[0], fromChild[1]);
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        out_ = toChild[1];
        in_ = fromChild[0];
    }
    ~Launcher() {
        if (pid_ > 0) {
            close(out_);
            close(in_);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Runs `atsreport prg FILE`, or `atsreport prg --json FILE`.
    ToolRun RunPrg(const std::string& file, bool json) {
        ToolRun run;
        const std::uint32_t n = static_cast<std::uint32_t>(file.size());
        const char mode = json ? 'j' : 's';
        if (pid_ <= 0 || write(out_, &mode, 1) != 1 || write(out_, &n, sizeof n) != sizeof n ||
            write(out_, file.data(), n) != static_cast<ssize_t>(n) ||
            read(in_, &run, sizeof run) != sizeof run)
            return {};
        return run;
    }

private:
    static void Serve(int in, int out) {
        for (;;) {
            char mode = 0;
            std::uint32_t n = 0;
            if (read(in, &mode, 1) != 1 || read(in, &n, sizeof n) != sizeof n)
                return;
            std::string file(n, '\0');
            if (read(in, file.data(), n) != static_cast<ssize_t>(n))
                return;
            ToolRun run = Run(file, mode == 'j');
            if (write(out, &run, sizeof run) != sizeof run)
                return;
        }
    }
    static ToolRun Run(const std::string& file, bool json) {
        ToolRun run;
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid < 0)
            return run;
        if (pid == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 0);
            const char* argv[] = {ATSREPORT_TOOL_PATH, "prg", json ? "--json" : file.c_str(),
                                  json ? file.c_str() : nullptr, nullptr};
            execv(ATSREPORT_TOOL_PATH, const_cast<char* const*>(argv));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid)
            return run;
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto secs = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        run.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
        run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0; // reported in KiB
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return run;
    }

    pid_t pid_ = -1;
    int out_ = -1; // requests to the launcher
    int in_ = -1;  // its answers
};

// The best of a few runs of `atsreport prg [--json] FILE` (the first warms the page cache). The
// summary keeps one test item at a time; --json walks the whole document, so it shows what the
// document itself takes.
void ReportTool(Launcher& launcher, const char* label, const Program& p, bool json = false) {
    const char* command = json ? "atsreport prg --json" : "atsreport prg";
    ToolRun best;
    for (int i = 0; i < (json ? 2 : 5); ++i) {
        ToolRun run = launcher.RunPrg(p.path.string(), json);
        if (!run.ok) {
            std::printf("%s, %s: the tool failed\n", command, label);
            return;
        }
        const double peak = std::max(best.peakBytes, run.peakBytes);
        if (!best.ok || run.seconds < best.seconds)
            best = run;
        best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
        best.peakBytes = peak;
    }
    const double size = static_cast<double>(p.bytes);
    std::printf("%s, %s (%.1f MB): %.0f MB/s end to end (%.0f MB/s of CPU time); "
                "peak resident %.1f MB = %.2f x the file size\n",
                command, label, size / 1e6, size / best.seconds / 1e6, size / best.cpuSeconds / 1e6,
                best.peakBytes / 1e6, best.peakBytes / size);
}

// Keeps each benchmark's bytes per second to print their ratio after the run.
class Collecting : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                rate[r.run_name.function_name] = r.counters.at("bytes_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rate;
};

} // namespace

int main(int argc, char** argv) {
    Launcher launcher; // first, while this process is small
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Program& p = TheProgram();
    std::printf("program: %zu bytes (%.1f MB), %d test items\n", p.bytes, p.bytes / 1e6, kItems);

    double peak = 0;
    {
        g_counting = true;
        TpDocument doc;
        doc.LoadTpDocument(CString(p.path.string()));
        g_counting = false;
        peak = static_cast<double>(g_heapPeak);
    }

    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.rate["BM_LoadTpDocument"];
    const double bytes = reporter.rate["BM_ReadFileBytes"];
    const double whole = reporter.rate["BM_LoadAndDestroy"];
    std::printf("LoadTpDocument: %.0f MB/s; reading the bytes alone: %.0f MB/s; ratio %.3f\n",
                load / 1e6, bytes / 1e6, bytes > 0 ? load / bytes : 0.0);
    std::printf("load and destroy: %.0f MB/s\n", whole / 1e6);
    std::printf("peak heap during one load: %.1f MB = %.2f x the file size\n", peak / 1e6,
                peak / static_cast<double>(p.bytes));

    // The whole tool. Targets: every program at most 12 x its size at peak, the mixed program
    // at most 3 x and at least 500 MB/s.
    ReportTool(launcher, "mixed program", p);
    const Program byteValues(WriteByteProgram), derived(WriteDerivedProgram);
    ReportTool(launcher, "all \"Byte\" values", byteValues);
    ReportTool(launcher, "\"Byte\" parameters, derived lists", derived);
    // No target: what a whole document in memory takes.
    ReportTool(launcher, "mixed program", p, true);
    ReportTool(launcher, "all \"Byte\" values", byteValues, true);
    ReportTool(launcher, "\"Byte\" parameters, derived lists", derived, true);
    benchmark::Shutdown();
    return 0;
}
