// The growth fit and kill flags on synthetic times with known slopes.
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
#include "support/verdict.hpp"

namespace {

using namespace suite;
using namespace support;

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
