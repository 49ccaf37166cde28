// How many measurements at once keep CPU times as steady as one at a time: a program on one input,
// N times alone (pinned to one core), then N times k at once (each pinned to a core of its own),
// for each k asked. Prints the mean CPU time and the spread of each series; the spread is what
// decides how many near-limit reruns `suite run` makes at once.
// Usage: rerun_spread PROGRAM INPUT [N] [K...]   (default N 6, K 2 4 6)
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "support/process.hpp"

namespace {

std::vector<int> allowed_cpus() {
    cpu_set_t set;
    std::vector<int> out;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {0};
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) out.push_back(c);
    return out;
}

double cpu_of(const std::string& program, const std::string& input, int cpu) {
    support::run_limits l;
    l.wall_limit_s = 600;
    l.no_new_processes = false;
    l.cpu = cpu;
    const auto r = support::run_limited(program, {}, input, "/dev/null", l);
    if (!r.exited(0)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), r.describe().c_str());
        std::exit(1);
    }
    return r.cpu_seconds;
}

// n measurements, k at once on the last k allowed cores.
std::vector<double> series(const std::string& program, const std::string& input, int n, int k, const std::vector<int>& cpus) {
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int done = 0; done < n; done += k) {
        std::vector<std::thread> at_once;
        for (int i = done; i < std::min(n, done + k); ++i)
            at_once.emplace_back([&, i] { t[static_cast<std::size_t>(i)] = cpu_of(program, input, cpus[cpus.size() - 1 - static_cast<std::size_t>(i - done)]); });
        for (auto& th : at_once) th.join();
    }
    return t;
}

void print(int k, const std::vector<double>& t) {
    const double mean = std::accumulate(t.begin(), t.end(), 0.0) / static_cast<double>(t.size());
    double var = 0;
    for (double x : t) var += (x - mean) * (x - mean);
    const double sd = std::sqrt(var / static_cast<double>(t.size() > 1 ? t.size() - 1 : 1));
    const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
    std::printf("%-9s %3zu runs  mean %8.3f s  min %8.3f  max %8.3f  spread %5.2f %%  sd %5.2f %%\n",
                k == 1 ? "alone" : (std::to_string(k) + " at once").c_str(), t.size(), mean, *lo, *hi,
                100 * (*hi - *lo) / mean, 100 * sd / mean);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rerun_spread PROGRAM INPUT [N] [K...]\n");
        return 2;
    }
    const int n = argc > 3 ? std::max(2, std::atoi(argv[3])) : 6;
    std::vector<int> ks;
    for (int i = 4; i < argc; ++i) ks.push_back(std::max(2, std::atoi(argv[i])));
    if (ks.empty()) ks = {2, 4, 6};
    const std::vector<int> cpus = allowed_cpus();
    print(1, series(argv[1], argv[2], n, 1, cpus));
    for (int k : ks) {
        if (static_cast<std::size_t>(k) > cpus.size()) {
            std::fprintf(stderr, "rerun_spread: %d at once needs %d cores, %zu allowed\n", k, k, cpus.size());
            return 2;
        }
        print(k, series(argv[1], argv[2], n, k, cpus));
    }
    return 0;
}
