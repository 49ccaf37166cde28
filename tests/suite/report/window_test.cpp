// The speed window on synthetic runs: its ends, binding runs, empty windows, and what the report
// says of them.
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

// The speed window on fabricated runs under a 1 s limit, margins 2 and 1.5: a judge s times as
// fast keeps the accepted side while slowest / s <= 0.5 s, a kill while its slowest run / s >= 1.5 s.
TEST(SuiteSpeedWindow, EndsBindingRunsAndEmptyWindows) {
    using V = verdict;
    const auto ac = expect_sets({V::AC});
    const auto wa = expect_sets({V::AC, V::WA}, {V::WA});
    const auto tle = expect_sets({V::AC, V::TLE}, {V::TLE});
    // TLE is permitted but not required, so these runs bound neither end, however slow: 9.0 s in
    // the last row changes nothing.
    const auto maybe = expect_sets({V::AC, V::TLE});
    auto capped = [](run_record r) { r.capped = true; return r; };
    // Both flags are set, yet the row using this expects `at_least` to be false: the wall-clock
    // cap makes the fast end infinite instead of a measured minimum.
    auto asleep = [](run_record r) { r.capped = r.wall_capped = true; return r; };
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        const char* why;
        std::vector<std::pair<std::string, expectation>> solutions;
        std::vector<run_record> runs;
        double lo, hi;
        std::string lo_at, hi_at;  // "solution test"
        bool at_least, holds;
        bool covers_half_to_double;
    };
    // Each finite end is a time divided by its threshold, 0.5 s or 1.5 s. First row: 0.2 / 0.5 =
    // 0.4 and 4.5 / 1.5 = 3.0; the 0.3 s AC run of `slow` does not count towards the slow end.
    // Second row: kills at 2.4 s and 6.0 s give 1.6 and 4.0, and the smaller one binds. Empty row:
    // 1.2 lies above 1.6 / 1.5 = 1.07, so no speed satisfies both.
    const row rows[] = {
        {"both ends from the slowest runs",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.1), run("main", "b", V::AC, 0.2), run("slow", "a", V::AC, 0.3), run("slow", "b", V::TLE, 4.5)},
         0.4, 3.0, "main b", "slow b", false, true, true},
        {"a wrong solution's time binds the slow end; the shallower of two kills the fast end",
         {{"main", ac}, {"greedy", wa}, {"slow", tle}, {"slower", tle}},
         {run("main", "a", V::AC, 0.1), run("greedy", "b", V::WA, 0.3), run("slow", "b", V::TLE, 2.4), run("slower", "a", V::TLE, 6.0)},
         0.6, 1.6, "greedy b", "slow b", false, true, false},
        {"a kill stopped at the cap is measured only that far",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.2), capped(run("slow", "b", V::TLE, 1.55))},
         0.4, 1.55 / 1.5, "main a", "slow b", true, true, false},
        {"a kill stopped at the wall-clock cap holds at any speed",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.2), asleep(run("slow", "b", V::TLE, 0.0))},
         0.4, inf, "main a", "slow b", false, true, true},
        {"empty: the accepted side needs a faster judge than the kill allows",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.6), run("slow", "b", V::TLE, 1.6)},
         1.2, 1.6 / 1.5, "main a", "slow b", false, false, false},
        {"solutions of neither bound take no part", {{"main", ac}, {"maybe", maybe}},
         {run("main", "a", V::AC, 0.25), run("maybe", "a", V::TLE, 9.0)}, 0.5, inf, "main a", "", false, true, true},
    };
    for (const auto& r : rows) {
        package p = two_solutions();
        p.solutions = r.solutions;
        const speed_window w = compute_window(p, 1.0, r.runs);
        EXPECT_NEAR(w.low.factor, r.lo, 1e-9) << r.why;
        // Infinity minus infinity is NaN, so an infinite end is compared by equality and not by
        // tolerance.
        if (r.hi == inf) EXPECT_EQ(w.high.factor, inf) << r.why;
        else EXPECT_NEAR(w.high.factor, r.hi, 1e-9) << r.why;
        EXPECT_EQ(w.low.solution + " " + w.low.test, r.lo_at) << r.why;
        // An infinite factor does not mean an unset end: the sleeping kill is infinite and still
        // names slow on b, while the last row has no kill to name.
        EXPECT_EQ(w.high.set() ? w.high.solution + " " + w.high.test : "", r.hi_at) << r.why;
        EXPECT_EQ(w.high.at_least, r.at_least) << r.why;
        EXPECT_EQ(w.holds(), r.holds) << r.why << ": " << w.text();
        // The ends belong to the window: the last row's slow end is exactly 0.25 / 0.5 = 0.5 and
        // still covers 0.5.
        EXPECT_EQ(w.covers(0.5, 2), r.covers_half_to_double) << r.why;
        EXPECT_EQ(w.shortfall(0.5, 2).empty(), r.covers_half_to_double) << r.why;
    }
}

// What the report says: the ends and their runs, and why a required window is not met.
TEST(SuiteSpeedWindow, Texts) {
    package p = two_solutions();
    p.solutions = {{"main", expect_sets({verdict::AC})}, {"slow", expect_sets({verdict::AC, verdict::TLE}, {verdict::TLE})}};
    run_record kill = run("slow", "b", verdict::TLE, 1.55);
    // The fast end is 1.55 / 1.5 = 1.033, printed as 1.03x; this flag is what puts "at least" in
    // front of it.
    kill.capped = true;
    const speed_window w = compute_window(p, 1.0, {run("main", "a", verdict::AC, 0.2), kill});
    EXPECT_EQ(w.text(), "holds on a judge 0.40x to at least 1.03x as fast as this host (slow end: main on a, 0.200 s; "
                        "fast end: slow on b, 1.550 s (stopped at the cap))");
    // 0.5 lies above the slow end of 0.4, so only the fast end falls short of 2, and the message
    // points to the cap instead of calling the kill too shallow.
    EXPECT_EQ(w.shortfall(0.5, 2), "the kill of slow on b is measured only to 1.03x (stopped at the cap, 1.550 s): its "
                                   "depth past that is unmeasured");
    // Here the fast end suffices, 1.03 against 1, and the slow end is short: 0.2 s / 0.3 = 0.67 s,
    // over the 0.5 s allowed.
    EXPECT_EQ(w.shortfall(0.3, 1), "on a judge 0.30x as fast, main on a (0.200 s here) would pass the accepted margin");
    // A legacy submission whose final verdict must be TLE holds the fast end though the rule leaves it out.
    expectation legacy_tle = expect_sets({verdict::AC, verdict::WA, verdict::TLE, verdict::MLE, verdict::RTE});
    legacy_tle.final_verdict = verdict::TLE;
    legacy_tle.use = time_limit_use::none;
    p.solutions.emplace_back("legacy", legacy_tle);
    // `slow` is still in the package but has no run here, so it cannot bind the fast end; `legacy`
    // does, with 2.4 / 1.5 = 1.6.
    const speed_window l = compute_window(p, 1.0, {run("main", "a", verdict::AC, 0.2), run("legacy", "b", verdict::TLE, 2.4)});
    EXPECT_EQ(l.high.solution, "legacy");
    EXPECT_NEAR(l.high.factor, 1.6, 1e-9);
    EXPECT_EQ(parse_window("0.5,2"), (std::pair{0.5, 2.0}));
    // A window needs exactly two numbers, the first above zero and not larger than the second;
    // missing, extra or non-numeric parts are rejected.
    for (const char* bad : {"", "0.5", "2,0.5", "0,2", "0.5,x", "0.5,2,3", "-1,2"}) EXPECT_FALSE(parse_window(bad)) << bad;
}

}  // namespace
