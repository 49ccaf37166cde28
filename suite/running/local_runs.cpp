// Jobs on this host's threads: one shared counter hands out the next job.
#include "suite/running/local_runs.hpp"

#include <exception>
#include <iostream>
#include <thread>

#include "suite/running/stop_signal.hpp"
#include "suite/running/timing.hpp"
#include "support/format.hpp"
#include "support/threads.hpp"

namespace suite {

void run_one(job& j, const std::vector<run_settings>& settings, const std::vector<package>& packages) {
    try {
        j.result = judge_run(packages[j.task], j.solution, *j.test, settings_of(j, settings, deep_kill_factor));
        j.error.clear();
    } catch (const std::exception& e) {
        j.error = e.what();
    }
    j.done = true;
}

void keep(const run_store& store, const job& j, std::atomic_flag& warned) {
    if (!j.error.empty() || j.key.is_null()) return;
    try {
        store.put(j.key, j.result);
    } catch (const std::exception& e) {
        if (!warned.test_and_set()) std::cerr << "suite run: cannot store results: " << support::printable(e.what()) << "\n";
    }
}

void run_all(const std::vector<job*>& jobs, const std::vector<run_settings>& settings,
             const std::vector<package>& packages, const run_store& store, std::atomic_flag& warned, int workers,
             progress_line& progress, row_stops& stops) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; !stop_signal() && (i = next++) < jobs.size();) {
            job& j = *jobs[i];
            if (!stops.beyond(j)) {
                run_one(j, settings, packages);
                if (reusable(j.result, settings[j.task])) keep(store, j, warned);
                stops.note(j);
            }
            progress.update(j);
        }
    };
    support::on_threads(workers, work);
}

}  // namespace suite
