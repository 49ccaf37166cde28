// Radical-range benchmark: start-up of the ten deliverables (one query), and single and repeated
// wide queries where the scanning deliverables are slow. Usage: radical_bench [BIN_DIR] [RUNS]
#include <string>
#include <vector>

#include "bench/bench_util.hpp"

namespace {

std::string repeated(const std::string& query, int times) {
    std::string in = std::to_string(times) + "\n";
    for (int i = 0; i < times; ++i) in += query + "\n";
    return in;
}

const std::vector<const char*> kAll = {
    "radical_prime_gen",        "radical_enum",              "radical_enum_fast_io",    "radical_enum_filtered",
    "radical_smooth_scan_slow", "radical_smooth_scan_wrong", "radical_scan_sieve",      "radical_scan_trial_slow",
    "radical_scan_trial_int",   "radical_dfs_wrong",
};

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bin";
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    // Answer 333337 666674: each exhaustive scan visits about 333000 candidates from either end.
    const std::string middle = "3333370 1 1000000";
    // No answer; the smooth scans step from 999982 down to 1, the exhaustive scans pass twice.
    const std::string smooth_worst = "999983 1 999983";
    const std::vector<bench::item> items = {
        {"start-up: 1 query 6 2 9", repeated("6 2 9", 1), kAll},
        {"wide: " + middle, repeated(middle, 1), kAll},
        {"wide: " + smooth_worst, repeated(smooth_worst, 1), kAll},
        {"1000 x " + smooth_worst, repeated(smooth_worst, 1000),
         {"radical_prime_gen", "radical_enum_fast_io", "radical_smooth_scan_slow", "radical_smooth_scan_wrong",
          "radical_dfs_wrong"}},
        {"10 x " + middle, repeated(middle, 10),
         {"radical_scan_sieve", "radical_scan_trial_slow", "radical_scan_trial_int"}},
    };
    return bench::measure_all(dir, items, runs);
}
