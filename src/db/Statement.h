// The SQL the record sets accept, parsed into a Statement.
//
// The dialect:
//   SELECT [DISTINCT] * FROM name [WHERE condition] [ORDER BY name [ASC | DESC]] [;]
// or a table name alone (a record set's default SQL). A condition is
//   name (= | <> | < | > | <= | >=) literal,  name [NOT] LIKE 'pattern',  name IS [NOT] NULL,
// joined by NOT, AND, OR (binding in that order) and parentheses. The library's own statements
// use only name = literal and name <> literal; the rest is for people asking through the tool.
// Keywords ignore letter case; names are bracketed ([Test Program]) or bare words; literals are
// 'text' (a doubled quote inside stands for one quote) or integers with an optional sign.
// Anything else is a syntax error whose description quotes the statement and says where parsing
// stopped.
#pragma once

#include <atsreport/CString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace db {

struct Literal {
    bool isText = false;
    std::string text;        // isText: the literal's characters, quotes undoubled
    std::int64_t number = 0; // otherwise: the integer
};

// A WHERE condition. And and Or hold every operand of a chain (a AND b AND c is one node), so
// a long chain nests no deeper than a short one.
struct Condition {
    enum class Kind { And, Or, Not, Compare, Like, IsNull };
    enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
    Kind kind = Kind::Compare;
    std::vector<Condition> operands; // And, Or: two or more; Not: one
    std::string field;               // Compare, Like, IsNull
    Op op = Op::Equal;               // Compare
    Literal literal;                 // Compare; Like: the pattern (text)
    bool negated = false;            // NOT LIKE, IS NOT NULL
    int column = -1;                 // the field's column, found by the query that runs it
};

struct Statement {
    bool distinct = false;
    std::string table;
    bool hasWhere = false;
    Condition where;
    bool hasOrder = false;
    std::string orderField;
    bool descending = false;
};

// Throws CDaoException (syntaxError) for anything outside the dialect.
Statement ParseStatement(const CString& sql);

} // namespace db
