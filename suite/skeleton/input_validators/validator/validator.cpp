// Input validator: the test on standard input; exit 42 when it is valid, 43 with a one-line
// reason naming the input line when it is not. strict_input.hpp beside it reads canonical
// integers and exact separators, and records each named bound for `suite generate`'s checks.
#include <cstdint>

#include "strict_input.hpp"

int main() {
    strict_input::reader in({.max_digits = 10, .minus = true});
    const std::int64_t n = in.count("n", 1, 200'000);
    in.expect('\n', "the end of the first line");
    for (std::int64_t i = 0; i < n; ++i) {
        in.integer("a_i", -1'000'000'000, 1'000'000'000);
        if (i + 1 < n) in.expect(' ', "a space");
    }
    in.expect('\n', "the end of the second line");
    if (!in.at_end()) in.reject("expected the end of the input");
    return strict_input::valid;
}
