// The two trie-merge deliverables: exact outputs on worked examples and tie fixtures, a
// differential run against the brute force, the largest inputs, and bad input.
#include <gtest/gtest.h>

#include <random>

#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

using namespace overlap_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

const char* const kPointer = "overlap_trie_merge";
const char* const kPool = "overlap_trie_merge_pool";

struct example {
    test_case strings;
    std::string pointer_out, pool_out;
};

// Both deliverables agree except where the pool's zero starting weight flips a merge direction.
const std::vector<example> kExamples = {
    {{"ab", "ba"}, "4\n1 2\n", "4\n1 2\n"},
    {{"ba", "ab"}, "4\n2 1\n", "4\n2 1\n"},
    {{"aa", "aa", "aa"}, "4\n2 1\n", "4\n2 1\n"},
    {{"abc", "xyz"}, "0\n1 2\n", "0\n1 2\n"},
    {{"ab", "ba", "aab", "baa"}, "6\n3 4\n", "6\n3 4\n"},
    {{"aba"}, "0\n1 2\n", "0\n1 2\n"},
    {{}, "0\n1 2\n", "0\n1 2\n"},
    {{"aba", "aba"}, "6\n2 1\n", "6\n2 1\n"},
    {{"abaabb", "abba"}, "2\n1 2\n", "2\n2 1\n"},
    {{"baa", "bb"}, "1\n1 2\n", "1\n2 1\n"},
    {{"bb", "aab"}, "1\n2 1\n", "1\n1 2\n"},
    {{"baca", "baacb", "caacb"}, "1\n2 3\n", "1\n2 1\n"},
    {{"accaa", "b", "bba", "acac"}, "1\n1 4\n", "1\n1 3\n"},
};

TEST(TrieMerge, WorkedExamplesAndTieFixtures) {
    for (const auto& ex : kExamples) {
        const std::string in = format({ex.strings});
        auto p = run_bin(kPointer, in);
        expect_ok(p);
        EXPECT_EQ(p.out, ex.pointer_out) << describe(ex.strings);
        auto q = run_bin(kPool, in);
        expect_ok(q);
        EXPECT_EQ(q.out, ex.pool_out) << describe(ex.strings);
    }
}

TEST(TrieMerge, CountZeroWritesNothing) {
    for (const char* d : {kPointer, kPool}) {
        auto r = run_bin(d, "0\n");
        expect_ok(r, d);
        EXPECT_EQ(r.out, "");
    }
}

// A second test after a large one starts clean (pool reset, global answer reset).
TEST(TrieMerge, LaterTestsStartClean) {
    std::mt19937 rng(7);
    test_case big = random_case(rng, 3000, 3000, 5, 40, 3);
    const std::vector<test_case> tests = {big, {"abc", "xyz"}, {"ab", "ba"}};
    for (const char* d : {kPointer, kPool}) {
        auto r = run_bin(d, format(tests));
        expect_ok(r, d);
        auto ans = parse(r.out);
        ASSERT_EQ(ans.size(), 3u) << d;
        EXPECT_EQ(ans[1], (answer{0, 1, 2})) << d;
        EXPECT_EQ(ans[2], (answer{4, 1, 2})) << d;
    }
}

TEST(TrieMerge, RandomSmallAgainstBruteForce) {
    std::mt19937 rng(20261214);
    std::vector<test_case> tests;
    for (int i = 0; i < 6000; ++i) tests.push_back(random_case(rng, 0, 8, 1, 6, i % 2 ? 2 : 3));
    const std::string in = format(tests);
    auto p = run_bin(kPointer, in), q = run_bin(kPool, in);
    expect_ok(p, kPointer);
    expect_ok(q, kPool);
    auto ap = parse(p.out), aq = parse(q.out);
    ASSERT_EQ(ap.size(), tests.size());
    ASSERT_EQ(aq.size(), tests.size());
    int failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto& t = tests[i];
        const int best = brute(t);
        for (const auto* a : {&ap[i], &aq[i]}) {
            EXPECT_EQ(a->value, best) << describe(t);
            if (t.size() >= 2) EXPECT_TRUE(pair_reaches(t, *a)) << describe(t);
            else EXPECT_EQ(*a, (answer{0, 1, 2})) << describe(t);
        }
        failures += ::testing::Test::HasFailure();
    }
}

std::string random_letters(std::mt19937& rng, std::size_t len, int alphabet) {
    std::string s(len, 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
    return s;
}

void expect_large_agreement(const test_case& t, const support::run_options& opt) {
    const std::string in = format({t});
    auto p = run_bin(kPointer, in, opt), q = run_bin(kPool, in, opt);
    expect_ok(p, kPointer);
    expect_ok(q, kPool);
    auto ap = parse(p.out), aq = parse(q.out);
    ASSERT_EQ(ap.size(), 1u);
    ASSERT_EQ(aq.size(), 1u);
    EXPECT_EQ(ap[0].value, aq[0].value);
    EXPECT_TRUE(pair_reaches(t, ap[0]));
    EXPECT_TRUE(pair_reaches(t, aq[0]));
}

TEST(TrieMergeLarge, ManyStrings) {
    std::mt19937 rng(1);
    test_case t;
    for (int i = 0; i < 100000; ++i) t.push_back(random_letters(rng, 5, 26));
    support::run_options opt;
    opt.wall_limit = 600;
    expect_large_agreement(t, opt);
}

// The walk and the merges recurse once per letter: this needs the private stack, whatever the
// stack limit the judge sets.
TEST(TrieMergeLarge, DeepStringAndItsReverseUnderSmallStackLimit) {
    std::mt19937 rng(2);
    const std::string s = random_letters(rng, 1000000, 26);
    support::run_options opt;
    opt.wall_limit = 600;
    opt.stack_limit = 8u << 20;
    expect_large_agreement({s, std::string(s.rbegin(), s.rend())}, opt);
}

TEST(TrieMerge, BadInputStopsCleanly) {
    const auto cases = bad_inputs({{"2\n1\nab\n", "missing second test"}});
    for (const char* d : {kPointer, kPool})
        for (const auto& [in, what] : cases) expect_clean_stop(run_bin(d, in), std::string(d) + ": " + what);
}

}  // namespace
