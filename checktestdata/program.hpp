// A checktestdata program as a tree: expressions, tests and commands, each with its place in the
// program's text, and the parser that builds it. Variables are numbered at parse time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "checktestdata/value.hpp"

namespace ctd {

struct place {
    int line = 1, column = 1;
};

struct expr;
using expr_ptr = std::unique_ptr<expr>;

// A variable, or an element of an array variable.
struct lvalue {
    int var = -1;
    std::vector<expr_ptr> index;
    place at;
};

struct expr {
    enum kind_t { constant, variable, negate, binary, strlen_of } kind;
    char op = 0;  // binary: one of "+-*/%^"
    value constant_value;
    lvalue target;  // variable
    expr_ptr a, b;
    place at;
    mutable value scratch;  // where this node's result is written: evaluation allocates nothing steady
};

struct test;
using test_ptr = std::unique_ptr<test>;

struct test {
    enum kind_t { not_, and_, or_, compare, match, iseof, unique, inarray } kind;
    std::string op;  // compare: "<", ">", "<=", ">=", "==", "!="
    test_ptr a, b;
    expr_ptr x, y;
    std::vector<int> vars;  // unique: its arrays; inarray: [the array]
    place at;
};

struct command;
using command_ptr = std::unique_ptr<command>;
using block = std::vector<command_ptr>;

struct command {
    enum kind_t { space, newline, eof, int_, float_, floatp, string_, regex_, assert_, set, unset, rep, repi, while_, whilei, if_ } kind;
    std::string name;  // the keyword, for messages
    place at;
    std::vector<expr_ptr> args;  // INT/FLOAT/FLOATP bounds and decimals, STRING/REGEX value, REP count
    std::vector<lvalue> targets;  // INT/FLOAT/FLOATP/REGEX destination, SET's left sides, REPI/WHILEI counter
    std::vector<expr_ptr> values;  // SET's right sides
    std::vector<int> vars;  // UNSET
    int notation = 0;  // FLOAT/FLOATP: 0 any, 1 FIXED, 2 SCIENTIFIC
    test_ptr cond;
    command_ptr separator;
    block body, otherwise;  // otherwise: IF's ELSE part
    int regex_cache = -1;  // REGEX with a constant pattern: its compiled form's slot
};

struct program {
    block commands;  // an EOF is appended
    std::vector<std::string> variables;  // names by number
    std::vector<std::string> constant_patterns;  // by regex_cache slot
};

// Throws program_error naming the line and column of the first error.
program parse(const std::string& text);

}  // namespace ctd
