// Strict input validator of the overlap-pair task: T, then per test n and n strings, each number and
// each string alone on its line ending in a line feed, nothing after the last; every bound of
// overlap/limits.hpp, and the strings of a test pairwise different. O(input size). Exit 42 valid,
// 43 invalid with a one-line reason.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "overlap/limits.hpp"
#include "toolkit/strict_input.hpp"

int main() {
    using namespace overlap::limits;
    strict_input::reader in({18});
    const std::int64_t tests = in.count("the test count T", 1, max_tests);
    in.expect('\n', "a line feed after T");
    std::int64_t total_n = 0, total_length = 0;
    for (std::int64_t t = 0; t < tests; ++t) {
        const std::int64_t n = in.count("n", min_n, max_n);
        if ((total_n += n) > max_total_n) in.reject("the sum of n exceeds " + std::to_string(max_total_n));
        in.expect('\n', "a line feed after n");
        std::unordered_set<std::string_view> seen;
        for (std::int64_t i = 0; i < n; ++i) {
            const auto s = in.letters();
            in.note("the length of a string", 1, max_total_length - (min_n - 1), static_cast<std::int64_t>(s.size()));
            if ((total_length += static_cast<std::int64_t>(s.size())) > max_total_length)
                in.reject("the total length exceeds " + std::to_string(max_total_length));
            if (!seen.insert(s).second) in.reject("a repeated string in one test: " + std::string(s.substr(0, 40)));
            in.expect('\n', "a line feed after a string");
        }
    }
    if (!in.at_end()) in.reject("data after the last test");
    in.note("the sum of n", min_n, max_total_n, total_n);
    in.note("the total length", min_n, max_total_length, total_length);
    return strict_input::valid;
}
