// Overlap-pair benchmark: the main solutions on the largest inputs, next to the read-only floor.
// Usage: overlap_bench [BIN_DIR] [RUNS]
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.hpp"

namespace {

std::string many_strings() {
    std::mt19937 rng(1);
    std::string in = "1\n100000\n";
    for (int i = 0; i < 100000; ++i) in += bench::random_letters(rng, 5, 26) + '\n';
    return in;
}

// The shape of the package's slowest test for the pointer build: long strings, long merges.
std::string long_strings() {
    std::mt19937 rng(3);
    std::string in = "1\n1100\n";
    for (int i = 0; i < 1100; ++i) in += bench::random_letters(rng, 240 + rng() % 371, 26) + '\n';
    return in;
}

std::string deep_pair() {
    std::mt19937 rng(2);
    const std::string s = bench::random_letters(rng, 1000000, 26);
    return "1\n2\n" + s + '\n' + std::string(s.rbegin(), s.rend()) + '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bin";
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    const std::vector<const char*> programs = {"overlap_read_floor", "overlap_trie_merge", "overlap_trie_merge_pool"};
    return bench::measure_all(dir,
                              {{"100000 strings, 500000 letters", many_strings(), programs},
                               {"1100 strings of 240-610", long_strings(), programs},
                              {"1000000 letters and reverse", deep_pair(), programs}},
                              runs);
}
