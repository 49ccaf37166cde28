// Overlap-pair benchmark of the index, suffix-array and quadratic solvers: the suffix-array trie
// solver and the greedy windows on the largest input, and the quadratic solvers' growth on tests
// where every pair is evaluated. Usage: overlap_index_bench [BIN_DIR] [RUNS]
#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_util.hpp"
#include "support/process.hpp"

namespace {

// Pairwise different, as the greedy windows require.
std::string many_strings() {
    std::mt19937 rng(1);
    std::set<std::string> seen;
    std::string in = "1\n100000\n";
    while (seen.size() < 100000) {
        std::string s = bench::random_letters(rng, 5, 26);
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
        std::string s = "a" + bench::random_letters(rng, 8, 26) + "a";
        if (seen.insert(s).second) in += s + '\n';
    }
    return in;
}

struct timing {
    double wall = 0, cpu = 0;
    long rss_kib = 0;
    bool ok = true;
};

// Median wall and CPU time of several runs: on a shared machine the CPU time is the steadier figure.
timing measure(const std::string& program, const std::string& input, int runs) {
    timing t;
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        support::run_options opt;
        opt.wall_limit = 600;
        const auto r = support::run(program, input, opt);
        if (!r.exited(0)) {
            std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), r.describe().c_str(), r.err.substr(0, 500).c_str());
            t.ok = false;
        }
        walls.push_back(r.wall_seconds);
        cpus.push_back(r.cpu_seconds);
        t.rss_kib = std::max(t.rss_kib, r.max_rss_kib);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    t.wall = walls[walls.size() / 2];
    t.cpu = cpus[cpus.size() / 2];
    return t;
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
    std::printf("%-32s %-26s %9s %9s %11s   (medians of %d runs)\n", "input", "program", "wall", "cpu", "peak RSS",
                runs);
    bool ok = true;
    for (const auto& j : jobs)
        for (const char* prog : j.programs) {
            const auto t = measure(dir + "/" + prog, j.input, runs);
            std::printf("%-32s %-26s %7.3f s %7.3f s %7.1f MiB%s\n", j.name.c_str(), prog, t.wall, t.cpu,
                        t.rss_kib / 1024.0, t.ok ? "" : "  FAILED");
            std::fflush(stdout);
            ok = ok && t.ok;
        }
    return ok ? 0 : 1;
}
