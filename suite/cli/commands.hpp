// The subcommands of `suite` and their shared options.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "suite/package/contest.hpp"
#include "suite/package/package.hpp"
#include "suite/running/stop_signal.hpp"

namespace suite {

struct options {
    std::string root = ".";  // repository root: packages at <root>/<task>/package
    std::string bin;         // executables; default <root>/build/bin
    std::string out;         // reports and scratch; default <bin>/../suite
    int jobs = 1;  // the command line's default is default_jobs()
    bool write_checksums = false;  // `generate`: rewrite checksums.txt instead of checking it
    bool check_deterministic = false;  // `generate` from a manifest: rerun the cases up to date too
    std::vector<std::string> tasks;
    std::vector<std::string> solutions, tests;  // globs, for `run`
    std::optional<double> time_limit;           // overrides problem.yaml, for `run`
    std::string keep_outputs;                   // `run`: each solution's output kept here
    bool first_failure = false;                 // `run`: stop each solution at its first test not AC
    bool fresh = false;                         // `run`: every run made anew, none reused
    // `run --require-window LO,HI`: fail when a task's speed window does not cover LO to HI
    std::optional<std::pair<double, double>> require_window;
    bool colour = false;
    bool progress = false;
    // `run` on a Slurm cluster (suite/running/slurm.hpp)
    bool slurm = false;
    std::string partition;                 // empty: the cluster's default
    std::vector<std::string> sbatch_args;  // passed to sbatch as they are
    int at_once = 0;                       // array tasks running at once; 0: as many as Slurm starts
    int runs_per_job = 0;                  // runs per array task; 0: chosen from the number of runs
    bool any_host = false;                 // `run`: reuse stored results measured on any host
    int shard_index = 0, shard_count = 0;  // `run --shard K/N`: only the K-th of N parts (1-based)
    std::vector<std::string> shards;       // `merge`: the shards' output folders
    std::string host;                      // `timelimit`: only runs of this host class
    std::optional<double> target_calibration;  // `timelimit --target`: a judge's calibration figure
    // stress
    std::string solution;
    std::vector<std::string> generator;  // name and arguments
    int iterations = 1000;
    unsigned long seed = 1;
    int shrink_budget = 3000;
    std::string save_as;  // test name for the kept failing test
    // export
    std::string export_out;         // --out, or its default BIN/../suite as for the other commands
    std::string format = "legacy";  // legacy or 2025-09
    // new
    std::string new_name;          // the problem's name: its folder's
    std::string new_dir = ".";     // where its folder goes
};

int cmd_generate(const options& o);
int cmd_run(const options& o);
int cmd_timelimit(const options& o);
int cmd_stress(const options& o);
int cmd_export(const options& o);
int cmd_statement(const options& o);
int cmd_merge(const options& o);
int cmd_new(const options& o);
int cmd_calibrate(const options& o);

// Shared by the subcommands.
std::vector<std::string> selected_tasks(const options& o);
// Parallel runs by default: half the cores this process may use, at least two where there are
// two. The rest keeps the machine's timing steady; runs near the limit are measured again alone.
int default_jobs();
std::vector<std::string> task_deliverables(const std::string& bin, const std::string& task);
bool matches(const std::vector<std::string>& globs, const std::string& name);  // empty: all
std::string report_path(const options& o);  // the run record
std::string statement_page(const options& o, const std::string& task);  // <out>/statements/<task>.html
void apply_time_limit(const options& o, package& p);
// The package of TASK in whichever layout it has: the suite's own, or the open format.
package load_any_package(const options& o, const std::string& task);
// The contest folders among the task arguments (selected_tasks does their problems).
std::vector<contest> selected_contests(const options& o);
// The contest's problem set as one HTML page in <out>/statements/ (and a PDF beside it when
// `pdflatex` is not empty); returns the paths written. A problem whose statement does not render
// keeps its place with the reason.
std::vector<std::string> write_problem_set(const options& o, const contest& c, const std::string& pdflatex);
// A package folder with generators/generators.yaml: its data brought up to date (generation/from_manifest.hpp),
// its programs built in <out>/exported/<task>. Throws when a case cannot be made. `prove`: then
// generate's proofs of its validators (bounds, mutants, self-test folders), an error failing it.
void generate_from_manifest(const options& o, const std::string& dir, const std::string& scratch, const char* who,
                            bool prove = false);


}  // namespace suite
