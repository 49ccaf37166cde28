// Every overlap-pair deliverable on input far outside the contract: a claimed string count with
// nothing behind it, and strings deeper than the solver stack. Each stops with status 3 and one
// line, within bounded memory.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/overlap/related_strings.hpp"
#include "tests/support/testing.hpp"

namespace {

using testing_support::expect_clean_stop;
using testing_support::run_bin;

const std::vector<std::string> kAll = {
    "overlap_trie_merge",     "overlap_trie_merge_pool", "overlap_quadratic_lcp",   "overlap_greedy_25",
    "overlap_greedy_50",      "overlap_quadratic_pruned", "overlap_hash_search",    "overlap_sqrt_split_250",
    "overlap_sqrt_split_300", "overlap_sqrt_split_400",  "overlap_sqrt_split_500",  "overlap_sqrt_split_600",
    "overlap_hash_bisect_128", "overlap_hash_bisect_64", "overlap_lcp_trie",        "overlap_dual_trie_slow",
    "overlap_dual_trie",
};

// The solvers whose trie walks recurse once per letter. (overlap_trie_merge follows chains in a loop
// and answers this input within the small stack.)
const std::vector<std::string> kDeep = {"overlap_trie_merge_pool", "overlap_quadratic_lcp", "overlap_greedy_25",
                                        "overlap_greedy_50"};

constexpr bool kSanitized =
#ifdef __SANITIZE_ADDRESS__
    true;
#else
    false;
#endif

struct row {
    std::string what;
    const std::vector<std::string>* deliverables;
    std::string input;
    std::string message;  // a part of the one line on standard error
    // Address-space cap; below the 256 MiB reserve the solver runs on the caller's 8 MiB stack.
    unsigned long memory_limit;
};

TEST(OverlapOutOfContract, StopsWithStatus3InBoundedMemory) {
    std::mt19937 rng(3);
    const std::string deep = overlap_testing::random_letters(rng, 100000, 2);
    const std::vector<row> rows = {
        // 16 bytes claiming 10^8 strings: sized from the count, the list alone would take gigabytes.
        {"claimed count", &kAll, "1\n100000000\nab ba\n", "unexpected end of input", 1ul << 30},
        {"string deeper than the stack", &kDeep, "1\n2\n" + deep + "\n" + std::string(deep.rbegin(), deep.rend()) + "\n",
         "input too deep", 200ul << 20},
    };
    for (const auto& r : rows)
        for (const auto& d : *r.deliverables) {
            const std::string what = d + ": " + r.what;
            support::run_options opt;
            opt.stack_limit = 8ul << 20;
            // The sanitizer's shadow memory does not fit under an address-space cap, and without the
            // cap the private stack holds the deep string.
            if (kSanitized && r.memory_limit < (1ul << 30)) continue;
            if (!kSanitized) opt.memory_limit = r.memory_limit;
            const auto res = run_bin(d, r.input, opt);
            expect_clean_stop(res, what);
            EXPECT_EQ(res.exit_code, 3) << what;
            EXPECT_NE(res.err.find(r.message), std::string::npos) << what << ": " << res.err;
            EXPECT_LT(res.max_rss_kib, 256 << 10) << what;
        }
}

}  // namespace
