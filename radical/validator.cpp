// Strict input validator of the radical-range task: the query count Q on the first line, then Q
// lines of "x a b" with single blanks, a line feed after every line, nothing after the last; every
// bound, and every prime factor of a and of b dividing x. O(input size + 2·10^3 per query). Exit 42 valid, 43 invalid with a one-line reason.
#include <cstdint>
#include <string>

#include "radical/limits.hpp"
#include "toolkit/strict_input.hpp"

int main() {
    using namespace radical::limits;
    strict_input::reader in({19});
    const std::int64_t queries = in.count("the query count Q", 1, max_queries);
    in.expect('\n', "a line feed after Q");
    for (std::int64_t i = 0; i < queries; ++i) {
        const std::int64_t x = in.integer("x", 1, max_x);
        in.expect(' ', "a single blank after x");
        const std::int64_t a = in.integer("a", 1, max_ab);
        in.expect(' ', "a single blank after a");
        const std::int64_t b = in.integer("b", 1, max_ab);
        if (!primes_of_ab_divide_x(x, a, b)) in.reject("a prime factor of a or b does not divide x");
        in.expect('\n', "a line feed after b");
    }
    if (!in.at_end()) in.reject("data after the last query");
    return strict_input::valid;
}
