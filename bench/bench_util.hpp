// Whole-program benchmark helpers: run a built program several times on one input file and
// report the median wall and CPU (user + sys) time and the peak resident memory. On a loaded
// machine the CPU time is the steadier figure.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace bench {

struct figure {
    double median_seconds = 0;
    double median_cpu_seconds = 0;
    long max_rss_kib = 0;
    bool ok = true;
};

// len letters drawn from the first `alphabet` letters of a..z.
inline std::string random_letters(std::mt19937& rng, std::size_t len, int alphabet) {
    std::string s(len, 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
    return s;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline figure measure(const std::string& program, const std::string& input, int runs) {
    figure f;
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        support::run_options opt;
        opt.wall_limit = 600;
        auto r = support::run(program, input, opt);
        if (!r.exited(0)) {
            std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), r.describe().c_str(), r.err.substr(0, 500).c_str());
            f.ok = false;
        }
        times.push_back(r.wall_seconds);
        cpu.push_back(r.cpu_seconds);
        f.max_rss_kib = std::max(f.max_rss_kib, r.max_rss_kib);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    f.median_seconds = times[times.size() / 2];
    f.median_cpu_seconds = cpu[cpu.size() / 2];
    return f;
}

inline void report(const std::string& input_name, const std::string& program, const figure& f) {
    std::printf("%-28s %-28s %9.3f s %9.3f s %10.1f MiB%s\n", input_name.c_str(), program.c_str(), f.median_seconds,
                f.median_cpu_seconds, f.max_rss_kib / 1024.0, f.ok ? "" : "  FAILED");
    std::fflush(stdout);
}

// One input and the programs measured on it.
struct item {
    std::string name, input;
    std::vector<const char*> programs;
};

// Measures every program of every item, prints one row each; 0 when every run succeeded.
inline int measure_all(const std::string& dir, const std::vector<item>& items, int runs) {
    std::printf("%-28s %-28s %11s %11s %14s   (median of %d runs)\n", "input", "program", "wall", "cpu", "peak RSS",
                runs);
    bool ok = true;
    for (const auto& it : items)
        for (const char* prog : it.programs) {
            auto f = measure(dir + "/" + prog, it.input, runs);
            report(it.name, prog, f);
            ok = ok && f.ok;
        }
    return ok ? 0 : 1;
}

}  // namespace bench
