// A bounded run of odd requests at the server on the demo station: whatever the method, target or
// Host header, it answers without a 5xx, with its headers, keeps serving, and stops with exit
// status 0. The requests come from a seeded generator, so a failure repeats.
#include "ServeFixture.h"
#include "testkit/DemoRoot.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using servetest::Reply;
using servetest::Request;

// Produces odd requests from a seeded mt19937: each call to Next chooses one kind of oddity and
// builds a request from further draws of the same generator.
class OddRequests {
public:
    explicit OddRequests(std::uint32_t seed) : rng_(seed) {}

    Request Next() {
        // Pick(9) yields 0 to 8. Both 7 and 8 fall to the default, so valid paths with odd values
        // come up 2 times in 9 and each other kind 1 time in 9.
        switch (Pick(9)) {
        case 0:
            return Traversal();
        case 1:
            return RandomBytes();
        case 2:
            return OverLong();
        case 3:
            return Repeated();
        case 4:
            return Unknown();
        case 5:
            return OddMethod();
        case 6:
            return OtherHost();
        default:
            return ValidPathOddValues();
        }
    }

private:
    // Uniform over 0 to n - 1; callers pass n of at least 1.
    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    // Both ends are included: Between(2, 4) is 2 + Pick(3), so 2, 3 or 4.
    std::size_t Between(std::size_t lo, std::size_t hi) { return lo + Pick(hi - lo + 1); }
    // The array's length comes from its type, so every entry is equally likely.
    template <class T, std::size_t N> const T& Of(const T (&items)[N]) { return items[Pick(N)]; }
    bool Coin() { return Pick(2) == 0; }

    // Bytes of any value, each as %XX.
    std::string Escaped(std::size_t bytes) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string text;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::size_t b = Pick(256);
            text += '%';
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
        return text;
    }
    // Bytes sent as they are: anything but what ends the request line or the path.
    std::string Raw(std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            // Values run from 0x21 up, so no control byte or space appears. Rejected characters
            // are simply drawn again until the length is reached.
            const char c = static_cast<char>(Between(0x21, 0xFF));
            if (c != '?' && c != '#' && c != '/' && c != 0x7F)
                text += c;
        }
        return text;
    }

    std::string ValidPath() {
        static const char* const kPaths[] = {"/",
                                             "/api",
                                             "/unit",
                                             "/api/unit",
                                             "/station/north",
                                             "/station/north/problems",
                                             "/api/station/north/problems",
                                             "/station/north/program/PSU-200",
                                             "/api/station/north/program/PSU-200",
                                             "/station/north/program/LP-8",
                                             "/api/station/north/program/LP-8",
                                             "/station/north/program/CHG-10",
                                             "/station/north/program/psu-200",
                                             "/api/station/north/program/NOPE"};
        // The list mixes existing pages with a lowercase program name and an unknown one.
        return Of(kPaths);
    }

    std::string Date() {
        static const char* const kOdd[] = {
            "2024-02-30",    "2024-02-29",  "2023-02-29",  "2024-13-01",
            "2024-00-10",    "20240231",    "20240301",    "2024-03-15",
            "0000-00-00",    "9999-12-31",  "2024-3-1",    "24-03-01",
            "2024/03/01",    "20240301T00", "-2024-03-01", "",
            "today",         "1e9",         "2024-03-10+", "%32%30%32%34%30%33%30%31",
            "2024-03-01%00", "99999999",    "2024-04-31"};
        // Half the time the date comes from the fixed list of odd forms. Otherwise it is built
        // with any day from 1 to 31 in months 2 to 4, which can give days those months do not
        // have.
        if (Coin())
            return Of(kOdd);
        // 16 bytes hold the longest form, 10 characters, plus its terminating NUL.
        char date[16];
        std::snprintf(date, sizeof date, Coin() ? "2024-%02zu-%02zu" : "2024%02zu%02zu",
                      Between(2, 4), Between(1, 31));
        return date;
    }

    std::string Param() {
        static const char* const kGroups[] = {"day", "week", "month", "year", "", "DAY", "week+"};
        static const char* const kResults[] = {
            "Result=PASS",   "Result=", "=PASS",       "Result", "Nope=1",    "Result=PASS=1",
            "Result%3DFAIL", "Vout=12", "result=pass", "%3D",    "Result=%00"};
        static const char* const kVars[] = {
            "Vout",           "Vout=5:1",          "Vout=1:5",         "Vout=a:b",
            "Vout=nan:inf",   "Vout=-1e308:1e308", "Vout=1e309:1e310", "=1:2",
            "Iout=0:0",       "Nope=1:2",          "Vout=:",           "Vout=1:",
            "Vout=0x10:0x20", "Vout=11.9:12.1",    "Vout=-0:0",        "Vout=1:2:3"};
        static const char* const kFormats[] = {"json", "csv", "html", "xml", "", "JSON"};
        static const char* const kSerials[] = {"PSU2400011", "PSU24", "PSU", "P",         "LP",
                                               "%25",        "*",     "",    "psu2400011"};
        // Pick(7) yields 0 to 6, so only 6 reaches the default and produces sn.
        switch (Pick(7)) {
        case 0:
            return "since=" + Date();
        case 1:
            return "until=" + Date();
        case 2:
            return std::string("group=") + Of(kGroups);
        case 3:
            // In one draw of 4 the value is 0 to 12 escaped random bytes instead of a listed
            // verdict.
            return std::string("result=") + (Pick(4) == 0 ? Escaped(Between(0, 12)) : Of(kResults));
        case 4:
            return std::string("var=") + Of(kVars);
        case 5:
            return std::string("format=") + Of(kFormats);
        default:
            return std::string("sn=") + (Pick(4) == 0 ? Escaped(Between(0, 12)) : Of(kSerials));
        }
    }

    // The first parameter opens with "?" and the rest with "&"; with 0 parameters the query is
    // empty.
    std::string Query(std::size_t params) {
        std::string query;
        for (std::size_t i = 0; i < params; ++i)
            query += (i == 0 ? "?" : "&") + Param();
        return query;
    }

    Request Traversal() {
        static const char* const kShapes[] = {"/station/@/problems",
                                              "/station/north/program/@",
                                              "/api/station/@/program/PSU-200",
                                              "/@",
                                              "/station/north/@/PSU-200",
                                              "/api/@/unit"};
        static const char* const kSteps[] = {"..",
                                             "%2e%2e",
                                             "%2E%2E",
                                             ".%2e",
                                             "%2e.",
                                             ".",
                                             "%2e",
                                             "..%2F..%2Fetc%2Fpasswd",
                                             "%2F",
                                             "%5C",
                                             "%5c..%5c",
                                             "%00",
                                             "north%00",
                                             "..%00",
                                             "%252e%252e",
                                             "%c0%ae%c0%ae",
                                             "..;",
                                             "..\\..\\",
                                             "%2fetc%2fpasswd",
                                             "north/../north",
                                             "./north",
                                             "..%5CLog%5CPSU-200",
                                             "...."};
        std::string path = Of(kShapes);
        // Every shape holds exactly one '@', so find never misses and the step replaces that
        // character.
        path.replace(path.find('@'), 1, Of(kSteps));
        if (Coin())
            path += std::string("?sn=") + Of(kSteps);
        return {"GET", path};
    }

    Request RandomBytes() {
        const std::size_t n = Between(1, 48);
        // One draw in 4 sends the bytes raw; the others send them escaped.
        const std::string bytes = Pick(4) == 0 ? Raw(n) : Escaped(n);
        switch (Pick(5)) {
        case 0:
            return {"GET", "/station/" + bytes + "/problems"};
        case 1:
            return {"GET", "/station/north/program/" + bytes};
        case 2:
            return {"GET", "/unit?sn=" + bytes};
        case 3:
            return {"GET", "/api/station/north/program/PSU-200?var=" + bytes};
        default:
            // The same bytes fill a path segment, a parameter name and its value.
            return {"GET", "/" + bytes + "?" + bytes + "=" + bytes};
        }
    }

    Request OverLong() {
        static const std::size_t kLengths[] = {512, 513, 4096, 4097, 8191, 8192, 10000};
        // Half the time a length is taken from the fixed list; otherwise it is any length from 100
        // to 10000.
        const std::size_t n = Coin() ? Of(kLengths) : Between(100, 10000);
        switch (Pick(5)) {
        case 0:
            return {"GET", "/station/" + std::string(n, 'a')};
        case 1:
            return {"GET", "/unit?sn=" + std::string(n, 'S')};
        case 2: {
            std::string target = "/api/station/north/program/PSU-200?";
            // Appends whole "var=Vout&" pairs until the target reaches n, so it can pass n by up
            // to 8 characters and ends with '&'.
            while (target.size() < n)
                target += "var=Vout&";
            return {"GET", target};
        }
        case 3:
            // Escaped(n / 3) adds about n characters, since each byte is written as three.
            return {"GET", "/station/north/program/PSU-200?result=Result%3D" + Escaped(n / 3)};
        default:
            return {"GET", ValidPath(), std::string(n, 'h')};
        }
    }

    Request Repeated() {
        static const char* const kOnce[] = {"since", "until", "group", "result", "sn", "format"};
        const std::string name = Pick(4) == 0 ? "var" : Of(kOnce);
        // var may be repeated 2 to 40 times; parameters that take one value are repeated 2 to 5
        // times.
        const std::size_t times = name == "var" ? Between(2, 40) : Between(2, 5);
        std::string target = ValidPath() + "?";
        for (std::size_t i = 0; i < times; ++i)
            target += (i ? "&" : "") + name + "=" + (name == "var" ? "Vout" : "20240301");
        return {"GET", target};
    }

    Request Unknown() {
        static const char* const kNames[] = {"bogus", "Since",    "SN",       "sn%20",     "var[]",
                                             "q",     "%73n",     "callback", "__proto__", "=",
                                             "%00",   "since%00", "+sn",      "format;"};
        const std::string query = Query(Between(0, 3));
        // Up to three ordinary parameters come first, then one unknown name with an escaped value
        // of 0 to 6 bytes. With no ordinary parameters, the "?" alone opens the query.
        return {"GET", ValidPath() + (query.empty() ? "?" : query + "&") + Of(kNames) + "=" +
                           Escaped(Between(0, 6))};
    }

    Request OddMethod() {
        static const char* const kMethods[] = {"POST",    "PUT",   "DELETE",   "OPTIONS", "TRACE",
                                               "CONNECT", "PATCH", "PROPFIND", "get",     "Get",
                                               "BREW",    "HEAD",  "GET"};
        // The methods include lowercase and mixed-case spellings as well as GET itself.
        Request r{Of(kMethods), ValidPath() + Query(Between(0, 2))};
        // One request in 3 carries a body of 1 to 64 escaped bytes.
        if (Pick(3) == 0)
            r.body = Escaped(Between(1, 64));
        return r;
    }

    Request OtherHost() {
        static const char* const kHosts[] = {"example.com",
                                             "127.0.0.1.nip.io",
                                             "localhost.",
                                             "LOCALHOST:1",
                                             "[::1]",
                                             "[::1",
                                             "::1",
                                             "0x7f.0.0.1",
                                             "127.1",
                                             "2130706433",
                                             "127.0.0.256",
                                             "127.0.0.1:",
                                             "127.0.0.1:99999999999999999999",
                                             "",
                                             "localhost, evil.com",
                                             "evil.com:127.0.0.1",
                                             " 127.0.0.1",
                                             "127.0.0.01",
                                             "1270.0.0.1",
                                             "127.0.0.1.",
                                             "[::ffff:127.0.0.1]"};
        Request r{"GET", ValidPath() + Query(Between(0, 2))};
        // One request in 8 is sent with no Host header at all.
        if (Pick(8) == 0)
            r.host.reset();
        else
            r.host = Of(kHosts);
        return r;
    }

    Request ValidPathOddValues() { return {"GET", ValidPath() + Query(Between(0, 4))}; }

    // Every draw comes from this one generator, so adding or reordering a call changes each later
    // request for the same seed.
    std::mt19937 rng_;
};

// A request as a line a person can read in a failure message.
std::string Shown(const Request& r) {
    std::string target;
    // Only the first 160 bytes are shown; control and non-ASCII bytes appear as \x followed by two
    // hex digits, so byte 10 shows as "\x0a".
    for (unsigned char c : r.target.substr(0, 160)) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            target += hex;
        } else {
            target += static_cast<char>(c);
        }
    }
    return r.method + " " + target + (r.target.size() > 160 ? "…" : "") +
           " Host: " + (r.host ? r.host->substr(0, 40) : "(none)") +
           (r.body.empty() ? "" : " with a body");
}

TEST(ToolServeFuzz, OddRequestsAreAnsweredWithoutAServerError) {
    testkit::TempDir dir;
    testkit::WriteDemoRoot(dir.path() / "north");
    servetest::Server server({(dir.path() / "north").string(), "--result", "Result=PASS"});
    // A fixed seed gives the same 2000 requests on every run, so a failure can be repeated.
    OddRequests odd(20240301);
    std::map<int, int> statuses;
    int failures = 0;
    for (int i = 1; i <= 2000; ++i) {
        const Request request = odd.Next();
        const Reply r = servetest::Send(server.port(), request);
        ++statuses[r.status];
        // Every answer, whatever its status, must carry these policy headers and set no cookie.
        const bool headers =
            r.Header("Content-Security-Policy").find("default-src 'none'") != std::string::npos &&
            r.Header("X-Content-Type-Options") == "nosniff" &&
            r.Header("Referrer-Policy") == "no-referrer" && r.Headers("Set-Cookie").empty();
        // A 1xx or any 5xx status counts as a failure, as does an answer missing those headers.
        if (r.status < 200 || r.status >= 500 || !headers) {
            ++failures;
            // Only the first 10 failures are printed, but every failure is counted for the check
            // after the loop.
            if (failures <= 10)
                ADD_FAILURE() << "request " << i << ": " << Shown(request) << "\n  answered "
                              << r.status << (headers ? "" : " without its headers") << ": "
                              << r.body.substr(0, 200);
        }
        // Every 250 requests the root page must still answer 200. ASSERT ends the test at the
        // first request the server no longer answers.
        if (i % 250 == 0) {
            ASSERT_EQ(servetest::Get(server.port(), "/").status, 200)
                << "the server stopped answering after request " << i << ": " << Shown(request);
        }
    }
    EXPECT_EQ(failures, 0);
    // The run reached every kind of answer, not only the first refusal.
    for (int status : {200, 400, 403, 404, 405, 414})
        EXPECT_GT(statuses[status], 0) << status;
    std::string counts;
    for (const auto& [status, n] : statuses)
        counts += std::to_string(status) + ": " + std::to_string(n) + "  ";
    std::printf("answers by status: %s\n", counts.c_str());

    const testkit::ToolResult stopped = server.Stop();
    EXPECT_EQ(stopped.signal, 0);
    // On failure only the last 4000 characters of the server's standard error are shown.
    EXPECT_EQ(stopped.exitCode, 0)
        << stopped.err.substr(stopped.err.size() > 4000 ? stopped.err.size() - 4000 : 0);
}

} // namespace
