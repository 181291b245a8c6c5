// A request target as the server takes it: the path split into decoded segments and the query
// into decoded name/value pairs, refused (with a one-line reason) where a part could reach the
// file system as anything but a name a station lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli::serve {

constexpr std::size_t kMaxTarget = 4096;
constexpr std::size_t kMaxValue = 512;
constexpr std::size_t kMaxParams = 32;

struct Target {
    std::vector<std::string> segments; // decoded, never empty, ".", ".." or holding '/', '\', NUL
    std::vector<std::pair<std::string, std::string>> params; // decoded, in order
    bool api = false;                                        // the path began with /api

    // The one value of a parameter (nullopt when absent).
    std::optional<std::string> One(std::string_view name) const;
    // Every value of a parameter, in order.
    std::vector<std::string> All(std::string_view name) const;
};

// Decodes %XX (and '+' as a space where asked); nullopt for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// The target parsed, or the reason it is refused (400). `once` names the parameters that may
// appear only once; `known` every parameter the server takes (others are refused too).
struct Parsed {
    std::optional<Target> target;
    std::string error;
};
Parsed ParseTarget(std::string_view raw, const std::vector<std::string_view>& once,
                   const std::vector<std::string_view>& known);

// The text with control characters and bytes that are not printable ASCII as \xHH, for a log
// line that a path cannot forge.
std::string EscapedForLog(std::string_view text);

// Whether a Host header names this machine's loopback interface (with or without a port).
bool IsLoopbackHost(std::string_view host);

} // namespace cli::serve
