// Arithmetic and comparison of checktestdata values (see value.hpp).
#include "checktestdata/value.hpp"

#include <cstdint>
#include <cstring>

namespace ctd {

namespace {

// Results beyond this many bits are refused: GMP aborts the process when memory runs out.
constexpr unsigned long max_result_bits = 1UL << 28;

mpq_class as_float(const value& a) { return a.is_int() ? mpq_class(a.z()) : a.q(); }

void need_numbers(char op, const value& a, const value& b) {
    if (!a.is_number() || !b.is_number())
        throw eval_error(std::string("operator ") + op + " needs numbers, not " + type_name(a) + " and " + type_name(b));
}

std::size_t bits_of(const value& a) {
    if (a.is_small()) {
        const std::uint64_t m = a.small() < 0 ? 0 - static_cast<std::uint64_t>(a.small()) : static_cast<std::uint64_t>(a.small());
        return m == 0 ? 1 : static_cast<std::size_t>(64 - __builtin_clzll(m));
    }
    if (a.is_int()) return mpz_sizeinbase(a.big().get_mpz_t(), 2);
    return mpz_sizeinbase(a.q().get_num_mpz_t(), 2) + mpz_sizeinbase(a.q().get_den_mpz_t(), 2);
}

void power(const value& a, const value& b, value& out) {
    if (!b.is_int()) throw eval_error("exponent " + describe(b) + " is not an integer");
    if (!b.is_small() || b.small() < 0) throw eval_error("exponent " + describe(b) + " is negative or too large");
    const auto e = static_cast<unsigned long>(b.small());
    const std::size_t bits = bits_of(a);
    // |a| <= 1 stays small whatever the exponent; else the result has about bits*e bits.
    if (bits > 1 && e > 0 && (bits - 1) > max_result_bits / e) throw eval_error("result of ^ too large");
    if (a.is_small() && e <= 62 && bits * e <= 62) {  // |a^e| < 2^62: exact in a machine word
        std::int64_t r = 1;
        for (unsigned long k = 0; k < e; ++k) r *= a.small();
        out.set_small(r);
    } else if (a.is_int()) {
        mpz_class r;
        mpz_pow_ui(r.get_mpz_t(), a.z().get_mpz_t(), e);
        out.set_int(r);
    } else {
        mpq_class r;
        mpz_pow_ui(r.get_num_mpz_t(), a.q().get_num_mpz_t(), e);
        mpz_pow_ui(r.get_den_mpz_t(), a.q().get_den_mpz_t(), e);
        out.set_float() = r;
    }
}

std::string escaped(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += std::string("\\") + static_cast<char>(c);
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string cut(std::string s, std::size_t max) {
    if (s.size() > max) s = s.substr(0, max / 2) + "..." + s.substr(s.size() - max / 2) + " (" + std::to_string(s.size()) + " characters)";
    return s;
}

// out = x OP y on machine words; false when the result does not fit one (GMP then computes it).
bool small_arith(char op, std::int64_t x, std::int64_t y, value& out) {
    std::int64_t r;
    switch (op) {
        case '+': if (__builtin_add_overflow(x, y, &r)) return false; break;
        case '-': if (__builtin_sub_overflow(x, y, &r)) return false; break;
        case '*': if (__builtin_mul_overflow(x, y, &r)) return false; break;
        case '/':
            if (y == 0) throw eval_error("division by zero");
            if (x == INT64_MIN && y == -1) return false;
            r = x / y;  // truncates toward zero, as GMP's tdiv
            break;
        case '%':
            if (y == 0) throw eval_error("division by zero");
            r = y == -1 ? 0 : x % y;
            break;
        default: return false;
    }
    out.set_small(r);
    return true;
}

}  // namespace

const char* type_name(const value& a) { return a.is_int() ? "integer" : a.is_float() ? "float" : "string"; }

std::string describe(const value& a, std::size_t max) {
    if (a.is_small()) return std::to_string(a.small());
    if (a.is_int()) return cut(a.big().get_str(), max);
    if (a.is_string()) return cut(escaped(a.s()), max);
    if (a.q().get_den() == 1) return cut(a.q().get_num().get_str(), max);
    // A decimal fraction is shown exactly when short; else to 17 significant digits.
    mpz_class den = a.q().get_den();
    unsigned long twos = mpz_scan1(den.get_mpz_t(), 0);
    mpz_class rest = den >> twos;
    unsigned long fives = 0;
    while (rest % 5 == 0 && fives <= 40) rest /= 5, ++fives;
    const unsigned long digits = std::max(twos, fives);
    if (rest == 1 && digits <= 40) {
        mpz_class scaled;
        mpz_ui_pow_ui(scaled.get_mpz_t(), 10, digits);
        scaled = a.q().get_num() * scaled / den;
        std::string s = mpz_class(abs(scaled)).get_str();
        if (s.size() <= digits) s.insert(0, digits + 1 - s.size(), '0');
        s.insert(s.size() - digits, ".");
        return cut((sgn(scaled) < 0 ? "-" : "") + s, max);
    }
    mpf_class f(a.q(), 128);
    mp_exp_t exp = 0;
    std::string d = f.get_str(exp, 10, 17);
    const bool neg = !d.empty() && d[0] == '-';
    if (neg) d.erase(0, 1);
    std::string s = (neg ? "-" : "") + d.substr(0, 1) + (d.size() > 1 ? "." + d.substr(1) : "") + "e" + std::to_string(exp - 1);
    return cut(s, max);
}

void negate(const value& a, value& out) {
    if (a.is_small() && a.small() != INT64_MIN) out.set_small(-a.small());
    else if (a.is_int()) out.set_int(-a.z());
    else if (a.is_float()) out.set_float() = -a.q();
    else throw eval_error("unary - needs a number, not a string");
}

void arith(char op, const value& a, const value& b, value& out) {
    need_numbers(op, a, b);
    if (op == '^') return power(a, b, out);
    if (a.is_small() && b.is_small() && small_arith(op, a.small(), b.small(), out)) return;
    if (a.is_int() && b.is_int()) {
        const mpz_class xz = a.z(), yz = b.z();
        const mpz_srcptr x = xz.get_mpz_t(), y = yz.get_mpz_t();
        if ((op == '/' || op == '%') && mpz_sgn(y) == 0) throw eval_error("division by zero");
        if (op == '*' && (mpz_size(x) + mpz_size(y)) * GMP_NUMB_BITS > max_result_bits) throw eval_error("result of * too large");
        mpz_class r;
        switch (op) {
            case '+': mpz_add(r.get_mpz_t(), x, y); break;
            case '-': mpz_sub(r.get_mpz_t(), x, y); break;
            case '*': mpz_mul(r.get_mpz_t(), x, y); break;
            case '/': mpz_tdiv_q(r.get_mpz_t(), x, y); break;
            default: mpz_tdiv_r(r.get_mpz_t(), x, y); break;
        }
        out.set_int(r);
        return;
    }
    if (op == '%') throw eval_error("operator % needs integers, not " + std::string(type_name(a)) + " and " + type_name(b));
    if (bits_of(a) + bits_of(b) > max_result_bits) throw eval_error(std::string("result of ") + op + " too large");
    const mpq_class x = as_float(a), y = as_float(b);
    mpq_class r;
    switch (op) {
        case '+': r = x + y; break;
        case '-': r = x - y; break;
        case '*': r = x * y; break;
        default:
            if (sgn(y) == 0) throw eval_error("division by zero");
            r = x / y;
            break;
    }
    out.set_float().swap(r);
}

int compare(const value& a, const value& b) {
    if (a.is_string() || b.is_string()) {
        if (!a.is_string() || !b.is_string())
            throw eval_error(std::string("cannot compare ") + type_name(a) + " with " + type_name(b));
        const int c = a.s().compare(b.s());
        return (c > 0) - (c < 0);
    }
    if (a.is_small() && b.is_small()) return (a.small() > b.small()) - (a.small() < b.small());
    int c;
    // A big integer lies beyond every small one, on the side of its sign.
    if (a.is_small() && b.is_int()) c = -sgn(b.big());
    else if (a.is_int() && b.is_small()) c = sgn(a.big());
    else if (a.is_int() && b.is_int()) c = cmp(a.big(), b.big());
    else if (a.is_small()) c = -mpq_cmp_si(b.q().get_mpq_t(), a.small(), 1);
    else if (b.is_small()) c = mpq_cmp_si(a.q().get_mpq_t(), b.small(), 1);
    else if (a.is_int()) c = -mpq_cmp_z(b.q().get_mpq_t(), a.big().get_mpz_t());
    else if (b.is_int()) c = mpq_cmp_z(a.q().get_mpq_t(), b.big().get_mpz_t());
    else c = cmp(a.q(), b.q());
    return (c > 0) - (c < 0);
}

std::uint32_t to_count(const value& a, const char* what) {
    if (a.is_small() && a.small() >= 0 && a.small() <= 0xffffffffL) return static_cast<std::uint32_t>(a.small());
    mpz_class n;
    if (a.is_int()) n = a.z();
    else if (a.is_float() && a.q().get_den() == 1) n = a.q().get_num();
    else throw eval_error(std::string(what) + " " + describe(a) + " is not an integer");
    if (sgn(n) < 0 || n > 0xffffffffUL) throw eval_error(std::string(what) + " " + describe(a) + " is not in [0, 4294967295]");
    return static_cast<std::uint32_t>(n.get_ui());
}

void append_key(const value& a, std::string& out) {
    if (a.is_small()) {
        const long n = a.small();
        out += 'i';
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        return;
    }
    const mpz_class* integral = a.is_int() ? &a.big() : a.is_float() && a.q().get_den() == 1 ? &a.q().get_num() : nullptr;
    if (integral && integral->fits_slong_p()) {
        const long n = integral->get_si();
        out += 'i';
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        return;
    }
    std::string body = integral ? integral->get_str(16) : a.is_float() ? a.q().get_str(16) : a.s();
    out += integral ? 'I' : a.is_float() ? 'f' : 's';
    const std::uint64_t len = body.size();
    out.append(reinterpret_cast<const char*>(&len), sizeof len);
    out += body;
}

}  // namespace ctd
