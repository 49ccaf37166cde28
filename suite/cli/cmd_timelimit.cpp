// `suite timelimit`: the time-limit rule on the runs measured by the last `suite run`.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "suite/cli/commands.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/running/host.hpp"
#include "suite/running/judging.hpp"
#include "suite/report/report.hpp"
#include "suite/report/timelimit.hpp"
#include "suite/report/window.hpp"
#include "support/format.hpp"

namespace suite {

using support::fixed_text;
using support::seconds_text;

namespace {

// An infinite bound means nothing limits the time from above, so it is put in words rather than as
// a number of seconds.
std::string upper_text(double highest) { return std::isinf(highest) ? "no upper end" : seconds_text(highest); }

// Runs of several host classes: per class the limits its runs allow, then the one all allow.
int print_across_hosts(const package& p, const std::vector<run_record>& runs) {
    const cross_host_limits x = limits_across_hosts(p, runs);
    if (x.ok)
        std::printf("%s: time limit %.2f s fits all %zu host classes (resolution %.2f s; allowed by every class: %s to %s)\n",
                    p.task.c_str(), x.limit, x.classes.size(), p.lim.time_resolution, seconds_text(x.lowest).c_str(),
                    upper_text(x.highest).c_str());
    else
        std::printf("%s: NO time limit: %s\n", p.task.c_str(), x.message.c_str());
    // The classes are listed whether or not a common limit exists; when there is none, their
    // ranges show which of them disagree.
    for (const auto& k : x.classes) {
        // A calibration of zero or less counts as not measured.
        std::printf("  %s (calibration %s): %s to %s", k.host_class.c_str(),
                    k.calibration > 0 ? support::number_text(std::round(k.calibration)).c_str() : "unknown",
                    seconds_text(k.lowest).c_str(), upper_text(k.highest).c_str());
        if (!k.rule.low_solution.empty())
            std::printf("; lower: %s on %s, %.3f s", k.rule.low_solution.c_str(), k.rule.low_test.c_str(), k.rule.t_low);
        // An infinite time has no figure worth printing, so the clause is left out. `>=` marks a
        // capped run, whose real time is known only to be at least the figure shown.
        if (!k.rule.tle_solution.empty() && !std::isinf(k.rule.t_tle))
            std::printf("; upper: %s on %s, %s%.3f s", k.rule.tle_solution.c_str(), k.rule.tle_test.c_str(),
                        k.rule.tle_capped ? ">= " : "", k.rule.t_tle);
        std::printf("\n");
    }
    // Visits each pair of classes once. Writing the bound as i + 1 < size() keeps it right for an
    // empty list, where size() - 1 would wrap around. Pairs without an error figure print nothing;
    // a figure of 0.12 prints as 12%.
    for (std::size_t i = 0; i + 1 < x.classes.size(); ++i)
        for (std::size_t j = i + 1; j < x.classes.size(); ++j)
            if (const auto e = calibration_error(runs, x.classes[i].host_class, x.classes[j].host_class))
                std::printf("  calibration against measured times, %s / %s: off by %.0f%% (median over the runs made on both)\n",
                            x.classes[i].host_class.c_str(), x.classes[j].host_class.c_str(), 100 * *e);
    return x.ok ? 0 : 1;
}

// An estimate: the judge's speed against each measured class is the ratio of the calibration
// figures, and the task holds there when that speed lies in the class's speed window.
void print_target(const package& p, const std::vector<run_record>& runs, double target) {
    std::map<std::string, std::vector<run_record>> by_class;
    for (const auto& r : runs) by_class[host_class(r.host)].push_back(r);
    for (const auto& [c, rs] : by_class) {
        std::vector<double> figures;
        // Runs without a calibration stay out of the median but remain in `rs`, so they still
        // count towards the speed window below.
        for (const auto& r : rs)
            if (r.host.calibration > 0) figures.push_back(r.host.calibration);
        if (figures.empty()) {
            std::printf("  --target %s: %s has no calibration figure on record\n", support::number_text(target).c_str(), c.c_str());
            continue;
        }
        // nth_element puts the median at the middle position without a full sort; for an even
        // count it is the upper of the two middle figures. Figures 900, 1000, 1100 and 1200 give
        // 1100, so a target of 2200 means a speed of 2.00.
        std::nth_element(figures.begin(), figures.begin() + figures.size() / 2, figures.end());
        const double speed = target / figures[figures.size() / 2];
        const speed_window w = compute_window(p, p.time_limit(), rs);
        // The window is asked about a single speed, so both ends of the range passed to covers are
        // the same.
        std::printf("  --target %s: a judge about %sx as fast as %s (an estimate from the calibration figures): %s; window %s\n",
                    support::number_text(target).c_str(), fixed_text(speed, 2).c_str(), c.c_str(),
                    w.covers(speed, speed) ? "every role holds" : "NOT every role holds", w.text().c_str());
    }
}

}  // namespace

int cmd_calibrate(const options&) {
    // Takes no options: it prints this machine's own figure, on the same scale as the one
    // `--target` compares with the recorded runs.
    const host_info& h = this_host();
    std::printf("calibration %s (millions of steps of a fixed loop a CPU second) on %s, %s, Linux %s\n",
                support::number_text(std::round(h.calibration)).c_str(), h.node.c_str(), h.cpu.c_str(), h.kernel.c_str());
    return 0;
}

// Runs no solution itself: it reads the stored runs once, then treats each selected task on its
// own, so a task that throws or has no fitting limit sets the status to 1 and the others are still
// reported. An unreadable report ends the command at once, as no task could be judged without it.
int cmd_timelimit(const options& o) {
    std::vector<run_record> runs;
    try {
        run_history h = read_report(report_path(o));
        // An incomplete run is only a note: the limits below are worked out from the runs it did
        // record.
        if (!h.incomplete.empty()) std::cerr << "suite timelimit: note: the last run was incomplete (" << h.incomplete << ")\n";
        runs = std::move(h.runs);
    } catch (const std::exception& e) {
        std::cerr << "suite timelimit: " << e.what() << "\n";
        return 1;
    }
    int status = 0;
    for (const auto& task : selected_tasks(o)) {
        try {
            const std::string dir = package_dir(o.root, task);
            const package p = is_exported_package(dir) ? load_exported(dir) : load_package(dir, task);
            // Times from different host classes are not comparable: one class, or none.
            std::vector<run_record> mine;
            std::vector<const host_info*> hosts;
            for (const auto& run : runs)
                if (run.task == p.task && (o.host.empty() || host_class(run.host) == o.host)) mine.push_back(run);
            // Filled in a second loop, after `mine` has stopped growing: push_back can move its
            // elements, which would leave pointers taken earlier dangling. `mine` must not be
            // changed while `hosts` is in use.
            for (const auto& run : mine) hosts.push_back(&run.host);
            const auto classes = distinct_classes(hosts);
            if (classes.size() > 1) {
                // Times of two classes are never mixed: each class bounds the limit on its own.
                status |= print_across_hosts(p, mine);
                if (o.target_calibration) print_target(p, mine, *o.target_calibration);
                continue;
            }
            // From here the runs come from one host class at most, so their times can be compared
            // directly.
            const time_limit_result r = choose_time_limit(p, mine);
            std::printf("%s: ", p.task.c_str());
            // Without a solution behind the lower bound there are no bounds to show, so the
            // message stands alone. A failed result that does have one goes on, to print both
            // bounds before its message.
            if (!r.ok && r.low_solution.empty()) {
                std::printf("%s\n", r.message.c_str());
                if (!hosts.empty()) std::printf("  measured on: %s\n", hosts_text(hosts).c_str());
                status = 1;
                continue;
            }
            const std::string given = p.lim.time_limit_s ? support::number_text(*p.lim.time_limit_s) + " s" : "none: suite run derives it so";
            std::printf("%s %.2f s (resolution %.2f s; the package gives %s)\n",
                        r.ok ? "time limit" : "NO time limit fits; the lower bound alone gives", r.limit,
                        p.lim.time_resolution, given.c_str());
            std::printf("  lower bound: %s on %s, %.3f s; margin %.2f (needs >= %.2f)\n", r.low_solution.c_str(),
                        r.low_test.c_str(), r.t_low, r.ac_margin(), p.lim.ac_to_time_limit);
            std::printf("  measured on: %s\n", hosts_text(hosts).c_str());
            // Three cases: no solution has to time out, so nothing bounds the limit from above;
            // the bounding run never finishes, so its time is infinite and has no margin worth
            // printing; or there is a measured time, marked `>=` when the run was capped.
            if (r.tle_solution.empty())
                std::printf("  upper bound: none (no solution is required to time out)\n");
            else if (std::isinf(r.t_tle))
                std::printf("  upper bound: %s on %s, never finishes (stopped idle at the wall-clock cap)\n",
                            r.tle_solution.c_str(), r.tle_test.c_str());
            else
                std::printf("  upper bound: %s on %s, %s%.3f s; margin %.2f (needs >= %.2f)\n", r.tle_solution.c_str(),
                            r.tle_test.c_str(), r.tle_capped ? ">= " : "", r.t_tle, r.tle_margin(), p.lim.time_limit_to_tle);
            // The reason comes after the bounds it refers to, and the status records that this
            // task has no fitting limit.
            if (!r.ok) {
                std::printf("  %s\n", r.message.c_str());
                status = 1;
            }
            if (o.target_calibration) print_target(p, mine, *o.target_calibration);
        } catch (const std::exception& e) {
            std::cerr << "suite timelimit: " << task << ": " << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace suite
