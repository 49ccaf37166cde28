// Runs a parsed checktestdata program over data held in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checktestdata/array.hpp"
#include "checktestdata/program.hpp"
#include "checktestdata/regex.hpp"

namespace ctd {

// The data does not match: where in the data, which command, and why.
struct mismatch {
    std::size_t offset = 0;  // in the data
    place command_at;
    std::string command;
    std::string reason;
};

struct options {
    bool whitespace_ok = false;  // SPACE and NEWLINE match any run of blanks; blanks may end the data
};

class interpreter {
public:
    interpreter(const program& p, options o);
    // True when `data` matches; else `why` says where it stopped. Throws program_error for a fault
    // of the program (types, undefined variables, a bad count or pattern).
    bool run(std::string_view data, mismatch& why);

private:
    struct failed {};  // thrown once `why_` is filled
    struct variable {
        bool has_scalar = false;
        value scalar;
        array elements;
        // INARRAY's count of each value's key, kept once it is first asked for.
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> counts;
    };

    void exec(const block& b);
    void exec(const command& c);
    void read_number(const command& c);
    void loop(const command& c);
    const value& eval(const expr& e);
    // The value of `e` when every value it reads is a small integer (value.hpp) and no step
    // overflows or divides by zero; false otherwise, and then eval() gives the value or the error.
    // Expressions have no effects, so evaluating twice is safe.
    bool eval_small(const expr& e, std::int64_t& out);
    // The same for a constant or a scalar variable only (inlined where a node's operands are read).
    bool small_leaf(const expr& e, std::int64_t& out) const;
    bool holds(const test& t);
    bool unique_tuples(const std::vector<int>& names);  // UNIQUE once the index sets are equal
    value& store(const lvalue& v);
    const value& load(const lvalue& v, place at);
    void assign(const lvalue& v, const value& x);
    void index_key(const lvalue& v, std::string& key);
    regex& compiled(const command& c, const std::string& pattern);
    void whitespace(const command& c, char want);
    [[noreturn]] void fail(const command& c, const std::string& reason, std::size_t at);
    [[noreturn]] void fail(const command& c, const std::string& reason) { fail(c, reason, pos_); }
    [[noreturn]] void error(place at, const std::string& what);

    const program& p_;
    options opt_;
    std::string_view d_;
    std::size_t pos_ = 0;
    std::vector<variable> vars_;
    std::vector<std::unique_ptr<regex>> constant_regexes_;
    std::unordered_map<std::string, std::unique_ptr<regex>> dynamic_regexes_;
    std::string key_;  // scratch for index keys
    value number_;     // scratch for numbers read
    mismatch why_;
};

}  // namespace ctd
