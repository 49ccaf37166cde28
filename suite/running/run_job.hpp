// One cell of `suite run`'s matrix as the run command and its executors (local threads, Slurm)
// share it: what to run, where its result goes, and its key in the run store.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"
#include "support/verdict.hpp"

namespace suite {

// How far past the limit the deciding runs of a required time-out are followed (the deep cap), as
// a multiple of the limit: with the default margin 1.5 a kill so measured holds up to a judge
// 4 / 1.5 = 2.7 times as fast.
inline constexpr double deep_kill_factor = 4;
// A time-out whose depth decides nothing is stopped at the top of the band of times measured again
// alone (timing.hpp): a parallel run killed there is a time-out without a lone measurement.
inline constexpr double shallow_margin = 1.5;

struct job {
    std::size_t task;
    const test_case* test;
    std::string solution;
    std::size_t row = 0, pos = 0;  // the solution's row; the test's place among its selected tests
    bool done = false;
    run_record result;
    std::string error;  // the run could not be done at all
    nlohmann::json key;  // null: not to be stored
    bool alone = false;  // its stored result was near the limit: measured alone straight away
    std::vector<double> lone = {};  // its lone CPU times so far (the store's, then this invocation's)
    // A deciding run of a required time-out: followed past the usual cap to deep_kill_factor x
    // the limit, so that its real time (the depth of the kill) is known.
    bool deep = false;
    // A run whose time past the limit decides nothing: stopped at shallow_margin x the limit where
    // the task's margin reaches further. Only a lower-bound solution's time-outs (the margin the
    // time-limit rule reports) and the deep runs (the speed window's kills) go further.
    bool shallow = false;

    bool failed() const { return !error.empty() || result.v != support::verdict::AC; }
};

// The settings a job runs under: its task's, with the deep cap for a deep-kill run (a key of its
// own in the run store).
inline run_settings settings_of(const job& j, const std::vector<run_settings>& settings, double deep_factor) {
    run_settings s = settings[j.task];
    if (j.deep) s.tle_cap_factor = std::max(s.tle_cap_factor, deep_factor);
    else if (j.shallow) s.tle_cap_factor = std::min(s.tle_cap_factor, shallow_margin);
    return s;
}

// Runs jobs elsewhere than in this process's threads (a cluster); `alone`: each with a machine
// of its own. Empty: local runs.
using remote_runner = std::function<void(const std::vector<job*>& jobs, bool alone)>;

}  // namespace suite
