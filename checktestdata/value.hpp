// The values of a checktestdata program: integers of any size, floats held exactly as rationals
// (every decimal the data or the program writes is one), and byte strings; their arithmetic and
// comparisons as the language defines them.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace ctd {

// An error of the program itself (syntax, types, an impossible operation): not the data's fault.
struct program_error : std::runtime_error {
    int line, column;
    program_error(int l, int c, const std::string& what) : std::runtime_error(what), line(l), column(c) {}
};

// The same without a place yet; the command that evaluates turns it into a program_error.
struct eval_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct value {
    std::variant<mpz_class, mpq_class, std::string> v;

    bool is_int() const { return v.index() == 0; }
    bool is_float() const { return v.index() == 1; }
    bool is_string() const { return v.index() == 2; }
    bool is_number() const { return !is_string(); }
    const mpz_class& z() const { return std::get<0>(v); }
    const mpq_class& q() const { return std::get<1>(v); }
    const std::string& s() const { return std::get<2>(v); }
    mpz_class& set_int() {
        if (!is_int()) v.emplace<0>();
        return std::get<0>(v);
    }
    mpq_class& set_float() {
        if (!is_float()) v.emplace<1>();
        return std::get<1>(v);
    }
    std::string& set_string() {
        if (!is_string()) v.emplace<2>();
        return std::get<2>(v);
    }
};

const char* type_name(const value& a);

// Text of a value for messages: numbers in decimal (floats to 17 significant digits), strings
// quoted with escapes; cut to about `max` characters.
std::string describe(const value& a, std::size_t max = 60);

// out = a OP b for OP in "+-*/%^" (out may be an operand); throws eval_error on a type error, a division by zero, a bad
// exponent or a result too large to hold.
void arith(char op, const value& a, const value& b, value& out);
void negate(const value& a, value& out);

// <0, 0, >0; numbers compare by value (an integer is cast to a float), strings by bytes.
int compare(const value& a, const value& b);

// The value as an unsigned 32-bit count (an integer, or a float of integral value).
std::uint32_t to_count(const value& a, const char* what);

// A canonical byte key of a value: equal numbers (2 and 2.0) give equal keys, strings never
// collide with numbers. Appended to `out`.
void append_key(const value& a, std::string& out);

}  // namespace ctd
