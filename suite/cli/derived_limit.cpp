// Runs the lower-bound submissions of a package without a time limit and applies the time-limit
// rule (report/timelimit) to what they took.
#include "suite/cli/derived_limit.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "suite/cli/commands.hpp"
#include "suite/running/cores.hpp"
#include "suite/running/timing.hpp"
#include "support/format.hpp"
#include "support/threads.hpp"

namespace suite {

using support::number_text;
using support::seconds_text;

namespace {

struct measure {
    const std::string* solution;
    const test_case* test;
    run_record run;
};

// Each run of `todo` in `jobs` threads, thread w's runs pinned to `pins[w]` when given; the first
// failure to make one is thrown.
void run_each(const package& p, const run_settings& base, std::vector<measure*>& todo, int jobs,
              const std::vector<int>& pins = {}) {
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::string failure;
    auto work = [&](std::size_t w) {
        run_settings s = base;
        if (w < pins.size()) s.cpu = pins[w];
        for (std::size_t i; !stop_signal() && (i = next++) < todo.size();) {
            try {
                todo[i]->run = judge_run(p, *todo[i]->solution, *todo[i]->test, s);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> g(lock);
                if (failure.empty()) failure = *todo[i]->solution + " on " + todo[i]->test->name + ": " + e.what();
            }
        }
    };
    support::on_numbered_threads(jobs, work);
    if (stop_signal()) throw std::runtime_error("interrupted while deriving the time limit");
    if (!failure.empty()) throw std::runtime_error("deriving the time limit: " + failure);
}

}  // namespace

time_limit_result derive_time_limit(const package& p, const run_settings& base, int jobs, std::vector<run_record>* made) {
    run_settings s = base;
    s.time_limit_s = derivation_cap;
    s.tle_cap_factor = 1;
    s.keep.clear();
    std::vector<measure> all;
    for (const auto& [name, e] : p.solutions)
        if (role_of(e) == time_role::lower)
            for (const auto& t : p.tests) all.push_back({&name, &t, {}});
    if (all.empty())
        throw std::runtime_error("no time limit given, and no accepted submission (none that bounds it from below) to derive it from");
    std::vector<measure*> todo;
    for (auto& m : all) todo.push_back(&m);
    run_each(p, s, todo, std::max(1, jobs));
    // Parallel runs blur times: those that may be the slowest are measured again alone, slowest
    // first, reruns_at_once at a time, each pinned to a core of its own: the three slowest, then
    // each whose parallel time reaches the slowest lone time so far (a parallel time is rarely
    // below the same run's lone one), so that a package whose accepted runs all take about as long
    // is not measured twice over.
    std::sort(todo.begin(), todo.end(), [](const measure* a, const measure* b) { return a->run.cpu > b->run.cpu; });
    std::vector<int> pins = allowed_cpus();
    pins.resize(std::min<std::size_t>(pins.size(), reruns_at_once));
    double alone_max = 0;
    for (std::size_t i = 0; i < todo.size() && !stop_signal();) {
        std::vector<measure*> batch;
        while (i < todo.size() && batch.size() < pins.size() && (i < 3 || todo[i]->run.cpu >= alone_max)) batch.push_back(todo[i++]);
        if (batch.empty()) break;
        run_each(p, s, batch, static_cast<int>(batch.size()), pins);
        for (measure* m : batch) {
            m->run.near_limit = true;
            alone_max = std::max(alone_max, m->run.cpu);
        }
    }
    std::vector<run_record> runs;
    for (const auto& m : all) runs.push_back(m.run);
    const time_limit_result chosen = choose_time_limit(p, runs);
    if (made) {
        // Measured alone is not near the limit: the mark says the latter, for the limit in force.
        run_settings in_force = s;
        in_force.time_limit_s = chosen.limit;
        for (auto& r : runs) {
            r.near_limit = r.near_limit && near_limit(in_force, r.cpu);
            if (r.near_limit) r.alone = {r.cpu};
        }
        *made = runs;
    }
    return chosen;
}

std::string derived_limit_text(const package& p, const time_limit_result& r) {
    return "time limit " + number_text(r.limit) + " s: the smallest multiple of " + number_text(p.lim.time_resolution) +
           " s at least " + number_text(p.lim.ac_to_time_limit) + " x " + seconds_text(r.t_low) +
           ", the slowest lower-bound run (" + r.low_solution + " on " + r.low_test + ")";
}

}  // namespace suite
