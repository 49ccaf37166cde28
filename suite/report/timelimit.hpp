// The time-limit rule: TL is the smallest multiple of the resolution with
// TL >= ac_to_time_limit x (slowest lower-bound run) and TL <= (fastest upper-bound
// solution's slowest run) / time_limit_to_tle. Linear in the number of runs.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"

namespace suite {

struct time_limit_result {
    bool ok = false;
    double limit = 0;                 // the chosen TL, when ok (or the lower bound when not)
    double t_low = 0;                 // slowest run of the lower-bound solutions
    std::string low_solution, low_test;
    double t_tle = std::numeric_limits<double>::infinity();  // fastest upper-bound solution's slowest run
    std::string tle_solution, tle_test;
    bool tle_capped = false;          // that run was stopped at a cap: its time is a lower bound
    std::vector<std::string> conflicts;  // upper-bound solutions that finish within margin x TL
    std::string message;              // why no limit fits
    double ac_margin() const { return t_low > 0 ? limit / t_low : std::numeric_limits<double>::infinity(); }
    double tle_margin() const { return t_tle / limit; }
};

enum class time_role { none, lower, upper };
time_role role_of(const expectation& e);

time_limit_result choose_time_limit(const package& p, const std::vector<run_record>& runs);

}  // namespace suite
