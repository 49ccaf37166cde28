// Overlap-pair benchmark of the index, suffix-array and quadratic solvers: the suffix-array trie
// solver and the greedy windows on the largest input, and the quadratic solvers' growth on tests
// where every pair is evaluated. Usage: overlap_index_bench [BIN_DIR] [RUNS]
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_util.hpp"

namespace {

std::string letters(std::mt19937& rng, std::size_t len, int alphabet) {
    std::string s(len, 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
    return s;
}

// Pairwise different, as the greedy windows require.
std::string many_strings() {
    std::mt19937 rng(1);
    std::set<std::string> seen;
    std::string in = "1\n100000\n";
    while (seen.size() < 100000) {
        std::string s = letters(rng, 5, 26);
        if (seen.insert(s).second) in += s + '\n';
    }
    return in;
}

// n different strings of 10 letters, all starting and ending with a: no pruning rule applies,
// and every earlier string is listed where a later one starts its walk.
std::string all_pairs(int n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::set<std::string> seen;
    std::string in = "1\n" + std::to_string(n) + "\n";
    while (static_cast<int>(seen.size()) < n) {
        std::string s = "a" + letters(rng, 8, 26) + "a";
        if (seen.insert(s).second) in += s + '\n';
    }
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bin";
    const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
    struct job {
        std::string name, input;
        std::vector<const char*> programs;
    };
    std::vector<job> jobs = {{"100000 strings, 500000 letters",
                              many_strings(),
                              {"overlap_trie_merge", "overlap_lcp_trie", "overlap_greedy_25", "overlap_greedy_50"}}};
    for (int n : {5000, 10000, 20000})
        jobs.push_back({std::to_string(n) + " strings, all pairs",
                        all_pairs(n),
                        {"overlap_quadratic_lcp", "overlap_quadratic_pruned", "overlap_dual_trie", "overlap_dual_trie_slow",
                         "overlap_greedy_50"}});
    std::printf("%-28s %-28s %11s %14s   (median of %d runs)\n", "input", "program", "wall", "peak RSS", runs);
    bool ok = true;
    for (const auto& j : jobs)
        for (const char* prog : j.programs) {
            const auto f = bench::measure(dir + "/" + prog, j.input, runs);
            bench::report(j.name, prog, f);
            ok = ok && f.ok;
        }
    return ok ? 0 : 1;
}
