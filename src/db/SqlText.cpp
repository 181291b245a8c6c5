#include "db/SqlText.h"

#include <string>

namespace db {

CString SqlQuote(std::string_view text) {
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '\'';
    text = text.substr(0, text.find('\0'));
    for (char c : text) {
        literal += c;
        if (c == '\'')
            literal += '\'';
    }
    literal += '\'';
    return CString(literal);
}

} // namespace db
