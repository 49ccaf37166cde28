// The time-limit rule: TL is the smallest multiple of the resolution with
// TL >= ac_to_time_limit x (slowest lower-bound run) and TL <= (fastest upper-bound
// solution's slowest run) / time_limit_to_tle. Linear in the number of runs.
#pragma once

#include <limits>
#include <optional>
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

// The limits one host class's runs allow: from ac_to_time_limit x its slowest lower-bound run up
// to its most shallow upper-bound kill / time_limit_to_tle (infinite without one; a bound when
// that kill was stopped at a cap, since it would have run longer).
struct host_class_limits {
    std::string host_class;
    double calibration = 0;  // the median of its runs' figures; 0: unknown
    time_limit_result rule;  // the rule on its runs alone
    double lowest = 0, highest = std::numeric_limits<double>::infinity();
};

// Per host class, the interval of limits it allows, and the limit all of them allow: the smallest
// multiple of the resolution in their intersection. When there is none, `message` names the class
// that needs the highest limit and the one that allows the lowest, with their runs.
struct cross_host_limits {
    std::vector<host_class_limits> classes;
    bool ok = false;
    double limit = 0, lowest = 0, highest = std::numeric_limits<double>::infinity();
    std::string message;
};
cross_host_limits limits_across_hosts(const package& p, const std::vector<run_record>& runs);

// How well the calibration figure predicted the speed between two measured classes: over the
// runs made on both (same solution and test, uncapped, at least 0.1 s), the median of
// |(time ratio) / (inverse calibration ratio) - 1|; nullopt without such pairs.
std::optional<double> calibration_error(const std::vector<run_record>& runs, const std::string& class_a,
                                        const std::string& class_b);

}  // namespace suite
