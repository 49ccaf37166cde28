// `suite run --slurm`: the runs of a matrix as one Slurm job array, each array task a `suite
// worker` that makes a few runs under the same sandbox and limits as a local run. Batches, logs
// and results live under <out>/slurm/, which the nodes must share with the submitting host; the
// coordinator only submits, polls and reads results back. Cost per batch: one sbatch, one squeue
// per poll (twice a second), one small file read per run.
//
// A batch folder holds batch.json (written by the coordinator, read by the workers):
//   {"root", "alone": bool, "store": folder of the run store,
//    "tasks": [{"task", "dir", "exported", "settings": settings_json (suite/running/judging.hpp)}],
//    "runs": [{"task": index, "solution", "test", "key"}], "per_job": runs per array task}
// and results/<run index>.json, one per finished run, written atomically by the worker:
//   {"key", "result": a run as report.json has it} or {"key", "error"}.
// A run whose result file is missing when its array task has ended did not finish (cancelled,
// node failure, allocation time-out, killed worker): it is submitted once more, then reported as
// not run. A result file is read once per run, so no run is ever counted twice.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"
#include "suite/running/run_job.hpp"

namespace suite {

// The cluster cannot take jobs at all (no sbatch here, the controller does not answer); the
// message is one line.
struct slurm_unreachable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What of the command line a batch needs.
struct slurm_options {
    std::string root;                      // repository root: packages at <root>/<task>/package
    std::string bin;                       // executables
    std::string out;                       // batches under <out>/slurm/
    std::string partition;                 // empty: the cluster's default
    std::vector<std::string> sbatch_args;  // passed to sbatch as they are
    int at_once = 0;                       // array tasks running at once; 0: as many as Slurm starts
    int runs_per_job = 0;                  // runs per array task; 0: chosen from the number of runs
    bool progress = false;
};

struct slurm_context {
    slurm_options o;
    const std::vector<package>& packages;
    const std::vector<run_settings>& settings;
    const std::vector<std::string>& dirs;      // each package's folder as loaded
    const std::vector<bool>& exported;         // each package is an exported one
    std::string store;                         // the run store's folder
};

// Runs `jobs` on the cluster and fills in each one's result, or its error when it could not be
// run. `alone`: every array task gets a node to itself (--exclusive), for runs near the limit.
// Returns when every job has a result or an error, or after a stop signal (then the submitted
// jobs are cancelled and what did not finish stays not done). Throws slurm_unreachable.
void run_on_slurm(const std::vector<job*>& jobs, bool alone, const slurm_context& c);

// `suite worker BATCH_DIR [INDEX]`: the array task INDEX (default $SLURM_ARRAY_TASK_ID) of a
// batch. Exit status 0 when every run of it has a result file, even a failed run.
int cmd_worker(const std::string& batch_dir, long index);

}  // namespace suite
