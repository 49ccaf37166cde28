// The speed window of a task: the judge speeds, relative to the host that measured the runs, at
// which every time role still holds with the format's margins. A judge `s` times as fast runs
// what took t here in t / s; the accepted side holds while the slowest lower-bound run stays
// within limit / ac_to_time_limit, the killing side while every upper-bound solution's slowest
// run stays at time_limit_to_tle x limit or beyond. Linear in the number of runs.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/run_job.hpp"  // deep_kill_factor

namespace suite {

// One end of the window and the run that sets it.
struct window_end {
    double factor = 0;         // judge speed relative to this host
    std::string solution, test;
    double time = 0;           // the run's CPU time here
    bool at_least = false;     // the run was stopped at a cap: the true end is at or past `factor`
    bool set() const { return !solution.empty(); }
};

struct speed_window {
    window_end low;   // slower judges break the slowest accepted run
    window_end high;  // faster judges let the most shallow kill finish inside the margin
    double time_limit = 0;
    // lo <= hi, or a capped upper end that may lie beyond lo; false: no speed keeps every role.
    bool holds() const;
    // True when [lo, hi] covers the speeds `a` to `b` as measured (an upper end known only as a
    // bound counts as far as it was measured).
    bool covers(double a, double b) const;
    // Why [a, b] is not covered, naming the binding runs; empty when it is.
    std::string shortfall(double a, double b) const;
    std::string text() const;  // "holds on a judge 0.41x to 2.6x as fast as this host (...)"
};

// A solution whose kill the window holds to: an upper bound of the time-limit rule, or a legacy
// submission whose final verdict must be TLE (which that version leaves out of the rule).
bool must_time_out(const expectation& e);

// `runs`: one task's runs, measured under `time_limit`.
speed_window compute_window(const package& p, double time_limit, const std::vector<run_record>& runs);

nlohmann::json window_json(const speed_window& w);

// "LO,HI" with 0 < LO <= 1 <= HI; nullopt when it is not such a pair.
std::optional<std::pair<double, double>> parse_window(const std::string& s);

}  // namespace suite
