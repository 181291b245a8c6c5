// Compiled once per MISUSE by tests/CMakeLists.txt: 0 is a proper use and must compile, every
// other case must be refused by the compiler, since each would let runtime text into a page raw
// or break a pattern only a run would find.
#include "present/Html.h"

#include <string>

namespace pr = atsreport::present;

#if MISUSE == 0
pr::Html Use(const std::string& text) {
    return pr::Format("<b>{:.1f}</b>{}", 1.5, text) + pr::Markup("<br>") + pr::Text(text);
}
#elif MISUSE == 1
pr::Html Use(const std::string& text) {
    return pr::Markup(text.c_str()); // runtime text as markup
}
#elif MISUSE == 2
pr::Html Use() {
    char bytes[4] = "<b>";
    return pr::Markup(bytes); // a runtime array as markup
}
#elif MISUSE == 3
pr::Html Use(const std::string& pattern) {
    return pr::Format(pattern, 1); // a runtime pattern
}
#elif MISUSE == 4
pr::Html Use() {
    return pr::Format("<b>{}</b>{}", 1); // an argument short
}
#elif MISUSE == 5
pr::Html Use(const std::string& text) {
    return pr::Format("<b>{:.1f}</b>", text); // a number's format on text
}
#elif MISUSE == 6
pr::Html Use(const std::string& text) {
    pr::Html html;
    html += text; // text appended unescaped
    return html;
}
#endif
