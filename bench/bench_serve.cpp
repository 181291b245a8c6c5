// The plant server under load: a plant of 8 stations x 365 days x 200 units served by
// `atsreport serve --plant`. Reports the first load of /, then the median and 99th percentile of
// warm requests for /, a program page for a month and a unit page, each from 32 clients at once
// for 10 s; the yardstick is the tool's own `report --json` of the same month run as a process,
// timed in the same run. Target: warm median <= 0.05x the yardstick, no error, the server's peak
// resident memory <= 300 MB.
//
// Usage: bench_serve [--stations N] [--days N] [--units N] [--clients N] [--seconds S]
//                    [--keep DIR] (a plant in DIR is written once and used again)
#include "BenchKit.h"
#include "PlantKit.h"

#include "testkit/TempDir.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace plantkit;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The server as a child process; its stdout's first line gives the port.
struct Server {
    pid_t pid = -1;
    int port = 0;
};

Server Start(const fs::path& plant) {
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    Server s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        execl(ATSREPORT_TOOL_PATH, "atsreport", "serve", "--plant", plant.c_str(), "--listen",
              "127.0.0.1:0", "--result", "Result=PASS", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("the server did not start: \"" + line + "\"");
    s.port = std::atoi(line.c_str() + colon + 1);
    std::printf("%s\n", line.c_str());
    return s;
}

long PeakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(256, '\n');
    }
    return 0;
}

struct Load {
    std::vector<double> ms;
    long errors = 0;
};

// `clients` threads, each with a keep-alive connection, ask for `path` again and again.
Load Hammer(int port, const std::string& path, int clients, double seconds, int expect = 200) {
    std::vector<Load> each(static_cast<std::size_t>(clients));
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60, 0);
            Load& mine = each[static_cast<std::size_t>(i)];
            while (Clock::now() < until) {
                const auto start = Clock::now();
                const auto res = client.Get(path.c_str());
                mine.ms.push_back(Ms(start));
                if (!res || res->status != expect)
                    ++mine.errors;
            }
        });
    for (auto& t : threads)
        t.join();
    Load all;
    for (Load& l : each) {
        all.ms.insert(all.ms.end(), l.ms.begin(), l.ms.end());
        all.errors += l.errors;
    }
    std::sort(all.ms.begin(), all.ms.end());
    return all;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[i];
}

} // namespace

int main(int argc, char** argv) {
    Size size;
    int clients = 32;
    double seconds = 10;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--stations")
            size.stations = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--days")
            size.days = std::max(31, std::min(366, std::atoi(argv[i + 1])));
        else if (opt == "--units")
            size.units = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--clients")
            clients = std::max(1, std::atoi(argv[i + 1]));
        else if (opt == "--seconds")
            seconds = std::max(1.0, std::atof(argv[i + 1]));
        else if (opt == "--keep")
            keep = argv[i + 1];
    }
    try {
        std::optional<testkit::TempDir> temp;
        fs::path plant;
        if (keep.empty()) {
            temp.emplace();
            plant = temp->path();
        } else {
            plant = keep;
        }
        const auto written = Clock::now();
        for (int s = 0; s < size.stations; ++s)
            if (!fs::exists(plant / ("station-" + std::to_string(s + 1)) / "Log"))
                WriteStation(plant, s, size);
        std::printf("plant: %d stations x %d days x %d units in %s (ready in %.1f s)\n",
                    size.stations, size.days, size.units, plant.c_str(), Ms(written) / 1000);

        // The month asked for: the last whole month of the log days.
        const int lastDay = size.days - 1;
        const auto last = std::chrono::year_month_day(
            std::chrono::sys_days(std::chrono::year(2024) / std::chrono::January / 1) +
            std::chrono::days(lastDay));
        const auto monthStart = last.year() / last.month() / 1;
        char since[16], until[16];
        std::snprintf(since, sizeof since, "%04d%02u01", static_cast<int>(monthStart.year()),
                      static_cast<unsigned>(monthStart.month()));
        std::snprintf(until, sizeof until, "%04d%02u%02u", static_cast<int>(last.year()),
                      static_cast<unsigned>(last.month()), static_cast<unsigned>(last.day()));

        const std::string root = (plant / "station-1").string();
        const benchkit::Timing yard = benchkit::BestOf(3, [&] {
            return benchkit::RunQuiet({ATSREPORT_TOOL_PATH, "--root", root, "report", kTp,
                                       "--since", since, "--until", until, "--result",
                                       "Result=PASS", "--json"})
                .ok;
        });
        if (yard.wall < 0)
            throw std::runtime_error("the yardstick report failed");
        const double yardMs = yard.wall * 1000;
        std::printf("yardstick: report --json of %s..%s as a process: %.1f ms (best of 3)\n", since,
                    until, yardMs);

        const Server server = Start(plant);
        httplib::Client client("127.0.0.1", server.port);
        client.set_read_timeout(600, 0);
        auto timed = [&](const std::string& path) {
            const auto start = Clock::now();
            const auto res = client.Get(path.c_str());
            const double ms = Ms(start);
            if (!res || res->status != 200)
                throw std::runtime_error(path + " failed");
            return ms;
        };
        std::printf("first load of /: %.1f ms\n", timed("/"));
        const std::string program = std::string("/station/station-1/program/") + kTp +
                                    "?since=" + since + "&until=" + until;
        std::printf("first load of the program page for the month: %.1f ms\n", timed(program));
        const std::string unit = "/unit?sn=" + Serial(size.stations - 1, lastDay / 2, 0);
        std::printf("first unit lookup (index of every log database): %.1f ms\n", timed(unit));

        std::printf("\n%d clients for %.0f s each; ratio = median / yardstick (target <= 0.05)\n",
                    clients, seconds);
        std::printf("%-14s %9s %9s %9s %9s %7s %7s\n", "page", "requests", "median", "p99", "max",
                    "errors", "ratio");
        bool ok = true;
        for (const auto& [name, path] : {std::pair<std::string, std::string>{"plant", "/"},
                                         {"program/month", program},
                                         {"unit", unit}}) {
            const Load load = Hammer(server.port, path, clients, seconds);
            const double median = Percentile(load.ms, 0.5);
            std::printf("%-14s %9zu %7.2f ms %6.2f ms %6.1f ms %7ld %7.3f\n", name.c_str(),
                        load.ms.size(), median, Percentile(load.ms, 0.99),
                        load.ms.empty() ? 0 : load.ms.back(), load.errors, median / yardMs);
            ok = ok && load.errors == 0 && median <= 0.05 * yardMs;
        }
        // What HTTP alone costs here: a request the server refuses from its address alone, with
        // no file looked at and no page made. No warm page can be answered faster than this.
        {
            const Load load = Hammer(server.port, "/unit?sn=..&x=1", clients, seconds, 400);
            const double median = Percentile(load.ms, 0.5);
            std::printf("%-14s %9zu %7.2f ms %6.2f ms %6.1f ms %7ld %7.3f  (HTTP alone: a 400)\n",
                        "refused", load.ms.size(), median, Percentile(load.ms, 0.99),
                        load.ms.empty() ? 0 : load.ms.back(), load.errors, median / yardMs);
        }
        const long rssKb = PeakRssKb(server.pid);
        std::printf("server peak resident memory: %.1f MB (target <= 300 MB)\n",
                    static_cast<double>(rssKb) / 1024);
        ok = ok && rssKb <= 300 * 1024;
        kill(server.pid, SIGTERM);
        int status = 0;
        waitpid(server.pid, &status, 0);
        std::printf("server exit status after SIGTERM: %d\n",
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        // A target missed is a figure to report, not a failed run: make bench goes on.
        std::printf("%s\n", ok ? "targets met" : "targets NOT met");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_serve: %s\n", e.what());
        return 1;
    }
}
