#include "db/SqlText.h"

namespace db {

CString DoubleQuotes(const CString& text) {
    const std::string& in = text.str();
    if (in.find('\'') == std::string::npos)
        return text;
    std::string out;
    out.reserve(in.size() + 4);
    for (char c : in) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return CString(std::move(out));
}

} // namespace db
