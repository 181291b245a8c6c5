/*
 * Turns a raw request target into a Target. The path is split on '/' before each segment is
 * percent-decoded, so an escaped slash, backslash, NUL, "." or ".." is still seen and refused. The
 * query is split on '&' and '=' with '+' read as a space. Each refusal returns a Parsed with only
 * the reason set. EscapedForLog and IsLoopbackHost serve log lines and Host header checks.
 */
#include "serve/Url.h"

#include <algorithm>

namespace cli::serve {

// The first value wins when a parameter appears several times.
std::optional<std::string> Target::One(std::string_view name) const {
    for (const auto& [n, v] : params)
        if (n == name)
            return v;
    return std::nullopt;
}

std::vector<std::string> Target::All(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : params)
        if (n == name)
            out.push_back(v);
    return out;
}

namespace {

// The value of one hex digit in either letter case, or -1 for any other character.
int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A '%' needs two more characters: "%4" at the end, where i + 2 equals the size, is
            // refused. The decoded byte may be anything, '/' and NUL included; ParseTarget checks
            // for those.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

Parsed ParseTarget(std::string_view raw, const std::vector<std::string_view>& once,
                   const std::vector<std::string_view>& known) {
    Parsed parsed;
    auto refuse = [&](std::string why) {
        parsed.error = std::move(why);
        return parsed;
    };
    if (raw.size() > kMaxTarget)
        return refuse("the address is longer than " + std::to_string(kMaxTarget) + " bytes");
    if (raw.empty() || raw.front() != '/')
        return refuse("the address must begin with /");
    const std::size_t question = raw.find('?');
    const std::string_view path = raw.substr(0, question);
    // Without '?' the query is empty, and a '#' fragment ends the query.
    std::string_view query = question == std::string_view::npos ? "" : raw.substr(question + 1);
    if (const std::size_t hash = query.find('#'); hash != std::string_view::npos)
        query = query.substr(0, hash);

    Target target;
    // Starts past the leading '/'. For "/" and "/a/" the empty piece at the end of the path ends
    // the loop, giving no segments and ["a"]; an empty piece before the end, as in "/a//b", is
    // refused.
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view piece = path.substr(at, slash - at);
        at = slash + 1;
        if (piece.empty()) {
            if (slash == path.size())
                break; // a trailing slash
            return refuse("the address has an empty path segment");
        }
        const std::optional<std::string> segment = PercentDecode(piece, false);
        if (!segment)
            return refuse("the address has a malformed %-escape");
        if (*segment == "." || *segment == "..")
            return refuse("the address has a . or .. segment");
        if (segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return refuse("a path segment holds a separator or NUL");
        if (segment->size() > kMaxValue)
            return refuse("a path segment is longer than " + std::to_string(kMaxValue) + " bytes");
        target.segments.push_back(*segment);
    }
    // A leading "api" segment is taken off and noted, so /api/x and /x give the same segments.
    if (!target.segments.empty() && target.segments.front() == "api") {
        target.api = true;
        target.segments.erase(target.segments.begin());
    }

    std::size_t from = 0;
    while (from < query.size()) {
        const std::size_t amp = std::min(query.find('&', from), query.size());
        const std::string_view pair = query.substr(from, amp - from);
        from = amp + 1;
        // Empty pairs from "&&" or a trailing '&' are skipped; a pair without '=' gets the value
        // "".
        if (pair.empty())
            continue;
        const std::size_t eq = pair.find('=');
        const auto name = PercentDecode(pair.substr(0, eq), true);
        const auto value =
            PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
        if (!name || !value)
            return refuse("a parameter has a malformed %-escape");
        if (std::find(known.begin(), known.end(), *name) == known.end())
            return refuse("unknown parameter \"" + EscapedForLog(name->substr(0, 40)) + "\"");
        if (value->size() > kMaxValue)
            return refuse("parameter " + *name + " is longer than " + std::to_string(kMaxValue) +
                          " bytes");
        if (value->find('\0') != std::string::npos)
            return refuse("parameter " + *name + " holds a NUL");
        // Checked before adding, so with kMaxParams at 32 the 33rd parameter is refused.
        if (target.params.size() == kMaxParams)
            return refuse("more than " + std::to_string(kMaxParams) + " parameters");
        // One looks only at the parameters kept so far, so the second occurrence of a once-only
        // name is the one refused.
        if (std::find(once.begin(), once.end(), *name) != once.end() && target.One(*name))
            return refuse("parameter " + *name + " is given more than once");
        target.params.emplace_back(*name, *value);
    }
    parsed.target = std::move(target);
    return parsed;
}

std::string EscapedForLog(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped too, so input that already reads \x41 comes out as \x5cx41 and
        // cannot pass for an escape.
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool IsLoopbackHost(std::string_view host) {
    std::string_view name = host;
    // A bracketed host is loopback only as exactly [::1], optionally followed by ':' and digits.
    if (!name.empty() && name.front() == '[') {
        const std::size_t close = name.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view rest = name.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' ||
                              rest.find_first_not_of("0123456789", 1) != std::string_view::npos))
            return false;
        return name.substr(1, close - 1) == "::1";
    }
    // Otherwise the text after the last ':' must be all digits and is dropped as the port; an
    // unbracketed ::1 leaves ":" and is not loopback.
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        if (name.substr(colon + 1).find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        name = name.substr(0, colon);
    }
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower == "localhost" || lower == "localhost.")
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (lower.rfind("127.", 0) != 0)
        return false;
    int parts = 0;
    std::size_t i = 0;
    while (i <= lower.size()) {
        const std::size_t dot = std::min(lower.find('.', i), lower.size());
        const std::string part = lower.substr(i, dot - i);
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

} // namespace cli::serve
