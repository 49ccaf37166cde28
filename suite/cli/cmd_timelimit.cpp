// `suite timelimit`: the time-limit rule on the runs measured by the last `suite run`.
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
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
#include "support/format.hpp"

namespace suite {

int cmd_timelimit(const options& o) {
    std::vector<run_record> runs;
    try {
        run_history h = read_report(report_path(o));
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
            for (const auto& run : mine) hosts.push_back(&run.host);
            const auto classes = distinct_classes(hosts);
            if (classes.size() > 1) {
                std::printf("%s: NO time limit: the runs come from %zu host classes, whose times are not comparable:\n",
                            p.task.c_str(), classes.size());
                for (const auto& c : classes) std::printf("  %s\n", c.c_str());
                std::printf("  choose one with --host CLASS (or measure again on one class)\n");
                status = 1;
                continue;
            }
            const time_limit_result r = choose_time_limit(p, mine);
            std::printf("%s: ", p.task.c_str());
            if (!r.ok && r.low_solution.empty()) {
                std::printf("%s\n", r.message.c_str());
                if (!hosts.empty()) std::printf("  measured on: %s\n", hosts_text(hosts).c_str());
                status = 1;
                continue;
            }
            const std::string given = p.lim.time_limit ? support::number_text(*p.lim.time_limit) + " s" : "none: suite run derives it so";
            std::printf("%s %.2f s (resolution %.2f s; the package gives %s)\n",
                        r.ok ? "time limit" : "NO time limit fits; the lower bound alone gives", r.limit,
                        p.lim.time_resolution, given.c_str());
            std::printf("  lower bound: %s on %s, %.3f s; margin %.2f (needs >= %.2f)\n", r.low_solution.c_str(),
                        r.low_test.c_str(), r.t_low, r.ac_margin(), p.lim.ac_to_time_limit);
            std::printf("  measured on: %s\n", hosts_text(hosts).c_str());
            if (r.tle_solution.empty())
                std::printf("  upper bound: none (no solution is required to time out)\n");
            else if (std::isinf(r.t_tle))
                std::printf("  upper bound: %s on %s, never finishes (stopped idle at the wall-clock cap)\n",
                            r.tle_solution.c_str(), r.tle_test.c_str());
            else
                std::printf("  upper bound: %s on %s, %s%.3f s; margin %.2f (needs >= %.2f)\n", r.tle_solution.c_str(),
                            r.tle_test.c_str(), r.tle_capped ? ">= " : "", r.t_tle, r.tle_margin(), p.lim.time_limit_to_tle);
            if (!r.ok) {
                std::printf("  %s\n", r.message.c_str());
                status = 1;
            }
        } catch (const std::exception& e) {
            std::cerr << "suite timelimit: " << task << ": " << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace suite
