// Rotation weighted-sum benchmark: the three deliverables on the largest inputs of their roles.
// Usage: rotation_bench [BIN_DIR] [RUNS]
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.hpp"

namespace {

// One test of n values of magnitude up to `bound` (10^8 keeps 64-bit sums in range up to 2 * 10^5).
std::string one_test(std::size_t n, long long bound, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long long> v(-bound, bound);
    std::string in = "1\n" + std::to_string(n) + "\n";
    for (std::size_t i = 0; i < n; ++i) in += std::to_string(v(rng)) + (i + 1 < n ? ' ' : '\n');
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bin";
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    const std::vector<bench::item> items = {
        {"n = 200000, |a| <= 1e8", one_test(200000, 100000000, 1), {"rotation_linear_scan", "rotation_step_search"}},
        {"n = 20000, |a| <= 1e8", one_test(20000, 100000000, 2), {"rotation_extreme_candidates"}},
        {"n = 200000, |a| <= 1e8", one_test(200000, 100000000, 3), {"rotation_extreme_candidates"}},
    };
    return bench::measure_all(dir, items, runs);
}
