// Lower bound from the slowest run of the solutions that must not time out; upper bound from the
// solutions that must: each one's slowest run, the fastest of those binding.
#include "suite/report/timelimit.hpp"
#include "support/format.hpp"
#include "support/verdict.hpp"

#include <cmath>
#include <cstdio>
#include <map>


namespace suite {

using support::number_text;
using support::seconds_text;
using support::verdict;

time_role role_of(const expectation& e) {
    switch (e.use) {
        case time_limit_use::none: return time_role::none;
        case time_limit_use::lower: return time_role::lower;
        case time_limit_use::upper: return time_role::upper;
        case time_limit_use::automatic: break;
    }
    if (!e.permitted.count(verdict::TLE)) return time_role::lower;
    if (e.required == std::set<verdict>{verdict::TLE}) return time_role::upper;
    return time_role::none;
}

namespace {
// A run stopped at the wall-clock cap (asleep or blocked) would not finish under any limit.
double time_of(const run_record& r) { return r.wall_capped ? std::numeric_limits<double>::infinity() : r.cpu; }

}  // namespace

time_limit_result choose_time_limit(const package& p, const std::vector<run_record>& runs) {
    time_limit_result r;
    std::map<std::string, const run_record*> slowest;  // per upper-bound solution
    bool any_lower = false;
    for (const auto& run : runs) {
        if (run.task != p.task) continue;
        const expectation* e = p.find_solution(run.solution);
        if (!e) continue;
        const time_role role = role_of(*e);
        if (role == time_role::lower) {
            any_lower = true;
            if (run.cpu > r.t_low || r.low_solution.empty()) {
                r.t_low = run.cpu;
                r.low_solution = run.solution;
                r.low_test = run.test;
            }
        } else if (role == time_role::upper) {
            auto& s = slowest[run.solution];
            if (!s || time_of(run) > time_of(*s)) s = &run;
        }
    }
    if (!any_lower) {
        r.message = "no measured run of a solution that must not time out";
        return r;
    }
    const double res = p.lim.time_resolution;
    // The small slack keeps an exact multiple (0.6 / 0.1) from rounding up a step.
    r.limit = std::max(res, std::ceil(p.lim.ac_to_time_limit * r.t_low / res - 1e-9) * res);
    for (const auto& [solution, run] : slowest) {
        if (r.tle_solution.empty() || time_of(*run) < r.t_tle) {
            r.t_tle = time_of(*run);
            r.tle_solution = solution;
            r.tle_test = run->test;
            r.tle_capped = run->capped;
        }
        if (time_of(*run) < p.lim.time_limit_to_tle * r.limit - 1e-9) r.conflicts.push_back(solution);
    }
    if (r.conflicts.empty()) {
        r.ok = true;
        return r;
    }
    std::string names;
    for (const auto& c : r.conflicts) names += (names.empty() ? "" : ", ") + c;
    r.message = "no time limit fits: " + number_text(p.lim.ac_to_time_limit) + " x " +
                seconds_text(r.t_low) + " (" + r.low_solution + " on " + r.low_test + ") needs TL >= " + seconds_text(r.limit) +
                ", but " + names + " must time out at " + number_text(p.lim.time_limit_to_tle) +
                " x TL = " + seconds_text(p.lim.time_limit_to_tle * r.limit) + " and its slowest run takes only " +
                seconds_text(r.t_tle) + (r.tle_capped ? " (stopped at the cap: measure with --time-limit " + seconds_text(r.limit) + ")" : "");
    return r;
}

}  // namespace suite
