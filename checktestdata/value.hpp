// The values of a checktestdata program: integers of any size, floats held exactly as rationals
// (every decimal the data or the program writes is one), and byte strings; their arithmetic and
// comparisons as the language defines them.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's signed long is the small integer");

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

// An integer is held as a machine word while it fits one (no allocation, no GMP call) and as a GMP
// integer only beyond: every integer that fits an int64 is small, so equal integers have one form.
struct value {
    std::variant<std::int64_t, mpz_class, mpq_class, std::string> v;

    bool is_int() const { return v.index() <= 1; }
    bool is_small() const { return v.index() == 0; }
    bool is_float() const { return v.index() == 2; }
    bool is_string() const { return v.index() == 3; }
    bool is_number() const { return !is_string(); }
    std::int64_t small() const { return std::get<0>(v); }
    const mpz_class& big() const { return std::get<1>(v); }
    const mpq_class& q() const { return std::get<2>(v); }
    const std::string& s() const { return std::get<3>(v); }
    // The integer as a GMP integer (a copy; for the paths beyond machine words).
    mpz_class z() const {
        if (is_small()) {
            mpz_class r;
            mpz_set_si(r.get_mpz_t(), small());
            return r;
        }
        return big();
    }
    void set_small(std::int64_t n) {
        if (is_small()) std::get<0>(v) = n;
        else v.emplace<0>(n);
    }
    // Sets the integer n, small when it fits.
    void set_int(const mpz_class& n) {
        if (n.fits_slong_p()) return set_small(n.get_si());
        if (v.index() == 1) mpz_set(std::get<1>(v).get_mpz_t(), n.get_mpz_t());
        else v.emplace<1>(n);
    }
    mpq_class& set_float() {
        if (!is_float()) v.emplace<2>();
        return std::get<2>(v);
    }
    std::string& set_string() {
        if (!is_string()) v.emplace<3>();
        return std::get<3>(v);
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
