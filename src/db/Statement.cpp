#include "db/Statement.h"

#include "db/CDaoException.h"
#include "db/Collation.h"

#include <cctype>
#include <limits>
#include <string_view>

namespace db {
namespace {

enum class Tok {
    End,
    Word,
    Name,
    Star,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Open,
    Close,
    Text,
    Integer,
    Semicolon
};

// Parentheses and NOTs nest the parser and the evaluator; a person's condition needs few.
constexpr int kMaxNesting = 64;

struct Token {
    Tok kind = Tok::End;
    std::string text;        // Word, Name, Text
    std::int64_t number = 0; // Integer
    std::size_t pos = 0;     // where it starts, for messages
};

class Parser {
public:
    explicit Parser(const CString& sql) : sql_(sql), s_(sql.view()) { Advance(); }

    Statement Parse();

private:
    [[noreturn]] void Fail(const std::string& what, std::size_t pos) const {
        throw CDaoException::SyntaxError(sql_, what + " at position " + std::to_string(pos + 1));
    }
    [[noreturn]] void Expected(const char* what) const {
        // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "'" + string.
        std::string message = std::string("expected ") + what + " but found ";
        if (tok_.kind == Tok::End) {
            message += "the end of the statement";
        } else {
            message += '\'';
            message += Lexeme();
            message += '\'';
        }
        Fail(message, tok_.pos);
    }
    std::string Lexeme() const { return std::string(s_.substr(tok_.pos, next_ - tok_.pos)); }

    bool IsKeyword(const char* word) const {
        return tok_.kind == Tok::Word && EqualNoCase(tok_.text, word);
    }
    void ExpectKeyword(const char* word) {
        if (!IsKeyword(word))
            Expected(word);
        Advance();
    }
    std::string ExpectName(const char* what);
    Literal ExpectLiteral();
    Condition ParseOr(int depth);
    Condition ParseAnd(int depth);
    Condition ParseNot(int depth);
    Condition ParsePredicate();
    void Advance();
    void LexBracketed();
    void LexText();
    void LexNumber();

    const CString& sql_;
    std::string_view s_;
    std::size_t next_ = 0; // where the next token starts
    Token tok_;
};

bool IsWordChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

bool IsReserved(std::string_view word) {
    for (const char* k : {"SELECT", "DISTINCT", "FROM", "WHERE", "ORDER", "BY", "ASC", "DESC",
                          "AND", "OR", "NOT", "LIKE", "IS", "NULL"})
        if (EqualNoCase(word, k))
            return true;
    return false;
}

void Parser::Advance() {
    while (next_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[next_])))
        ++next_;
    tok_ = Token{};
    tok_.pos = next_;
    if (next_ >= s_.size())
        return;
    char c = s_[next_];
    if (c == '[')
        return LexBracketed();
    if (c == '\'')
        return LexText();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+')
        return LexNumber();
    if (IsWordChar(c)) {
        std::size_t start = next_;
        while (next_ < s_.size() && IsWordChar(s_[next_]))
            ++next_;
        tok_.kind = Tok::Word;
        tok_.text = std::string(s_.substr(start, next_ - start));
        return;
    }
    if (c == '<' || c == '>') {
        const char after = next_ + 1 < s_.size() ? s_[next_ + 1] : '\0';
        if (c == '<' && after == '>')
            tok_.kind = Tok::NotEqual;
        else if (after == '=')
            tok_.kind = c == '<' ? Tok::LessEqual : Tok::GreaterEqual;
        else
            tok_.kind = c == '<' ? Tok::Less : Tok::Greater;
        next_ += tok_.kind == Tok::Less || tok_.kind == Tok::Greater ? 1 : 2;
        return;
    }
    switch (c) {
    case '*':
        tok_.kind = Tok::Star;
        break;
    case '=':
        tok_.kind = Tok::Equal;
        break;
    case ';':
        tok_.kind = Tok::Semicolon;
        break;
    case '(':
        tok_.kind = Tok::Open;
        break;
    case ')':
        tok_.kind = Tok::Close;
        break;
    default:
        Fail(std::string("unexpected character '") + c + "'", next_);
    }
    ++next_;
}

void Parser::LexBracketed() {
    std::size_t close = s_.find(']', next_ + 1);
    if (close == std::string_view::npos)
        Fail("a '[' is not closed", next_);
    if (close == next_ + 1)
        Fail("an empty name", next_);
    tok_.kind = Tok::Name;
    tok_.text = std::string(s_.substr(next_ + 1, close - next_ - 1));
    next_ = close + 1;
}

void Parser::LexText() {
    std::size_t i = next_ + 1;
    std::string text;
    for (;;) {
        if (i >= s_.size())
            Fail("a text literal is not closed", next_);
        if (s_[i] == '\'') {
            if (i + 1 < s_.size() && s_[i + 1] == '\'') {
                text += '\'';
                i += 2;
                continue;
            }
            break;
        }
        text += s_[i++];
    }
    tok_.kind = Tok::Text;
    tok_.text = std::move(text);
    next_ = i + 1;
}

void Parser::LexNumber() {
    std::size_t i = next_;
    bool negative = s_[i] == '-';
    if (s_[i] == '-' || s_[i] == '+')
        ++i;
    if (i >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i])))
        Fail("a sign without digits", next_);
    // Accumulate negatively so the most negative value fits.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i])); ++i) {
        int d = s_[i] - '0';
        if (value < (kMin + d) / 10)
            Fail("a number too large", next_);
        value = value * 10 - d;
    }
    if (i < s_.size() && (IsWordChar(s_[i]) || s_[i] == '.'))
        Fail("a malformed number (only whole numbers are accepted)", next_);
    if (!negative && value == kMin)
        Fail("a number too large", next_);
    tok_.kind = Tok::Integer;
    tok_.number = negative ? value : -value;
    next_ = i;
}

std::string Parser::ExpectName(const char* what) {
    if (tok_.kind == Tok::Name || (tok_.kind == Tok::Word && !IsReserved(tok_.text))) {
        std::string name = tok_.text;
        Advance();
        return name;
    }
    Expected(what);
}

Literal Parser::ExpectLiteral() {
    Literal lit;
    if (tok_.kind == Tok::Text) {
        lit.isText = true;
        lit.text = tok_.text;
    } else if (tok_.kind == Tok::Integer) {
        lit.number = tok_.number;
    } else {
        Expected("a 'text' or integer literal");
    }
    Advance();
    return lit;
}

Condition Parser::ParseOr(int depth) {
    Condition first = ParseAnd(depth);
    if (!IsKeyword("OR"))
        return first;
    Condition any;
    any.kind = Condition::Kind::Or;
    any.operands.push_back(std::move(first));
    while (IsKeyword("OR")) {
        Advance();
        any.operands.push_back(ParseAnd(depth));
    }
    return any;
}

Condition Parser::ParseAnd(int depth) {
    Condition first = ParseNot(depth);
    if (!IsKeyword("AND"))
        return first;
    Condition all;
    all.kind = Condition::Kind::And;
    all.operands.push_back(std::move(first));
    while (IsKeyword("AND")) {
        Advance();
        all.operands.push_back(ParseNot(depth));
    }
    return all;
}

Condition Parser::ParseNot(int depth) {
    if (depth >= kMaxNesting)
        Fail("a condition nested too deeply", tok_.pos);
    if (IsKeyword("NOT")) {
        Advance();
        Condition negation;
        negation.kind = Condition::Kind::Not;
        negation.operands.push_back(ParseNot(depth + 1));
        return negation;
    }
    if (tok_.kind == Tok::Open) {
        Advance();
        Condition inner = ParseOr(depth + 1);
        if (tok_.kind != Tok::Close)
            Expected("')'");
        Advance();
        return inner;
    }
    return ParsePredicate();
}

Condition Parser::ParsePredicate() {
    Condition c;
    c.field = ExpectName("a field name");
    if (IsKeyword("IS")) {
        Advance();
        c.kind = Condition::Kind::IsNull;
        if (IsKeyword("NOT")) {
            c.negated = true;
            Advance();
        }
        ExpectKeyword("NULL");
        return c;
    }
    if (IsKeyword("NOT") || IsKeyword("LIKE")) {
        c.kind = Condition::Kind::Like;
        c.negated = IsKeyword("NOT");
        if (c.negated) {
            Advance();
            if (!IsKeyword("LIKE"))
                Expected("LIKE");
        }
        Advance();
        if (tok_.kind != Tok::Text)
            Expected("a 'text' pattern");
        c.literal = ExpectLiteral();
        return c;
    }
    switch (tok_.kind) {
    case Tok::Equal:
        c.op = Condition::Op::Equal;
        break;
    case Tok::NotEqual:
        c.op = Condition::Op::NotEqual;
        break;
    case Tok::Less:
        c.op = Condition::Op::Less;
        break;
    case Tok::Greater:
        c.op = Condition::Op::Greater;
        break;
    case Tok::LessEqual:
        c.op = Condition::Op::LessEqual;
        break;
    case Tok::GreaterEqual:
        c.op = Condition::Op::GreaterEqual;
        break;
    default:
        Expected("a comparison (=, <>, <, >, <=, >=, LIKE or IS)");
    }
    Advance();
    c.literal = ExpectLiteral();
    return c;
}

Statement Parser::Parse() {
    Statement st;
    if (tok_.kind == Tok::End)
        Fail("the statement is empty", 0);
    if (!IsKeyword("SELECT")) {
        st.table = ExpectName("SELECT or a table name");
    } else {
        Advance();
        if (IsKeyword("DISTINCT")) {
            st.distinct = true;
            Advance();
        }
        if (tok_.kind != Tok::Star)
            Expected("'*' (only whole rows can be selected)");
        Advance();
        ExpectKeyword("FROM");
        st.table = ExpectName("a table name");
        if (IsKeyword("WHERE")) {
            Advance();
            st.hasWhere = true;
            st.where = ParseOr(0);
        }
        if (IsKeyword("ORDER")) {
            Advance();
            ExpectKeyword("BY");
            st.hasOrder = true;
            st.orderField = ExpectName("a field name");
            if (IsKeyword("ASC") || IsKeyword("DESC")) {
                st.descending = IsKeyword("DESC");
                Advance();
            }
        }
    }
    if (tok_.kind == Tok::Semicolon)
        Advance();
    if (tok_.kind != Tok::End)
        Expected("the end of the statement");
    return st;
}

} // namespace

Statement ParseStatement(const CString& sql) {
    return Parser(sql).Parse();
}

} // namespace db
