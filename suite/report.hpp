// Outputs of a run: the terminal matrix, the JSON report of every run, the run table that
// `suite timelimit` reads back, and the HTML report with per-task time plots.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "suite/expect.hpp"
#include "suite/judging.hpp"
#include "suite/package.hpp"

namespace suite {

struct task_report {
    const package* p = nullptr;
    run_settings settings;
    std::vector<run_record> runs;  // this task's runs
    std::vector<expectation_result> expectations;
    bool first_failure = false;                   // each solution ran up to its first failure
    std::map<std::string, std::string> stopped;  // solution -> its first failure, when tests after it did not run
};

// Solutions by tests, one letter a cell (coloured when `ansi`), the slowest time per row and
// whether the row's expectation holds. Near-limit cells are underlined (or in lower case); tests
// not run after a stop at the first failure are `-`.
void print_matrix(std::ostream& out, const task_report& t, bool ansi);

void write_json(const std::string& path, const std::vector<task_report>& tasks);
void write_html(const std::string& path, const std::vector<task_report>& tasks);

// One run a line, tab-separated; read back by `suite timelimit`.
void write_runs(const std::string& path, const std::vector<run_record>& runs);
std::vector<run_record> read_runs(const std::string& path);

std::string json_escape(const std::string& s);
std::string html_escape(const std::string& s);

}  // namespace suite
