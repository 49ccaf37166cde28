// overlap_greedy_25 and overlap_greedy_50: worked examples, exact answers while the windows cover
// every string, printed pairs that reach the printed value, and crafted tests the windows miss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/process.hpp"
#include "tests/overlap/batch_run.hpp"
#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

using namespace overlap_testing;
using testing_support::expect_clean_stop;
using testing_support::run_bin;

namespace {

const char* const k25 = "overlap_greedy_25";
const char* const k50 = "overlap_greedy_50";

TEST(Greedy, WorkedExamples) {
    for (const char* d : {k25, k50})
        expect_examples(d, {
                               {{"ab", "ba"}, "4\n2 1\n"},
                               {{"ab", "ba", "aab", "baa"}, "6\n4 3\n"},
                               {{"aa", "ab", "ba", "bb"}, "4\n3 2\n"},
                               {{"abc"}, "0\n1 2\n"},
                               {{"abc", "xyz"}, "0\n1 2\n"},
                           });
}

// With at most 25 strings every window holds the whole other list, so both builds are exact.
TEST(Greedy, ExactWhileWindowsCoverEverything) {
    std::mt19937 rng(51);
    std::vector<test_case> tests;
    for (int i = 0; i < 4000; ++i)
        tests.push_back(i % 2 ? random_case(rng, 1, 9, 1, 6, 2 + i % 2, /*distinct=*/true)
                              : mirrored_case(rng, 1, 25, 10, 2 + i % 3, /*distinct=*/true));
    for (const char* d : {k25, k50}) {
        const auto answers = run_batch(d, tests);
        int failures = 0;
        for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
            const auto& t = tests[i];
            if (t.size() < 2) {
                EXPECT_EQ(answers[i], (answer{0, 1, 2})) << d << ": " << describe(t);
            } else {
                EXPECT_EQ(answers[i].value, brute(t)) << d << ": " << describe(t);
                EXPECT_TRUE(pair_reaches(t, answers[i])) << d << ": " << describe(t);
            }
            failures += ::testing::Test::HasFailure();
        }
    }
}

// x = a^K b d^K and y = d^K c a^K have measure 2K (K >= 6). Between x and y reversed in trie order lie
// `f1` strings a^K bz.. and `r1` strings whose reverse is a^K bz..; between y and x reversed,
// `f2` strings d^K bz.. and `r2` whose reverse is d^K bz... Every other pair stays below K + 4.
test_case crowded_pair(int f1, int r1, int f2, int r2, int K = 20) {
    const std::string A(K, 'a'), D(K, 'd');
    test_case t = {A + "b" + D, D + "c" + A};
    int code = 0;
    auto next_code = [&] {  // distinct two-letter codes over e..y
        std::string w = {static_cast<char>('e' + code / 21), static_cast<char>('e' + code % 21)};
        ++code;
        return w;
    };
    auto rev = [](std::string s) { return std::string(s.rbegin(), s.rend()); };
    for (int i = 0; i < f1; ++i) t.push_back(A + "bz" + next_code());
    for (int i = 0; i < r1; ++i) t.push_back(rev(A + "bz" + next_code()));
    for (int i = 0; i < f2; ++i) t.push_back(D + "bz" + next_code());
    for (int i = 0; i < r2; ++i) t.push_back(rev(D + "bz" + next_code()));
    return t;
}

// Larger tests, half of them crowded ones with random crowd sizes and order: the value may fall
// short, but it is the measure of the printed pair, and the wider windows never do worse.
TEST(Greedy, WiderWindowsNeverWorse) {
    std::mt19937 rng(52);
    std::vector<test_case> tests;
    for (int i = 0; i < 100; ++i) tests.push_back(mirrored_case(rng, 60, 400, 12, 2 + i % 3, /*distinct=*/true));
    for (int i = 0; i < 100; ++i) {
        auto size = [&] { return static_cast<int>(rng() % 90); };
        test_case t = crowded_pair(size(), size(), size(), size(), 8 + static_cast<int>(rng() % 20));
        std::shuffle(t.begin(), t.end(), rng);
        tests.push_back(t);
    }
    const auto a25 = run_batch(k25, tests), a50 = run_batch(k50, tests);
    int failures = 0, short25 = 0, short50 = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto& t = tests[i];
        const int best = brute(t);
        EXPECT_TRUE(pair_reaches(t, a25[i])) << describe(t);
        EXPECT_TRUE(pair_reaches(t, a50[i])) << describe(t);
        EXPECT_LE(a50[i].value, best) << describe(t);
        EXPECT_GE(a50[i].value, a25[i].value) << describe(t);
        short25 += a25[i].value < best;
        short50 += a50[i].value < best;
        failures += ::testing::Test::HasFailure();
    }
    // The crowded tests must really defeat the windows, or this test checks little.
    EXPECT_GT(short50, 0);
    EXPECT_GT(short25, short50);
}

TEST(Greedy, CrowdedBestPairMissedByBothWindows) {
    const test_case t = crowded_pair(60, 60, 60, 60);
    ASSERT_EQ(brute(t), 40);
    for (const char* d : {k25, k50}) {
        const auto a = run_batch(d, {t});
        EXPECT_LT(a[0].value, 40) << d;
        EXPECT_TRUE(pair_reaches(t, a[0])) << d;
    }
}

// Only 30 strings stand between y reversed and x: inside the wide window, outside the narrow one.
TEST(Greedy, CrowdedBestPairFoundOnlyByTheWideWindow) {
    const test_case t = crowded_pair(30, 60, 60, 60);
    ASSERT_EQ(brute(t), 40);
    const auto a25 = run_batch(k25, {t}), a50 = run_batch(k50, {t});
    EXPECT_LT(a25[0].value, 40);
    EXPECT_TRUE(pair_reaches(t, a25[0]));
    EXPECT_EQ(a50[0].value, 40);
    EXPECT_TRUE(pair_reaches(t, a50[0]));
}

TEST(Greedy, DeepStringAndItsReverse) {
    std::mt19937 rng(53);
    const std::string s = letters(rng, 300000, 26);
    const test_case t = {s, std::string(s.rbegin(), s.rend())};
    support::run_options opt;
    opt.wall_limit = 300;
    opt.stack_limit = 8u << 20;
    const auto a = run_batch(k25, {t}, opt);
    EXPECT_EQ(a[0].value, 600000);
    EXPECT_TRUE(pair_reaches(t, a[0]));
}

// Repeated strings and n = 0 would leave ids out of the index: a clear stop instead.
TEST(Greedy, BadInputStopsCleanly) {
    std::string too_many = "1\n131073\n";
    for (int i = 0; i < 131073; ++i) {
        std::string w;
        for (int v = i; v > 0 || w.empty(); v /= 26) w += static_cast<char>('a' + v % 26);
        too_many += w + '\n';
    }
    for (const char* d : {k25, k50})
        for (const auto& [in, what] : std::vector<std::pair<std::string, std::string>>{
                 {"1\n2\nab\nab\n", "repeated string"},
                 {"2\n2\nab ba\n3\nba\nab\nba\n", "repeated string in a later test"},
                 {"1\n0\n", "n = 0"},
                 {too_many, "more strings than the table covers"},
                 {"", "empty input"},
                 {"1\n3\nab ba\n", "missing string"},
                 {"1\n-1\n", "negative n"},
                 {"1\n2\nab Ba\n", "upper-case letter"},
                 {"x\n", "malformed count"},
             })
            expect_clean_stop(run_bin(d, in), std::string(d) + ": " + what);
}

}  // namespace
