// Growth fits, kill flags and checker coverage of one task's runs. Linear in the number of runs.
#include "suite/report/growth.hpp"
#include "suite/report/window.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "suite/report/timelimit.hpp"
#include "support/format.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::fixed_text;
using support::seconds_text;
using support::verdict;

using nlohmann::json;

// Undoes the logarithms of the fit: the result is e^intercept times size^slope, so size must be
// positive. With slope 2 and e^intercept equal to 0.000001, size 1000 gives 1 second.
double growth_fit::at(double size) const { return std::exp(intercept + slope * std::log(size)); }

// Gathers the running sums of simple linear regression in one pass, then solves for slope and
// intercept. Sizes 100, 1000 and 10000 with times 0.1, 1 and 10 give slope 1.
growth_fit fit_growth(const std::vector<std::pair<double, double>>& size_time, double floor) {
    growth_fit f;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [size, time] : size_time) {
        // A size of zero or less has no logarithm; the time floor must stay positive for the same
        // reason.
        if (size <= 0 || time < floor) continue;
        const double x = std::log(size), y = std::log(time);
        ++f.points, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    // The denominator is n squared times the variance of the log sizes, so it is zero when all
    // sizes are equal. The limit below scales with n squared to catch values that are zero but for
    // rounding.
    const double n = static_cast<double>(f.points), den = n * sxx - sx * sx;
    // All points at one size say nothing about growth.
    if (f.points < 3 || den <= 1e-12 * n * n) {
        // Capping the count at 2 is what makes ok() false, even for five points at one size. The
        // reported count is therefore not the number of points used when the fit failed.
        f.points = std::min<std::size_t>(f.points, 2);
        return f;
    }
    f.slope = (n * sxy - sx * sy) / den;
    f.intercept = (sy - f.slope * sx) / n;
    return f;
}

// The second word counts as a subcommand only if it does not start with "--". Thus "overlap_gen
// window --n 5" has the shape "overlap_gen window", and "overlap_gen --n 5" just "overlap_gen".
std::string test_shape(const test_case& t) {
    if (t.generate.empty()) return "committed";
    return t.generate[0] + (t.generate.size() > 1 && t.generate[1].rfind("--", 0) != 0 ? " " + t.generate[1] : "");
}

namespace {

// The fit of one solution's uncapped runs on the tests of one shape.
growth_fit shape_fit(const package& p, const std::vector<const run_record*>& runs, const std::string& shape) {
    // Runs on tests the package does not know are dropped, as are capped ones, whose time is only
    // a lower bound.
    std::vector<std::pair<double, double>> points;
    for (const run_record* r : runs) {
        const test_case* t = p.find_test(r->test);
        if (t && !r->capped && test_shape(*t) == shape) points.emplace_back(r->size, r->cpu);
    }
    return fit_growth(points);
}

}  // namespace

// Works in three passes: fit each solution and pick the killing test of those that must time out,
// then set their flags against the main solution, then count checker coverage. The flags need a
// pass of their own because they use the killing shape found in the first.
run_analysis analyse_runs(const package& p, const std::vector<run_record>& runs, double time_limit_s, double tle_cap_factor) {
    run_analysis a;
    std::map<std::string, std::vector<const run_record*>> by_solution;
    for (const auto& r : runs)
        if (r.task == p.task) by_solution[r.solution].push_back(&r);
    for (const auto& [name, e] : p.solutions) {
        const auto it = by_solution.find(name);
        // Solutions without runs of this task get no entry at all.
        if (it == by_solution.end()) continue;
        solution_growth g;
        g.solution = name;
        g.role = e.role;
        g.must_time_out = role_of(e) == time_role::upper;
        std::vector<std::pair<double, double>> points;
        for (const run_record* r : it->second)
            if (!r->capped) points.emplace_back(r->size, r->cpu);  // a capped time is a lower bound: it would flatten the fit
        g.fit = fit_growth(points);
        if (g.must_time_out) {
            // The killing test: the largest best estimate, the measured time or, where the cap cut
            // it short, the fit of its shape.
            double best = -1;
            for (const run_record* r : it->second) {
                const test_case* t = p.find_test(r->test);
                const std::string shape = t ? test_shape(*t) : "";
                const growth_fit f = shape_fit(p, it->second, shape);
                // Zero stands for no usable fit, so the estimate of a capped run falls back to its
                // measured time.
                const double fitted = f.ok() ? f.at(r->size) : 0;
                // A run capped at 10 s with a fit of 40 s is estimated at 40 s; with a fit of 8 s
                // it stays at 10 s, since the real time cannot be below the cap.
                const double estimate = r->capped ? std::max(r->cpu, fitted) : r->cpu;
                // On equal estimates the earlier run stays. Starting from -1 lets even a run with
                // zero time be chosen.
                if (estimate <= best) continue;
                best = estimate;
                g.kill_test = r->test, g.kill_time = r->cpu, g.kill_capped = r->capped, g.kill_fitted = fitted;
                g.shape = shape, g.shape_fit = f;
            }
        }
        a.growth.push_back(std::move(g));
    }
    const auto main_runs = by_solution.find(p.main);
    for (auto& g : a.growth) {
        if (!g.must_time_out || g.kill_test.empty()) continue;
        // Without runs of the main solution this fit keeps its zero points, so the constant-factor
        // flag below cannot be set.
        if (main_runs != by_solution.end()) g.main_shape_fit = shape_fit(p, main_runs->second, g.shape);
        // A fit that puts the capped kill below its cap does not describe the killing test: the
        // test is slower than the growth of its shape explains, so neither flag can be read off it.
        const bool explained = g.shape_fit.ok() && (!g.kill_capped || g.kill_fitted >= g.kill_time);
        // Both fits must be usable before slopes are compared. With the margin of 0.25, a slope of
        // 1.1 against the main solution's 1.0 is flagged as a constant factor, and a slope of 2.0
        // is not.
        if (explained && g.main_shape_fit.ok() && g.shape_fit.slope < g.main_shape_fit.slope + growth_slope_margin) {
            g.constant_factor = true;
            a.warnings.push_back(g.solution + ": on the `" + g.shape + "` tests it grows as size^" + fixed_text(g.shape_fit.slope, 2) +
                                 ", the main solution as size^" + fixed_text(g.main_shape_fit.slope, 2) +
                                 ": its time-out is a constant factor");
        }
        // A kill measured to its end, or followed to the deep cap, needs no fit: its time is known
        // as far as any judge's speed matters (the speed window says how far).
        const bool measured = !g.kill_capped || g.kill_time >= deep_kill_factor * time_limit_s;
        // The margin is unknown only if both ways of knowing the time fail: the fit does not
        // explain the kill, and the run was capped short of the deep factor.
        g.margin_unknown = !explained && !measured;
        const double estimate = g.kill_capped ? std::max(g.kill_time, g.kill_fitted) : g.kill_time;
        if (g.margin_unknown) {
            a.warnings.push_back(g.solution + ": killed at the cap on " + g.kill_test + " (" + seconds_text(g.kill_time) +
                                 "), and no fit of the `" + g.shape + "` runs reaches that: whether the kill survives "
                                 "hardware twice as fast is not measured");
        } else if (estimate / 2 < tle_cap_factor * time_limit_s) {
            g.margin_at_2x = true;
            a.warnings.push_back(g.solution + ": about " + seconds_text(estimate) + " on " + g.kill_test +
                                 "; on hardware twice as fast it would finish within " + fixed_text(tle_cap_factor, 2) +
                                 " x the time limit");
        }
    }
    // Coverage counts accepted runs of every solution of this task, including those that are
    // supposed to time out.
    for (const auto& r : runs) {
        if (r.task != p.task || r.v != verdict::AC) continue;
        ++a.output_validator.accepted;
        if (r.differs) {
            ++a.output_validator.differing;
            a.output_validator.differing_runs.push_back(r.solution + " on " + r.test);
        }
    }
    // The warning needs at least one accepted run, and is given only for packages marked as having
    // several answers; elsewhere a lack of differing output says nothing.
    if (p.several_answers && a.output_validator.accepted > 0 && a.output_validator.differing == 0)
        a.warnings.push_back("no accepted run printed a correct answer other than the answer file's: the checker's "
                             "main job was never exercised");
    return a;
}

json analysis_json(const run_analysis& a) {
    json growth = json::array();
    for (const auto& g : a.growth) {
        json j = {{"solution", g.solution}, {"role", g.role}, {"points", g.fit.points}};
        // Rounded to two decimals, so 1.987 becomes 1.99. Without a usable fit the slope is null,
        // which a reader can tell from a real slope of 0.
        j["slope"] = g.fit.ok() ? json(std::round(g.fit.slope * 100) / 100) : json(nullptr);
        // Only solutions that must time out have this object, so readers of the JSON must not
        // expect the key on the others.
        if (g.must_time_out)
            j["kill"] = {{"test", g.kill_test},           {"cpu", g.kill_time},
                         {"capped", g.kill_capped},       {"fitted", g.kill_fitted},
                         {"shape", g.shape},
                         {"shape_slope", g.shape_fit.ok() ? json(g.shape_fit.slope) : json(nullptr)},
                         {"main_shape_slope", g.main_shape_fit.ok() ? json(g.main_shape_fit.slope) : json(nullptr)},
                         {"constant_factor", g.constant_factor}, {"margin_at_2x", g.margin_at_2x},
                         {"margin_unknown", g.margin_unknown}};
        growth.push_back(std::move(j));
    }
    return {{"growth", growth},
            {"checker_coverage",
             {{"accepted", a.output_validator.accepted}, {"differing", a.output_validator.differing}, {"differing_runs", a.output_validator.differing_runs}}},
            {"warnings", a.warnings}};
}

void print_analysis(std::ostream& out, const run_analysis& a) {
    out << "  growth (slope of log time on log size):";
    // A dash marks a solution whose fit is not usable. Names and warnings go through printable()
    // because they carry text from the package.
    for (const auto& g : a.growth)
        out << " " << support::printable(g.solution) << " " << (g.fit.ok() ? fixed_text(g.fit.slope, 2) : std::string("-")) << ";";
    out << "\n  checker: " << a.output_validator.differing << " of " << a.output_validator.accepted
        << " accepted runs printed another correct answer than the answer file's\n";
    for (const auto& w : a.warnings) out << "  warning: " << support::printable(w) << "\n";
}

}  // namespace suite
