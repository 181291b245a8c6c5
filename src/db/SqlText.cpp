#include "db/SqlText.h"

#include <string>

namespace db {

CString SqlQuote(std::string_view text) {
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '\'';
    for (char c : text) {
        literal += c;
        if (c == '\'')
            literal += '\'';
    }
    literal += '\'';
    return CString(literal);
}

} // namespace db
