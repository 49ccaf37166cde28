// Outputs of a run: the terminal matrix, the JSON report of every run (also the record that
// `suite timelimit` and later runs read back), and the HTML report with per-task time plots.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/report/expect.hpp"
#include "suite/report/growth.hpp"
#include "suite/report/window.hpp"
#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"

namespace suite {

// The task's statement page, relative to the report's folder (empty: none), or why it failed.
struct statement_link {
    std::string href, error;
};

struct task_report {
    const package* p = nullptr;
    run_settings settings;
    std::vector<run_record> runs;  // this task's runs
    std::vector<expectation_result> expectations;
    std::map<std::string, submission_score> scores;  // a scoring problem's, by solution
    bool first_failure = false;                   // each solution ran up to its first failure
    std::map<std::string, std::string> stopped;  // solution -> its first failure, when tests after it did not run
    statement_link statement;
    std::map<std::pair<std::string, std::string>, std::string> not_run;  // (solution, test) -> why it has no result
    std::string shard;  // "K/N" when only the K-th of N parts of the matrix ran
    run_analysis analysis;       // growth per solution, kill flags, output validator coverage
    nlohmann::json selfcheck;    // the last `suite generate`'s bounds, mutants and self-tests; null when absent
    speed_window window;         // the judge speeds at which every time role holds
};

// Solutions by tests, one letter a cell (coloured when `ansi`), the slowest time per row and
// whether the row's expectation holds. Near-limit cells are underlined (or in lower case); tests
// not run after a stop at the first failure are `-`.
void print_matrix(std::ostream& out, const task_report& t, bool ansi);

void write_html(const std::string& path, const std::vector<task_report>& tasks, const std::string& incomplete = "");

// The run record, report.json: every run of this `suite run` per task with its expectations, and
// `earlier_runs`, the measurements of earlier runs that this one did not repeat (kept for `suite
// timelimit`). `incomplete` says why the run stopped early (empty: it ran to the end). Written
// to a temporary name and renamed, so a reader sees the old record or the new one, never half.
void write_json(const std::string& path, const std::vector<task_report>& tasks, const std::vector<run_record>& earlier,
                const std::string& incomplete = "");

struct run_history {
    std::vector<run_record> runs;  // this run's and the earlier ones, each once
    std::string incomplete;        // why the run that wrote it stopped early; empty when it did not
};
// Throws std::runtime_error naming the file and what is wrong with it; a missing file is an
// error too (no measured runs).
run_history read_report(const std::string& path);

}  // namespace suite
