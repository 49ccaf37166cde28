// Jobs on this host's threads: one shared counter hands out the next job.
#include "suite/running/local_runs.hpp"

#include <exception>
#include <iostream>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "suite/running/cores.hpp"
#include "suite/running/stop_signal.hpp"
#include "suite/running/timing.hpp"
#include "support/format.hpp"
#include "support/threads.hpp"

namespace suite {

void run_one(job& j, const std::vector<run_settings>& settings, const std::vector<package>& packages, std::optional<int> cpu) {
    try {
        run_settings s = settings_of(j, settings, deep_kill_factor);
        s.cpu = cpu;
        j.result = judge_run(packages[j.task], j.solution, *j.test, s);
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

// One round on this machine: the matrix's runs `workers` at once, and every run that needs a lone
// measurement (one whose time here lies near the limit, or `alone`: asked for at once) measured
// again as soon as its first run ends, up to reruns_at_once at a time and ahead of further matrix
// runs. Each run holds a core of its own while cores are free (pinned to it), so that a rerun
// shares its core with no other run; --jobs beyond the cores runs the extra matrix runs unpinned.
// In first-failure mode a row's stop is noted once a run's last measurement is known.
namespace {

class local_round {
public:
    local_round(const std::vector<run_settings>& settings, const std::vector<package>& packages, const run_store& store,
                std::atomic_flag& warned, row_stops& stops)
        : settings_(settings), packages_(packages), store_(store), warned_(warned), stops_(stops), cores_(allowed_cpus()),
          core_count_(cores_.count()) {}

    void run(const std::vector<job*>& matrix, const std::vector<job*>& alone, int workers, progress_line& progress,
             progress_line& again) {
        matrix_ = &matrix;
        reruns_.assign(alone.begin(), alone.end());
        workers_ = workers;
        again_ = &again;
        auto work = [&] {
            std::unique_lock<std::mutex> g(lock_);
            for (;;) {
                if (stop_signal()) break;
                if (rerun_may_start()) {
                    rerun(g);
                } else if (matrix_may_start()) {
                    first_run(g, progress);
                } else if (next_ >= matrix_->size() && reruns_.empty() && first_runs_ == 0) {
                    break;  // what runs now makes no further work
                } else {
                    changed_.wait(g);
                }
            }
            changed_.notify_all();
        };
        std::vector<std::thread> pool;
        for (int w = 1; w < workers + reruns_at_once; ++w) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
    }

private:
    const std::vector<run_settings>& settings_;
    const std::vector<package>& packages_;
    const run_store& store_;
    std::atomic_flag& warned_;
    row_stops& stops_;
    std::mutex lock_;
    std::condition_variable changed_;
    core_slots cores_;
    std::size_t core_count_;
    const std::vector<job*>* matrix_ = nullptr;
    std::size_t next_ = 0;
    std::deque<job*> reruns_;
    int workers_ = 1, first_runs_ = 0, reruns_running_ = 0;
    progress_line* again_ = nullptr;

    bool rerun_may_start() const { return !reruns_.empty() && reruns_running_ < reruns_at_once && cores_.any(); }
    bool matrix_may_start() const {
        const bool reruns_wait = !reruns_.empty() && reruns_running_ < reruns_at_once;
        return next_ < matrix_->size() && first_runs_ < workers_ && !reruns_wait &&
               (cores_.any() || static_cast<std::size_t>(workers_) > core_count_);
    }

    // Called and returning with the lock held.
    void first_run(std::unique_lock<std::mutex>& g, progress_line& progress) {
        job& j = *(*matrix_)[next_++];
        ++first_runs_;
        const std::optional<int> cpu = cores_.any() ? std::optional<int>(cores_.take()) : std::nullopt;
        g.unlock();
        bool again = false;
        if (!stops_.beyond(j)) {
            run_one(j, settings_, packages_, cpu);
            again = measure_alone(j, settings_[j.task]) && !stop_signal();
            if (!again) {
                if (reusable(j.result, settings_[j.task])) keep(store_, j, warned_);
                stops_.note(j);
            }
        }
        progress.update(j);
        g.lock();
        --first_runs_;
        cores_.give(cpu);
        if (again) reruns_.push_back(&j);
        changed_.notify_all();
    }

    void rerun(std::unique_lock<std::mutex>& g) {
        job& j = *reruns_.front();
        reruns_.pop_front();
        ++reruns_running_;
        const int cpu = cores_.take();
        g.unlock();
        bool again = false;
        if (!stops_.beyond(j)) {
            run_one(j, settings_, packages_, cpu);
            // Measured alone; marked when it lies near the limit in force, with every lone time of it.
            const run_settings& s = settings_[j.task];
            j.result.near_limit = j.error.empty() && near_limit(s, j.result.cpu);
            j.alone = false;
            if (j.result.near_limit) {
                j.lone.push_back(j.result.cpu);
                if (j.lone.size() > lone_kept) j.lone.erase(j.lone.begin());
                j.result.alone = j.lone;
            }
            again = measure_again(j.result, s) && !stop_signal();
            if (!again) {
                keep(store_, j, warned_);  // a lone time: reused unless it sits at the limit itself
                stops_.note(j);
            }
        }
        again_->update(j);
        g.lock();
        --reruns_running_;
        cores_.give(cpu);
        if (again) reruns_.push_back(&j);
        changed_.notify_all();
    }
};

}  // namespace

void run_round(const std::vector<job*>& matrix, const std::vector<job*>& alone, const std::vector<run_settings>& settings,
               const std::vector<package>& packages, const run_store& store, std::atomic_flag& warned, int workers,
               progress_line& progress, progress_line& again, row_stops& stops) {
    local_round(settings, packages, store, warned, stops).run(matrix, alone, workers, progress, again);
}

}  // namespace suite
