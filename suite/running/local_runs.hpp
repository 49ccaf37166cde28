// The local executor of `suite run`: jobs on this host's threads, each result stored as soon as
// it is known, with a progress line and, in first-failure mode, each row stopped at its first
// failure.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/run_job.hpp"
#include "suite/running/run_store.hpp"

namespace suite {

// The terminal's "[done/total] solution test" line, when on.
class progress_line {
public:
    progress_line(bool on, std::size_t total) : on_(on), total_(total) {}
    void update(const job& j) {
        if (!on_) return;
        std::lock_guard<std::mutex> g(lock_);
        ++done_;
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s %s", done_, total_, j.solution.c_str(), j.test->name.c_str());
        std::fflush(stderr);
    }
    void clear() {
        if (on_) std::fprintf(stderr, "\r\033[K");
    }

private:
    bool on_;
    std::size_t total_, done_ = 0;
    std::mutex lock_;
};

// First-failure mode: per row, the earliest place that failed so far. A worker starts no test
// past it; what finished past it before the failure was known is dropped later.
class row_stops {
public:
    row_stops(bool on, std::vector<std::size_t> at) : on_(on), at_(std::move(at)) {}
    bool beyond(const job& j) {
        std::lock_guard<std::mutex> g(lock_);
        return on_ && j.pos > at_[j.row];
    }
    void note(const job& j) {
        std::lock_guard<std::mutex> g(lock_);
        if (on_ && j.failed()) at_[j.row] = std::min(at_[j.row], j.pos);
    }

private:
    bool on_;
    std::vector<std::size_t> at_;
    std::mutex lock_;
};

// One job in this thread: its result, or the error that kept it from running.
// On `cpu` when given (pinned to it).
void run_one(job& j, const std::vector<run_settings>& settings, const std::vector<package>& packages,
             std::optional<int> cpu = std::nullopt);

// Stores a result as soon as it is known, so that an interrupted run loses nothing it finished.
// The result stands either way: only a later run's speed depends on the store, so a failure is
// said once per run.
void keep(const run_store& store, const job& j, std::atomic_flag& warned);

// One round on this machine: the matrix's runs `workers` at once and the lone reruns of those near
// the limit (and of `alone`), each run pinned to a core while cores are free; a reusable result is
// stored at once; until done or a stop signal.
void run_round(const std::vector<job*>& matrix, const std::vector<job*>& alone, const std::vector<run_settings>& settings,
               const std::vector<package>& packages, const run_store& store, std::atomic_flag& warned, int workers,
               progress_line& progress, progress_line& again, row_stops& stops);

}  // namespace suite
