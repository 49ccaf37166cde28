// The two hash-bisection builds: worked examples, a differential run against the brute force, a
// collision that fools the weak hash only, the collision search tool, and bad input.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/overlap/overlap_testing.hpp"
#include "tests/overlap/related_strings.hpp"
#include "tests/support/testing.hpp"

using namespace overlap_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

const char* const kWide = "overlap_hash_bisect_128";
const char* const kNarrow = "overlap_hash_bisect_64";

// The weak hash, written out here: base 31, letters 1..26, modulo 1000000009.
long long narrow_hash(const std::string& s) {
    long long h = 0;
    for (char c : s) h = (h * 31 + (c - 'a' + 1)) % 1000000009;
    return h;
}

void expect_outputs(const char* deliverable, const std::vector<std::pair<test_case, std::string>>& cases) {
    for (const auto& [strings, out] : cases) {
        auto r = run_bin(deliverable, format({strings}));
        expect_ok(r, deliverable);
        EXPECT_EQ(r.out, out) << deliverable << ": " << describe(strings);
    }
}

// Pairs print the entry sorted first (the longer) first; with fewer than two strings no pair line.
TEST(HashBisect, WorkedExamples) {
    for (const char* d : {kWide, kNarrow})
        expect_outputs(d, {
            {{"ab", "ba"}, "4\n1 2\n"},
            {{"abc", "xyz"}, "0\n1 2\n"},
            {{"ab", "xyz", "cd"}, "0\n2 1\n"},
            {{"a", "abcde"}, "1\n2 1\n"},
            {{"aa", "aa", "aa"}, "4\n1 2\n"},
            {{"ab", "ba", "aab", "baa"}, "6\n3 4\n"},
            {{"aba"}, "0\n"},
            {{}, "0\n"},
        });
}

TEST(HashBisect, RandomAgainstBruteForce) {
    std::mt19937 rng(909);
    std::vector<test_case> tests;
    for (int i = 0; i < 5000; ++i) tests.push_back(random_case(rng, 2, 8, 1, 6, i % 2 ? 2 : 3));
    for (int i = 0; i < 1000; ++i) {
        auto len = [&] { return std::size_t{1} + rng() % 40; };
        tests.push_back(related_case(rng, 2 + static_cast<int>(rng() % 9), len, 2 + i % 2));
    }
    for (const char* d : {kWide, kNarrow}) expect_exact(d, tests);
}

// u and v: two different texts with one weak hash, found by overlap_hash_collision (length 10,
// seed 1). Against reverse(u), v passes the weak test for 10 at split 0; the true maximum is ab/ba.
TEST(HashBisect, CollisionFoolsOnlyTheWeakHash) {
    const std::string u = "xqdcqziqcl", v = "goyytcmypy";
    ASSERT_NE(u, v);
    ASSERT_EQ(narrow_hash(u), narrow_hash(v));
    const test_case t = {v, std::string(u.rbegin(), u.rend()), "ab", "ba"};
    ASSERT_EQ(brute(t), 4);
    expect_outputs(kWide, {{t, "4\n3 4\n"}});
    expect_outputs(kNarrow, {{t, "10\n1 2\n"}});
}

TEST(HashCollisionTool, FindsTwoDifferentTextsWithOneWeakHash) {
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"7", "3"}, {"30", "5", "2"}}) {
        support::run_options opt;
        opt.args = args;
        auto r = run_bin("overlap_hash_collision", "", opt);
        expect_ok(r, "overlap_hash_collision");
        const auto words = testing_support::tokens(r.out);
        ASSERT_EQ(words.size(), 2u) << r.out;
        EXPECT_NE(words[0], words[1]);
        EXPECT_EQ(words[0].size(), args.empty() ? 10u : std::stoul(args[0]));
        EXPECT_EQ(narrow_hash(words[0]), narrow_hash(words[1])) << r.out;
    }
}

TEST(HashCollisionTool, RefusesBadArguments) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"0"}, {"x"}, {"5", "1", "27"}, {"1", "2", "3", "4"}}) {
        support::run_options opt;
        opt.args = args;
        auto r = run_bin("overlap_hash_collision", "", opt);
        EXPECT_TRUE(r.exited(2)) << r.describe();
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}

TEST(HashBisect, BadInputStopsCleanly) {
    const auto cases =
        bad_inputs({{"2\n2\nab ba\n", "missing second test"}, {"1\n2000000000\nab\n", "n far beyond the strings given"}});
    for (const char* d : {kWide, kNarrow})
        for (const auto& [in, what] : cases) expect_clean_stop(run_bin(d, in), std::string(d) + ": " + what);
}

}  // namespace
