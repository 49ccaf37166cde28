// The seven guessing deliverables on scripted judge replies: the worked second guesses, line
// forms, thresholds, verdict words, "LOSE" and end of input at each point, and malformed replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/process.hpp"
#include "tests/guess/guess_testing.hpp"
#include "tests/support/testing.hpp"

using namespace guess_testing;
using testing_support::expect_clean_stop;
using testing_support::run_bin;

namespace {

bool blank_between(const std::string& d) { return d == "guess_cycle_shift"; }

// A guess line exactly as deliverable d writes it.
std::string line(const std::string& d, const perm& p) {
    std::string s;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (blank_between(d) && i) s += ' ';
        s += std::to_string(p[i]);
        if (!blank_between(d)) s += ' ';
    }
    return s + "\n";
}

std::string lines_of(const std::string& d, const std::vector<perm>& ps) {
    std::string s;
    for (const auto& p : ps) s += line(d, p);
    return s;
}

support::process_outcome run(const std::string& d, const std::string& script) {
    support::run_options opt;
    opt.wall_limit = 20;  // a deliverable that loops at the end of the script fails here, not forever
    return run_bin(d, script, opt);
}

struct worked {
    std::vector<std::string> deliverables;
    std::string script;     // everything the judge sends, in order
    std::vector<perm> out;  // the guess lines expected
};

const std::vector<std::string> kIdentityFirst = {"guess_front_swap", "guess_front_swap_shuffled",
                                                 "guess_front_swap_repeat"};

const std::vector<worked> kWorked = {
    // Front swap.
    {kIdentityFirst, "1\n3\nLIST 3 1 2 3\nWIN\n", {{1, 2, 3}, {2, 3, 1}}},
    {kIdentityFirst, "1\n3\nLIST 3 3 1 2\nWIN\n", {{1, 2, 3}, {2, 3, 1}}},
    {kIdentityFirst, "1\n5\nLIST 1 2\nWIN\n", {{1, 2, 3, 4, 5}, {2, 1, 3, 4, 5}}},
    {kIdentityFirst, "1\n5\nLIST 1 1\nWIN\n", {{1, 2, 3, 4, 5}, {2, 1, 3, 4, 5}}},
    {kIdentityFirst, "1\n5\nLIST 1 3\nWIN\n", {{1, 2, 3, 4, 5}, {3, 2, 1, 4, 5}}},
    {kIdentityFirst, "1\n5\nLIST 3 3 2 1\nWIN\n", {{1, 2, 3, 4, 5}, {4, 2, 3, 1, 5}}},
    {{"guess_front_swap", "guess_front_swap_repeat"},
     "1\n7\nLIST 3 7 5 6\nWIN\n",
     {{1, 2, 3, 4, 5, 6, 7}, {5, 2, 3, 4, 1, 6, 7}}},
    {{"guess_front_swap_shuffled"}, "1\n6\nLIST 1 6\nWIN\n", {{1, 2, 3, 4, 5, 6}, {6, 2, 3, 4, 5, 1}}},
    {{"guess_front_swap_repeat"},
     "1\n20\nLIST 1 20\nWIN\n",
     {identity(20), {20, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 1}}},
    // Gap swap, identity first.
    {{"guess_gap_swap_set", "guess_plain_gap_swap"}, "1\n5\nLIST 1 2\nWIN\n", {{1, 2, 3, 4, 5}, {2, 1, 3, 4, 5}}},
    {{"guess_gap_swap_set", "guess_plain_gap_swap"}, "1\n5\nLIST 3 4 1 3\nWIN\n", {{1, 2, 3, 4, 5}, {2, 1, 3, 4, 5}}},
    {{"guess_gap_swap_set", "guess_plain_gap_swap"}, "1\n5\nLIST 3 3 4 1\nWIN\n", {{1, 2, 3, 4, 5}, {2, 1, 3, 4, 5}}},
    {{"guess_gap_swap_set"}, "1\n5\nLIST 3 1 2 3\nWIN\n", {{1, 2, 3, 4, 5}, {4, 2, 3, 1, 5}}},
    {{"guess_plain_gap_swap"}, "1\n5\nLIST 3 3 2 1\nWIN\n", {{1, 2, 3, 4, 5}, {5, 2, 3, 4, 1}}},
    {{"guess_gap_swap_set"}, "1\n3\nLIST 3 1 2 3\nWIN\n", {{1, 2, 3}, {4, 2, 3}}},
    // Cycle shift: the rotation follows the judge's order.
    {{"guess_cycle_shift"}, "1\n3\nLIST 3 1 2 3\nWIN\n", {{1, 2, 3}, {2, 3, 1}}},
    {{"guess_cycle_shift"}, "1\n3\nLIST 3 1 3 2\nWIN\n", {{1, 2, 3}, {3, 1, 2}}},
    {{"guess_cycle_shift"}, "1\n4\nLIST 1 1\nWIN\n", {{1, 2, 3, 4}, {2, 1, 3, 4}}},
    {{"guess_cycle_shift"}, "1\n4\nLIST 1 3\nWIN\n", {{1, 2, 3, 4}, {3, 2, 1, 4}}},
    {{"guess_cycle_shift"}, "1\n5\nLIST 3 2 5 4\nWIN\n", {{1, 2, 3, 4, 5}, {1, 5, 3, 2, 4}}},
    // Framing: "WIN" to the first guess ends the test; n = 2 needs no list.
    {{"guess_front_swap", "guess_front_swap_shuffled", "guess_front_swap_repeat", "guess_gap_swap_set",
      "guess_plain_gap_swap", "guess_cycle_shift"},
     "3\n3\nWIN\n2\nWIN\n4\nLIST 1 4\nWIN\n",
     {{1, 2, 3}, {1, 2}, {1, 2, 3, 4}, {4, 2, 3, 1}}},
};

TEST(GuessScripted, WorkedSecondGuesses) {
    for (const auto& w : kWorked)
        for (const auto& d : w.deliverables) {
            auto r = run(d, w.script);
            EXPECT_TRUE(r.exited(0)) << d << " on\n" << w.script << r.describe() << "\n" << r.err;
            EXPECT_EQ(r.out, lines_of(d, w.out)) << d << " on\n" << w.script;
        }
}

TEST(GuessScripted, LineFormsForNThree) {
    EXPECT_EQ(run("guess_front_swap", "1\n3\nWIN\n").out, "1 2 3 \n");
    EXPECT_EQ(run("guess_cycle_shift", "1\n3\nWIN\n").out, "1 2 3\n");
}

TEST(GuessScripted, CountZeroWritesNothing) {
    for (const auto& d : kAll) {
        auto r = run(d, "0\n");
        EXPECT_TRUE(r.exited(0)) << d << ": " << r.describe();
        EXPECT_EQ(r.out, "") << d;
    }
}

// The gap swap over an array has no gap when every position is listed: the assertion stops it.
TEST(GuessScripted, PlainGapSwapStopsOnEveryPositionListed) {
    for (const char* script : {"1\n3\nLIST 3 1 2 3\nWIN\n", "1\n3\nLIST 3 2 3 1\nWIN\n"}) {
        auto r = run("guess_plain_gap_swap", script);
        EXPECT_EQ(r.signal, SIGABRT) << r.describe();
        EXPECT_EQ(r.out, "1 2 3 \n");
        EXPECT_NE(r.err.find("guessed1.size() != n"), std::string::npos) << r.err;
    }
}

// The thresholds of the randomised first guesses: 6 and 20 still send the identity, 7 and 21 do not.
TEST(GuessScripted, RandomisedThresholds) {
    auto six = run("guess_front_swap_shuffled", "1\n6\nWIN\n");
    EXPECT_EQ(six.out, line("guess_front_swap_shuffled", identity(6)));
    auto twenty = run("guess_front_swap_repeat", "1\n20\nWIN\n");
    EXPECT_EQ(twenty.out, line("guess_front_swap_repeat", identity(20)));

    // Five shuffles of 1..7 all landing on the identity would be a one in 10^18 event.
    auto seven = run("guess_front_swap_shuffled", "5\n7\nWIN\n7\nWIN\n7\nWIN\n7\nWIN\n7\nWIN\n");
    EXPECT_TRUE(seven.exited(0)) << seven.describe();
    const auto got = lines(seven.out);
    ASSERT_EQ(got.size(), 5u);
    int shuffled = 0;
    for (const auto& l : got) {
        perm p = values(l);
        shuffled += p != identity(7);
        std::sort(p.begin(), p.end());
        EXPECT_EQ(p, identity(7)) << l;
    }
    EXPECT_GT(shuffled, 0);

    // Above 20 the same shuffled guess comes again after every list reply, the list being dropped.
    auto rep = run("guess_front_swap_repeat", "1\n21\nLIST 1 5\nLIST 3 1 2 3\nLOSE\n");
    EXPECT_TRUE(rep.exited(1)) << rep.describe();
    const auto sent = lines(rep.out);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(sent[2], sent[0]);
    perm p = values(sent[0]);
    std::sort(p.begin(), p.end());
    EXPECT_EQ(p, identity(21));
}

struct stop_case {
    std::string script;
    std::size_t lines_sent;
};

int lose_status(const std::string& d) { return d == "guess_gap_swap_set" || d == "guess_cycle_shift" ? 0 : 1; }

// "LOSE" at each point: nothing more is sent, and the status of the deliverable's table row.
TEST(GuessScripted, LoseAtEachPoint) {
    const std::vector<stop_case> cases = {
        {"2\n5\nLOSE\n5\nWIN\n", 1},
        {"2\n5\nLIST 1 3\nLOSE\n5\nWIN\n", 2},
        {"2\n2\nWIN\n5\nLOSE\n", 2},
        {"2\n2\nWIN\n5\nLIST 1 3\nLOSE\n", 3},
    };
    for (const auto& d : kAll)
        for (const auto& c : cases) {
            auto r = run(d, c.script);
            EXPECT_TRUE(r.exited(lose_status(d))) << d << " on\n" << c.script << r.describe() << "\n" << r.err;
            EXPECT_EQ(lines(r.out).size(), c.lines_sent) << d << " on\n" << c.script << r.out;
            EXPECT_EQ(r.err, "") << d;
        }
    auto rep = run("guess_front_swap_repeat", "1\n30\nLIST 1 1\nLIST 1 1\nLIST 1 1\nLOSE\n");
    EXPECT_TRUE(rep.exited(1)) << rep.describe();
    EXPECT_EQ(lines(rep.out).size(), 4u);
}

// Words that only look like verdicts open a list reply (first reply) or end the test (second reply);
// the two full-reply readers read a list after the second guess to its end.
TEST(GuessScripted, VerdictLikeWords) {
    for (const auto& d : kAll) {
        if (d == "guess_seeded_gap_swap") continue;  // its first guess is shuffled: checked below
        const std::string tail = d == "guess_plain_gap_swap" ? "LOSER 1 1\n" : "WINNER\n";
        for (const char* first : {"win", "WINNER", "Lose", "LOSE!"}) {
            const std::string script = std::string("2\n5\n") + first + " 1 3\n" + tail + "2\nWIN\n";
            auto r = run(d, script);
            EXPECT_TRUE(r.exited(0)) << d << " on\n" << script << r.describe() << "\n" << r.err;
            const auto got = lines(r.out);
            ASSERT_EQ(got.size(), 3u) << d << " on\n" << script << r.out;
            EXPECT_EQ(got[1] + "\n", line(d, {3, 2, 1, 4, 5})) << d;
        }
    }
    auto s = run("guess_seeded_gap_swap", "2\n5\nwin 1 3\nLOSER 1 1\n2\nWIN\n");
    EXPECT_TRUE(s.exited(0)) << s.describe() << "\n" << s.err;
    EXPECT_EQ(lines(s.out).size(), 3u) << s.out;
}

// End of input at each point of the dialogue: guess_cycle_shift stops quietly with 0 where its
// dialogue expects the count, a test or a reply word; everything else stops cleanly with a message.
TEST(GuessScripted, EndOfInputAtEachPoint) {
    struct point {
        std::string script;
        std::size_t lines_sent;
        bool quiet_for_cycle;  // guess_cycle_shift ends with 0 here
    };
    const std::vector<point> points = {
        {"", 0, true},
        {"1\n", 0, true},
        {"2\n2\nWIN\n", 1, true},
        {"1\n5\n", 1, true},
        {"1\n5\nLIST", 1, false},
        {"1\n5\nLIST 3 1", 1, false},
        {"1\n5\nLIST 1 3\n", 2, true},
    };
    for (const auto& d : kAll)
        for (const auto& p : points) {
            auto r = run(d, p.script);
            const std::string what = d + " on [" + p.script + "]";
            if (d == "guess_cycle_shift" && p.quiet_for_cycle) {
                EXPECT_TRUE(r.exited(0)) << what << ": " << r.describe();
                EXPECT_EQ(r.err, "") << what;
            } else {
                expect_clean_stop(r, what);
                EXPECT_TRUE(r.exited(3)) << what << ": " << r.describe();
            }
            EXPECT_EQ(lines(r.out).size(), p.lines_sent) << what << "\n" << r.out;
        }
    // Above 20 the repeated guess is not resent forever once the judge has gone.
    auto rep = run("guess_front_swap_repeat", "1\n21\nLIST 1 1\n");
    expect_clean_stop(rep, "repeat at end of input");
    EXPECT_EQ(lines(rep.out).size(), 2u);
}

// Replies that would index outside the guess: a clear one-line stop with status 3, except
// where the deliverable's own rules give the reply a meaning (see the expectations below).
TEST(GuessScripted, MalformedReplies) {
    const std::vector<std::string> lists = {
        "LIST 0",           "LIST -1",          "LIST 6 1 2 3 4 5 1", "LIST 1 0",   "LIST 1 6",
        "LIST 1 -3",        "LIST 3 1 2 1",     "LIST 3 2 2 2",       "LIST x",     "LIST 1 y",
        "LIST 2147483647 1", "LIST 1 2147483648", "LIST 3 1 5 99",
    };
    for (const auto& d : kAll)
        for (const auto& l : lists) {
            const std::string script = "2\n5\n" + l + "\nWIN\n2\nWIN\n";
            const std::string what = d + " on " + l;
            auto r = run(d, script);
            const bool repeats_only = l == "LIST 3 1 2 1" || l == "LIST 3 2 2 2" || l == "LIST 6 1 2 3 4 5 1";
            if (d == "guess_gap_swap_set" && repeats_only) {
                // A repeated position counts once.
                EXPECT_TRUE(r.exited(0)) << what << ": " << r.describe() << "\n" << r.err;
                const perm second = l == "LIST 3 2 2 2" ? perm{2, 1, 3, 4, 5}
                                    : l == "LIST 3 1 2 1" ? perm{3, 2, 1, 4, 5}
                                                          : perm{6, 2, 3, 4, 5};
                EXPECT_EQ(r.out, lines_of(d, {identity(5), second, identity(2)})) << what;
            } else if ((d == "guess_plain_gap_swap" || d == "guess_seeded_gap_swap") && l == "LIST 0") {
                // A count of 0 is an empty list: the test ends and "WIN" is read as the next n.
                expect_clean_stop(r, what);
                EXPECT_EQ(lines(r.out).size(), 1u) << what;
            } else {
                expect_clean_stop(r, what);
                EXPECT_TRUE(r.exited(3)) << what << ": " << r.describe();
                EXPECT_EQ(lines(r.out).size(), 1u) << what << "\n" << r.out;
            }
        }
    // A count of 0 in the full-reply readers: the next token is the next test's n.
    for (const char* d : {"guess_plain_gap_swap", "guess_seeded_gap_swap"}) {
        auto r = run(d, "2\n5\nLIST 0\n2\nWIN\n");
        EXPECT_TRUE(r.exited(0)) << d << ": " << r.describe() << "\n" << r.err;
        EXPECT_EQ(lines(r.out).size(), 2u) << d;
    }
    // A malformed reply to the second guess of a full-reply reader stops it too.
    auto second = run("guess_plain_gap_swap", "1\n5\nLIST 1 2\nLIST 1 9\n");
    expect_clean_stop(second, "malformed list after the second guess");
    EXPECT_EQ(lines(second.out).size(), 2u);
}

// Lists that leave a strategy without a partner position: clean stops instead of writes outside
// the guess (the cyclic fix needs three positions, the single swap two, the shuffled branch a gap).
TEST(GuessScripted, NoPartnerPosition) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"guess_front_swap", "1\n1\nLIST 1 1\n"},
        {"guess_front_swap", "1\n2\nLIST 2 1 2\n"},
        {"guess_front_swap_repeat", "1\n2\nLIST 2 2 1\n"},
        {"guess_cycle_shift", "1\n1\nLIST 1 1\n"},
        {"guess_front_swap_shuffled", "1\n7\nLIST 7 1 2 3 4 5 6 7\n"},
        {"guess_front_swap_shuffled", "1\n9\nLIST 9 9 8 7 6 5 4 3 2 1\n"},
    };
    for (const auto& [d, script] : cases) {
        auto r = run(d, script);
        expect_clean_stop(r, d + " on " + script);
        EXPECT_TRUE(r.exited(3)) << d << ": " << r.describe();
        EXPECT_EQ(lines(r.out).size(), 1u) << d;
    }
    // The set-based gap swap has no array to leave: with n = 1 it sends the gap 2, as with any n.
    auto set = run("guess_gap_swap_set", "1\n1\nLIST 1 1\nWIN\n");
    EXPECT_TRUE(set.exited(0)) << set.describe();
    EXPECT_EQ(set.out, "1 \n2 \n");
    // A list of all positions is taken as the identity by the cycle shift: rotated, as always.
    auto cyc = run("guess_cycle_shift", "1\n2\nLIST 2 2 1\nWIN\n");
    EXPECT_TRUE(cyc.exited(0)) << cyc.describe();
    EXPECT_EQ(cyc.out, "1 2\n2 1\n");
}

TEST(GuessScripted, NegativeOrMalformedN) {
    for (const auto& d : kAll)
        for (const char* script : {"1\n-5\n", "1\nfive\n"}) {
            auto r = run(d, script);
            expect_clean_stop(r, d + " on " + script);
            EXPECT_EQ(r.out, "") << d;
        }
}

// A claimed n costs memory only once the judge has read the identity and sent a list: with "WIN"
// to a 2·10^7-value line the whole run stays far below the 80 MB an array of n would take.
TEST(GuessOutOfContract, HugeNWithoutAListCostsNoMemory) {
    support::run_options opt;
    opt.keep_output = false;
    opt.wall_limit = 300;
    for (const char* d : {"guess_front_swap", "guess_plain_gap_swap"}) {
        auto r = run_bin(d, "1\n20000000\nWIN\n", opt);
        testing_support::expect_ok(r, d);
        EXPECT_LT(r.max_rss_kib, 40 << 10) << d;
    }
}

}  // namespace
