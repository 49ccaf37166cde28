// `suite worker`: one array task of a Slurm batch (suite/running/slurm.hpp). Loads the packages, checks
// that each run's key is the one the coordinator computed (same files, suite and isolation as
// on the submitting host), makes the runs one after another in node-local scratch, and writes
// each result atomically: into the batch's results folder and, when reusable, into the store.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "suite/building/scratch.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/running/host.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/run_store.hpp"
#include "suite/running/slurm.hpp"
#include "suite/running/timing.hpp"
#include "support/files.hpp"

namespace suite {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The first field in which two run keys differ, to say why a node sees another run.
std::string first_difference(const json& want, const json& got) {
    for (const auto& [k, v] : want.items())
        if (!got.contains(k) || got.at(k) != v) return k;
    return "?";
}

// A batch as the coordinator wrote it, with its packages loaded here and their settings.
struct batch_here {
    json batch;
    std::vector<package> packages;
    std::vector<run_settings> settings;
};

// Reads batch.json and loads each task's package; `scratch` is the settings' work folder.
// Throws when the batch or a package cannot be read.
batch_here read_batch(const std::string& batch_dir, const std::string& scratch) {
    batch_here b;
    std::ifstream in(batch_dir + "/batch.json", std::ios::binary);
    b.batch = json::parse(in);
    for (const auto& t : b.batch.at("tasks")) {
        const std::string dir = t.at("dir").get<std::string>();
        b.packages.push_back(t.at("exported").get<bool>() ? load_exported(dir) : load_package(dir, t.at("task").get<std::string>()));
        b.settings.push_back(settings_from(t.at("settings"), scratch));
        b.packages.back().lim.time_limit_s = b.settings.back().time_limit_s;
    }
    return b;
}

// Run `r` of the batch, when its key is the one computed here: its result (stored when worth
// keeping), or the error that kept it from being run, as the results file holds it.
json run_of_batch(const batch_here& b, const json& r, const run_store& store, file_hashes& hashes, bool alone) {
    const json& key = r.at("key");
    json result = {{"key", key}};
    try {
        const std::size_t t = r.at("task").get<std::size_t>();
        const package& p = b.packages.at(t);
        const test_case* tc = p.find_test(r.at("test").get<std::string>());
        if (!tc) throw std::runtime_error("test " + r.at("test").get<std::string>() + " is not in the package here");
        const std::string solution = r.at("solution").get<std::string>();
        const json here = run_key(p, solution, *tc, b.settings[t], hashes);
        if (here != key)
            throw std::runtime_error("node " + this_host().node + " sees another " + first_difference(key, here) +
                                     " than the submitting host (files changed since, or not shared?)");
        run_record rec = judge_run(p, solution, *tc, b.settings[t]);
        rec.near_limit = alone && near_limit(b.settings[t], rec.cpu);  // measured alone, near the limit
        result["result"] = run_json(rec);
        try {
            // Only a later run's speed depends on the store: its failure is the log's business.
            if (alone || reusable(rec, b.settings[t])) store.put(key, rec);
        } catch (const std::exception& e) {
            std::cerr << "suite worker: cannot store a result: " << e.what() << "\n";
        }
    } catch (const std::exception& e) {
        result["error"] = e.what();
    }
    return result;
}

// The array task's index: `index`, else $SLURM_ARRAY_TASK_ID; -1 when neither is there.
long array_index(long index) {
    if (index >= 0) return index;
    const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
    return id ? std::atol(id) : -1;
}

}  // namespace

int cmd_worker(const std::string& batch_dir, long given_index) {
    const long index = array_index(given_index);
    if (index < 0) {
        std::cerr << "suite worker: no array task given (INDEX or $SLURM_ARRAY_TASK_ID)\n";
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    // Outputs are written node-locally; only results go to the shared folder.
    const std::string parent = std::string(tmp && *tmp ? tmp : "/tmp") + "/suite-worker";
    // What a cancelled job leaves (Slurm ends a worker with SIGKILL after its grace time); the
    // folder is node-local, so the pids are this node's.
    remove_dead_leftovers(parent, "batch-");
    const std::string scratch = make_scratch(parent, "batch");
    batch_here b;
    try {
        b = read_batch(batch_dir, scratch);
    } catch (const std::exception& e) {
        std::cerr << "suite worker: " << batch_dir << ": " << e.what() << "\n";
        fs::remove_all(scratch);
        return 1;
    }
    const bool alone = b.batch.value("alone", false);
    const run_store store(b.batch.at("store").get<std::string>());
    file_hashes hashes;  // no memo: nodes must not share one file's writes
    const auto& runs = b.batch.at("runs");
    const std::size_t per_job = b.batch.at("per_job").get<std::size_t>();
    const std::size_t first = static_cast<std::size_t>(index) * per_job;
    int status = 0;
    for (std::size_t i = first; i < std::min(runs.size(), first + per_job); ++i) {
        const std::string out = batch_dir + "/results/" + std::to_string(i) + ".json";
        if (fs::exists(out)) continue;  // a requeued array task: this run has its result
        try {
            support::replace_file(out, run_of_batch(b, runs[i], store, hashes, alone).dump(-1, ' ', false, json::error_handler_t::replace));
        } catch (const std::exception& e) {
            std::cerr << "suite worker: " << e.what() << "\n";
            status = 1;
        }
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::remove(fs::path(scratch).parent_path(), ec);  // only when no other worker's scratch is in it
    return status;
}

}  // namespace suite
