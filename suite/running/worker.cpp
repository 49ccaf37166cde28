// `suite worker`: one array task of a Slurm batch (suite/running/slurm.hpp). Loads the packages, checks
// that each run's key is the one the coordinator computed (same files, suite and isolation as
// on the submitting host), makes the runs one after another in node-local scratch, and writes
// each result atomically: into the batch's results folder and, when reusable, into the store.
#include <signal.h>

#include <cerrno>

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

run_settings settings_from(const json& j, const std::string& work) {
    run_settings s;
    s.bin = j.at("bin").get<std::string>();
    s.work = work;
    s.time_limit = j.at("time_limit").get<double>();
    s.tle_margin = j.at("tle_margin").get<double>();
    s.memory_bytes = j.at("memory_bytes").get<std::uint64_t>();
    s.address_space_extra = j.at("address_space_extra").get<std::uint64_t>();
    s.output_bytes = j.at("output_bytes").get<std::uint64_t>();
    s.output_limit_stops = j.at("output_limit_stops").get<bool>();
    s.keep = j.at("keep").get<std::string>();
    return s;
}

// Scratch folders ("batch-PID-N") of workers that are gone: what a cancelled job leaves behind,
// since Slurm ends a worker with SIGKILL after its grace time. The folder is node-local, so the
// pids are this node's.
void remove_orphans(const std::string& parent) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("batch-", 0) != 0) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + 6));
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
}

// The first field in which two run keys differ, to say why a node sees another run.
std::string first_difference(const json& want, const json& got) {
    for (const auto& [k, v] : want.items())
        if (!got.contains(k) || got.at(k) != v) return k;
    return "?";
}

}  // namespace

int cmd_worker(const std::string& batch_dir, long index) {
    if (index < 0) {
        const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
        if (!id) {
            std::cerr << "suite worker: no array task given (INDEX or $SLURM_ARRAY_TASK_ID)\n";
            return 2;
        }
        index = std::atol(id);
    }
    json batch;
    std::vector<package> packages;
    std::vector<run_settings> settings;
    const char* tmp = std::getenv("TMPDIR");
    // Outputs are written node-locally; only results go to the shared folder.
    const std::string parent = std::string(tmp && *tmp ? tmp : "/tmp") + "/suite-worker";
    remove_orphans(parent);
    const std::string scratch = make_scratch(parent, "batch");
    try {
        std::ifstream in(batch_dir + "/batch.json", std::ios::binary);
        batch = json::parse(in);
        for (const auto& t : batch.at("tasks")) {
            const std::string dir = t.at("dir").get<std::string>();
            packages.push_back(t.at("exported").get<bool>() ? load_exported(dir) : load_package(dir, t.at("task").get<std::string>()));
            settings.push_back(settings_from(t.at("settings"), scratch));
            packages.back().lim.time_limit = settings.back().time_limit;
        }
    } catch (const std::exception& e) {
        std::cerr << "suite worker: " << batch_dir << ": " << e.what() << "\n";
        fs::remove_all(scratch);
        return 1;
    }
    const bool alone = batch.value("alone", false);
    const run_store store(batch.at("store").get<std::string>());
    file_hashes hashes;  // no memo: nodes must not share one file's writes
    const auto& runs = batch.at("runs");
    const std::size_t per_job = batch.at("per_job").get<std::size_t>();
    const std::size_t first = static_cast<std::size_t>(index) * per_job;
    int status = 0;
    for (std::size_t i = first; i < std::min(runs.size(), first + per_job); ++i) {
        const std::string out = batch_dir + "/results/" + std::to_string(i) + ".json";
        if (fs::exists(out)) continue;  // a requeued array task: this run has its result
        const json& r = runs[i];
        const json& key = r.at("key");
        json result = {{"key", key}};
        try {
            const std::size_t t = r.at("task").get<std::size_t>();
            const package& p = packages.at(t);
            const test_case* tc = p.find_test(r.at("test").get<std::string>());
            if (!tc) throw std::runtime_error("test " + r.at("test").get<std::string>() + " is not in the package here");
            const std::string solution = r.at("solution").get<std::string>();
            const json here = run_key(p, solution, *tc, settings[t], hashes);
            if (here != key)
                throw std::runtime_error("node " + this_host().node + " sees another " + first_difference(key, here) +
                                         " than the submitting host (files changed since, or not shared?)");
            run_record rec = judge_run(p, solution, *tc, settings[t]);
            rec.near_limit = alone && near_limit(settings[t], rec.cpu);  // measured alone, near the limit
            result["result"] = run_json(rec);
            try {
                // Only a later run's speed depends on the store: its failure is the log's business.
                if (alone || reusable(rec, settings[t])) store.put(key, rec);
            } catch (const std::exception& e) {
                std::cerr << "suite worker: cannot store a result: " << e.what() << "\n";
            }
        } catch (const std::exception& e) {
            result["error"] = e.what();
        }
        try {
            support::replace_file(out, result.dump(-1, ' ', false, json::error_handler_t::replace));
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
