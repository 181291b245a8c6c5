#include "present/Html.h"

#include "platform/Utf8.h"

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

std::string detail::Escaped(std::string_view text) {
    const std::string valid = platform::ValidUtf8(text);
    std::string out;
    out.reserve(valid.size());
    for (char c : valid) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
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

Html Number(double v, int significant) {
    if (v == 0)
        return Markup("0"); // not "-0"
    return Format("{:.{}g}", v, significant);
}

} // namespace atsreport::present
