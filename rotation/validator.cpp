// Strict input validator of the rotation weighted-sum task: the exact layout (one number a line for
// T and each n, the values on one line with single blanks, a line feed after every line, nothing
// after the last), and every bound. O(input size). Exit 42 valid, 43 invalid with a one-line reason.
#include <cstdint>
#include <string>

#include "rotation/limits.hpp"
#include "toolkit/strict_input.hpp"

int main() {
    using namespace rotation::limits;
    strict_input::reader in({18, true});
    const std::int64_t tests = in.count("the test count T", 1, max_tests);
    in.expect('\n', "a line feed after T");
    std::int64_t total = 0;
    for (std::int64_t t = 0; t < tests; ++t) {
        const std::int64_t n = in.count("n", 1, max_n);
        total += n;
        if (total > max_total_n) in.reject("the sum of n exceeds " + std::to_string(max_total_n));
        in.expect('\n', "a line feed after n");
        for (std::int64_t i = 0; i < n; ++i) {
            if (i > 0) in.expect(' ', "a single blank between values");
            in.integer("a value", -max_abs_value, max_abs_value);
        }
        in.expect('\n', "a line feed after the last value");
    }
    if (!in.at_end()) in.reject("data after the last test");
    in.note("the sum of n", 1, max_total_n, total);
    return strict_input::valid;
}
