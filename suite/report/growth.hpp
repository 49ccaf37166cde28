// After a run: how each solution's CPU time grows with test size (the slope of a least-squares
// line on the log-log plot), whether each "too slow" solution is rejected by growth or only by a
// constant factor, and how often an accepted run printed a correct answer other than the answer
// file's (the output validator's coverage). Linear in the number of runs.
//
// A kill is judged on the tests of its killing test's shape (same generator and subcommand):
// sizes of different shapes say little about each other. Where that shape has too few timed runs
// for a fit, or the fit stays below a capped kill's time, the kill is not judged (its margin "not
// measured") rather than judged on a fit that does not describe it.
#pragma once

#include <nlohmann/json.hpp>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"

namespace suite {

// Times below this are mostly start-up and clock resolution: no fit uses them.
inline constexpr double growth_time_floor = 0.02;
// A slow solution whose slope exceeds the main solution's by less than this grows no faster.
inline constexpr double growth_slope_margin = 0.25;

struct growth_fit {
    std::size_t points = 0;
    double slope = 0, intercept = 0;  // log(cpu) = intercept + slope * log(size)
    bool ok() const { return points >= 3; }
    double at(double size) const;     // the fitted time at `size`
};

// Least squares on (log size, log time) over the points with time >= floor and size > 0.
growth_fit fit_growth(const std::vector<std::pair<double, double>>& size_time, double floor = growth_time_floor);

// A test's shape: its generator and subcommand ("overlap_gen window"); "committed" without one.
std::string test_shape(const test_case& t);

struct solution_growth {
    std::string solution, role;
    growth_fit fit;
    // Solutions that must time out: the test where each was slowest, its time there (a lower
    // bound when capped), the fitted time there, and the flags.
    bool must_time_out = false;
    std::string kill_test;
    double kill_time = 0, kill_fitted = 0;
    bool kill_capped = false;
    std::string shape;             // the killing test's generator and subcommand
    growth_fit shape_fit, main_shape_fit;  // on that shape: this solution's and the main solution's
    bool constant_factor = false;  // on that shape its slope is not steeper than the main solution's
    bool margin_at_2x = false;     // at half its (estimated) time the kill would fall below the TLE margin
    bool margin_unknown = false;   // capped, and no fit of its shape reaches the cap: its real time is not known
};

struct coverage {
    std::size_t accepted = 0, differing = 0;  // accepted runs; those whose tokens differ from the .ans
    std::vector<std::string> differing_runs;  // "solution on test"
};

struct run_analysis {
    std::vector<solution_growth> growth;
    coverage output_validator;
    std::vector<std::string> warnings;
};

// `runs`: one task's runs; `time_limit_s`, `tle_cap_factor`: the limits they ran under.
run_analysis analyse_runs(const package& p, const std::vector<run_record>& runs, double time_limit_s, double tle_cap_factor);

nlohmann::json analysis_json(const run_analysis& a);
void print_analysis(std::ostream& out, const run_analysis& a);

}  // namespace suite
