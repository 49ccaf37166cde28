// The ten radical-range deliverables: worked examples with the documented wrong answers, random
// queries against the brute force and the family models, table ends, test counts, bad input, and
// one wide query per slow deliverable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/radical/radical_testing.hpp"
#include "tests/support/testing.hpp"

using namespace radical_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

// Loosened wall limit for runs that send many or wide queries at once. The count and bad-input
// tests leave run_bin's default, since their inputs hold a few lines.
support::run_options patient() {
    support::run_options opt;
    opt.wall_limit = 900;
    return opt;
}

// Runs every deliverable that can hold the queries' a and b on them; their parsed lines.
std::map<std::string, std::vector<answer>> run_each(const std::vector<query>& qs) {
    std::map<std::string, std::vector<answer>> out;
    for (const auto& d : deliverables()) {
        std::vector<query> mine;
        for (const auto& q : qs)
            if (std::max(q.a, q.b) <= d.limit) mine.push_back(q);
        // A deliverable is skipped as soon as one query exceeds its limit, and then has no entry
        // in the map. Callers that need all ten therefore compare the map's size with
        // deliverables() before calling at().
        if (mine.size() != qs.size()) continue;
        auto r = run_bin(d.name, format(qs), patient());
        expect_ok(r, d.name);
        out[d.name] = parse(r.out);
        EXPECT_EQ(out[d.name].size(), qs.size()) << d.name;
        // Pads a short output so that callers can index by query number. The filler {-2, -2}
        // matches no answer, so missing lines show up as mismatches. The size check above is an
        // EXPECT because gtest's fatal assertions need a function returning void.
        out[d.name].resize(qs.size(), answer{-2, -2});
    }
    return out;
}

struct example {
    query q;
    // Left as {} this is {-1, -1}, the printed form of "no such d".
    answer task;
    std::map<std::string, answer> wrong;  // deliverables that print something else here
};

// Traced: for 12 2 9 the task has no answer, as 12 is not squarefree. radical_dfs_wrong divides 12
// by lcm(2, 3) = 6, keeps the cofactor 2 and prints the ends of 4, 6, 8. For 30 2 10 the d between
// 2 and 10 with radical 30 are 3, 6 and 9, hence 3 9.
const std::vector<example> kExamples = {
    {{6, 2, 9}, {3, 8}, {}},
    {{30, 2, 10}, {3, 9}, {}},
    {{4, 2, 64}, {}, {{"radical_dfs_wrong", {4, 32}}}},
    {{5, 2, 9}, {}, {{"radical_enum", {5, 5}}, {"radical_enum_fast_io", {5, 5}}, {"radical_enum_filtered", {5, 5}}}},
    {{12, 2, 9}, {}, {{"radical_smooth_scan_wrong", {4, 8}}, {"radical_dfs_wrong", {4, 8}}}},
    {{12, 3, 16}, {}, {{"radical_smooth_scan_wrong", {4, 12}}, {"radical_dfs_wrong", {4, 12}}}},
    {{36, 2, 9}, {}, {{"radical_smooth_scan_wrong", {6, 6}}, {"radical_dfs_wrong", {6, 6}}}},
    {{15, 2, 20}, {}, {{"radical_enum", {3, 18}}, {"radical_enum_fast_io", {3, 18}}, {"radical_enum_filtered", {3, 15}}}},
    {{1, 2, 9}, {}, {{"radical_enum", {3, 8}}, {"radical_enum_fast_io", {3, 8}}}},
    {{14, 2, 8}, {7, 7}, {}},
    {{7, 2, 4}, {}, {}},
    {{7, 2, 9}, {}, {{"radical_enum", {7, 7}}, {"radical_enum_fast_io", {7, 7}}, {"radical_enum_filtered", {7, 7}}}},
    {{42, 2, 8}, {}, {}},
    {{66, 2, 9}, {}, {}},
    {{8, 2, 64}, {}, {}},
    {{2, 1, 2}, {}, {}},
    {{5, 1, 1}, {}, {}},
    {{6, 2, 3}, {}, {}},
    {{6, 3, 2}, {}, {}},
    {{2053993529072194710, 2, 9}, {}, {}},  // squarefree, above 2·10^18
};

TEST(RadicalExamples, WorkedExamplesAndDocumentedWrongAnswers) {
    std::vector<query> qs;
    for (const auto& e : kExamples) qs.push_back(e.q);
    const auto out = run_each(qs);
    // Stops here if a deliverable was skipped, since at() below would throw. An example with b
    // above 1000000 would trigger this.
    ASSERT_EQ(out.size(), deliverables().size());
    for (const auto& d : deliverables())
        for (std::size_t i = 0; i < qs.size(); ++i) {
            const auto& e = kExamples[i];
            const auto w = e.wrong.find(d.name);
            // A deliverable without an entry in wrong must print the task's answer, so a newly
            // flawed output on an example has to be recorded there.
            const answer want = w == e.wrong.end() ? e.task : w->second;
            EXPECT_EQ(out.at(d.name)[i], want) << d.name << " " << show(e.q);
            // The family models are written for x below 10^12, so the last example is checked
            // against the table alone.
            if (e.q.x < 1000000000000) {
                EXPECT_EQ(expected(d.role, e.q), want) << "model of " << d.name << " " << show(e.q);
            }
        }
}

// Queries that each fault needs, besides the random ones.
const std::vector<query> kFaultCases = {
    {4, 2, 64},  {12, 2, 9},  {36, 2, 9},   {12, 3, 16}, {5, 2, 9},   {15, 2, 20}, {1, 2, 9},
    {20, 3, 50}, {45, 2, 50}, {18, 4, 60},  {50, 7, 99}, {3, 2, 30},  {1, 1, 30}, {30, 9, 99},
};

TEST(RadicalDifferential, RandomSmallQueriesAgainstBruteForceAndModels) {
    // The fixed seed repeats the same queries from run to run with the same standard library.
    std::mt19937_64 rng(20261214);
    std::vector<query> qs = kFaultCases;
    for (int i = 0; i < 4000; ++i) qs.push_back(random_query(rng));
    const auto out = run_each(qs);
    ASSERT_EQ(out.size(), deliverables().size());
    std::map<model, std::vector<answer>> of;
    // Each model is evaluated once per query and shared by the deliverables of that role. All five
    // entries exist before the reference below is taken, and later lookups by role add none.
    for (model m : {model::contract, model::enumeration, model::enumeration_filtered, model::smooth_wrong, model::dfs_wrong})
        for (const auto& q : qs) of[m].push_back(expected(m, q));
    const std::vector<answer>& task = of[model::contract];
    int with_answer = 0;
    for (const auto& t : task) with_answer += t.lo != -1;
    // Guards against a generator that mostly yields -1 -1, which would make agreement cheap. With
    // 14 fixed and 4000 random queries, more than 1338 must have an answer.
    EXPECT_GT(with_answer, static_cast<int>(qs.size()) / 3) << "the generator should give answers often";

    for (const auto& d : deliverables()) {
        int failures = 0, departures = 0;
        for (std::size_t i = 0; i < qs.size() && failures < 10; ++i) {
            const answer got = out.at(d.name)[i];
            // Two checks run side by side: where the role promises the task's answer the output
            // must equal brute force, and for each query it must also equal the role's model.
            // Departures outside the promise are counted, not failed.
            const bool promised = promises_contract(d.role, qs[i]);
            if (promised) {
                EXPECT_EQ(got, task[i]) << d.name << " " << show(qs[i]);
            } else {
                departures += got != task[i];
            }
            EXPECT_EQ(got, of[d.role][i]) << d.name << " " << show(qs[i]);
            // HasFailure looks at the whole test, so once something has failed each later query
            // counts too, matching or not. That keeps the log short: the loop ends at ten.
            failures += ::testing::Test::HasFailure();
        }
        // A flawed family that matched the task throughout would mean that the queries no longer
        // reach its fault, so at least one departure is required.
        if (d.role != model::contract) {
            EXPECT_GT(departures, 0) << d.name << " never showed its fault";
        }
    }
}

// x = the radical of a·b·d: an answer at d, with a and b at the tables' last indices.
query with_answer_at(i64 a, i64 b, i64 d) {
    // Collects the union of the primes, so a shared one enters x once: a = 4, b = 9, d = 6 gives 2
    // and 3, hence x = 6. The caller must pick a < d < b.
    auto ps = primes_of(a);
    for (i64 n : {b, d})
        for (i64 p : primes_of(n))
            if (std::find(ps.begin(), ps.end(), p) == ps.end()) ps.push_back(p);
    // The product stays within 64 bits: three factors of at most 1000999 give about 1.003·10^18.
    return {product(ps), a, b};
}

TEST(RadicalBoundaries, TableEndsAndLargeX) {
    // The values of b land on the table limits 1000000, 1000007, 1000009 and 1000999. The last
    // three queries have no answer because a·b·d is at most about 9.99989·10^17, below each of
    // their x.
    const std::vector<query> qs = {
        with_answer_at(999960, 1000000, 999999),
        with_answer_at(999994, 999997, 999995),  // x close to 10^18
        with_answer_at(999967, 1000007, 1000006),
        with_answer_at(999969, 1000009, 1000007),
        with_answer_at(1000959, 1000999, 1000997),
        with_answer_at(500000, 1000000, 999999),
        {10, 1000000, 1000000},
        {rad(999999) * 10, 999999, 1000000},
        {2053993529072194710, 999990, 1000000},
        {kMax, 999990, 1000000},
        {999999999999999989, 999990, 1000000},
    };
    // brute takes its factors from the sieve, so a and b must stay below kSieve = 1001000; the
    // largest used here is 1000999.
    std::vector<answer> task;
    for (const auto& q : qs) task.push_back(brute(q));
    for (const auto& d : deliverables()) {
        std::vector<query> mine;
        std::vector<answer> want;
        // Unlike run_each, this drops single queries that do not fit and keeps the rest, with want
        // filtered in step so that the indices still match.
        for (std::size_t i = 0; i < qs.size(); ++i)
            if (std::max(qs[i].a, qs[i].b) <= d.limit) {
                mine.push_back(qs[i]);
                want.push_back(task[i]);
                // Flawed roles are held to the task's answer here as well, which lets one want
                // list serve each deliverable.
                EXPECT_EQ(expected(d.role, qs[i]), task[i]) << "model of " << d.name << " " << show(qs[i]);
            }
        auto r = run_bin(d.name, format(mine), patient());
        expect_ok(r, d.name);
        const auto got = parse(r.out);
        ASSERT_EQ(got.size(), mine.size()) << d.name;
        for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(got[i], want[i]) << d.name << " " << show(mine[i]);
    }
    // Literal answers pin brute itself, so that a mistake shared by brute and the models cannot
    // pass unnoticed on these two queries.
    EXPECT_EQ(task[1], (answer{999995, 999995}));
    EXPECT_EQ(task[4], (answer{1000997, 1000997}));
}

// Count widths and loop forms: a count of 0 runs nothing; below 0 the ascending loop runs nothing
// and the count-down loop answers until the input ends; 2^32 + 1 does not fit a 32-bit count.
TEST(RadicalCounts, ZeroNegativeAndTooWide) {
    for (const auto& d : deliverables()) {
        auto zero = run_bin(d.name, "0\n");
        expect_ok(zero, d.name);
        EXPECT_EQ(zero.out, "") << d.name;

        auto negative = run_bin(d.name, "-1\n6 2 9\n");
        if (d.ascending) {
            expect_ok(negative, d.name);
            EXPECT_EQ(negative.out, "") << d.name;
        } else {
            expect_clean_stop(negative, std::string(d.name) + ": count -1 runs until the input ends");
            EXPECT_EQ(negative.out, "3 8\n") << d.name;
        }

        // Cut to its low 32 bits this count would be 1 and the run would end normally after one
        // answer. A 64-bit count answers the one query and then meets the end of input; the others
        // must print nothing.
        auto wide = run_bin(d.name, "4294967297\n6 2 9\n");
        expect_clean_stop(wide, d.name);
        EXPECT_EQ(wide.out, d.count64 ? "3 8\n" : "") << d.name;
    }
}

TEST(RadicalBadInput, ValuesBeyondTheTablesStopCleanly) {
    for (const auto& d : deliverables()) {
        const std::string name = d.name;
        std::vector<std::pair<std::string, std::string>> cases;
        // Also keeps limit + 1 from overflowing; the test against kMin below does the same for
        // lowest - 1.
        if (d.limit != kMax) {
            const std::string over = std::to_string(d.limit + 1);
            cases.push_back({"2\n6 2 9\n6 2 " + over + "\n", "b beyond the table"});
        }
        if (d.lowest != kMin) {
            cases.push_back({"2\n6 2 9\n6 " + std::to_string(d.lowest - 1) + " 9\n", "a below the table"});
            // The scans would run through about 10^18 candidates.
            cases.push_back({"2\n6 2 9\n6 -1000000000000000000 9\n", "a far below the table"});
        }
        if (d.needs_positive_x) cases.push_back({"2\n6 2 9\n0 2 9\n", "x = 0"});
        for (const auto& [in, what] : cases) {
            auto r = run_bin(name, in);
            expect_clean_stop(r, name + ": " + what);
            EXPECT_EQ(r.out, "3 8\n") << name << ": the query before the bad one is answered";
        }
        for (const char* in : {"2\n6 2 9\n6 2", "1\n6 x 9\n"}) {
            auto r = run_bin(name, in);
            expect_clean_stop(r, name + ": truncated or malformed: " + in);
        }
    }
}

// Out-of-domain values that still fit: a negative x is answered, and near 2^31 the 32-bit
// scanner keeps its loops and squares in range.
TEST(RadicalBadInput, ValuesOutsideTheDomainThatNeedNoTable) {
    // No radical is negative, so x = -6 cannot match. In the third and fourth cases a is divisible
    // by 5, which 6 is not, and in the fifth b = a + 1 leaves no d at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"radical_prime_gen", "1\n-6 2 9\n"},
        {"radical_scan_sieve", "1\n-6 0 9\n"},
        {"radical_scan_trial_int", "1\n6 2147483640 2147483647\n"},
        {"radical_scan_trial_slow", "1\n6 2147483640 2147483647\n"},
        {"radical_scan_trial_int", "1\n6 2147483646 2147483647\n"},
    };
    for (const auto& [name, in] : cases) {
        auto r = run_bin(name, in);
        expect_ok(r, name + ": " + in);
        EXPECT_EQ(r.out, "-1 -1\n") << name << ": " << in;
    }
    // Only the low 32 bits of a and b count in the 32-bit scanner.
    auto r = run_bin("radical_scan_trial_int", "1\n6 4294967298 9\n");
    // 4294967298 is 2^32 + 2, so a becomes 2 and the query is answered as 6 2 9.
    expect_ok(r);
    EXPECT_EQ(r.out, "3 8\n");
}

// Slow on many such queries, not wrong: one each, answer far from both ends or a long smooth scan.
TEST(RadicalWide, SlowDeliverablesFinishCorrectly) {
    // Here x = 2·5·333337 and b = 2^6·5^6, so d must be a multiple of 333337. The third multiple,
    // 1000011, is already past b, which leaves 333337 and 666674.
    const query middle{10 * 333337, 1, 1000000};
    // In the second smooth query d can only be a power of 1 or 999983, so nothing fits. In the
    // third d is a power of 2, from 4 to 524288.
    const std::vector<std::pair<std::string, std::vector<query>>> runs = {
        {"radical_scan_trial_slow", {middle}},
        {"radical_smooth_scan_slow", {middle, {999983, 1, 999983}, {2 * 999983, 2, 999983}}},
    };
    for (const auto& [name, qs] : runs) {
        auto r = run_bin(name, format(qs), patient());
        expect_ok(r, name);
        const auto got = parse(r.out);
        ASSERT_EQ(got.size(), qs.size()) << name;
        for (std::size_t i = 0; i < qs.size(); ++i) EXPECT_EQ(got[i], brute(qs[i])) << name << " " << show(qs[i]);
    }
    EXPECT_EQ(brute(middle), (answer{333337, 666674}));
}

}  // namespace
