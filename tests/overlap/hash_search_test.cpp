// overlap_hash_search: worked examples and its fallbacks, a differential run on pairwise different
// strings against the brute force, and bad input.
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

const char* const kSearch = "overlap_hash_search";

TEST(HashSearch, WorkedExamples) {
    const std::vector<std::pair<test_case, std::string>> cases = {
        {{"ab", "ba"}, "4\n1 2\n"},
        {{"ba", "ab"}, "4\n1 2\n"},
        {{"ab", "ba", "aab", "baa"}, "6\n3 4\n"},
        {{"aa", "ab", "ba", "bb"}, "4\n2 3\n"},
        {{"abc", "xyz"}, "0\n1 2\n"},
        // all zero: the partner of position 1 is the string whose reverse comes first among the others
        {{"b", "c", "a"}, "0\n1 3\n"},
        {{}, "-1\n1 2\n"},
        // no partner: the starting rank 1 is printed as is, never looked up
        {{"aba"}, "-1\n1 2\n"},
        {{"ab"}, "-1\n1 2\n"},
        // repeated strings are not supported: the partner maps back to the first copy, itself
        {{"aa", "aa"}, "4\n1 1\n"},
    };
    for (const auto& [strings, out] : cases) {
        auto r = run_bin(kSearch, format({strings}));
        expect_ok(r, describe(strings));
        EXPECT_EQ(r.out, out) << describe(strings);
    }
}

TEST(HashSearch, CountBelowOneRunsNoTest) {
    for (const char* in : {"0\n", "-3\n2\nab\nba\n"}) {
        auto r = run_bin(kSearch, in);
        expect_ok(r, in);
        EXPECT_EQ(r.out, "") << in;
    }
}

TEST(HashSearch, RandomDistinctAgainstBruteForce) {
    std::mt19937 rng(614);
    std::vector<test_case> tests;
    for (int i = 0; i < 6000; ++i) tests.push_back(random_case(rng, 2, 8, 1, 6, i % 2 ? 2 : 3, true));
    for (int i = 0; i < 1500; ++i) {
        auto len = [&] { return std::size_t{1} + rng() % 30; };
        tests.push_back(related_case(rng, 2 + static_cast<int>(rng() % 9), len, 2 + i % 2, true));
    }
    std::erase_if(tests, [](const test_case& t) { return t.size() < 2; });
    expect_exact(kSearch, tests);
}

TEST(HashSearch, BadInputStopsCleanly) {
    const auto cases =
        bad_inputs({{"2\n2\nab ba\n", "missing second test"}, {"1\n2000000000\nab\n", "n far beyond the strings given"}});
    for (const auto& [in, what] : cases) expect_clean_stop(run_bin(kSearch, in), what);
}

}  // namespace
