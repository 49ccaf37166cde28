// The Slurm coordinator of `suite run --slurm`: writes a batch, submits it as one job array
// (sbatch, with every name and path as its own argument), polls squeue until the array has left
// the queue, reads the results back and submits the runs without one once more. Slurm does the
// scheduling; this file only keeps books.
#include "suite/running/slurm.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <thread>

#include "suite/running/stop_signal.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

namespace suite {

using support::write_file;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// How many times a run is submitted before it counts as not run.
constexpr int attempts = 2;
// A controller that has not answered squeue for this long has gone away: stop waiting for it.
constexpr double controller_patience = 120;

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return d + "/" + name;
    return "";
}

std::string last_line(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    const auto nl = t.find_last_of('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// A Slurm client command, at most `wait` seconds. Throws slurm_unreachable when the command is
// missing; otherwise the caller reads the result.
support::process_outcome slurm_command(const std::string& name, const std::vector<std::string>& args, double wait) {
    const std::string exe = find_program(name);
    if (exe.empty()) throw slurm_unreachable(name + " not found on PATH: this host is not a Slurm submit host");
    support::run_options ro;
    ro.args = args;
    ro.wall_limit = wait;
    return support::run(exe, "", ro);
}

// Runs per array task: few enough array tasks that Slurm's cost per task (about a CPU-second on
// the one-node development cluster, whose scheduler wakes once a second) stays small against the
// runs, and at most 256 tasks' worth of parallelism: beyond 256 CPUs, set --runs-per-job.
std::size_t runs_per_job(std::size_t runs, const slurm_options& o) {
    if (o.runs_per_job > 0) return static_cast<std::size_t>(o.runs_per_job);
    return std::max<std::size_t>(1, (runs + 255) / 256);
}

std::string new_batch_dir(const slurm_options& o) {
    static int counter = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string dir = fs::absolute(o.out + "/slurm/batch-" +
                                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()) +
                                         "-" + std::to_string(getpid()) + "-" + std::to_string(counter++))
                                .lexically_normal()
                                .string();
    fs::create_directories(dir + "/results");
    fs::create_directories(dir + "/logs");
    return dir;
}

void write_batch(const std::string& dir, const std::vector<job*>& jobs, bool alone, std::size_t per_job,
                 const slurm_context& c) {
    json tasks = json::array(), runs = json::array();
    for (std::size_t t = 0; t < c.packages.size(); ++t)
        tasks.push_back({{"task", c.packages[t].task},
                         {"dir", fs::absolute(c.dirs[t]).string()},
                         {"exported", static_cast<bool>(c.exported[t])},
                         {"settings", settings_json(c.settings[t])}});
    for (const job* j : jobs)
        runs.push_back({{"task", j->task}, {"solution", j->solution}, {"test", j->test->name}, {"key", j->key}});
    const json batch = {{"root", fs::absolute(c.o.root).string()},
                        {"alone", alone},
                        {"store", fs::absolute(c.store).string()},
                        {"tasks", tasks},
                        {"runs", runs},
                        {"per_job", per_job}};
    support::replace_file(dir + "/batch.json", batch.dump(1, ' ', false, json::error_handler_t::replace));
    // The array task's script: it runs its arguments, so no name or path passes through a shell.
    const std::string script = dir + "/job.sh";
    write_file(script, "#!/bin/sh\n# Written by suite run --slurm: one array task runs `suite worker BATCH`.\nexec \"$@\"\n");
    chmod(script.c_str(), 0755);
}

// Submits array tasks `first..last` (inclusive) of the batch; returns the job id.
std::string submit(const std::string& dir, std::size_t first, std::size_t last, bool alone, const slurm_context& c) {
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) throw std::runtime_error("cannot find the suite's own executable");
    std::string array = std::to_string(first) + "-" + std::to_string(last);
    if (c.o.at_once > 0) array += "%" + std::to_string(c.o.at_once);
    std::vector<std::string> args{"--parsable", "--job-name=suite-run", "--array=" + array,
                                  "--output=" + dir + "/logs/%a.log", "--chdir=" + dir};
    if (alone) args.push_back("--exclusive");
    if (!c.o.partition.empty()) args.push_back("--partition=" + c.o.partition);
    args.insert(args.end(), c.o.sbatch_args.begin(), c.o.sbatch_args.end());
    // --root and --bin only name the run's folders on the worker's command line, as on a local one's.
    args.insert(args.end(), {dir + "/job.sh", self, "--root", fs::absolute(c.o.root).string(), "--bin",
                             fs::absolute(c.o.bin).string(), "worker", dir});
    const auto r = slurm_command("sbatch", args, 60);
    if (r.timed_out) throw slurm_unreachable("sbatch: the Slurm controller did not answer within 60 s");
    if (!r.exited(0)) throw slurm_unreachable("sbatch failed (" + r.describe() + "): " + last_line(r.err));
    std::string id = last_line(r.out);
    id = id.substr(0, id.find(';'));  // --parsable: "ID" or "ID;CLUSTER"
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        throw slurm_unreachable("sbatch gave no job id: " + last_line(r.out + r.err));
    return id;
}

enum class queue_state { queued, gone, no_answer };

queue_state poll(const std::string& id) {
    const auto r = slurm_command("squeue", {"--noheader", "--array", "--jobs=" + id, "--format=%i"}, 30);
    if (r.exited(0)) return r.out.find_first_not_of(" \n") == std::string::npos ? queue_state::gone : queue_state::queued;
    // A job purged from the controller's memory (MinJobAge) has long ended.
    if (r.err.find("Invalid job id") != std::string::npos) return queue_state::gone;
    return queue_state::no_answer;
}

void cancel(const std::string& id) {
    try {
        slurm_command("scancel", {id}, 30);
    } catch (const std::exception&) {
    }
}

// Waits until the array has left the queue; on a stop signal cancels it and waits a little for
// the cancelled tasks to go. Returns false when the controller stopped answering.
bool wait_for(const std::string& id, const std::string& dir, std::size_t runs, const slurm_options& o) {
    auto last_answer = std::chrono::steady_clock::now();
    bool cancelled = false;
    for (int polls = 0;; ++polls) {
        if (stop_signal() && !cancelled) {
            cancel(id);
            cancelled = true;
        }
        const queue_state s = poll(id);
        const auto now = std::chrono::steady_clock::now();
        if (s == queue_state::gone) return true;
        if (s == queue_state::queued) last_answer = now;
        const double silent = std::chrono::duration<double>(now - last_answer).count();
        if (silent > (cancelled ? 10 : controller_patience)) return false;
        if (o.progress) {
            std::size_t have = 0;
            for (std::error_code ec; const auto& e : fs::directory_iterator(dir + "/results", ec))
                have += e.path().extension() == ".json";
            std::fprintf(stderr, "\r\033[K[%zu/%zu] Slurm job %s", have, runs, id.c_str());
            std::fflush(stderr);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(polls < 10 ? 200 : 500));
    }
}

// The result of run `i` of the batch, when its worker wrote one. Takes it into the job.
bool take_result(const std::string& dir, std::size_t i, job& j) {
    std::ifstream in(dir + "/results/" + std::to_string(i) + ".json", std::ios::binary);
    if (!in) return false;
    const json r = json::parse(in, nullptr, false);
    if (r.is_discarded() || !r.is_object() || r.value("key", json()) != j.key) return false;
    try {
        if (r.contains("error")) {
            j.error = r.at("error").get<std::string>();
        } else {
            j.result = run_from(r.at("result"));
            j.error.clear();
        }
    } catch (const std::exception&) {
        return false;
    }
    j.done = true;
    return true;
}

std::string log_tail(const std::string& dir, std::size_t task) {
    const std::string text = support::read_file(dir + "/logs/" + std::to_string(task) + ".log");
    const std::string line = last_line(text);
    return line.empty() ? "its log is empty" : "its log ends: " + line;
}

}  // namespace

void run_on_slurm(const std::vector<job*>& jobs, bool alone, const slurm_context& c) {
    std::vector<job*> todo = jobs;
    for (int attempt = 1; attempt <= attempts && !todo.empty() && !stop_signal(); ++attempt) {
        const std::string dir = new_batch_dir(c.o);
        const std::size_t per_job = runs_per_job(todo.size(), c.o);
        write_batch(dir, todo, alone, per_job, c);
        const std::size_t tasks = (todo.size() + per_job - 1) / per_job;
        const std::string id = submit(dir, 0, tasks - 1, alone, c);
        if (c.o.progress)
            std::fprintf(stderr, "\r\033[KSlurm job %s: %zu run(s) in %zu array task(s)%s\n", id.c_str(), todo.size(),
                         tasks, alone ? ", each on a node of its own" : "");
        const bool answered = wait_for(id, dir, todo.size(), c.o);
        if (c.o.progress) std::fprintf(stderr, "\r\033[K");
        std::vector<job*> missing;
        for (std::size_t i = 0; i < todo.size(); ++i) {
            if (take_result(dir, i, *todo[i])) continue;
            const std::string where = "Slurm job " + id + "_" + std::to_string(i / per_job);
            todo[i]->error = answered ? "no result came back from " + where + " (" + log_tail(dir, i / per_job) + ")"
                                      : "the Slurm controller stopped answering while " + where + " was queued";
            missing.push_back(todo[i]);
        }
        if (!answered) {
            cancel(id);
            for (job* j : missing) j->done = !stop_signal();  // reported as not run
            return;
        }
        if (!missing.empty() && attempt < attempts && !stop_signal())
            std::cerr << "suite run: " << missing.size() << " run(s) of Slurm job " << id
                      << " left no result (cancelled, node failure, time-out or killed): submitting them again\n";
        todo = missing;
    }
    // Not run after every attempt: reported as such, never with a result. After a stop signal
    // they stay not done, like local runs that did not start.
    for (job* j : todo) j->done = !stop_signal();
}

}  // namespace suite
