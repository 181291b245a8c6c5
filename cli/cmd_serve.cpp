// atsreport serve: a plant's stations as web pages, read afresh as their files change.
#include "Command.h"
#include "QueryArgs.h"
#include "serve/Plant.h"
#include "serve/Url.h"

#include "platform/FileSystem.h"
#include "platform/OsPaths.h"
#include "station/ReaderPool.h"
#include "station/Session.h"

#include <httplib.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>

namespace cli {
namespace {

using serve::Answer;

struct ServeArgs {
    std::vector<std::string> roots;
    std::string plant;
    std::string listen = "127.0.0.1:8080";
    std::string result;
    double fpyTarget = 95;
    double fpyAlarm = 90;
    std::string config;
    std::size_t cacheMb = 192;
    unsigned threads = 256;
};

// Worker threads: every idle keep-alive connection holds one, so with 64 of them open and the
// benchmark's 32 clients a new request still finds one free.
constexpr unsigned kMinThreads = 8;

const std::vector<std::string_view> kOnce = {"since", "until", "group", "result", "sn", "format"};
const std::vector<std::string_view> kKnown = {"since", "until",  "group", "result",
                                              "sn",    "format", "var"};

// The answer to a request whose view threw (called inside the catch block): 500 with one line
// that says why. The server goes on serving; the answer is not kept.
Answer ViewFailed() {
    std::string line = "the answer could not be made: " + atsreport::station::FailureText();
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return Answer{500, line + "\n", "text/plain; charset=utf-8"};
}

// A test hook: when the environment variable ATSREPORT_TEST_THROWING_VIEW names a path (such as
// "/test/throwing-view"), a GET of that path runs a reader task that throws, as a view whose
// reads fail in a way it does not expect would; the tests see the 500 it answers and that the
// server goes on. Unset (as it is outside the tests), no path is special.
std::string ThrowingViewPath() {
    const char* path = std::getenv("ATSREPORT_TEST_THROWING_VIEW");
    return path != nullptr && path[0] == '/' ? path : "";
}

[[noreturn]] void ThrowFromReader() {
    atsreport::station::TaskGroup readers(0);
    readers.Run(
        [] { throw std::runtime_error("a reader failed, as ATSREPORT_TEST_THROWING_VIEW asks"); });
    readers.Wait();
    throw std::logic_error("the throwing reader did not throw");
}

struct Listen {
    std::string host;
    int port = 8080;
};

Listen ParseListen(const std::string& text) {
    Listen l;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            throw UsageError("--listen is HOST:PORT or [IPv6]:PORT, not \"" + text + "\"");
        l.host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos)
            throw UsageError("--listen is HOST:PORT, not \"" + text + "\"");
        l.host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (l.host.empty() || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
        throw UsageError("--listen is HOST:PORT with a port from 0 to 65535, not \"" + text + "\"");
    l.port = std::stoi(port);
    return l;
}

// On every answer, also those httplib makes itself for a request it cannot parse.
void SetSafetyHeaders(httplib::Response& res) {
    if (res.has_header("Content-Security-Policy"))
        return;
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; img-src data:; "
                   "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
}

bool IsLoopbackAddress(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string Canonical(const std::string& path) {
    return platform::CanonicalOsPath(path.empty() ? "." : path).value_or(path);
}

void RunServe(const Options& options, const ServeArgs& args) {
    if (args.fpyAlarm > args.fpyTarget)
        throw UsageError("--fpy-alarm lies above --fpy-target");
    serve::Config config;
    const ResultOption result = SplitResultOption(args.result);
    config.base.resultColumn = result.column;
    config.base.passText = result.passText;
    config.base.targets = {args.fpyTarget, args.fpyAlarm};
    if (!args.config.empty()) {
        try {
            serve::LoadConfig(args.config, config);
        } catch (const std::exception& e) {
            throw UsageError(e.what());
        }
    }

    std::vector<serve::StationRef> fixed;
    std::vector<std::string> roots = args.roots;
    if (roots.empty() && args.plant.empty())
        roots.push_back(options.rootGiven ? options.root : ".");
    for (const std::string& root : roots) {
        const std::string canonical = Canonical(root);
        std::string name = platform::OsFileName(canonical);
        if (name.empty())
            name = canonical;
        if (!platform::IsDirectory(root))
            throw CliError(root + " is no folder");
        if (!atsreport::station::IsStationRoot({root, options.station}))
            throw CliError(root + " is no station's data root (it holds none of Data, Program, "
                                  "Log)");
        for (const auto& other : fixed)
            if (other.name == name)
                throw CliError("two stations are named " + name + ": " + other.root + " and " +
                               root);
        fixed.push_back({name, root});
    }
    std::optional<std::string> plantDir;
    if (!args.plant.empty()) {
        if (!platform::IsDirectory(args.plant))
            throw CliError("--plant " + args.plant + " is no folder");
        plantDir = args.plant;
    }
    auto plant = std::make_shared<serve::Plant>(fixed, plantDir, options.station, config,
                                                args.cacheMb << 20);
    std::vector<std::string> skipped;
    const auto stations = plant->Stations(&skipped);
    if (!skipped.empty())
        throw CliError(skipped.front());
    if (stations.empty())
        throw CliError("--plant " + args.plant +
                       " holds no station folder (one with Data, "
                       "Program or Log)");

    const Listen listen = ParseListen(args.listen);
    const bool loopback = IsLoopbackAddress(listen.host);
    if (!loopback)
        std::fprintf(stderr,
                     "atsreport: warning: listening on %s: the pages are open to every machine "
                     "that reaches it, without accounts\n",
                     listen.host.c_str());

    // SIGINT and SIGTERM are taken by a thread of their own, so workers never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::Server server;
    const unsigned threads = std::max(args.threads, kMinThreads);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_read_timeout(5, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(1000);
    server.set_payload_max_length(0);
    server.set_tcp_nodelay(true); // a page goes out in pieces: no wait for the peer's ack
    // The library's own options add SO_REUSEPORT, with which a second server on the same port
    // starts as well and the two share the requests: a page would come from either plant. A
    // port in use is an error here; SO_REUSEADDR still lets a server restart at once.
    int listening = -1;
    server.set_socket_options([&listening](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });

    thread_local std::chrono::steady_clock::time_point t_started;
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        t_started = std::chrono::steady_clock::now();
        SetSafetyHeaders(res);
        auto refuse = [&](int status, const std::string& line) {
            res.status = status;
            res.set_content(line + "\n", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        };
        if (loopback && !serve::IsLoopbackHost(req.get_header_value("Host")))
            return refuse(403, "the Host header does not name this machine's loopback address");
        if (req.method != "GET" && req.method != "HEAD") {
            res.set_header("Allow", "GET, HEAD");
            return refuse(405, "only GET and HEAD are served");
        }
        if (!req.body.empty() || req.has_header("Transfer-Encoding") ||
            (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0"))
            return refuse(400, "a request body is refused");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const std::string throwingPath = ThrowingViewPath();
    auto handle = [plant, throwingPath](const httplib::Request& req, httplib::Response& res) {
        const serve::Parsed parsed = serve::ParseTarget(req.target, kOnce, kKnown);
        std::shared_ptr<const Answer> answer;
        if (!parsed.target) {
            answer = std::make_shared<Answer>(
                Answer{400, parsed.error + "\n", "text/plain; charset=utf-8"});
        } else {
            try {
                if (!throwingPath.empty() && req.path == throwingPath)
                    ThrowFromReader();
                answer = plant->Get(*parsed.target);
            } catch (...) {
                answer = std::make_shared<Answer>(ViewFailed());
            }
        }
        res.status = answer->status;
        // httplib hands a failure without a body to the error handler: failures carry theirs.
        if (answer->status >= 400) {
            res.set_content(answer->body, answer->contentType.c_str());
            return;
        }
        // Sent from the kept answer itself.
        res.set_content_provider(
            answer->body.size(), answer->contentType.c_str(),
            [answer](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(answer->body.data() + offset, length);
            });
    };
    server.Get(".*", handle);
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
            Answer failed;
            try {
                std::rethrow_exception(failure);
            } catch (...) {
                failed = ViewFailed();
            }
            res.status = failed.status;
            res.set_content(failed.body, failed.contentType.c_str());
        });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        SetSafetyHeaders(res);
        if (res.body.empty())
            res.set_content(
                fmt::format("the request could not be served (status {})\n", res.status),
                "text/plain; charset=utf-8");
    });
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // A request httplib refuses itself never reached the pre-routing handler: no time.
        const std::string took =
            t_started == std::chrono::steady_clock::time_point{}
                ? "-"
                : fmt::format("{:.1f} ms", std::chrono::duration<double, std::milli>(
                                               std::chrono::steady_clock::now() - t_started)
                                               .count());
        t_started = {};
        const std::string line = fmt::format("{} {} {} {}\n", serve::EscapedForLog(req.method),
                                             serve::EscapedForLog(req.target), res.status, took);
        std::fwrite(line.data(), 1, line.size(), stderr);
    });

    int port = listen.port;
    if (port == 0)
        port = server.bind_to_any_port(listen.host);
    else if (!server.bind_to_port(listen.host, port))
        port = -1;
    if (port < 0)
        throw CliError("cannot listen on " + args.listen + ": " + std::strerror(errno));
    // The library listens with a queue of 5 connections: clients that connect together beyond
    // that lose their first SYN and wait a second to try again. Linux takes a new length from
    // listen() on a listening socket.
    if (listening >= 0)
        ::listen(listening, SOMAXCONN);

    std::thread waiter([&server, signals] {
        int got = 0;
        sigwait(&signals, &got);
        server.stop();
    });
    const std::string shownHost =
        listen.host.find(':') != std::string::npos ? "[" + listen.host + "]" : listen.host;
    std::printf("serving %zu station%s at http://%s:%d/\n", stations.size(),
                stations.size() == 1 ? "" : "s", shownHost.c_str(), port);
    std::fflush(stdout);
    const bool served = server.listen_after_bind();
    // The waiter ends with a signal; after a failure of its own the server tells it to.
    if (!served)
        pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    if (!served)
        throw CliError("the server stopped: " + std::string(std::strerror(errno)));
}

} // namespace

Command ServeCommand(CLI::App& app, const Options& options) {
    auto args = std::make_shared<ServeArgs>();
    CLI::App* sub = app.add_subcommand(
        "serve", "Serve a plant's stations as web pages: yield per station and program, each "
                 "program's report, a unit's history");
    sub->add_option("ROOT", args->roots,
                    "A station's data root (repeatable), named by its folder's name")
        ->type_name("ROOT...");
    sub->add_option("--plant", args->plant,
                    "Serve every folder in DIR that holds Data, Program or Log (looked at anew "
                    "on each request)")
        ->type_name("DIR");
    sub->add_option("--listen", args->listen,
                    "Address and port to listen on (default 127.0.0.1:8080; port 0: any free "
                    "port)")
        ->type_name("HOST:PORT");
    AddResultOption(*sub, args->result);
    sub->add_option("--fpy-target", args->fpyTarget,
                    "First-pass yield in percent at or above which a figure is green (default "
                    "95)")
        ->type_name("PERCENT")
        ->check(CLI::Range(0.0, 100.0));
    sub->add_option("--fpy-alarm", args->fpyAlarm,
                    "First-pass yield in percent below which a figure is red (default 90)")
        ->type_name("PERCENT")
        ->check(CLI::Range(0.0, 100.0));
    sub->add_option("--config", args->config,
                    "JSON settings per program or STATION/TP: result, fpyTarget, fpyAlarm, vars")
        ->type_name("FILE");
    sub->add_option("--cache-mb", args->cacheMb,
                    "Log databases kept in memory once read, in MiB (default 192)")
        ->type_name("N")
        ->check(CLI::Range(1, 1 << 20));
    sub->add_option("--threads", args->threads,
                    "Connections served at once (default 256; idle keep-alive connections hold "
                    "one each)")
        ->type_name("N")
        ->check(CLI::Range(8, 4096));
    sub->footer(
        "Pages: / (the plant); /station/S/program/TP, a program's report, with the parameters "
        "since, until, group=day|week|month, result=COL=VAL and var=NAME=LO:HI; "
        "/unit?sn=SERIAL; /station/S/problems; /api/... gives the same as JSON. Requests are "
        "logged to standard error; SIGINT or SIGTERM stops the server with exit status 0.");
    return Command{sub, atsreport::station::Access::Unlocked,
                   [&options, args] { RunServe(options, *args); }, RootUse::None,
                   kRootOption | kStationOption | kCodePageOption};
}

} // namespace cli
