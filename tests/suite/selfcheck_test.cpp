// The validator's bounds record read back into the bounds table, the mutants built from it, and the
// growth fit and kill flags on synthetic times with known slopes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/report/growth.hpp"
#include "suite/running/judging.hpp"
#include "suite/testdata/selfcheck.hpp"
#include "support/verdict.hpp"

namespace {

using namespace suite;
using namespace support;

// Two tests of a validator with bounds t (a count, 1..5), a (0..9) and a computed total.
const std::vector<std::pair<std::string, std::string>> records = {
    {"sample/1", "t\tlow\t2\t1\t5\t0\t1\nt\thigh\t2\t1\t5\t0\t1\nt\tcount\t2\t1\t5\t0\t1\n"
                 "a\tlow\t0\t0\t9\t2\t1\na\thigh\t7\t0\t9\t6\t1\nsum\tlow\t7\t1\t20\t-1\t0\nsum\thigh\t7\t1\t20\t-1\t0\n"},
    {"secret/1", "t\tlow\t5\t1\t5\t0\t1\nt\thigh\t5\t1\t5\t0\t1\nt\tcount\t5\t1\t5\t0\t1\n"
                 "a\tlow\t3\t0\t9\t2\t1\na\thigh\t9\t0\t9\t2\t1\nsum\tlow\t20\t1\t20\t-1\t0\nsum\thigh\t20\t1\t20\t-1\t0\n"},
};

std::vector<test_record> parsed() {
    std::vector<test_record> out;
    for (const auto& [t, text] : records) out.push_back({t, parse_bounds_record(text)});
    return out;
}

TEST(BoundsTable, EachEndReachedOrNotWithItsTests) {
    const auto rows = bounds_table(parsed(), {{"sum", "low", "only one total can be 1", 3}});
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* bound;
        std::int64_t lo, hi, smallest, largest;
        std::vector<std::string> low, high;
        const char* low_waiver;
    } want[] = {
        {"t", 1, 5, 2, 5, {}, {"secret/1"}, ""},
        {"a", 0, 9, 0, 9, {"sample/1"}, {"secret/1"}, ""},
        {"sum", 1, 20, 7, 20, {}, {"secret/1"}, "only one total can be 1"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(want[i].bound);
        EXPECT_EQ(rows[i].bound, want[i].bound);
        EXPECT_EQ(rows[i].lo, want[i].lo);
        EXPECT_EQ(rows[i].hi, want[i].hi);
        EXPECT_EQ(rows[i].smallest, want[i].smallest);
        EXPECT_EQ(rows[i].largest, want[i].largest);
        EXPECT_EQ(rows[i].low_tests, want[i].low);
        EXPECT_EQ(rows[i].high_tests, want[i].high);
        EXPECT_EQ(rows[i].low_waiver, want[i].low_waiver);
    }
}

TEST(BoundsTable, MalformedRecordIsRefused) {
    EXPECT_THROW(parse_bounds_record("t\tlow\t2\n"), std::runtime_error);
    EXPECT_THROW(parse_bounds_record("t\tmiddle\t2\t1\t5\t0\t1\n"), std::runtime_error);
}

// One past each end at the recorded bytes, the count one more and one fewer, nothing for a total,
// and each distinct change once.
TEST(Mutants, OnePastEachEndAndCountsOffByOne) {
    const std::string input = "2\n0 7\n";  // t at byte 0, the a nearest 0 at byte 2, nearest 9 at byte 4
    const auto reads = parse_bounds_record(
        "t\tlow\t2\t1\t5\t0\t1\nt\thigh\t2\t1\t5\t0\t1\nt\tcount\t2\t1\t5\t0\t1\n"
        "a\tlow\t0\t0\t9\t2\t1\na\thigh\t7\t0\t9\t4\t1\nsum\thigh\t7\t1\t20\t-1\t0\n");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& m : make_mutants("sample/1", input, reads)) got.emplace_back(m.bound + " " + m.change, m.text);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"t low - 1", "0\n0 7\n"},  {"t high + 1", "6\n0 7\n"}, {"t count + 1", "3\n0 7\n"},
        {"t count - 1", "1\n0 7\n"}, {"a low - 1", "2\n-1 7\n"}, {"a high + 1", "2\n0 10\n"},
    };
    EXPECT_EQ(got, want);
    // Declared ends win over the validator's own: a validator that reads a up to 9 where the
    // statement says 8 gets the mutant 9.
    const auto declared = make_mutants("sample/1", input, reads, {{"a", 0, 8, 1}});
    ASSERT_EQ(declared.size(), want.size());
    EXPECT_EQ(declared.back().text, "2\n0 9\n");
}

// Times t = c * size^k with 10% noise either way: the fit finds k; points under the floor are left
// out; one size alone is no fit.
TEST(Growth, FitFindsKnownSlopes) {
    for (double k : {0.5, 1.0, 1.5, 2.0}) {
        std::vector<std::pair<double, double>> pts;
        int i = 0;
        for (double s = 1e3; s <= 1e6; s *= 2) pts.emplace_back(s, 1e-6 * std::pow(s, k) * (++i % 2 ? 1.1 : 0.9));
        const growth_fit f = fit_growth(pts, 0.0);
        ASSERT_TRUE(f.ok());
        EXPECT_NEAR(f.slope, k, 0.05) << k;
    }
    std::vector<std::pair<double, double>> exact;
    for (double s : {1e3, 1e4, 1e5}) exact.emplace_back(s, 2e-7 * s * s);
    EXPECT_NEAR(fit_growth(exact, 0.0).slope, 2.0, 1e-9);
    EXPECT_NEAR(fit_growth(exact, 0.0).at(1e6), 2e5, 1e-3);
    EXPECT_FALSE(fit_growth({{1e5, 1.0}, {1e5, 1.1}, {1e5, 0.9}}, 0.0).ok());
    EXPECT_FALSE(fit_growth({{1e3, 0.001}, {1e4, 0.01}, {1e5, 0.1}}).ok());  // two points under the floor
}

run_record run(const std::string& solution, const std::string& test, double size, double cpu, verdict v = verdict::AC,
               bool capped = false) {
    run_record r;
    r.task = "t", r.solution = solution, r.test = test, r.size = size, r.cpu = cpu, r.v = v, r.capped = capped;
    return r;
}

// A slow solution that grows like the main one is flagged as a constant-factor kill, and one whose
// kill is too close to the margin to survive twice-as-fast hardware is flagged too; a quadratic one
// with a large margin is not.
TEST(Growth, KillFlagsOnSyntheticRuns) {
    package p;
    p.task = "t";
    p.main = "main";
    expectation ac, slow;
    ac.permitted = {verdict::AC};
    slow.permitted = {verdict::AC, verdict::TLE};
    slow.required = {verdict::TLE};
    p.solutions = {{"main", ac}, {"linear_slow", slow}, {"quadratic", slow}, {"blind", slow}, {"cliff", slow}};
    std::vector<run_record> runs;
    int i = 0;
    for (double s : {1e5, 2e5, 4e5, 8e5, 1.6e6, 3.2e6, 6.4e6, 1e7}) {
        const std::string test = "secret/" + std::to_string(++i);
        test_case t;
        t.name = test, t.generate = {"gen", "line", "--n", std::to_string(s)};
        p.tests.push_back(t);
        runs.push_back(run("blind", test, s, 1.53, verdict::TLE, true));  // never timed: no fit
        // Linear and fast until the last test, where it hits the cap: the fit does not explain the kill.
        runs.push_back(s < 1e7 ? run("cliff", test, s, 2e-8 * s) : run("cliff", test, s, 1.53, verdict::TLE, true));
        runs.push_back(run("main", test, s, 1e-7 * s));
        // 2.5 times the main solution: 2.5 s at the top, under 1.5 s on hardware twice as fast.
        const double linear = 2.5e-7 * s;
        runs.push_back(run("linear_slow", test, s, std::min(linear, 1.53), linear > 1 ? verdict::TLE : verdict::AC, linear > 1.53));
        const double quad = 4e-12 * s * s;  // 400 s at the top
        runs.push_back(run("quadratic", test, s, std::min(quad, 1.53), quad > 1 ? verdict::TLE : verdict::AC, quad > 1.53));
    }
    const run_analysis a = analyse_runs(p, runs, 1.0, 1.5);
    ASSERT_EQ(a.growth.size(), 5u);
    EXPECT_EQ(a.growth[1].shape, "gen line");
    EXPECT_NEAR(a.growth[0].fit.slope, 1.0, 1e-6);
    EXPECT_NEAR(a.growth[1].fit.slope, 1.0, 1e-6);
    EXPECT_TRUE(a.growth[1].constant_factor);
    EXPECT_TRUE(a.growth[1].margin_at_2x);
    EXPECT_NEAR(a.growth[2].fit.slope, 2.0, 1e-6);
    EXPECT_FALSE(a.growth[2].constant_factor);
    EXPECT_FALSE(a.growth[2].margin_at_2x);
    EXPECT_EQ(a.growth[2].kill_test, "secret/8");
    EXPECT_TRUE(a.growth[2].kill_capped);
    EXPECT_NEAR(a.growth[2].kill_fitted, 400.0, 1e-6);
    EXPECT_TRUE(a.growth[3].margin_unknown);
    EXPECT_FALSE(a.growth[3].margin_at_2x || a.growth[3].constant_factor);
    EXPECT_TRUE(a.growth[4].fit.ok());
    EXPECT_TRUE(a.growth[4].margin_unknown);
    EXPECT_FALSE(a.growth[4].margin_at_2x || a.growth[4].constant_factor);
    EXPECT_EQ(a.warnings.size(), 4u);
    EXPECT_EQ(a.output_validator.accepted, 8u + 6 + 3 + 7);
    EXPECT_EQ(a.output_validator.differing, 0u);
}

}  // namespace
