// Strict input validator of the guessing task's judge files: T on its own line, then per test n on
// its own line and a line holding either the hidden permutation (single blanks) or the word
// "adaptive"; every line ends with a line feed and nothing follows. O(input size).
// Exit 42 valid, 43 invalid with a one-line reason on standard error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "guess/limits.hpp"
#include "toolkit/strict_input.hpp"

namespace {

void hidden_permutation(strict_input::reader& in, std::int64_t n) {
    std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
    for (std::int64_t i = 0; i < n; ++i) {
        if (i > 0) in.expect(' ', "a single blank between values");
        const std::int64_t v = in.integer("a value of the hidden permutation", 1, n);
        if (seen[static_cast<std::size_t>(v)]) in.reject("value " + std::to_string(v) + " repeated in the hidden permutation");
        seen[static_cast<std::size_t>(v)] = true;
    }
}

}  // namespace

int main() {
    strict_input::reader in({12, false, strict_input::wording::detailed});
    const std::int64_t t = in.count("the test count T", 1, guess_limits::max_tests);
    in.expect('\n', "a line feed after T");
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < t; ++i) {
        const std::int64_t n = in.integer("n", guess_limits::min_n, guess_limits::max_n);
        // The sum is checked before the line feed, so that the rejection names n's own line.
        total += n;
        if (total > guess_limits::max_total_n)
            in.reject("sum of n exceeds " + std::to_string(guess_limits::max_total_n));
        in.expect('\n', "a line feed after n");
        if (!in.accept("adaptive")) {
            in.counted("n");  // only a listed permutation makes n a count of what follows
            hidden_permutation(in, n);
        }
        in.expect('\n', "a line feed at the end of the test");
    }
    if (!in.at_end()) in.reject("data after the last test");
    in.note("the sum of n", guess_limits::min_n, guess_limits::max_total_n, total);
    return strict_input::valid;
}
