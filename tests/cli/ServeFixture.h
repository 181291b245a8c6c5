// The plant server run as a process on a free port, and an HTTP/1.1 client that sends exactly
// the request a test writes (any method, target bytes or Host header), one connection each.
#pragma once

#include "testkit/RunTool.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servetest {

struct Request {
    Request(std::string method_ = "GET", std::string target_ = "/",
            std::optional<std::string> host_ = std::string("127.0.0.1"), std::string body_ = "")
        : method(std::move(method_)), target(std::move(target_)), host(std::move(host_)),
          body(std::move(body_)) {}

    std::string method;
    std::string target;
    std::optional<std::string> host; // nullopt: no Host header
    std::string body;                // sent with a Content-Length
};

struct Reply {
    int status = 0; // 0: the connection ended without an answer
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;

    std::vector<std::string> Headers(std::string_view name) const;
    std::string Header(std::string_view name) const; // the first value, "" when none
};

// Sends the request with "Connection: close" and reads the answer to its end.
Reply Send(int port, const Request& request);
Reply Get(int port, const std::string& target);
// The body of a GET answered 200, parsed; a failure of the test and null otherwise.
nlohmann::json GetJson(int port, const std::string& target);

class Server {
public:
    // Runs `atsreport serve ARGS --listen 127.0.0.1:0` and waits for the line naming its port;
    // throws with what the tool said when that line does not come.
    explicit Server(const std::vector<std::string>& args);

    int port() const { return port_; }
    std::string Log() const { return process_.ErrSoFar(); }
    // Stops it with the signal and collects it.
    testkit::ToolResult Stop(int signal = SIGTERM);

private:
    testkit::ToolProcess process_;
    int port_ = 0;
};

} // namespace servetest
