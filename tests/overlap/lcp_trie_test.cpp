// overlap_lcp_trie: worked examples, the brute-force differential with repeated strings, the
// answer of a one-string test, and the largest inputs against the main solution.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "tests/overlap/batch_run.hpp"
#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

using namespace overlap_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

const char* const kLcpTrie = "overlap_lcp_trie";

TEST(LcpTrie, WorkedExamples) {
    expect_examples(kLcpTrie, {
                                  {{"ab", "ba"}, "4\n1 2\n"},
                                  {{"a", "a"}, "2\n1 2\n"},
                                  {{"ab", "ba", "aab", "baa"}, "6\n3 4\n"},
                                  {{"aa", "ab", "ba", "bb"}, "4\n2 3\n"},
                                  // All zero: the first root window that holds another string.
                                  {{"abc", "xyz", "q"}, "0\n1 3\n"},
                                  // ba ranks right above its reverse ab, and the root window
                                  // looks at one entry above: the first walk finds nobody.
                                  {{"ba", "cc"}, "0\n2 1\n"},
                              });
}

// Nothing is found with fewer than two strings: the value line reads -1 and the pair line
// repeats the last pair recorded (0 0 before any), without the final check.
TEST(LcpTrie, FewerThanTwoStrings) {
    expect_examples(kLcpTrie, {{{"abc"}, "-1\n0 0\n"}, {{}, "-1\n0 0\n"}});
    const auto r = run_bin(kLcpTrie, format({{"ab", "ba"}, {"aba"}, {"abc", "xyz", "q"}, {}}));
    expect_ok(r);
    EXPECT_EQ(r.out, "4\n1 2\n-1\n1 2\n0\n1 3\n-1\n1 3\n");
}

TEST(LcpTrie, RandomAgainstBruteForce) {
    std::mt19937 rng(71);
    std::vector<test_case> tests;
    for (int i = 0; i < 6000; ++i)
        tests.push_back(i % 2 ? random_case(rng, 0, 9, 1, 7, 1 + i % 3) : mirrored_case(rng, 1, 10, 8, 2 + i % 2));
    for (int i = 0; i < 30; ++i) tests.push_back(mirrored_case(rng, 100, 300, 15, 2 + i % 2));
    const auto answers = run_batch(kLcpTrie, tests);
    int failures = 0;
    answer last{-1, 0, 0};
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto& t = tests[i];
        if (t.size() < 2) {
            EXPECT_EQ(answers[i], (answer{-1, last.first, last.second})) << describe(t);
        } else {
            EXPECT_EQ(answers[i].value, brute(t)) << describe(t);
            EXPECT_TRUE(pair_reaches(t, answers[i])) << describe(t);
        }
        last = answers[i];
        failures += ::testing::Test::HasFailure();
    }
}

// 100000 strings, 500000 letters: the run passes its own final check and agrees with the main solution.
TEST(LcpTrieLarge, ManyStrings) {
    std::mt19937 rng(72);
    test_case t;
    for (int i = 0; i < 100000; ++i) t.push_back(letters(rng, 1 + rng() % 9, 3));
    support::run_options opt;
    opt.wall_limit = 600;
    const auto a = run_batch(kLcpTrie, {t}, opt), main = run_batch("overlap_trie_merge", {t}, opt);
    EXPECT_EQ(a[0].value, main[0].value);
    EXPECT_TRUE(pair_reaches(t, a[0]));
}

// The sort of the trie lists recurses once per letter: it needs the private stack.
TEST(LcpTrieLarge, DeepStringAndItsReverseUnderSmallStackLimit) {
    std::mt19937 rng(73);
    const std::string s = letters(rng, 300000, 26);
    support::run_options opt;
    opt.wall_limit = 600;
    opt.stack_limit = 8u << 20;
    const auto a = run_batch(kLcpTrie, {{s, std::string(s.rbegin(), s.rend())}}, opt);
    EXPECT_EQ(a[0], (answer{600000, 1, 2}));
}

TEST(LcpTrie, BadInputStopsCleanly) {
    for (const auto& [in, what] : bad_inputs({{"2\n1\nab\n", "missing second test"}}))
        expect_clean_stop(run_bin(kLcpTrie, in), what);
}

}  // namespace
