// The execution of a checktestdata program: commands consume the data from a cursor, expressions
// are evaluated into their nodes' scratch values, variables live in numbered slots (arrays as hash
// maps keyed by the canonical bytes of their indices).
#include "checktestdata/interpreter.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace ctd {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Data exponents beyond this are refused rather than expanded (10^E has E digits).
constexpr long max_exponent = 10000000;

std::string show_char(std::string_view d, std::size_t at) {
    if (at >= d.size()) return "end of data";
    const unsigned char c = static_cast<unsigned char>(d[at]);
    if (c == '\n') return "a newline";
    if (c == ' ') return "a space";
    if (c == '\t') return "a tab";
    if (c == '\r') return "a carriage return";
    if (c < 0x20 || c >= 0x7f) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "byte 0x%02x", c);
        return buf;
    }
    return std::string("'") + static_cast<char>(c) + "'";
}

// The decimal digits d[from, to) (no sign) as an integer, negated when `negative`.
void integer_to(std::string_view d, std::size_t from, std::size_t to, bool negative, value& out, std::string& buf) {
    while (from + 1 < to && d[from] == '0') ++from;
    // Up to 18 digits the value is at most 10^18 - 1, below 2^63, so the loop cannot overflow and
    // no big integer is built. Leading zeros are already dropped and do not count towards the 18.
    if (to - from <= 18) {
        std::int64_t v = 0;
        for (std::size_t i = from; i < to; ++i) v = v * 10 + (d[i] - '0');
        return out.set_small(negative ? -v : v);
    }
    buf.assign(negative ? "-" : "");
    buf.append(d.substr(from, to - from));
    out.set_int(mpz_class(buf, 10));
}

// The decimal digits d[from, to) (no sign) into z.
void digits_to(std::string_view d, std::size_t from, std::size_t to, mpz_class& z, std::string& buf) {
    while (from + 1 < to && d[from] == '0') ++from;
    if (to - from <= 18) {
        std::uint64_t v = 0;
        for (std::size_t i = from; i < to; ++i) v = v * 10 + static_cast<std::uint64_t>(d[i] - '0');
        mpz_set_ui(z.get_mpz_t(), v);
        return;
    }
    buf.assign(d.substr(from, to - from));
    mpz_set_str(z.get_mpz_t(), buf.c_str(), 10);
}

}  // namespace

interpreter::interpreter(const program& p, options o) : p_(p), opt_(o), vars_(p.variables.size()) {
    constant_regexes_.resize(p.constant_patterns.size());
}

// `data` must outlive the call, since only a view of it is kept. A mismatch unwinds as `failed`
// from any depth of nested blocks and becomes a false return with `why` filled. A program_error
// from error() is not caught here: it concerns the program, not the data. Left-over data is not
// checked here; that takes an eof command.
bool interpreter::run(std::string_view data, mismatch& why) {
    d_ = data;
    pos_ = 0;
    for (auto& v : vars_) v = variable{};
    try {
        exec(p_.commands);
    } catch (const failed&) {
        why = why_;
        return false;
    }
    return true;
}

// Does not return, and callers rely on that: read_number looks at d_[int_from] right after its
// test for a digit.
void interpreter::fail(const command& c, const std::string& reason, std::size_t at) {
    why_ = {at, c.at, c.name, reason};
    throw failed{};
}

void interpreter::error(place at, const std::string& what) { throw program_error(at.line, at.column, what); }

void interpreter::exec(const block& b) {
    for (const auto& c : b) exec(*c);
}

// Commands that read data move pos_ past a token only after their checks have passed. An
// eval_error carries only text, so the catch turns it into a program_error with this command's
// name and place.
void interpreter::exec(const command& c) {
    try {
        switch (c.kind) {
            case command::space: return whitespace(c, ' ');
            case command::newline: return whitespace(c, '\n');
            case command::eof:
                if (opt_.whitespace_ok)
                    while (pos_ < d_.size() && is_blank(d_[pos_])) ++pos_;
                if (pos_ != d_.size()) fail(c, "expected end of data, found " + show_char(d_, pos_));
                return;
            case command::int_: case command::float_: case command::floatp: return read_number(c);
            case command::string_: {
                const value& s = eval(*c.args[0]);
                if (!s.is_string()) throw eval_error(std::string("STRING needs a string, not ") + type_name(s));
                const std::string_view want = s.s();
                // k counts matching characters, so a failure points at the first difference: "abc"
                // wanted on data "abd" stops at k = 2 and reports 'd'. An empty string matches
                // without moving.
                std::size_t k = 0;
                while (k < want.size() && pos_ + k < d_.size() && d_[pos_ + k] == want[k]) ++k;
                if (k < want.size()) fail(c, "expected " + describe(s) + ", found " + show_char(d_, pos_ + k), pos_ + k);
                pos_ += k;
                return;
            }
            case command::regex_: {
                const value& s = eval(*c.args[0]);
                if (!s.is_string()) throw eval_error(std::string("REGEX needs a string, not ") + type_name(s));
                const auto len = compiled(c, s.s()).longest_prefix(d_.substr(pos_));
                if (!len) fail(c, "no match for the regular expression " + describe(s) + " at " + show_char(d_, pos_));
                if (!c.targets.empty()) {
                    value got;
                    got.set_string().assign(d_.substr(pos_, *len));
                    assign(c.targets[0], got);
                }
                pos_ += *len;
                return;
            }
            case command::assert_:
                if (!holds(*c.cond)) fail(c, "assertion failed");
                return;
            case command::set:
                // Targets are set one after another, so a later value sees the earlier ones:
                // setting a to 2 and then b to a gives b = 2. When the integer shortcut gives up
                // it has changed no variable, and the general path evaluates the expression anew
                // and raises its errors.
                for (std::size_t k = 0; k < c.targets.size(); ++k) {
                    std::int64_t n;
                    if (c.targets[k].index.empty() && (small_leaf(*c.values[k], n) || eval_small(*c.values[k], n))) {
                        variable& v = vars_[static_cast<std::size_t>(c.targets[k].var)];
                        v.scalar.set_small(n);
                        v.has_scalar = true;
                    } else {
                        assign(c.targets[k], eval(*c.values[k]));
                    }
                }
                return;
            case command::unset:
                for (int v : c.vars) vars_[static_cast<std::size_t>(v)] = variable{};
                return;
            case command::if_:
                if (holds(*c.cond)) exec(c.body);
                else exec(c.otherwise);
                return;
            default: return loop(c);
        }
    } catch (const eval_error& e) {
        error(c.at, c.name + ": " + e.what());
    }
}

// With whitespace_ok a run of mixed blanks satisfies the command, and so does a blank just before
// pos_. The second case lets consecutive space and newline commands share one run: the first takes
// it whole, the second finds a blank behind it. At position 0 nothing is behind, so a blank must
// follow.
void interpreter::whitespace(const command& c, char want) {
    if (opt_.whitespace_ok) {
        if (pos_ < d_.size() && is_blank(d_[pos_])) {
            while (pos_ < d_.size() && is_blank(d_[pos_])) ++pos_;
        } else if (pos_ == 0 || !is_blank(d_[pos_ - 1])) {
            fail(c, "expected white space, found " + show_char(d_, pos_));
        }
        return;
    }
    if (pos_ < d_.size() && d_[pos_] == want) {
        ++pos_;
        return;
    }
    fail(c, std::string(want == ' ' ? "expected a space" : "expected a newline") + ", found " + show_char(d_, pos_));
}

// Scans ahead with j and builds the value in number_; pos_ moves only after syntax and bounds have
// passed, and the target is assigned last.
void interpreter::read_number(const command& c) {
    const bool integer = c.kind == command::int_;
    const std::size_t start = pos_;
    std::size_t j = pos_;
    const bool negative = j < d_.size() && d_[j] == '-';
    if (negative) ++j;
    const std::size_t int_from = j;
    while (j < d_.size() && is_digit(d_[j])) ++j;
    const std::size_t int_to = j;
    const char* what = integer ? "an integer" : "a float";
    if (int_to == int_from) fail(c, std::string("expected ") + what + ", found " + show_char(d_, j), j);
    std::string buf;
    if (integer) {
        // The length test keeps a plain 0 valid while 007 and -05 fail.
        if (d_[int_from] == '0' && int_to - int_from > 1) fail(c, "integer with a leading zero", int_from);
        if (negative && int_to - int_from == 1 && d_[int_from] == '0') fail(c, "-0 is not an integer", start);
        integer_to(d_, int_from, int_to, negative, number_, buf);
    } else {
        std::size_t frac_from = j, frac_to = j;
        // The point is taken only when a digit follows, so "1." reads as 1 and leaves the point
        // for the next command.
        if (j + 1 < d_.size() && d_[j] == '.' && is_digit(d_[j + 1])) {
            frac_from = ++j;
            while (j < d_.size() && is_digit(d_[j])) ++j;
            frac_to = j;
        }
        bool scientific = false;
        long exponent = 0;
        if (j < d_.size() && (d_[j] == 'e' || d_[j] == 'E')) {
            // k looks ahead and j follows only when a digit is found: on "1e+x" the number ends
            // after the 1 and "e+x" stays unread.
            std::size_t k = j + 1;
            const bool neg_exp = k < d_.size() && d_[k] == '-';
            if (k < d_.size() && (d_[k] == '+' || d_[k] == '-')) ++k;
            if (k < d_.size() && is_digit(d_[k])) {
                scientific = true;
                // Clamping at ten times max_exponent keeps a long exponent from overflowing, while
                // all its digits are still consumed.
                for (; k < d_.size() && is_digit(d_[k]); ++k) exponent = std::min(exponent * 10 + (d_[k] - '0'), 10 * max_exponent);
                if (neg_exp) exponent = -exponent;
                j = k;
            }
        }
        if (c.notation == 1 && scientific) fail(c, "float in scientific notation where fixed notation is required", start);
        if (c.notation == 2 && !scientific) fail(c, "float in fixed notation where scientific notation is required", start);
        if (c.kind == command::floatp) {
            const value& lo = eval(*c.args[2]);
            const value& hi = eval(*c.args[3]);
            const std::uint32_t min_dec = to_count(lo, "FLOATP's minimum number of decimals");
            const std::uint32_t max_dec = to_count(hi, "FLOATP's maximum number of decimals");
            const std::size_t decimals = frac_to - frac_from;
            if (decimals < min_dec || decimals > max_dec)
                fail(c, "float with " + std::to_string(decimals) + " decimals, not in [" + std::to_string(min_dec) + ", " +
                            std::to_string(max_dec) + "]", start);
            if (scientific && (int_to - int_from != 1 || d_[int_from] == '0'))
                fail(c, "float in scientific notation without exactly one nonzero digit before the decimal point", start);
        }
        // The mantissa's digits as one integer, scaled by 10^(exponent - decimals): exact.
        buf.assign(d_.substr(int_from, int_to - int_from));
        buf.append(d_.substr(frac_from, frac_to - frac_from));
        mpq_class& q = number_.set_float();
        std::string scratch;
        digits_to(buf, 0, buf.size(), q.get_num(), scratch);
        // For -12.50e1 the digits are 1250 and the scale is 1 - 2 = -1, so the value is 1250/10 =
        // 125, negated at the end to -125.
        const long scale = exponent - static_cast<long>(frac_to - frac_from);
        // Zero skips the exponent limit: 0e999999999 is just 0, with no power of ten to build.
        if (sgn(q.get_num()) == 0) {
            q.get_den() = 1;
        } else {
            if (scale > max_exponent || scale < -max_exponent)
                fail(c, "float exponent beyond +-" + std::to_string(max_exponent) + " is not supported", start);
            mpz_class p;
            mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(scale < 0 ? -scale : scale));
            if (scale >= 0) {
                q.get_num() *= p;
                q.get_den() = 1;
            } else {
                q.get_den() = p;
                // The power of ten can share factors with the numerator, as in 1250/10, and GMP's
                // rational functions expect lowest terms. The denominator 1 of the other branch
                // needs no reduction.
                q.canonicalize();
            }
        }
        if (negative) mpq_neg(q.get_mpq_t(), q.get_mpq_t());
    }
    const value& lo = eval(*c.args[0]);
    const value& hi = eval(*c.args[1]);
    if (!lo.is_number() || !hi.is_number()) throw eval_error("bounds must be numbers");
    if (compare(number_, lo) < 0) fail(c, std::string(integer ? "integer " : "float ") + describe(number_) + " below the minimum " + describe(lo), start);
    if (compare(number_, hi) > 0) fail(c, std::string(integer ? "integer " : "float ") + describe(number_) + " above the maximum " + describe(hi), start);
    pos_ = j;
    if (!c.targets.empty()) assign(c.targets[0], number_);
}

// Runs counted and conditional loops, with or without a counter variable. A count is evaluated
// once, before the first iteration; a condition before each. k is kept apart from the variable, so
// a body that assigns the counter does not change how often a counted loop runs.
void interpreter::loop(const command& c) {
    const bool counted = c.kind == command::rep || c.kind == command::repi;
    const bool indexed = c.kind == command::repi || c.kind == command::whilei;
    value i;
    std::int64_t k = 0;
    const std::uint32_t count = counted ? to_count(eval(*c.args[0]), "REP count") : 0;
    // The counter holds the iteration's number from before its test (WHILEI(i, i < 3) runs 3 times).
    for (;; ++k) {
        // Set before the exit test, so after a counted loop of 3 the variable holds 3, not 2.
        i.set_small(k);
        if (indexed) assign(c.targets[0], i);
        if (counted ? k >= count : !holds(*c.cond)) break;
        // Placed after the exit test, so three iterations run the separator twice and none follows
        // the last.
        if (k > 0 && c.separator) exec(*c.separator);
        exec(c.body);
    }
}

// Returns a reference, not a copy: to the constant, to the variable's storage, or to the node's
// scratch value, which the next evaluation of that node overwrites. Scratch sits in the program's
// tree, so interpreters sharing a program must not run at the same time.
const value& interpreter::eval(const expr& e) {
    switch (e.kind) {
        case expr::constant: return e.constant_value;
        case expr::variable: return load(e.target, e.at);
        case expr::negate: negate(eval(*e.a), e.scratch); return e.scratch;
        case expr::strlen_of: {
            const value& s = eval(*e.a);
            if (!s.is_string()) throw eval_error(std::string("STRLEN needs a string, not ") + type_name(s));
            e.scratch.set_small(static_cast<std::int64_t>(s.s().size()));
            return e.scratch;
        }
        case expr::binary: {
            const value& a = eval(*e.a);
            const value& b = eval(*e.b);
            arith(e.op, a, b, e.scratch);
            return e.scratch;
        }
    }
    return e.constant_value;
}

// Accepts a subset of what eval_small accepts, without recursion; callers try it first and fall
// back on eval_small.
bool interpreter::small_leaf(const expr& e, std::int64_t& out) const {
    const value* x;
    if (e.kind == expr::constant) x = &e.constant_value;
    else if (e.kind == expr::variable && e.target.index.empty()) {
        const variable& v = vars_[static_cast<std::size_t>(e.target.var)];
        if (!v.has_scalar) return false;
        x = &v.scalar;
    } else return false;
    if (!x->is_small()) return false;
    out = x->small();
    return true;
}

// Evaluates in 64-bit integers alone, or returns false when it cannot: a value that is not small,
// an unset variable, a division by zero, an overflow. It changes no variable and reports nothing,
// so the caller can start over with eval(). After false, `out` may hold a partial result and must
// not be used.
bool interpreter::eval_small(const expr& e, std::int64_t& out) {
    switch (e.kind) {
        case expr::constant:
            if (!e.constant_value.is_small()) return false;
            out = e.constant_value.small();
            return true;
        case expr::variable: {
            const variable& v = vars_[static_cast<std::size_t>(e.target.var)];
            const value* x;
            if (e.target.index.empty()) {
                if (!v.has_scalar) return false;
                x = &v.scalar;
            } else {
                std::int64_t i;
                // find_small sees only the vector part of an array, so a null can also mean an
                // element kept in the hash map; load() finds that one.
                if (e.target.index.size() != 1 || !eval_small(*e.target.index[0], i) || !(x = v.elements.find_small(i))) return false;
            }
            if (!x->is_small()) return false;
            out = x->small();
            return true;
        }
        case expr::negate:
            if (!eval_small(*e.a, out) || out == INT64_MIN) return false;
            out = -out;
            return true;
        case expr::binary: {
            std::int64_t x, y;
            if (!small_leaf(*e.a, x) && !eval_small(*e.a, x)) return false;
            if (!small_leaf(*e.b, y) && !eval_small(*e.b, y)) return false;
            switch (e.op) {
                case '+': return !__builtin_add_overflow(x, y, &out);
                case '-': return !__builtin_sub_overflow(x, y, &out);
                case '*': return !__builtin_mul_overflow(x, y, &out);
                // INT64_MIN / -1 would be 2^63, one more than an int64 holds, so it is left to
                // eval(). A remainder by -1 is 0 and given directly, since computing INT64_MIN %
                // -1 overflows as well.
                case '/': if (y == 0 || (x == INT64_MIN && y == -1)) return false; out = x / y; return true;
                case '%': if (y == 0) return false; out = y == -1 ? 0 : x % y; return true;
                default: return false;
            }
        }
        default: return false;
    }
}

bool interpreter::holds(const test& t) {
    switch (t.kind) {
        case test::not_: return !holds(*t.a);
        // The right side is evaluated only when the left does not decide, so a left test can guard
        // a right one that would raise an error.
        case test::and_: return holds(*t.a) && holds(*t.b);
        case test::or_: return holds(*t.a) || holds(*t.b);
        case test::compare: {
            std::int64_t m, n;
            int r;
            if ((small_leaf(*t.x, m) || eval_small(*t.x, m)) && (small_leaf(*t.y, n) || eval_small(*t.y, n))) {
                // Gives -1, 0 or 1 by comparing, because m - n could overflow.
                r = (m > n) - (m < n);
            } else {
                const value& x = eval(*t.x);
                r = compare(x, eval(*t.y));
            }
            const char* op = t.op.c_str();
            switch (op[0]) {
                case '<': return op[1] ? r <= 0 : r < 0;
                case '>': return op[1] ? r >= 0 : r > 0;
                case '=': return r == 0;
                default: return r != 0;
            }
        }
        case test::match: {
            const value& s = eval(*t.x);
            if (!s.is_string()) throw eval_error(std::string("MATCH needs a string, not ") + type_name(s));
            // Tests the next byte without consuming it; at the end of the data the result is false
            // whatever the string.
            return pos_ < d_.size() && s.s().find(d_[pos_]) != std::string::npos;
        }
        case test::iseof: {
            std::size_t at = pos_;
            if (opt_.whitespace_ok)
                while (at < d_.size() && is_blank(d_[at])) ++at;
            return at == d_.size();
        }
        case test::unique: {
            // Equal sizes, plus each index of the first array being present in the other, mean
            // equal index sets: x[0], x[1] against y[0], y[2] gives false. unique_tuples relies on
            // this when it dereferences find() without a test.
            auto& first = vars_[static_cast<std::size_t>(t.vars[0])].elements;
            bool same = true;
            for (int v : t.vars) {
                auto& other = vars_[static_cast<std::size_t>(v)].elements;
                if (other.size() != first.size()) return false;
                first.each([&](const std::string& k, const value&) { same = same && other.has(k); });
                if (!same) return false;
            }
            return unique_tuples(t.vars);
        }
        case test::inarray: {
            variable& v = vars_[static_cast<std::size_t>(t.vars[0])];
            // Built at the first inarray test on the variable, in one pass over its elements. From
            // then on assign() keeps it current, so later tests need one lookup; unset and run()
            // discard it with the variable.
            if (!v.counts) {
                v.counts = std::make_unique<std::unordered_map<std::string, std::size_t>>();
                std::string k;
                v.elements.each([&](const std::string&, const value& x) { k.clear(), append_key(x, k), ++(*v.counts)[k]; });
            }
            std::string k;
            append_key(eval(*t.x), k);
            return v.counts->count(k) != 0;
        }
    }
    return false;
}

// Tells whether the tuples formed at each index differ pairwise: with a = 1, 1 and b = 2, 3 the
// tuples (1,2) and (1,3) do, though a alone does not. The arrays must have the same index set,
// which holds() checks first. Empty arrays count as unique.
bool interpreter::unique_tuples(const std::vector<int>& names) {
    // One array of integers (the usual case): sorted machine words.
    if (names.size() == 1) {
        std::vector<long> small;
        bool all_small = true;
        vars_[static_cast<std::size_t>(names[0])].elements.each([&](const std::string&, const value& x) {
            if (all_small && x.is_small()) small.push_back(x.small());
            else all_small = false;
        });
        if (all_small && !small.empty()) {
            // Values in a range not much wider than their count (a permutation): a table, else a sort.
            const auto [lo, hi] = std::minmax_element(small.begin(), small.end());
            // The subtraction is unsigned since hi - lo can overflow a long when the values are
            // far apart. The values 1 to 5 have a range of 4, under 4 * 5 + 64 = 84, and use a
            // table of 5 bytes; 0 and 1000000 exceed 72 and are sorted.
            if (static_cast<unsigned long>(*hi) - static_cast<unsigned long>(*lo) < 4 * small.size() + 64) {
                std::vector<char> seen(static_cast<std::size_t>(*hi - *lo) + 1);
                for (long x : small)
                    if (seen[static_cast<std::size_t>(x - *lo)]++) return false;
                return true;
            }
            std::sort(small.begin(), small.end());
            return std::adjacent_find(small.begin(), small.end()) == small.end();
        }
    }
    auto& first = vars_[static_cast<std::size_t>(names[0])].elements;
    std::unordered_set<std::string> seen;
    seen.reserve(first.size());
    bool unique = true;
    first.each([&](const std::string& k, const value&) {
        // each() cannot stop early, and without this return a later new tuple would set `unique`
        // back to true.
        if (!unique) return;
        std::string tuple;
        for (int v : names) append_key(*vars_[static_cast<std::size_t>(v)].elements.find(k), tuple);
        unique = seen.insert(std::move(tuple)).second;
    });
    return unique;
}

// Callers pass key_, which evaluating the inner index of x[y[i]] overwrites through load(). So a
// single index is evaluated before key is cleared, and several are gathered in a local string that
// is moved in at the end.
void interpreter::index_key(const lvalue& v, std::string& key) {
    if (v.index.size() == 1) {
        const value& x = eval(*v.index[0]);
        key.clear();
        append_key(x, key);
        return;
    }
    std::string k;
    for (const auto& e : v.index) append_key(eval(*e), k);
    key = std::move(k);
}

const value& interpreter::load(const lvalue& lv, place at) {
    variable& v = vars_[static_cast<std::size_t>(lv.var)];
    const std::string& name = p_.variables[static_cast<std::size_t>(lv.var)];
    if (lv.index.empty()) {
        if (!v.has_scalar) error(at, "variable " + name + " is not set");
        return v.scalar;
    }
    index_key(lv, key_);
    const value* found = v.elements.find(key_);
    if (!found) {
        std::string shown;
        for (const auto& e : lv.index) shown += (shown.empty() ? "" : ",") + describe(eval(*e), 30);
        error(at, "variable " + name + "[" + shown + "] is not set");
    }
    return *found;
}

void interpreter::assign(const lvalue& lv, const value& x) {
    variable& v = vars_[static_cast<std::size_t>(lv.var)];
    if (lv.index.empty()) {
        v.scalar = x;
        v.has_scalar = true;
        return;
    }
    index_key(lv, key_);
    bool fresh;
    value& slot = v.elements.add(key_, fresh);
    if (v.counts) {
        std::string k;
        // A fresh element was never counted, so only an existing one has its old value taken out,
        // before slot is overwritten. A count of 0 is erased because inarray tests for the key's
        // presence: with x = 5, 5, 7, setting x[2] to 5 removes 7 and leaves 5 with a count of 3.
        if (!fresh) {
            append_key(slot, k);
            if (--(*v.counts)[k] == 0) v.counts->erase(k);
            k.clear();
        }
        append_key(x, k);
        ++(*v.counts)[k];
    }
    slot = x;
}

// A constant pattern has its own slot, numbered by regex_cache, and stays compiled across runs; a
// negative number means the pattern is looked up by its text. Use the returned reference before
// the next call, which may clear the looked-up ones.
regex& interpreter::compiled(const command& c, const std::string& pattern) {
    if (c.regex_cache >= 0) {
        auto& slot = constant_regexes_[static_cast<std::size_t>(c.regex_cache)];
        if (!slot) slot = std::make_unique<regex>(pattern);
        return *slot;
    }
    if (dynamic_regexes_.size() > 1000) dynamic_regexes_.clear();  // patterns made from data: keep a bounded few
    auto& slot = dynamic_regexes_[pattern];
    if (!slot) slot = std::make_unique<regex>(pattern);
    return *slot;
}

}  // namespace ctd
