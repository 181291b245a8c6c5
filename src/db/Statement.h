// The SQL the record sets accept, parsed into a Statement.
//
// The dialect is what the library's readers send:
//   SELECT [DISTINCT] * FROM name [WHERE name (= | <>) literal] [ORDER BY name [ASC | DESC]] [;]
// or a table name alone (a record set's default SQL). Keywords ignore letter case; names are
// bracketed ([Test Program]) or bare words; literals are 'text' (a doubled quote inside stands for
// one quote) or integers with an optional sign. Anything else is a syntax error whose description
// quotes the statement and says where parsing stopped.
#pragma once

#include <atsreport/CString.h>

#include <cstdint>
#include <string>

namespace db {

struct Literal {
    bool isText = false;
    std::string text;        // isText: the literal's characters, quotes undoubled
    std::int64_t number = 0; // otherwise: the integer
};

struct Statement {
    bool distinct = false;
    std::string table;
    bool hasWhere = false;
    std::string whereField;
    bool notEqual = false; // "<>" rather than "="
    Literal literal;
    bool hasOrder = false;
    std::string orderField;
    bool descending = false;
};

// Throws CDaoException (syntaxError) for anything outside the dialect.
Statement ParseStatement(const CString& sql);

} // namespace db
