// What every benchmark measures with: the libmdb floor, timings of a run, child programs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace benchkit {

// Opens the file with libmdb alone, scans the table with the named columns bound (every column
// when `bound` is empty) and closes it again; the rows read, or -1 when the file or the table
// cannot be read.
long LibmdbScan(const std::string& file, const char* table,
                const std::vector<std::string>& bound = {});

// Wall time and CPU time (this process and the children it waited for) of one run; -1 when the
// run failed.
struct Timing {
    double wall = -1;
    double cpu = -1;
};

double CpuSeconds();

template <class F> Timing Measure(F&& f) {
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!f())
        return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            CpuSeconds() - cpu0};
}

// The best wall time and the best CPU time of several runs. On a shared machine the CPU time is
// the steadier measure; benchmarks print both.
template <class F> Timing BestOf(int runs, F&& f) {
    Timing best;
    for (int i = 0; i < runs; ++i) {
        const Timing t = Measure(f);
        if (t.wall > 0 && (best.wall < 0 || t.wall < best.wall))
            best.wall = t.wall;
        if (t.cpu > 0 && (best.cpu < 0 || t.cpu < best.cpu))
            best.cpu = t.cpu;
    }
    return best;
}

// Runs a program (looked up on PATH when it has no '/') with its output thrown away.
struct Run {
    bool ok = false;   // exited with status 0
    long maxRssKb = 0; // its peak resident memory
};
Run RunQuiet(const std::vector<std::string>& args);

// The text quoted for a POSIX shell.
std::string ShellQuote(const std::string& s);

} // namespace benchkit
