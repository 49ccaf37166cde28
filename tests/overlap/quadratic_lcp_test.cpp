// overlap_quadratic_lcp: worked examples, every pair against the brute force, the deep index
// walk, and the checked-container stops on repeated strings and n = 0.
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

const char* const kQuadratic = "overlap_quadratic_lcp";

TEST(QuadraticLcp, WorkedExamples) {
    expect_examples(kQuadratic, {
                                    {{"ab", "ba"}, "4\n1 2\n"},
                                    {{"ba", "ab"}, "4\n2 1\n"},
                                    {{"ab", "ba", "aab", "baa"}, "6\n3 4\n"},
                                    {{"aa", "ab", "ba", "bb"}, "4\n2 3\n"},
                                    {{"abcdefghijkl", "lkjihgfedcba", "ab"}, "24\n1 2\n"},
                                    {{"abc", "xyz"}, "0\n1 2\n"},
                                    {{"abc"}, "0\n1 2\n"},
                                });
}

// Short and long strings (the split is at 10 letters), so both passes decide answers.
TEST(QuadraticLcp, RandomDistinctAgainstBruteForce) {
    std::mt19937 rng(41);
    std::vector<test_case> tests;
    for (int i = 0; i < 5000; ++i)
        tests.push_back(i % 2 ? random_case(rng, 1, 9, 1, i % 3 ? 6 : 14, 2 + i % 2, /*distinct=*/true)
                              : mirrored_case(rng, 1, 9, 13, 2 + i % 3, /*distinct=*/true));
    for (int i = 0; i < 40; ++i) tests.push_back(mirrored_case(rng, 100, 150, 16, 3, /*distinct=*/true));
    const auto answers = run_batch(kQuadratic, tests);
    int failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto& t = tests[i];
        if (t.size() < 2) {
            EXPECT_EQ(answers[i], (answer{0, 1, 2})) << describe(t);
        } else {
            EXPECT_EQ(answers[i].value, brute(t)) << describe(t);
            EXPECT_TRUE(pair_reaches(t, answers[i])) << describe(t);
        }
        failures += ::testing::Test::HasFailure();
    }
}

// The index walk recurses once per letter: it needs the private stack under a small limit.
TEST(QuadraticLcp, DeepStringAndItsReverse) {
    std::mt19937 rng(42);
    const std::string s = letters(rng, 300000, 26);
    support::run_options opt;
    opt.wall_limit = 300;
    opt.stack_limit = 8u << 20;
    const auto answers = run_batch(kQuadratic, {{s, std::string(s.rbegin(), s.rend())}}, opt);
    EXPECT_EQ(answers[0], (answer{600000, 1, 2}));
}

// Outside its limits the checked-container mode stops the run with the library's diagnostic.
TEST(QuadraticLcp, CheckedModeStopsOnRepeatsAndEmptyTests) {
    for (const auto& [in, what] : std::vector<std::pair<std::string, std::string>>{
             {"1\n2\nab\nab\n", "repeated string"},
             {"1\n3\nab\nba\nab\n", "repeated string among others"},
             {"2\n1\nab\n0\n", "n = 0"},
         }) {
        const auto r = run_bin(kQuadratic, in);
        EXPECT_FALSE(r.exited(0)) << what;
        EXPECT_FALSE(r.timed_out) << what;
        EXPECT_NE(r.err.find("Error: attempt to"), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
    }
}

TEST(QuadraticLcp, BadInputStopsCleanly) {
    for (const auto& [in, what] : bad_inputs())
        expect_clean_stop(run_bin(kQuadratic, in), what);
}

TEST(QuadraticLcp, CountZeroWritesNothing) {
    const auto r = run_bin(kQuadratic, "0\n");
    expect_ok(r);
    EXPECT_EQ(r.out, "");
}

}  // namespace
