// One solution on one test: the limited run, the output validator or judge, and the verdict by
// the format's precedence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/building/scratch.hpp"
#include "suite/running/host.hpp"
#include "suite/package/package.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace suite {

// Every field that changes a result is part of the run store's key (run_key).
struct run_settings {
    std::string bin;   // folder of the executables
    std::string work;  // scratch folder for outputs and feedback folders
    double time_limit_s = 1;       // CPU seconds
    double tle_cap_factor = 1.5;   // TLE runs are followed up to this multiple of the time limit
    std::uint64_t memory_limit_bytes = std::uint64_t{2048} << 20;  // peak resident memory
    // Address space on top of the memory limit: every deliverable reserves a 256 MiB solver
    // stack that is committed only as it is touched, and must not count against the limit.
    std::uint64_t address_space_extra_bytes = std::uint64_t{320} << 20;
    std::uint64_t output_limit_bytes = std::uint64_t{8} << 20;
    bool output_limit_stops = true;  // else the run goes on, its output past the limit dropped
    std::string keep;  // when set, each run's output is kept as <keep>/<solution>/<test>.out
    std::optional<int> cpu;  // the solution pinned to this core (no part of the key: no result depends on it)

    double cpu_cap_s() const { return time_limit_s * tle_cap_factor * 1.02 + 0.02; }
    double wall_cap_s() const { return 2 * cpu_cap_s() + 1; }
    support::run_limits solution_limits() const;
    support::run_limits tool_limits() const;  // validators, checkers, judges: confined like a solution
    support::run_limits generator_limits() const;  // the same, writing a test input (generated_bytes)
    support::judged_limits judged() const;
};

run_settings settings_for(const package& p, const std::string& bin, const std::string& work);

struct run_record {
    std::string task, solution, test;
    support::verdict v = support::verdict::JE;
    double cpu = 0, wall = 0;
    long memory_kib = 0;
    double size = 0;          // the test's size measure
    bool near_limit = false;  // rerun alone, and its lone time within [0.5, 1.5] x the limit
    // The CPU times of its lone measurements on this host class, this invocation's and earlier
    // ones' (the last few, oldest first): what decides whether a time at the limit is reused.
    std::vector<double> alone;
    bool capped = false;      // killed at a cap: its time is a lower bound
    bool wall_capped = false; // killed at the wall-clock cap: it would not have finished at all
    bool reused = false;      // taken from the run store, not run in this invocation
    bool differs = false;     // accepted with output tokens other than the answer file's
    std::string status;       // how the solution ended
    std::string message;      // the output validator's or judge's message, or the cause
    // A scoring problem's accepted run: what the output validator wrote in score.txt, or (with
    // `multiplier`) in score_multiplier.txt; unset when it wrote neither.
    std::optional<double> score;
    bool multiplier = false;
    host_info host;           // where it was measured
};

// A run record as JSON (report.json, the run store, the Slurm workers' results): times rounded to
// 0.1 ms. run_from throws on a malformed record; fields a writer may leave out (who, the size,
// later additions) take their defaults.
nlohmann::json run_json(const run_record& r);
run_record run_from(const nlohmann::json& j);
// Four decimals, for times and sizes in JSON: the clock's resolution is far coarser, and the
// files stay diffable.
double rounded(double v);

// The settings as JSON, in one form for the Slurm batches and the run store's key:
// limits_json holds every limit (each named with its unit), settings_json adds the absolute
// `bin` and `keep` folders. settings_from reads settings_json's form back, with `work` as the
// scratch folder; throws on a missing or mistyped field.
nlohmann::json limits_json(const run_settings& s);
nlohmann::json settings_json(const run_settings& s);
run_settings settings_from(const nlohmann::json& j, const std::string& work);

run_record judge_run(const package& p, const std::string& solution, const test_case& t, const run_settings& s);

// The same on any input and answer files (stress tests); `args` go to the validator or judge.
// `keep_as`: where to keep what the solution wrote (empty: nowhere).
run_record judge_files(const package& p, const std::string& solution, const std::string& in, const std::string& ans,
                       const std::vector<std::string>& args, const run_settings& s, const std::string& keep_as = "");

using support::batch_verdict;
using support::interactive_verdict;
using support::memory_exceeded;

// A tool's memory (its cgroup's limit) and standard output, as the format's defaults for
// validators; a generator's standard output is a test input and may be larger (generated_bytes).
constexpr std::uint64_t tool_memory_bytes = std::uint64_t{2048} << 20;
constexpr std::uint64_t tool_output_bytes = std::uint64_t{8} << 20;
constexpr std::uint64_t generated_bytes = std::uint64_t{1} << 30;

// `file` as `dir/name` for a confined run: a hard link (a copy where others may not read it, or
// across file systems). Throws when `file` is missing or not a regular file.
std::string give(const std::string& file, const std::string& dir, const std::string& name);

// Test size for plots: the manifest's `size`, else the input's bytes.
double test_size(const package& p, const test_case& t);

}  // namespace suite
