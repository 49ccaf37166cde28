// overlap_dual_trie_slow and overlap_dual_trie: worked examples, the pair kept from the previous
// test, and what each build prints on random tests, including where it is not exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/overlap/batch_run.hpp"
#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

using namespace overlap_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

const char* const kSlow = "overlap_dual_trie_slow";
const char* const kFast = "overlap_dual_trie";

TEST(DualTrie, WorkedExamples) {
    expect_examples(kSlow, {
                               {{"ab", "b"}, "1\n2 1\n"},     // depth record at depth 1
                               {{"aba", "a"}, "2\n2 1\n"},    // one-letter pass
                               {{"ab", "ab"}, "4\n1 2\n"},    // repeated string at twice its length
                               {{"aa", "aa"}, "4\n1 2\n"},
                               {{"abc", "xyz", "q"}, "0\n2 1\n"},
                               {{"ab", "ba", "aab", "baa"}, "6\n3 4\n"},
                           });
    expect_examples(kFast, {
                               {{"ab", "b"}, "0\n2 1\n"},  // a one-letter string is never compared
                               {{"aba", "a"}, "1\n2 1\n"},
                               {{"ab", "ab"}, "0\n2 1\n"},
                               {{"aa", "aa"}, "4\n1 2\n"},  // compared at depth 1
                               {{"abc", "xyz", "q"}, "0\n2 1\n"},
                               {{"ab", "ba", "aab", "baa"}, "6\n3 4\n"},
                           });
}

// With fewer than two strings the value reads -1 and the pair is the one left from the previous
// test (1 1 in the first test, from zero-initialised storage).
TEST(DualTrie, PairCarriesOverToOneStringTests) {
    for (const char* d : {kSlow, kFast}) {
        const auto r = run_bin(d, format({{"abc"}, {"ab", "ba", "aab", "baa"}, {"x"}, {}}));
        expect_ok(r, d);
        EXPECT_EQ(r.out, "-1\n1 1\n6\n3 4\n-1\n3 4\n-1\n3 4\n") << d;
    }
}

// What the fast build sees of a pair (earlier q, later i): everything, unless string i has one
// letter; then only whether string q starts with that letter.
int fast_value(const test_case& t) {
    int best = 0;
    for (std::size_t i = 1; i < t.size(); ++i)
        for (std::size_t q = 0; q < i; ++q)
            best = std::max(best, t[i].size() >= 2 ? measure(t[q], t[i]) : int{t[q][0] == t[i][0]});
    return best;
}

// The slow build is exact, except that a repeated string counts twice its length.
int slow_value(const test_case& t) {
    int best = brute(t);
    std::map<std::string, int> seen;
    for (const auto& s : t)
        if (++seen[s] == 2) best = std::max(best, 2 * static_cast<int>(s.size()));
    return best;
}

bool has_repeats(const test_case& t) {
    std::vector<std::string> sorted = t;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// Many one-letter strings and repeats; each build's value as above, and its pair (apart from the
// slow build's repeats) two different strings whose measure is at least the value.
TEST(DualTrie, RandomTestsPrintWhatEachBuildSees) {
    std::mt19937 rng(81);
    std::vector<test_case> tests;
    for (int i = 0; i < 6000; ++i)
        tests.push_back(i % 2 ? random_case(rng, 0, 9, 1, i % 4 ? 3 : 7, 1 + i % 3)
                              : mirrored_case(rng, 1, 10, 8, 2 + i % 2, /*distinct=*/i % 4 == 0));
    for (int i = 0; i < 30; ++i) tests.push_back(mirrored_case(rng, 100, 300, 15, 2 + i % 2));
    for (const char* d : {kSlow, kFast}) {
        const bool slow = d == kSlow;
        const auto answers = run_batch(d, tests);
        answer last{-1, 1, 1};
        int failures = 0, inexact = 0;
        for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
            const auto& t = tests[i];
            const auto& a = answers[i];
            if (t.size() < 2) {
                EXPECT_EQ(a.value, -1) << d << ": " << describe(t);
                // The one-letter pass prints its pair without recording it.
                if (!(slow && last.value == 2)) {
                    EXPECT_EQ(a, (answer{-1, last.first, last.second})) << d;
                }
            } else {
                EXPECT_EQ(a.value, slow ? slow_value(t) : fast_value(t)) << d << ": " << describe(t);
                if (!(slow && has_repeats(t))) {
                    const auto n = static_cast<long long>(t.size());
                    ASSERT_TRUE(a.first >= 1 && a.first <= n && a.second >= 1 && a.second <= n &&
                                a.first != a.second)
                        << d << ": " << describe(t) << " -> " << show(a);
                    EXPECT_GE(measure(t[a.first - 1], t[a.second - 1]), a.value) << d << ": " << describe(t);
                }
                inexact += a.value != brute(t);
            }
            last = a;
            failures += ::testing::Test::HasFailure();
        }
        EXPECT_GT(inexact, 0) << d << ": the tests should reach the cases where the build is not exact";
    }
}

TEST(DualTrie, BadInputStopsCleanly) {
    for (const char* d : {kSlow, kFast})
        for (const auto& [in, what] : bad_inputs({{"2\n1\nab\n", "missing second test"}}))
            expect_clean_stop(run_bin(d, in), std::string(d) + ": " + what);
}

}  // namespace
