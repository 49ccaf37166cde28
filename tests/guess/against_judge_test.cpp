// The seven deliverables in real dialogues with the judge: every list order, hidden permutations
// from the identity to random ones, the adaptive choice that reaches the randomised guesses,
// the expected failures exactly where each strategy has no answer, and n = 100000.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/verdict.hpp"
#include "tests/guess/guess_testing.hpp"

using namespace guess_testing;
using support::verdict;

namespace {

const std::vector<std::vector<std::string>> kOrders = {
    {"order", "ascending"}, {"order", "descending"}, {"order", "shuffled", "seed", "12345"}};

// A permutation agreeing with the identity exactly at `fixed` random positions (n - fixed != 1).
perm with_fixed(std::mt19937& rng, std::int32_t n, std::int32_t fixed) {
    perm p = identity(n), rest;
    std::vector<std::int32_t> pos = identity(n);
    std::shuffle(pos.begin(), pos.end(), rng);
    rest.assign(pos.begin() + fixed, pos.end());
    perm moved = rest;
    do std::shuffle(moved.begin(), moved.end(), rng);
    while ([&] {
        for (std::size_t i = 0; i < rest.size(); ++i)
            if (moved[i] == rest[i]) return true;
        return false;
    }());
    for (std::size_t i = 0; i < rest.size(); ++i) p[static_cast<std::size_t>(rest[i]) - 1] = moved[i];
    return p;
}

// Per n in [lo, hi]: the identity, a random permutation, one with many agreeing positions, and
// the adaptive choice; `keep` drops the cases a strategy is known to lose.
template <class Keep>
std::vector<hidden> battery(std::mt19937& rng, std::int32_t lo, std::int32_t hi, Keep keep) {
    std::vector<hidden> tests;
    for (std::int32_t n = lo; n <= hi; ++n) {
        std::int32_t f = static_cast<std::int32_t>(rng() % static_cast<unsigned>(n + 1));
        if (n - f == 1) --f;
        for (hidden h : {hidden{n, identity(n)}, hidden{n, random_perm(rng, n)}, hidden{n, with_fixed(rng, n, f)},
                         hidden{n, {}}})
            if (keep(h)) tests.push_back(h);
    }
    std::shuffle(tests.begin(), tests.end(), rng);
    return tests;
}

bool odd_identity(const hidden& h) { return h.n % 2 == 1 && (h.p.empty() || h.p == identity(h.n)); }

void expect_all_won(const std::string& d, const std::vector<hidden>& tests, const std::vector<std::string>& flags) {
    auto r = play(d, tests, flags);
    EXPECT_EQ(r.outcome, verdict::AC) << d << " " << flags[1] << ": " << r.describe() << "\n" << r.solution.err;
    EXPECT_TRUE(r.solution.exited(0)) << d;
    // The judge's default limit of two guesses already holds every test to two.
    EXPECT_LE(lines(r.solution_output()).size(), 2 * tests.size()) << d;
}

TEST(GuessAgainstJudge, SolutionsWinEveryTestInTwoGuesses) {
    std::mt19937 rng(31);
    for (const auto& order : kOrders)
        for (const char* d : {"guess_front_swap", "guess_cycle_shift"})
            expect_all_won(d, battery(rng, 2, 50, [](const hidden&) { return true; }), order);
}

// Below their thresholds the randomised front swaps are the front swap; above them they win
// unless the first guess happens to be the hidden permutation (kept out: adaptive odd n).
TEST(GuessAgainstJudge, RandomisedFrontSwapsWinWhereCorrect) {
    std::mt19937 rng(32);
    auto all = [](const hidden&) { return true; };
    auto no_adaptive_odd = [](const hidden& h) { return !(h.p.empty() && h.n % 2 == 1); };
    for (const auto& order : kOrders) {
        auto small = battery(rng, 2, 6, all);
        auto large = battery(rng, 9, 50, no_adaptive_odd);
        small.insert(small.end(), large.begin(), large.end());
        expect_all_won("guess_front_swap_shuffled", small, order);
        expect_all_won("guess_front_swap_repeat", battery(rng, 2, 20, all), order);
    }
}

TEST(GuessAgainstJudge, GapSwapsWinUnlessEveryPositionAgrees) {
    std::mt19937 rng(33);
    auto keep = [](const hidden& h) { return !odd_identity(h); };
    for (const auto& order : kOrders)
        for (const char* d : {"guess_gap_swap_set", "guess_plain_gap_swap"}) expect_all_won(d, battery(rng, 2, 50, keep), order);
}

// The first guesses of guess_seeded_gap_swap, from the same engine and shuffle it uses.
std::vector<perm> seeded_first_guesses(const std::vector<hidden>& tests) {
    std::mt19937 rnd(101);
    std::vector<perm> out;
    for (const auto& t : tests) {
        out.push_back(identity(t.n));
        std::shuffle(out.back().begin(), out.back().end(), rnd);
    }
    return out;
}

TEST(GuessAgainstJudge, SeededGapSwapIsRepeatableAndWinsWhereCorrect) {
    std::mt19937 rng(34);
    for (const auto& order : kOrders) {
        auto tests = battery(rng, 2, 50, [](const hidden& h) { return !(h.p.empty() && h.n % 2 == 1); });
        const auto first = seeded_first_guesses(tests);
        std::vector<hidden> kept;
        for (std::size_t i = 0; i < tests.size(); ++i)
            if (!(tests[i].n % 2 == 1 && tests[i].p == first[i])) kept.push_back(tests[i]);
        auto a = play("guess_seeded_gap_swap", kept, order), b = play("guess_seeded_gap_swap", kept, order);
        EXPECT_EQ(a.outcome, verdict::AC) << a.describe();
        EXPECT_EQ(a.solution_output(), b.solution_output());
        // Its first guesses are those of the fixed seed 101, whatever came before in the run.
        const auto expect_first = seeded_first_guesses(kept);
        const auto sent = lines(a.solution_output());
        std::size_t at = 0;
        const auto replies = lines(a.judge_output());
        std::size_t reply = 2;  // after the count and the first n
        for (std::size_t i = 0; i < kept.size() && at < sent.size() && reply < replies.size(); ++i) {
            EXPECT_EQ(values(sent[at]), expect_first[i]) << "test " << i;
            const bool won_at_once = replies[reply] == "WIN";
            at += won_at_once ? 1 : 2;
            reply += won_at_once ? 2 : 3;
        }
    }
}

// After "LOSE" the judge and the solution both end at once, and either may be seen first:
// a wrong answer, or a failed run when the solution's exit status 1 comes first.
const std::set<verdict> kLost = {verdict::WA, verdict::RTE};
const std::set<verdict> kWrong = {verdict::WA};
// A solution that stops by itself ends before the judge can see its end.
const std::set<verdict> kFailed = {verdict::RTE};

struct failing {
    std::string deliverable;
    std::vector<hidden> tests;  // the last one is the case the strategy has no answer for
    std::set<verdict> outcome;
    int solution_status;  // exit status, or -signal
    std::string judge_says, solution_says;
};

// The failures each strategy is expected to have, and nothing earlier in the run.
TEST(GuessAgainstJudge, ExpectedFailuresExactlyWhereNamed) {
    std::mt19937 rng(35);
    const std::vector<failing> cases = {
        {"guess_front_swap_shuffled", {{10, random_perm(rng, 10)}, {7, {}}}, kFailed, 3,
         "test 2, guess 2: no guess", "every position listed"},
        {"guess_front_swap_shuffled", {{49, {}}}, kFailed, 3, "no guess", "every position listed"},
        {"guess_front_swap_repeat", {{20, identity(20)}, {21, {}}}, kLost, 1, "test 2, guess 2: 21 agreeing", ""},
        {"guess_front_swap_repeat", {{22, {}}}, kLost, 1, "guess 2: 19 agreeing", ""},
        {"guess_gap_swap_set", {{4, identity(4)}, {3, identity(3)}}, kWrong, 3,
         "test 2, guess 2: value 4 outside 1..n", "end of input"},
        {"guess_gap_swap_set", {{49, {}}}, kWrong, 3, "value 50 outside", "end of input"},
        {"guess_plain_gap_swap", {{5, with_fixed(rng, 5, 1)}, {3, identity(3)}}, kFailed, -SIGABRT,
         "test 2, guess 2: no guess", "guessed1.size() != n"},
        {"guess_plain_gap_swap", {{41, {}}}, kFailed, -SIGABRT, "no guess", "guessed1.size() != n"},
        {"guess_seeded_gap_swap", {{8, {}}, {9, {}}}, kFailed, -SIGABRT, "test 2, guess 2: no guess",
         "guessed1.size() != n"},
    };
    for (const auto& order : kOrders)
        for (const auto& c : cases) {
            auto r = play(c.deliverable, c.tests, order);
            const std::string what = c.deliverable + " " + order[1] + ": " + r.describe() + "\n" + r.solution.err;
            EXPECT_TRUE(c.outcome.count(r.outcome)) << what;
            if (c.solution_status >= 0) EXPECT_TRUE(r.solution.exited(c.solution_status)) << what;
            else EXPECT_EQ(r.solution.signal, -c.solution_status) << what;
            EXPECT_TRUE(r.judge.exited(43)) << what;
            EXPECT_NE(r.judge_message.find(c.judge_says), std::string::npos) << what;
            EXPECT_NE(r.solution.err.find(c.solution_says), std::string::npos) << what;
            EXPECT_EQ(r.solution.err.find("Sanitizer"), std::string::npos) << what;
        }
}

// Above 20 the repeat wins exactly the tests whose shuffled guess agrees at an even number of
// positions, and resends that guess until the judge's limit otherwise.
TEST(GuessAgainstJudge, RepeatAboveTwentyFollowsItsFirstGuess) {
    std::mt19937 rng(36);
    for (int limit : {2, 4}) {
        std::vector<hidden> tests;
        for (int i = 0; i < 40; ++i) {
            const auto n = static_cast<std::int32_t>(21 + rng() % 30);
            tests.push_back({n, i % 2 ? random_perm(rng, n) : with_fixed(rng, n, static_cast<std::int32_t>(n / 2))});
        }
        auto r = play("guess_front_swap_repeat", tests, {"guess_limit", std::to_string(limit)});
        const auto sent = lines(r.solution_output());
        std::size_t at = 0, t = 0;
        bool lost = false;
        for (; t < tests.size() && at < sent.size(); ++t) {
            const perm first = values(sent[at]);
            if (agreeing(first, tests[t].p) % 2 == 0) {
                ++at;
                continue;
            }
            ASSERT_GE(sent.size(), at + static_cast<std::size_t>(limit)) << "test " << t;
            for (int g = 1; g < limit; ++g) EXPECT_EQ(sent[at + static_cast<std::size_t>(g)], sent[at]) << "test " << t;
            at += static_cast<std::size_t>(limit);
            lost = true;
            break;
        }
        EXPECT_EQ(at, sent.size());
        if (lost) {
            EXPECT_TRUE(kLost.count(r.outcome)) << r.describe();
            EXPECT_TRUE(r.solution.exited(1)) << r.describe();
            EXPECT_NE(r.judge_message.find("guess limit " + std::to_string(limit)), std::string::npos) << r.judge_message;
        } else {
            EXPECT_EQ(r.outcome, verdict::AC) << r.describe();
        }
    }
}

// The dialogue stays linear: a list of 99999 positions and full-size lines in both directions.
TEST(GuessAgainstJudge, LargeN) {
    std::mt19937 rng(37);
    const std::vector<hidden> tests = {{100000, random_perm(rng, 100000)},
                                       {99999, identity(99999)},
                                       {100000, with_fixed(rng, 100000, 50001)},
                                       {100000, {}},
                                       {99999, {}}};
    for (const char* d : {"guess_front_swap", "guess_cycle_shift"})
        for (const auto& order : {kOrders[0], kOrders[2]}) {
            const auto start = std::chrono::steady_clock::now();
            auto r = play(d, tests, order, 60);
            const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(r.outcome, verdict::AC) << d << ": " << r.describe();
            EXPECT_LT(secs, 20.0) << d;
            std::cout << "[ timing ] " << d << " " << order[1] << ": 5 tests, n ~ 100000: " << secs << " s\n";
        }
}

}  // namespace
