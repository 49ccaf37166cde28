// The five square-root split builds: worked examples and tie-breaks, the threshold itself, both
// paths and the long-against-long scan against the brute force, and bad input.
#include <gtest/gtest.h>

#include <unistd.h>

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

const std::vector<int> kThresholds = {250, 300, 400, 500, 600};

std::string build(int threshold) { return "overlap_sqrt_split_" + std::to_string(threshold); }

void expect_outputs(const std::string& deliverable, const std::vector<std::pair<test_case, std::string>>& cases) {
    for (const auto& [strings, out] : cases) {
        auto r = run_bin(deliverable, format({strings}));
        expect_ok(r, deliverable);
        EXPECT_EQ(r.out, out) << deliverable << ": " << describe(strings);
    }
}

// Two short strings print the later one first; a long string prints itself first.
TEST(SqrtSplit, WorkedExamplesAndTieBreaks) {
    for (int T : kThresholds) {
        const std::string tail(T, 'd');  // "abc" + tail is long; against "cba" its measure is 3
        expect_outputs(build(T), {
            {{"abc", "xyz"}, "0\n1 2\n"},
            {{"aba"}, "0\n1 2\n"},
            {{}, "0\n1 2\n"},
            {{"ab", "ba"}, "4\n2 1\n"},
            {{"aa", "aa", "aa"}, "4\n2 1\n"},
            // the key stored last wins: position 2 meets position 1, not 0
            {{"ab", "ab", "ba"}, "4\n3 2\n"},
            {{"abc" + tail, "cba"}, "3\n1 2\n"},
            {{"cba", "abc" + tail}, "3\n2 1\n"},
            // two long strings: the earlier one records the pair first
            {{"x", "abc" + tail, "e" + std::string(T, 'f') + "cba"}, "3\n2 3\n"},
        });
    }
}

// Length exactly T is short (later string printed first), T + 1 is long (itself first).
TEST(SqrtSplit, ThresholdIsInclusive) {
    for (int T : kThresholds)
        expect_outputs(build(T), {
            {{std::string(T, 'a'), "a"}, "2\n2 1\n"},
            {{std::string(T + 1, 'a'), "a"}, "2\n1 2\n"},
            {{std::string(T, 'a'), std::string(T, 'a')}, std::to_string(2 * T) + "\n2 1\n"},
            {{std::string(T + 1, 'a'), std::string(T + 1, 'a')}, std::to_string(2 * T + 2) + "\n1 2\n"},
        });
}

TEST(SqrtSplit, RandomSmallAgainstBruteForce) {
    std::mt19937 rng(2508);
    std::vector<test_case> tests;
    for (int i = 0; i < 4000; ++i) tests.push_back(random_case(rng, 2, 8, 1, 6, i % 2 ? 2 : 3));
    for (int i = 0; i < 1000; ++i) {
        auto len = [&] { return std::size_t{1} + rng() % 20; };
        tests.push_back(related_case(rng, 2 + static_cast<int>(rng() % 7), len, 2 + i % 2));
    }
    for (int T : kThresholds) expect_exact(build(T), tests);
}

// Strings within a few letters of T on both sides, beside short ones: both paths, the long
// string's scan of short ones, and the pairs of two long strings.
TEST(SqrtSplit, MixedAroundThreshold) {
    for (int T : kThresholds) {
        std::mt19937 rng(T);
        std::vector<test_case> tests;
        for (int i = 0; i < 12; ++i) {
            auto len = [&] { return rng() % 2 ? T - 2 + rng() % 5 : 1 + rng() % 8; };
            tests.push_back(related_case(rng, 2 + static_cast<int>(rng() % 5), len, 2));
        }
        expect_exact(build(T), tests);
    }
}

// 2 x sum (L + 1)^2 beyond the signed 32-bit range, and beyond this machine's memory.
TEST(SqrtSplit, TableTooLargeStopsCleanly) {
    const long long strings = 8000, slots = 2 * strings * 601 * 601;
    const long double physical = static_cast<long double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    if (physical >= 20.0L * slots) GTEST_SKIP() << "the table would fit in memory here";
    const test_case t(strings, std::string(600, 'a'));
    auto r = run_bin(build(600), format({t}));
    expect_clean_stop(r, "oversized pair table");
    EXPECT_NE(r.err.find("does not fit in memory"), std::string::npos) << r.err;
}

TEST(SqrtSplit, BadInputStopsCleanly) {
    const auto cases =
        bad_inputs({{"2\n2\nab ba\n", "missing second test"}, {"1\n2000000000\nab\n", "n far beyond the strings given"}});
    for (int T : kThresholds)
        for (const auto& [in, what] : cases) expect_clean_stop(run_bin(build(T), in), build(T) + ": " + what);
}

}  // namespace
