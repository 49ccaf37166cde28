// The parser of checktestdata programs: a lexer into tokens with their places, then recursive
// descent over commands, tests and expressions (see program.hpp).
#include <map>

#include "checktestdata/program.hpp"

namespace ctd {

namespace {

// Counts levels of the grammar, not of the source: one pair of parentheses in an expression passes
// through expression, term, factor and primary and costs four. An argument of a top-level INT
// starts at depth 1, so it can hold 124 nested pairs, the innermost primary then being at depth
// 500.
constexpr int max_nesting = 500;  // blocks, parentheses and operators: the parser's and evaluator's recursion

// Each token owns its text, so the tokens outlive the lexer. The `end` token closes the list and
// carries the place just after the program.
struct token {
    enum kind_t { keyword, name, integer, floating, string, punct, end } kind;
    std::string text;  // a string's bytes after escapes; else as written
    place at;
};

// Plain ASCII ranges, so the answer does not depend on the locale and bytes above 127 fall in no
// class.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Turns the whole text into tokens in one pass. It holds only a reference to the text, which must
// live until run() returns, and it starts at the first byte, so one object serves one run.
class lexer {
public:
    explicit lexer(const std::string& t) : t_(t) {}

    std::vector<token> run() {
        std::vector<token> out;
        for (;;) {
            skip_blanks();
            // Taken after the blanks and before the token is read, so it is the place of the
            // token's first byte.
            const place at = here();
            if (i_ >= t_.size()) {
                // The parser relies on this last token: peek() and next() stop at it instead of
                // checking for the end of the list.
                out.push_back({token::end, "", at});
                return out;
            }
            const char c = t_[i_];
            // Keywords are capitals only, so INT3 gives the keyword INT and then the integer 3,
            // while a name may have digits after its first letter.
            if (is_upper(c)) out.push_back({token::keyword, take([](char d) { return is_upper(d); }), at});
            else if (is_lower(c)) out.push_back({token::name, take([](char d) { return is_lower(d) || is_digit(d); }), at});
            else if (is_digit(c)) out.push_back(number(at));
            else if (c == '"') out.push_back({token::string, string_body(), at});
            else out.push_back({token::punct, operator_token(at), at});
        }
    }

private:
    [[noreturn]] void fail(place at, const std::string& why) { throw program_error(at.line, at.column, why); }

    // Only the start of the current line is stored; the 1-based column, in bytes, is the distance
    // from it plus one.
    place here() const { return {line_, static_cast<int>(i_ - line_start_) + 1}; }

    // The only place that moves `i_`, one byte at a time. Anything that skipped bytes without it
    // would miss newlines and give wrong places in later errors.
    void advance() {
        if (t_[i_] == '\n') ++line_, line_start_ = i_ + 1;
        ++i_;
    }

    void skip_blanks() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            // A comment runs up to its newline, which is left for the next round to skip as a
            // blank.
            if (c == '#') {
                while (i_ < t_.size() && t_[i_] != '\n') advance();
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') advance();
            else return;
        }
    }

    // Reads the longest run that satisfies `p`, possibly empty. Callers that want only the
    // movement ignore the result and cut the text themselves.
    template <class Pred>
    std::string take(Pred p) {
        const std::size_t from = i_;
        while (i_ < t_.size() && p(t_[i_])) advance();
        return t_.substr(from, i_ - from);
    }

    // Reads digits, then a fraction and an exponent if each is complete. A sign is not part of a
    // number; the parser handles it as an operator. An exponent makes the token floating even when
    // the value is whole, as in 1e5.
    token number(place at) {
        const std::size_t from = i_;
        take(is_digit);
        bool is_float = false;
        // A dot counts only with a digit after it, so in "1." it is left over and refused below.
        if (i_ + 1 < t_.size() && t_[i_] == '.' && is_digit(t_[i_ + 1])) {
            advance();
            take(is_digit);
            is_float = true;
        }
        if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
            // Looks ahead past the letter and an optional sign without moving. In "2e+" no digit
            // follows, so nothing is consumed and the error points at the "e".
            std::size_t j = i_ + 1;
            if (j < t_.size() && (t_[j] == '+' || t_[j] == '-')) ++j;
            if (j < t_.size() && is_digit(t_[j])) {
                while (i_ < j) advance();
                take(is_digit);
                is_float = true;
            }
        }
        // Refuses "12abc" and "1.5.2", which would otherwise fall apart into several tokens.
        if (i_ < t_.size() && (is_lower(t_[i_]) || is_upper(t_[i_]) || t_[i_] == '.'))
            fail(here(), std::string("unexpected '") + t_[i_] + "' after a number");
        return {is_float ? token::floating : token::integer, t_.substr(from, i_ - from), at};
    }

    std::string string_body() {
        // Errors inside the string are reported at the opening quote, since an unterminated one
        // may run to the end of the program.
        const place at = here();
        advance();  // the opening quote
        std::string out;
        for (;;) {
            if (i_ >= t_.size()) fail(at, "unterminated string");
            const char c = t_[i_];
            if (c == '"') {
                advance();
                return out;
            }
            // A backslash as the very last byte has nothing to escape; it is kept, and the next
            // round reports the unterminated string.
            if (c != '\\' || i_ + 1 >= t_.size()) {
                out += c;
                advance();
                continue;
            }
            const char e = t_[i_ + 1];
            // One to three octal digits make a byte: \101 is 1*64 + 0*8 + 1 = 65, an "A". A fourth
            // digit is ordinary text.
            if (e >= '0' && e <= '7') {
                advance();
                int v = 0;
                for (int k = 0; k < 3 && i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '7'; ++k) {
                    v = v * 8 + (t_[i_] - '0');
                    advance();
                }
                // Three digits reach 511, but a byte holds at most 255, so \400 (256) is refused.
                if (v > 255) fail(at, "octal escape above \\377");
                out += static_cast<char>(v);
                continue;
            }
            // The two strings are paired by position: the character found at some index of `from`
            // stands for the byte at that index of `to`. Extending one means extending the other
            // and the length given to find.
            const char* const from = "ntrb\"\\";
            const char* const to = "\n\t\r\b\"\\";
            if (const char* k = std::char_traits<char>::find(from, 6, e)) {
                out += to[k - from];
                advance(), advance();
            } else if (e == '\n') {
                // Both the backslash and the newline are dropped, so the string goes on with the
                // first byte of the next line, indentation included.
                advance(), advance();  // a line continuation
            } else {
                // So \d in a pattern reaches the string as a backslash and a "d" without doubling.
                // The letters handled above are the exception: \b becomes a backspace.
                out += '\\';  // a literal backslash; the next character is read as usual
                advance();
            }
        }
    }

    std::string operator_token(place at) {
        // Tried before single characters, or "<=" would be read as "<" and "=". Near the end of
        // the text compare() sees fewer than two bytes and finds no match.
        static const char* const two[] = {"<=", ">=", "==", "!=", "&&", "||"};
        for (const char* op : two)
            if (t_.compare(i_, 2, op) == 0) {
                advance(), advance();
                return op;
            }
        const char c = t_[i_];
        // A single & or | is not in this list, so it is an error rather than a token.
        if (std::string("()[],=+-*/%^<>!").find(c) == std::string::npos)
            fail(at, c >= 0x20 && c < 0x7f ? std::string("unexpected character '") + c + "'" : "unexpected byte " + std::to_string(static_cast<unsigned char>(c)));
        advance();
        return std::string(1, c);
    }

    const std::string& t_;
    std::size_t i_ = 0, line_start_ = 0;
    int line_ = 1;
};

// Recursive descent with one method per level of the grammar, each leaving `i_` just after what it
// read. Variables and constant patterns are entered in `p_` as they are met. The token list must
// not be empty, and one object parses one program.
class parser {
public:
    explicit parser(std::vector<token> toks) : t_(std::move(toks)) {}

    program run() {
        block b = commands(0);
        // commands() stops at END and ELSE for the sake of the enclosing block; at the top there
        // is none, so here they are errors.
        if (peek().kind != token::end) fail(peek(), "unexpected " + show(peek()) + (is_kw("END") || is_kw("ELSE") ? " without a block" : ""));
        // The command list thus ends in an EOF command whatever the source says; a program that
        // writes its own gets a second one.
        auto eof = std::make_unique<command>();
        eof->kind = command::eof;
        eof->name = "EOF";
        eof->at = peek().at;
        b.push_back(std::move(eof));
        p_.commands = std::move(b);
        // `p_` is a member, so it is not moved implicitly on return. The parser is spent
        // afterwards.
        return std::move(p_);
    }

private:
    [[noreturn]] void fail(const token& at, const std::string& why) { throw program_error(at.at.line, at.at.column, why); }

    // A string is only described, because its bytes after escapes can be unprintable or very long.
    static std::string show(const token& t) {
        switch (t.kind) {
            case token::end: return "end of program";
            case token::string: return "a string";
            default: return "'" + t.text + "'";
        }
    }

    // Looking past the last token gives the `end` token again, so callers need no bounds check.
    const token& peek(std::size_t k = 0) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
    // Stays on the `end` token once it is reached. The reference returned remains valid while
    // parsing goes on, since `t_` is not changed after construction; the operator loops below
    // depend on that.
    const token& next() { return t_[i_ < t_.size() - 1 ? i_++ : i_]; }
    bool is_punct(const char* p, std::size_t k = 0) const { return peek(k).kind == token::punct && peek(k).text == p; }
    bool is_kw(const char* k) const { return peek().kind == token::keyword && peek().text == k; }
    void expect(const char* p) {
        if (!is_punct(p)) fail(peek(), std::string("expected '") + p + "', found " + show(peek()));
        next();
    }
    // Called on entry to each level that can recurse, so deep nesting ends in a program_error and
    // not in an exhausted stack.
    void deeper(int depth) {
        if (depth > max_nesting) fail(peek(), "nested more than " + std::to_string(max_nesting) + " deep");
    }

    // Numbers run from 0 in order of first appearance and index `p_.variables`: in REPI(i, n),
    // with both names new, `i` gets 0 and `n` gets 1. emplace() leaves a known name alone, so the
    // size is taken as a number only for a new one.
    int variable_number(const std::string& name) {
        const auto [it, fresh] = numbers_.emplace(name, static_cast<int>(p_.variables.size()));
        if (fresh) p_.variables.push_back(name);
        return it->second;
    }

    int varname() {
        if (peek().kind != token::name) fail(peek(), "expected a variable name, found " + show(peek()));
        return variable_number(next().text);
    }

    // A name with an optional list of indices. Both x and x[1] get the same variable number; an
    // empty `index` is what marks the scalar.
    lvalue variable(int depth) {
        lvalue v;
        v.at = peek().at;
        v.var = varname();
        if (is_punct("[")) {
            next();
            v.index.push_back(expression(depth + 1));
            while (is_punct(",")) next(), v.index.push_back(expression(depth + 1));
            expect("]");
        }
        return v;
    }

    // ---- commands

    block commands(int depth) {
        // The depth counts blocks and expressions together, so an expression inside nested loops
        // has fewer levels left.
        deeper(depth);
        block b;
        while (peek().kind == token::keyword && !is_kw("END") && !is_kw("ELSE")) b.push_back(command_(depth));
        // END, ELSE and the end of the program are left for the caller, which knows whether it is
        // inside a block. Everything else is reported here, where a command was due.
        if (peek().kind != token::keyword && peek().kind != token::end) fail(peek(), "expected a command, found " + show(peek()));
        return b;
    }

    command_ptr command_(int depth) {
        const token& kw = next();
        if (kw.kind != token::keyword) fail(kw, "expected a command, found " + show(kw));
        auto c = std::make_unique<command>();
        c->name = kw.text;
        c->at = kw.at;
        // Built once, on first use. END, ELSE and keywords of tests such as ISEOF are absent, so
        // they are refused as unknown commands, for instance as a separator.
        static const std::map<std::string, command::kind_t> kinds{
            {"SPACE", command::space},   {"NEWLINE", command::newline}, {"EOF", command::eof},       {"INT", command::int_},
            {"FLOAT", command::float_},  {"FLOATP", command::floatp},   {"STRING", command::string_}, {"REGEX", command::regex_},
            {"ASSERT", command::assert_}, {"SET", command::set},        {"UNSET", command::unset},    {"REP", command::rep},
            {"REPI", command::repi},     {"WHILE", command::while_},    {"WHILEI", command::whilei},  {"IF", command::if_}};
        const auto it = kinds.find(kw.text);
        if (it == kinds.end()) fail(kw, "unknown command '" + kw.text + "'");
        c->kind = it->second;
        switch (c->kind) {
            case command::space: case command::newline: case command::eof: return c;
            case command::int_: case command::float_: case command::floatp: number_command(*c, depth); return c;
            case command::string_:
                expect("(");
                c->args.push_back(expression(depth + 1));
                expect(")");
                return c;
            case command::regex_:
                expect("(");
                c->args.push_back(expression(depth + 1));
                if (is_punct(",")) next(), c->targets.push_back(variable(depth + 1));
                expect(")");
                // Each REGEX with a literal pattern gets its own slot in `constant_patterns`, even
                // when two patterns are equal. Parentheses leave no node behind, so ("a") counts
                // as a literal too, while a pattern from a variable or an operator does not.
                if (c->args[0]->kind == expr::constant && c->args[0]->constant_value.is_string()) {
                    c->regex_cache = static_cast<int>(p_.constant_patterns.size());
                    p_.constant_patterns.push_back(c->args[0]->constant_value.s());
                }
                return c;
            case command::assert_:
                expect("(");
                c->cond = test_(depth + 1);
                expect(")");
                return c;
            case command::set:
                expect("(");
                do {
                    // On later rounds this skips the comma that the loop condition saw; on the
                    // first round there is none. The two lists grow together, so target k belongs
                    // to value k.
                    if (!c->targets.empty()) next();
                    c->targets.push_back(variable(depth + 1));
                    expect("=");
                    c->values.push_back(expression(depth + 1));
                } while (is_punct(","));
                expect(")");
                return c;
            case command::unset:
                expect("(");
                c->vars.push_back(varname());
                while (is_punct(",")) next(), c->vars.push_back(varname());
                expect(")");
                return c;
            // What remains is REP, REPI, WHILE, WHILEI and IF, which all have a block closed by
            // END.
            default: loop_command(*c, depth); return c;
        }
    }

    // INT and FLOAT take two expressions and FLOATP four, kept in the order written. An optional
    // variable may follow and, except for INT, an optional notation, with or without the variable.
    void number_command(command& c, int depth) {
        expect("(");
        c.args.push_back(expression(depth + 1));
        expect(",");
        c.args.push_back(expression(depth + 1));
        if (c.kind == command::floatp) {
            expect(",");
            c.args.push_back(expression(depth + 1));
            expect(",");
            c.args.push_back(expression(depth + 1));
        }
        if (is_punct(",")) {
            next();
            // Tells FLOAT(0, 1, FIXED) from FLOAT(0, 1, x, FIXED): notation() has already consumed
            // the keyword in the first form and moved nothing in the second. INT skips this test,
            // so a keyword there is reported as a missing variable name.
            if (c.kind != command::int_ && notation(c)) {  // the option without a variable
            } else {
                c.targets.push_back(variable(depth + 1));
                if (c.kind != command::int_ && is_punct(",")) {
                    next();
                    if (!notation(c)) fail(peek(), "expected FIXED or SCIENTIFIC, found " + show(peek()));
                }
            }
        }
        expect(")");
    }

    // Returns false without consuming anything, which lets the caller go on to read a variable
    // from the same token.
    bool notation(command& c) {
        if (is_kw("FIXED")) c.notation = 1;
        else if (is_kw("SCIENTIFIC")) c.notation = 2;
        else return false;
        next();
        return true;
    }

    void loop_command(command& c, int depth) {
        expect("(");
        if (c.kind == command::repi || c.kind == command::whilei) {
            c.targets.push_back(variable(depth + 1));
            expect(",");
        }
        if (c.kind == command::rep || c.kind == command::repi) c.args.push_back(expression(depth + 1));
        else c.cond = test_(depth + 1);
        // IF takes no separator, so a comma after its test fails at the closing parenthesis.
        if (c.kind != command::if_ && is_punct(",")) {
            next();
            if (peek().kind != token::keyword) fail(peek(), "expected a separator command, found " + show(peek()));
            // Exactly one command, but of whatever kind, so a separator can itself be a loop with
            // a body and an END.
            c.separator = command_(depth + 1);
        }
        expect(")");
        // Stops at END or ELSE. An ELSE that belongs to no IF, or a second one, is not consumed
        // and fails at the check for END.
        c.body = commands(depth + 1);
        if (c.kind == command::if_ && is_kw("ELSE")) {
            next();
            c.otherwise = commands(depth + 1);
        }
        // Gives the place of the opening command as well, because a forgotten END often shows only
        // at the end of the program.
        if (!is_kw("END")) fail(peek(), "expected END of the " + c.name + " at " + std::to_string(c.at.line) + ":" + std::to_string(c.at.column) + ", found " + show(peek()));
        next();
    }

    // ---- tests: or of ands of unary tests

    test_ptr test_(int depth) {
        deeper(depth);
        test_ptr a = and_test(depth + 1);
        while (is_punct("||")) {
            auto t = std::make_unique<test>();
            // Takes the operator's own place and steps over it in one go.
            t->at = next().at;
            t->kind = test::or_;
            t->a = std::move(a);
            t->b = and_test(depth + 1);
            a = std::move(t);
        }
        return a;
    }

    test_ptr and_test(int depth) {
        deeper(depth);
        test_ptr a = unary_test(depth + 1);
        while (is_punct("&&")) {
            auto t = std::make_unique<test>();
            t->at = next().at;
            t->kind = test::and_;
            t->a = std::move(a);
            t->b = unary_test(depth + 1);
            a = std::move(t);
        }
        return a;
    }

    test_ptr unary_test(int depth) {
        deeper(depth);
        auto t = std::make_unique<test>();
        t->at = peek().at;
        if (is_punct("!")) {
            next();
            t->kind = test::not_;
            // Recurses to this level and not to test_(), so ! covers one comparison: !x < 1 && y <
            // 2 is (!(x < 1)) && y < 2.
            t->a = unary_test(depth + 1);
            return t;
        }
        if (is_kw("ISEOF")) {
            next();
            t->kind = test::iseof;
            return t;
        }
        if (is_kw("MATCH")) {
            next();
            t->kind = test::match;
            expect("(");
            t->x = expression(depth + 1);
            expect(")");
            return t;
        }
        if (is_kw("UNIQUE")) {
            next();
            t->kind = test::unique;
            expect("(");
            // Takes whole arrays by name; an index after the name is a syntax error.
            t->vars.push_back(varname());
            while (is_punct(",")) next(), t->vars.push_back(varname());
            expect(")");
            return t;
        }
        if (is_kw("INARRAY")) {
            next();
            t->kind = test::inarray;
            expect("(");
            t->x = expression(depth + 1);
            expect(",");
            t->vars.push_back(varname());
            expect(")");
            return t;
        }
        if (is_punct("(")) {
            // `(` opens either a test or an expression compared with another: try the comparison first.
            const std::size_t back = i_;
            try {
                // (a + b) < c succeeds here. For (a < b) the inner expression ends at "<" where a
                // closing parenthesis was expected, which throws and leads to the second attempt.
                // Expressions contain no tests, so an attempt does not start further attempts
                // inside itself.
                return comparison(depth + 1);
            } catch (const program_error&) {
                // Only the position goes back. Names the failed attempt entered keep their
                // numbers, and the second reading finds them again. The first error is dropped, so
                // the user sees the one from the second reading.
                i_ = back;
            }
            next();
            test_ptr inner = test_(depth + 1);
            expect(")");
            return inner;
        }
        return comparison(depth + 1);
    }

    test_ptr comparison(int depth) {
        auto t = std::make_unique<test>();
        t->at = peek().at;
        t->kind = test::compare;
        t->x = expression(depth + 1);
        static const char* const ops[] = {"<", ">", "<=", ">=", "==", "!="};
        // Whole tokens are compared, so the order of the list does not matter: "<" does not match
        // a "<=" token.
        for (const char* op : ops)
            if (is_punct(op)) t->op = op;
        if (t->op.empty()) fail(peek(), "expected a comparison, found " + show(peek()));
        next();
        // Comparisons do not chain: in a < b < c the second "<" is left over and fails in the
        // caller.
        t->y = expression(depth + 1);
        return t;
    }

    // ---- expressions

    expr_ptr node(expr::kind_t k, place at) {
        auto e = std::make_unique<expr>();
        e->kind = k;
        e->at = at;
        return e;
    }

    expr_ptr binary(char op, expr_ptr a, expr_ptr b, place at) {
        auto e = node(expr::binary, at);
        e->op = op;
        e->a = std::move(a);
        e->b = std::move(b);
        return e;
    }

    // Sums and differences, grouped from the left by making the tree so far the left operand: 9 -
    // 4 - 2 is (9 - 4) - 2 = 3.
    expr_ptr expression(int depth) {
        deeper(depth);
        expr_ptr a = term(depth + 1);
        while (is_punct("+") || is_punct("-")) {
            const token& op = next();
            a = binary(op.text[0], std::move(a), term(depth + 1), op.at);
        }
        return a;
    }

    // Binds tighter than expression() and groups from the left as well: 8 / 4 * 2 is (8 / 4) * 2 =
    // 4.
    expr_ptr term(int depth) {
        deeper(depth);
        expr_ptr a = factor(depth + 1);
        while (is_punct("*") || is_punct("/") || is_punct("%")) {
            const token& op = next();
            a = binary(op.text[0], std::move(a), factor(depth + 1), op.at);
        }
        return a;
    }

    // Unary minus binds looser than ^ (-2^2 is -4); ^ is right-associative.
    expr_ptr factor(int depth) {
        deeper(depth);
        if (is_punct("-")) {
            auto e = node(expr::negate, next().at);
            e->a = factor(depth + 1);
            return e;
        }
        expr_ptr base = primary(depth + 1);
        if (is_punct("^")) {
            const token& op = next();
            // Reading the right operand with factor() makes 2^3^2 equal 2^9 = 512, and it also
            // lets the exponent carry a minus, as in 2^-1.
            return binary('^', std::move(base), factor(depth + 1), op.at);
        }
        return base;
    }

    expr_ptr primary(int depth) {
        deeper(depth);
        const token& t = peek();
        if (is_punct("(")) {
            next();
            expr_ptr e = expression(depth + 1);
            expect(")");
            // The inner tree is returned as it is; grouping shows only in its shape.
            return e;
        }
        if (t.kind == token::name) {
            auto e = node(expr::variable, t.at);
            e->target = variable(depth + 1);
            return e;
        }
        if (t.kind == token::keyword && t.text == "STRLEN") {
            auto e = node(expr::strlen_of, next().at);
            expect("(");
            e->a = expression(depth + 1);
            expect(")");
            return e;
        }
        auto e = node(expr::constant, t.at);
        // Integers have no size limit here. The explicit base 10 keeps leading zeros from meaning
        // octal: 010 is ten.
        if (t.kind == token::integer) e->constant_value.set_int(mpz_class(t.text, 10));
        else if (t.kind == token::string) e->constant_value.set_string() = t.text;
        else if (t.kind == token::floating) e->constant_value.set_float() = decimal(t);
        else fail(t, "expected a value, found " + show(t));
        next();
        return e;
    }

    // Gives the exact fraction, with no rounding through a double. For 12.5e-1 the exponent starts
    // at -1, the one decimal lowers it to -2, the digits become 125, and 125/100 reduces to 5/4.
    mpq_class decimal(const token& t) {
        const std::string& s = t.text;
        const std::size_t e = s.find_first_of("eE");
        std::string digits = s.substr(0, e);
        long exp = 0;
        if (e != std::string::npos) {
            const std::string ex = s.substr(e + 1);
            // At most eight characters, sign and leading zeros included, so std::stol cannot
            // overflow.
            if (ex.size() > 8) fail(t, "exponent of " + s + " too large");
            exp = std::stol(ex);
        }
        if (const auto dot = digits.find('.'); dot != std::string::npos) {
            // Each digit after the dot divides by ten once more; with the exponent adjusted, the
            // dot can be erased.
            exp -= static_cast<long>(digits.size() - dot - 1);
            digits.erase(dot, 1);
        }
        // Checked before the power is computed: ten to the 10000000 already takes about 4
        // megabytes.
        if (exp > 10000000 || exp < -10000000) fail(t, "exponent of " + s + " too large");
        mpq_class q;
        q.get_num().set_str(digits, 10);
        mpz_class p;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(exp < 0 ? -exp : exp));
        if (exp >= 0) q.get_num() *= p;
        else q.get_den() = p;
        // GMP expects fractions in lowest terms with a positive denominator; comparing or
        // calculating with others gives wrong results.
        q.canonicalize();
        return q;
    }

    std::vector<token> t_;
    std::size_t i_ = 0;
    program p_;
    // Finds the number of a name while parsing; the finished program keeps only the list of names.
    std::map<std::string, int> numbers_;
};

}  // namespace

// The whole text is split into tokens before parsing starts, so a bad character near the end is
// reported ahead of a syntax error near the beginning.
program parse(const std::string& text) { return parser(lexer(text).run()).run(); }

}  // namespace ctd
