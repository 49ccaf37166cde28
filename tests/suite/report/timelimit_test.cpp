// The time-limit rule on synthetic runs: the rule, limits across host classes, margins and the
// binding solutions.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "suite/report/expect.hpp"
#include "suite/package/exported.hpp"
#include "suite/report/report.hpp"
#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"
#include "suite/report/timelimit.hpp"
#include "suite/report/window.hpp"
#include "support/format.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/report/made_runs.hpp"

namespace {

using namespace suite;
using namespace support;
using namespace report_testing;

TEST(SuiteTimeLimit, Rule) {
    using V = verdict;
    const auto ac = expect_sets({V::AC});
    const auto wa = expect_sets({V::AC, V::WA}, {V::WA});
    const auto tle = expect_sets({V::AC, V::TLE}, {V::TLE});
    const auto slow_maybe = expect_sets({V::AC, V::TLE});  // neither bound
    struct row {
        const char* why;
        std::vector<std::pair<std::string, expectation>> solutions;
        std::vector<run_record> runs;
        bool ok;
        double limit;
        std::vector<std::string> conflicts;
    };
    run_record asleep = run("slow", "b", V::TLE, 0.0);
    asleep.wall_capped = true;
    const row rows[] = {
        {"rounds up to the resolution", {{"main", ac}}, {run("main", "a", V::AC, 0.26)}, true, 0.6, {}},
        {"an exact multiple stays", {{"main", ac}}, {run("main", "a", V::AC, 0.3)}, true, 0.6, {}},
        {"at least one step", {{"main", ac}}, {run("main", "a", V::AC, 0.001)}, true, 0.1, {}},
        {"a wrong solution's runs bound it too", {{"main", ac}, {"greedy", wa}},
         {run("main", "a", V::AC, 0.2), run("greedy", "b", V::WA, 0.41)}, true, 0.9, {}},
        {"required TLE just outside the margin", {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.3), run("slow", "a", V::AC, 0.1), run("slow", "b", V::TLE, 0.9)}, true, 0.6, {}},
        {"required TLE inside the margin", {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.3), run("slow", "b", V::TLE, 0.89)}, false, 0.6, {"slow"}},
        {"no limit fits: the fastest upper bound binds", {{"main", ac}, {"slow", tle}, {"slower", tle}},
         {run("main", "a", V::AC, 0.5), run("slow", "b", V::TLE, 1.2), run("slower", "b", V::TLE, 5.0)}, false, 1.0,
         {"slow"}},
        {"a sleeping solution never finishes", {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.3), asleep}, true, 0.6, {}},
        {"no bound from either side", {{"maybe", slow_maybe}}, {run("maybe", "a", V::AC, 0.3)}, false, 0, {}},
    };
    for (const auto& r : rows) {
        package p = two_solutions();
        p.solutions = r.solutions;
        const time_limit_result got = choose_time_limit(p, r.runs);
        EXPECT_EQ(got.ok, r.ok) << r.why << ": " << got.message;
        EXPECT_NEAR(got.limit, r.limit, 1e-9) << r.why;
        EXPECT_EQ(got.conflicts, r.conflicts) << r.why;
        if (!r.ok) {
            EXPECT_FALSE(got.message.empty()) << r.why;
        }
    }
}
// Runs of two host classes: each bounds the limit on its own, and the limit is the smallest step
// in their intersection; without one, the class needing the most and the one allowing the least
// are named with their runs. The calibration error compares the figures with the times.
TEST(SuiteTimeLimit, AcrossHostClasses) {
    using V = verdict;
    auto on = [](run_record r, const std::string& cpu, double calibration) {
        r.host = {"node", cpu, "6.1", calibration};
        return r;
    };
    package p = two_solutions();
    p.solutions = {{"main", expect_sets({V::AC})}, {"slow", expect_sets({V::AC, V::TLE}, {V::TLE})}};
    // Class "fast" (calibration 1000) is twice as fast as "slow" (500), as its times show.
    const std::vector<run_record> fits = {
        on(run("main", "a", V::AC, 0.2), "fast", 1000), on(run("slow", "b", V::TLE, 2.0), "fast", 1000),
        on(run("main", "a", V::AC, 0.4), "slow", 500),  on(run("slow", "b", V::TLE, 4.0), "slow", 500)};
    const cross_host_limits x = limits_across_hosts(p, fits);
    ASSERT_EQ(x.classes.size(), 2u);
    EXPECT_EQ(x.classes[0].host_class, "fast, Linux 6.1");
    EXPECT_NEAR(x.classes[0].lowest, 0.4, 1e-9);
    EXPECT_NEAR(x.classes[0].highest, 2.0 / 1.5, 1e-9);
    EXPECT_NEAR(x.classes[1].lowest, 0.8, 1e-9);
    EXPECT_NEAR(x.classes[1].highest, 4.0 / 1.5, 1e-9);
    EXPECT_EQ(x.classes[1].calibration, 500);
    EXPECT_TRUE(x.ok);
    EXPECT_NEAR(x.limit, 0.8, 1e-9);  // the slow class's lower end, within the fast class's 1.33 s
    ASSERT_TRUE(calibration_error(fits, "fast, Linux 6.1", "slow, Linux 6.1"));
    EXPECT_NEAR(*calibration_error(fits, "fast, Linux 6.1", "slow, Linux 6.1"), 0, 1e-9);

    // The fast class's kill is shallow: 1.0 s allows at most 0.67 s, the slow class needs 0.8 s.
    std::vector<run_record> conflict = fits;
    conflict[1].cpu = 1.0;
    const cross_host_limits none = limits_across_hosts(p, conflict);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "no time limit fits every host class: slow, Linux 6.1 needs at least 0.800 s (main on a, 0.400 s), "
                            "fast, Linux 6.1 allows at most 0.667 s (slow on b, 1.000 s)");
    // The figures say 2x; the accepted runs agree, the kill (4x apart) is off by 50%: the upper median.
    EXPECT_NEAR(*calibration_error(conflict, "fast, Linux 6.1", "slow, Linux 6.1"), 0.5, 1e-9);
    EXPECT_FALSE(calibration_error(conflict, "fast, Linux 6.1", "other, Linux 6.1"));
}

TEST(SuiteTimeLimit, MarginsAndBindingSolutions) {
    package p = two_solutions();
    p.solutions = {{"main", expect_sets({verdict::AC})}, {"slow", expect_sets({verdict::AC, verdict::TLE}, {verdict::TLE})}};
    const auto r = choose_time_limit(p, {run("main", "b", verdict::AC, 0.25), run("slow", "a", verdict::TLE, 1.5)});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.low_solution, "main");
    EXPECT_EQ(r.low_test, "b");
    EXPECT_EQ(r.tle_solution, "slow");
    EXPECT_NEAR(r.ac_margin(), 0.5 / 0.25, 1e-9);
    EXPECT_NEAR(r.tle_margin(), 1.5 / 0.5, 1e-9);
}

}  // namespace
