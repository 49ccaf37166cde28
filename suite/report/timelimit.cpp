// Lower bound from the slowest run of the solutions that must not time out; upper bound from the
// solutions that must: each one's slowest run, the fastest of those binding.
#include "suite/report/timelimit.hpp"
#include "suite/running/host.hpp"
#include "support/format.hpp"
#include "support/verdict.hpp"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>


namespace suite {

using support::number_text;
using support::seconds_text;
using support::verdict;

// Turns measured run times into a time limit, first for one set of runs and then across host
// classes. role_of sorts a solution into lower bound, upper bound or neither, and
// choose_time_limit folds the runs by that role into a limit plus the upper-bound solutions that
// break it. limits_across_hosts groups the task's runs by host class, applies choose_time_limit to
// each group and intersects the resulting intervals. calibration_error stands apart: it checks two
// classes' run times against their calibration figures. No state is kept between calls.
time_role role_of(const expectation& e) {
    switch (e.use) {
        case time_limit_use::none: return time_role::none;
        case time_limit_use::lower: return time_role::lower;
        case time_limit_use::upper: return time_role::upper;
        case time_limit_use::automatic: break;
    }
    // Only automatic gets here. The test for a forbidden TLE comes first; a solution that may time
    // out but need not, or that requires a set such as TLE and another verdict, falls through to
    // none and bounds nothing.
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
            // The empty check records the first run even when its CPU time is 0, which would not
            // beat the initial t_low. limits_across_hosts reads an empty low_solution as "no
            // lower-bound run".
            if (run.cpu > r.t_low || r.low_solution.empty()) {
                r.t_low = run.cpu;
                r.low_solution = run.solution;
                r.low_test = run.test;
            }
        } else if (role == time_role::upper) {
            // The map lookup creates a null entry for a new solution. The stored pointers point
            // into the caller's runs, so that vector must stay unchanged until the function
            // returns.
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
        // t_tle starts at infinity, so a first solution stopped at the wall-clock cap would never
        // compare as smaller; the empty check lets it be recorded anyway.
        if (r.tle_solution.empty() || time_of(*run) < r.t_tle) {
            r.t_tle = time_of(*run);
            r.tle_solution = solution;
            r.tle_test = run->test;
            r.tle_capped = run->capped;
        }
        // With time_limit_to_tle 1.5 and a limit of 0.7 s, a slowest run of 1.0 s falls short of
        // 1.05 s and conflicts. The slack lets a run exactly on the margin pass.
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

cross_host_limits limits_across_hosts(const package& p, const std::vector<run_record>& runs) {
    cross_host_limits out;
    std::map<std::string, std::vector<run_record>> by_class;
    std::vector<std::string> order;
    for (const auto& r : runs) {
        if (r.task != p.task) continue;
        const std::string c = host_class(r.host);
        // The count has to come before by_class[c], which inserts the key. order thus keeps the
        // classes as they first appear in the runs, while the map would sort them by name.
        if (!by_class.count(c)) order.push_back(c);
        by_class[c].push_back(r);
    }
    const double res = p.lim.time_resolution;
    const host_class_limits* needs_most = nullptr;
    const host_class_limits* allows_least = nullptr;
    for (const auto& c : order) {
        host_class_limits k;
        k.host_class = c;
        std::vector<double> figures;
        for (const auto& r : by_class[c])
            if (r.host.calibration > 0) figures.push_back(r.host.calibration);
        if (!figures.empty()) {
            // nth_element places only the middle figure, which is all the median needs. For an
            // even count this is the upper of the two middle values: of four figures, the third
            // smallest.
            std::nth_element(figures.begin(), figures.begin() + figures.size() / 2, figures.end());
            k.calibration = figures[figures.size() / 2];
        }
        k.rule = choose_time_limit(p, by_class[c]);
        // Left unrounded, apart from the floor of one resolution step; rounding up to a multiple
        // happens once, on the highest of these values.
        k.lowest = k.rule.low_solution.empty() ? 0 : std::max(res, p.lim.ac_to_time_limit * k.rule.t_low);
        if (!k.rule.tle_solution.empty()) k.highest = k.rule.t_tle / p.lim.time_limit_to_tle;
        out.classes.push_back(std::move(k));
    }
    // A second loop, because the pointers taken here refer to elements of out.classes, and a
    // push_back could move those elements.
    for (const auto& k : out.classes) {
        if (!needs_most || k.lowest > needs_most->lowest) needs_most = &k;
        if (!allows_least || k.highest < allows_least->highest) allows_least = &k;
    }
    if (out.classes.empty()) {
        out.message = "no measured run";
        return out;
    }
    out.lowest = needs_most->lowest, out.highest = allows_least->highest;
    out.limit = std::max(res, std::ceil(out.lowest / res - 1e-9) * res);
    // The interval can be non-empty and still hold no multiple of the resolution: 0.62 to 0.68
    // with steps of 0.1 gives a limit of 0.7, which is above 0.68.
    out.ok = out.limit <= out.highest + 1e-9;
    if (!out.ok) {
        const auto& lo = needs_most->rule;
        const auto& hi = allows_least->rule;
        out.message = "no time limit fits every host class: " + needs_most->host_class + " needs at least " +
                      seconds_text(out.lowest) + " (" + lo.low_solution + " on " + lo.low_test + ", " + seconds_text(lo.t_low) +
                      "), " + allows_least->host_class + " allows at most " + seconds_text(out.highest) + " (" +
                      hi.tle_solution + " on " + hi.tle_test + ", " + seconds_text(hi.t_tle) + ")";
    }
    return out;
}

std::optional<double> calibration_error(const std::vector<run_record>& runs, const std::string& class_a,
                                        const std::string& class_b) {
    // One run per task, solution and test: a later run of class_a replaces an earlier one. Runs of
    // class_b are not merged, so each one with a partner adds its own error.
    std::map<std::tuple<std::string, std::string, std::string>, const run_record*> a;
    for (const auto& r : runs)
        if (host_class(r.host) == class_a && !r.capped && r.cpu >= 0.1 && r.host.calibration > 0)
            a[{r.task, r.solution, r.test}] = &r;
    std::vector<double> errors;
    for (const auto& r : runs) {
        if (host_class(r.host) != class_b || r.capped || r.cpu < 0.1 || r.host.calibration <= 0) continue;
        const auto it = a.find({r.task, r.solution, r.test});
        if (it == a.end()) continue;
        // Time on a over time on b, against what the figures predict: b's figure over a's.
        const double measured = it->second->cpu / r.cpu, predicted = r.host.calibration / it->second->host.calibration;
        // If a took 2.0 s and b 1.0 s, measured is 2; figures of 400 on a and 600 on b predict
        // 1.5, so the error is |2 / 1.5 - 1|, about 0.33.
        errors.push_back(std::abs(measured / predicted - 1));
    }
    if (errors.empty()) return std::nullopt;
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    return errors[errors.size() / 2];
}

}  // namespace suite
