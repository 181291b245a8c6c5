/*
 * Runs the tool's serve subcommand as a child process and talks HTTP/1.1 to it over raw TCP
 * sockets on loopback. Server starts the process on port 0 and polls its stdout until the
 * announced port appears. Send opens one connection per request, writes the request text exactly
 * as built, and parses the status, headers and body itself. This lets tests send requests that a
 * stricter client would reject. Header names are lowered both when parsed and when looked up, so
 * header lookup ignores case. Get and GetJson are thin wrappers over Send.
 */
#include "ServeFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace servetest {
namespace {

// "serve" goes first and the listen option last; port 0 lets the system pick a free port, which
// the constructor then reads from the output.
std::vector<std::string> WithListen(std::vector<std::string> args) {
    args.insert(args.begin(), "serve");
    args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    return args;
}

// Lowers ASCII letters only, with no dependence on the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Owns one socket descriptor and closes it on scope exit. Copying is deleted so the descriptor is
// closed only once. A failed socket() leaves fd_ negative, which Send checks.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

// Collects every value of a repeated header in arrival order; the requested name is lowered to
// match the stored lower-case names.
std::vector<std::string> Reply::Headers(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [n, v] : headers)
        if (n == Lower(std::string(name)))
            values.push_back(v);
    return values;
}

std::string Reply::Header(std::string_view name) const {
    const auto values = Headers(name);
    return values.empty() ? "" : values.front();
}

Reply Send(int port, const Request& request) {
    Socket s;
    if (s.fd() < 0)
        throw std::runtime_error("cannot make a socket");
    // Generous: a sanitizer build answers slowly, and a server that hangs fails the test.
    const timeval timeout{60, 0};
    setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection gives a default Reply, whose status 0 means that no answer came.
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};

    std::string text = request.method + " " + request.target + " HTTP/1.1\r\n";
    if (request.host)
        text += "Host: " + *request.host + "\r\n";
    text += "Connection: close\r\n";
    // Content-Length is sent only for a non-empty body, so a GET carries neither the header nor a
    // body.
    if (!request.body.empty())
        text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    text += "\r\n" + request.body;
    for (std::size_t sent = 0; sent < text.size();) {
        // send may write only part, hence the loop. MSG_NOSIGNAL makes a closed peer return an
        // error here instead of raising SIGPIPE, which would end the test process.
        const ssize_t n = ::send(s.fd(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // refused before it was all read: what came back still counts
        sent += static_cast<std::size_t>(n);
    }
    // To its end, or to the length its headers give: a request httplib refuses itself leaves
    // the connection open.
    std::string answer;
    Reply reply;
    // end is the offset of the blank line after the headers, and length is the body size taken
    // from Content-Length. Reading stops once end + 4 + length bytes are in; for example, a blank
    // line at 100 with length 5 stops at 109 bytes. Otherwise reading stops at close, an error or
    // the 60-second timeout.
    std::size_t end = std::string::npos, length = std::string::npos;
    char buf[16384];
    for (ssize_t n; (length == std::string::npos || answer.size() < end + 4 + length) &&
                    (n = ::recv(s.fd(), buf, sizeof buf, 0)) > 0;) {
        answer.append(buf, static_cast<std::size_t>(n));
        // Headers are parsed once, on the first read that contains the blank line; later reads
        // only append.
        if (end != std::string::npos || (end = answer.find("\r\n\r\n")) == std::string::npos)
            continue;
        // The status line must start with "HTTP/1.1 " and be long enough for the three digits at
        // offset 9; otherwise the reply keeps status 0.
        if (answer.rfind("HTTP/1.1 ", 0) != 0 || end < 12)
            return reply;
        reply.status = std::stoi(answer.substr(9, 3));
        // Starts after the status line. Lines without a colon are skipped, and spaces after the
        // colon are dropped from the value.
        for (std::size_t at = answer.find("\r\n") + 2; at < end;) {
            const std::size_t eol = answer.find("\r\n", at);
            const std::string line = answer.substr(at, eol - at);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::size_t value = colon + 1;
                while (value < line.size() && line[value] == ' ')
                    ++value;
                reply.headers.emplace_back(Lower(line.substr(0, colon)), line.substr(value));
            }
            at = eol + 2;
        }
        const std::string given = reply.Header("Content-Length");
        // A HEAD answer has no body whatever Content-Length says. Without that header the body
        // runs until the server closes.
        length = request.method == "HEAD" ? 0
                 : given.empty()          ? std::string::npos
                                          : std::stoul(given);
    }
    // No complete header block means no usable answer, even if some bytes arrived.
    if (end == std::string::npos)
        return {};
    // The body is everything after the blank line, which can include more than length bytes if a
    // single recv brought them.
    reply.body = answer.substr(end + 4);
    return reply;
}

Reply Get(int port, const std::string& target) {
    Request request;
    request.target = target;
    return Send(port, request);
}

// Both a non-200 status and a body that is not JSON are recorded as test failures. The null it
// then returns lets the caller go on without throwing.
nlohmann::json GetJson(int port, const std::string& target) {
    const Reply reply = Get(port, target);
    EXPECT_EQ(reply.status, 200) << target << "\n" << reply.body;
    if (reply.status != 200 || !nlohmann::json::accept(reply.body)) {
        ADD_FAILURE() << target << " gave no JSON: " << reply.body.substr(0, 200);
        return nullptr;
    }
    return nlohmann::json::parse(reply.body);
}

// Polls stdout every 20 ms for up to 60 seconds. It needs "/\n" after the marker so the port
// digits are complete before stoi reads them; stoi stops at the first non-digit. If the line never
// comes, the exception carries the server's stderr.
Server::Server(const std::vector<std::string>& args)
    : process_(ATSREPORT_TOOL_PATH, WithListen(args)) {
    const std::string marker = "at http://127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string out = process_.OutSoFar();
        const std::size_t at = out.find(marker);
        if (at != std::string::npos && out.find("/\n", at) != std::string::npos) {
            port_ = std::stoi(out.substr(at + marker.size()));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the server named no port; it said: " + process_.ErrSoFar());
}

// Waits after signalling so the exit code and output are collected and the process does not
// outlive the test.
testkit::ToolResult Server::Stop(int signal) {
    process_.Signal(signal);
    return process_.Wait();
}

} // namespace servetest
