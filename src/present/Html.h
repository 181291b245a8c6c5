// Markup as a type. Text becomes Html only escaped; markup goes in raw only as a string literal of
// our own source (Markup, Format's pattern) or as Html made from those, so no page can forget to
// escape what a station's files say and no runtime text can be passed off as markup.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace atsreport::present {

// A string literal of our own markup. Its constructor runs at compile time, so only a literal
// (or a constant array) can make one; a std::string or a runtime pointer cannot.
class Markup {
public:
    template <std::size_t N> consteval Markup(const char (&literal)[N]) : text_(literal, N - 1) {}
    constexpr std::string_view Text() const { return text_; }

private:
    std::string_view text_;
};

// Every byte but A-Z a-z 0-9 - _ . ~ as %XX: a name from the files as one component or value of
// a URL, whatever bytes it holds.
std::string PercentEncode(std::string_view text);

// A link target: our own path pieces and names percent-encoded. It enters a page escaped.
class Url {
public:
    Url() = default;
    Url(Markup path) : text_(path.Text()) {}
    Url& operator+=(Markup piece) {
        text_ += piece.Text();
        return *this;
    }
    Url& operator+=(const Url& more) {
        text_ += more.text_;
        return *this;
    }
    // One path component or query value, whatever bytes it holds.
    Url& Component(std::string_view name) {
        text_ += PercentEncode(name);
        return *this;
    }
    // A query string made of names and percent-encoded values ("a=1&b=%20"), as a request
    // carried it; it cannot leave the query it is appended to.
    Url& Query(std::string_view query);
    bool Empty() const { return text_.empty(); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class Html;
namespace detail {
struct HtmlAccess;
}

// Text made safe in element content and in quoted attribute values alike (both quotes are
// escaped), invalid UTF-8 replaced.
Html Text(std::string_view text);

class Html {
public:
    Html() = default;
    Html(Markup markup) : text_(markup.Text()) {}
    Html(const Url& url); // escaped, for an href

    Html& operator+=(const Html& more) {
        text_ += more.text_;
        return *this;
    }
    Html& operator+=(Markup more) {
        text_ += more.Text();
        return *this;
    }
    bool Empty() const { return text_.empty(); }
    std::string_view View() const { return text_; }
    // The finished page, as bytes to send or write.
    std::string Str() && { return std::move(text_); }
    std::string Str() const& { return text_; }

private:
    friend struct detail::HtmlAccess;
    std::string text_;
};

inline Html operator+(Html a, const Html& b) {
    a += b;
    return a;
}
inline Html operator+(Html a, Markup b) {
    a += b;
    return a;
}
inline Html operator+(Markup a, const Html& b) {
    Html h(a);
    h += b;
    return h;
}

namespace detail {

// For Text and Format alone: what they hand over is escaped or built from literals.
struct HtmlAccess {
    static Html Trusted(std::string text) {
        Html h;
        h.text_ = std::move(text);
        return h;
    }
    static std::string_view Raw(const Html& h) { return h.text_; }
};

std::string Escaped(std::string_view text);

// Text as a Format argument: escaped straight into the page being formatted.
struct EscapedText {
    std::string_view text;
};
fmt::appender EscapeTo(fmt::appender out, std::string_view text);

template <typename T>
inline constexpr bool kIsNumber =
    std::is_arithmetic_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>;

template <typename T>
inline constexpr bool kIsMarkup =
    std::is_same_v<std::remove_cvref_t<T>, Html> || std::is_same_v<std::remove_cvref_t<T>, Markup>;

// How an argument of Format stands in its pattern: numbers as numbers (their format specs
// apply), markup as it is, everything else as text, which takes no format spec.
template <typename T>
using FormatArg =
    std::conditional_t<kIsNumber<std::remove_cvref_t<T>>, std::remove_cvref_t<T>,
                       std::conditional_t<kIsMarkup<T>, std::string_view, EscapedText>>;

inline std::string_view Pass(const Html& h) {
    return HtmlAccess::Raw(h);
}
// Exactly a Markup: a literal argument is text, not markup.
template <typename M>
requires std::is_same_v<M, Markup> std::string_view Pass(const M& m) {
    return m.Text();
}
inline EscapedText Pass(const Url& u) {
    return {u.Text()};
}
inline EscapedText Pass(std::string_view text) {
    return {text};
}
template <typename T>
requires kIsNumber<T> T Pass(T number) {
    return number;
}

} // namespace detail

// A Format pattern: a string literal, checked at compile time against the arguments given.
template <typename... T> class Pattern {
public:
    template <std::size_t N> consteval Pattern(const char (&literal)[N]) : text_(literal, N - 1) {
        (void)fmt::format_string<detail::FormatArg<T>...>(text_);
    }
    constexpr std::string_view Text() const { return text_; }

private:
    std::string_view text_;
};

// The pattern's markup with each {} replaced: Html and Markup as they are, a Url or any text
// escaped, a number formatted by its spec ("{:.1f}").
template <typename... T>
Html Format(Pattern<std::type_identity_t<T>...> pattern, const T&... args) {
    return detail::HtmlAccess::Trusted(
        fmt::format(fmt::runtime(pattern.Text()), detail::Pass(args)...));
}

} // namespace atsreport::present

template <> struct fmt::formatter<atsreport::present::detail::EscapedText> {
    constexpr auto parse(format_parse_context& ctx) {
        if (ctx.begin() != ctx.end() && *ctx.begin() != '}')
            throw format_error("text takes no format spec");
        return ctx.begin();
    }
    auto format(const atsreport::present::detail::EscapedText& t, format_context& ctx) const {
        return atsreport::present::detail::EscapeTo(ctx.out(), t.text);
    }
};
