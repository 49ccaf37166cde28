// overlap_quadratic_pruned: worked examples, the brute-force differential with repeated strings
// and its scan-order tie-break, and the stop on a missing count.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/overlap/batch_run.hpp"
#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

using namespace overlap_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

// Each test feeds text to this program through run_batch or run_bin and judges what it prints.
// Where several pairs can tie, the value is compared with the brute force and the pair is verified
// separately, because the brute force supplies only a value.
const char* const kPruned = "overlap_quadratic_pruned";

TEST(QuadraticPruned, WorkedExamples) {
    expect_examples(kPruned, {
                                 {{"ab", "ba"}, "4\n1 2\n"},
                                 {{"ba", "ab"}, "4\n1 2\n"},
                                 {{"ab", "ba", "aab", "baa"}, "6\n3 4\n"},
                                 {{"aa", "ab", "ba", "bb"}, "4\n2 3\n"},
                                 {{"aa", "aa", "aa"}, "4\n1 2\n"},
                                 {{"abc", "xyz", "q"}, "0\n1 2\n"},
                                 {{"ab", "xyz"}, "0\n1 2\n"},
                                 {{"aba"}, "0\n1 2\n"},
                                 {{}, "0\n1 2\n"},
                             });
}

// The printed pair is the first in scan order: the longer string first, or on equal lengths the
// lower position; a test of two strings, or with every measure 0, prints 1 2.
TEST(QuadraticPruned, RandomAgainstBruteForce) {
    std::mt19937 rng(61);
    std::vector<test_case> tests;
    // Odd rounds draw from zero strings upward, so the branches below for fewer than two strings
    // get exercised too.
    for (int i = 0; i < 6000; ++i)
        tests.push_back(i % 2 ? random_case(rng, 0, 9, 1, 7, 1 + i % 3) : mirrored_case(rng, 1, 10, 8, 2 + i % 2));
    for (int i = 0; i < 30; ++i) tests.push_back(mirrored_case(rng, 100, 200, 15, 2 + i % 2));
    const auto answers = run_batch(kPruned, tests);
    int failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto& t = tests[i];
        const auto& a = answers[i];
        // With fewer than two strings there is no pair, yet the program still prints value 0 and
        // positions 1 2.
        if (t.size() < 2) {
            EXPECT_EQ(a, (answer{0, 1, 2})) << describe(t);
        } else if (t.size() == 2) {
            // The longer-first rule does not apply to two strings: "ab", "xyz" prints 1 2 although
            // the second is longer.
            EXPECT_EQ(a, (answer{brute(t), 1, 2})) << describe(t);
        } else if (a.value == 0) {
            // A wrong zero fails here as well, since brute(t) would then be positive.
            EXPECT_EQ(a, (answer{brute(t), 1, 2})) << describe(t);
        } else {
            EXPECT_EQ(a.value, brute(t)) << describe(t);
            EXPECT_TRUE(pair_reaches(t, a)) << describe(t);
            // Printed positions count from 1, hence the subtraction.
            const std::size_t l1 = t[a.first - 1].size(), l2 = t[a.second - 1].size();
            EXPECT_TRUE(l1 > l2 || (l1 == l2 && a.first < a.second)) << describe(t) << " -> " << show(a);
        }
        // HasFailure stays true once anything in this test has failed, so this counts rounds from
        // the first failure on, not separate failures. A first failure at i = 100 ends the loop
        // after i = 109.
        failures += ::testing::Test::HasFailure();
    }
}

TEST(QuadraticPruned, MissingCountEndsQuietly) {
    // Empty, blank and non-numeric input all leave the test count unread, which must pass as a
    // normal run with both streams empty.
    for (const char* in : {"", "\n  \n", "x\n"}) {
        const auto r = run_bin(kPruned, in);
        expect_ok(r, std::string("input '") + in + "'");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

TEST(QuadraticPruned, BadInputStopsCleanly) {
    // Here the count is readable and what follows is broken, so a clean stop is expected instead.
    // The brace is the byte right after z, which probes the upper edge of the letter range.
    for (const auto& [in, what] : std::vector<std::pair<std::string, std::string>>{
             {"1\n", "missing n"},
             {"1\n3\nab ba\n", "missing string"},
             {"2\n1\nab\n", "missing second test"},
             {"1\n-1\n", "negative n"},
             {"1\n2\nab Ba\n", "upper-case letter"},
             {"1\n3\nab b{ c\n", "byte past z"},
         })
        expect_clean_stop(run_bin(kPruned, in), what);
}

}  // namespace
