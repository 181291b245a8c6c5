#include "present/Html.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <iterator>

namespace atsreport::present {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

void AppendEncoded(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

} // namespace

namespace {

const char* Entity(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

// Most texts are ASCII without a character to escape: they are copied in runs, and only text
// with other bytes is first made valid UTF-8.
template <typename Out> Out EscapeInto(Out out, std::string_view text) {
    std::string valid;
    if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
        valid = platform::ValidUtf8(text);
        text = valid;
    }
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char* entity = Entity(text[i])) {
            out = std::copy(text.begin() + run, text.begin() + i, out);
            out = std::copy(entity, entity + std::char_traits<char>::length(entity), out);
            run = i + 1;
        }
    }
    return std::copy(text.begin() + run, text.end(), out);
}

} // namespace

std::string detail::Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    EscapeInto(std::back_inserter(out), text);
    return out;
}

fmt::appender detail::EscapeTo(fmt::appender out, std::string_view text) {
    return EscapeInto(out, text);
}

Html Text(std::string_view text) {
    return detail::HtmlAccess::Trusted(detail::Escaped(text));
}

std::string PercentEncode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (Unreserved(c))
            out += static_cast<char>(c);
        else
            AppendEncoded(out, c);
    }
    return out;
}

Url& Url::Query(std::string_view query) {
    // Names, values and their separators stay; anything that could end the query ('#') or the
    // URL (a space, a quote) is encoded.
    for (unsigned char c : query) {
        if (Unreserved(c) || c == '=' || c == '&' || c == '%' || c == '+')
            text_ += static_cast<char>(c);
        else
            AppendEncoded(text_, c);
    }
    return *this;
}

Html::Html(const Url& url) : text_(detail::Escaped(url.Text())) {}

} // namespace atsreport::present
