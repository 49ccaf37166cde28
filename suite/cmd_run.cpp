// `suite run`: every selected solution on every selected test, in parallel workers, except what
// the run store already holds; runs near the limit are then rerun alone; then the expectation
// check, the matrices and the reports.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "suite/commands.hpp"
#include "suite/expect.hpp"
#include "suite/exported.hpp"
#include "suite/judging.hpp"
#include "suite/report.hpp"
#include "suite/run_store.hpp"

namespace suite {

namespace fs = std::filesystem;

namespace {

struct job {
    std::size_t task;
    const test_case* test;
    std::string solution;
    run_record result;
    std::string error;  // the run could not be done at all
    nlohmann::json key;  // null: not to be stored
};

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

// Keys every job and takes the stored result where there is one (unless `look` is off);
// returns how many were taken.
std::size_t take_stored(std::vector<job>& jobs, const std::vector<run_settings>& settings,
                        const std::vector<package>& packages, const run_store& store, file_hashes& hashes, bool look) {
    std::size_t taken = 0;
    for (auto& j : jobs) {
        const package& p = packages[j.task];
        try {
            j.key = run_key(p, j.solution, *j.test, settings[j.task], hashes);
        } catch (const std::exception&) {
            continue;  // a file that cannot be hashed: the run itself will say what is wrong
        }
        const auto stored = look ? store.find(j.key) : std::nullopt;
        if (!stored || !reusable(*stored, settings[j.task])) continue;
        j.result = *stored;
        j.result.task = p.task, j.result.solution = j.solution, j.result.test = j.test->name;
        j.result.size = test_size(p, *j.test);
        j.result.reused = true;
        ++taken;
    }
    try {
        hashes.save();
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << e.what() << "\n";  // only the next run's speed depends on it
    }
    return taken;
}

// Runs the jobs not taken from the store; each result worth keeping is stored as soon as it is
// known, so that an interrupted run loses nothing it finished.
void run_all(std::vector<job>& jobs, const std::vector<run_settings>& settings, const std::vector<package>& packages,
             const run_store& store, int workers, progress_line& progress) {
    std::atomic<std::size_t> next{0};
    std::atomic_flag warned;
    auto keep = [&](const job& j) {
        try {
            store.put(j.key, j.result);
        } catch (const std::exception& e) {
            // The result stands; only a later run's speed depends on the store.
            if (!warned.test_and_set()) std::cerr << "suite run: cannot store results: " << e.what() << "\n";
        }
    };
    auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            job& j = jobs[i];
            if (j.result.reused) continue;
            try {
                j.result = judge_run(packages[j.task], j.solution, *j.test, settings[j.task]);
                if (!j.key.is_null() && reusable(j.result, settings[j.task])) keep(j);
            } catch (const std::exception& e) {
                j.error = e.what();
            }
            progress.update(j);
        }
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

}  // namespace

int cmd_run(const options& o) {
    std::vector<package> packages;
    std::vector<run_settings> settings;
    std::vector<bool> is_exported;
    int status = 0;
    for (const auto& task : selected_tasks(o)) {
        try {
            const std::string dir = package_dir(o.root, task);
            const bool exported = is_exported_package(dir);
            package p = exported ? load_exported(dir) : load_package(dir, task);
            std::string bin = o.bin;
            if (exported) {
                // An exported package brings sources, not executables: build them first.
                bin = o.out + "/exported/" + p.task;
                std::string warnings;
                build_exported(p, bin, std::max(1, o.jobs), warnings);
                if (!warnings.empty()) std::cerr << "suite run: " << task << ": compiler warnings:\n" << warnings;
            }
            apply_time_limit(o, p);
            for (const auto& t : p.tests)
                if (!fs::exists(p.input(t)))
                    throw std::runtime_error(p.input(t) + ": missing (run `suite generate " + task + "` first)");
            for (const auto& [name, e] : p.solutions)
                if (matches(o.solutions, name) && access((bin + "/" + name).c_str(), X_OK) != 0)
                    throw std::runtime_error(p.dir + "/submissions.yaml: `" + name + "` is not built in " + bin);
            if (access((bin + "/" + (p.interactive ? p.judge : p.checker)).c_str(), X_OK) != 0)
                throw std::runtime_error((p.interactive ? p.judge : p.checker) + " is not built in " + bin);
            run_settings s = settings_for(p, bin, o.out + "/work");
            s.keep = o.keep_outputs.empty() ? "" : o.keep_outputs + "/" + p.task;
            settings.push_back(s);
            is_exported.push_back(exported);
            packages.push_back(std::move(p));
        } catch (const std::exception& e) {
            std::cerr << "suite run: " << task << ": " << e.what() << "\n";
            status = 1;
        }
    }
    std::vector<job> jobs;
    for (std::size_t ti = 0; ti < packages.size(); ++ti)
        for (const auto& [name, e] : packages[ti].solutions) {
            if (!matches(o.solutions, name)) continue;
            for (const auto& t : packages[ti].tests)
                if (matches(o.tests, t.name)) jobs.push_back({ti, &t, name, {}, {}, {}});
        }
    // Kept outputs exist only for runs made now.
    const run_store store(o.out + "/store");
    file_hashes hashes(store.memo_path());
    const std::size_t reused = take_stored(jobs, settings, packages, store, hashes, !o.fresh && o.keep_outputs.empty());
    progress_line progress(o.progress, jobs.size() - reused);
    run_all(jobs, settings, packages, store, std::max(1, o.jobs), progress);

    // Timing honesty: a run near the limit is measured again with nothing else running.
    std::vector<job*> near;
    for (auto& j : jobs) {
        if (j.error.empty() && !j.result.reused && settings[j.task].near_limit(j.result.cpu)) near.push_back(&j);
    }
    if (!near.empty() && o.progress) std::fprintf(stderr, "\r\033[Krerunning %zu run(s) near the limit alone\n", near.size());
    progress_line again(o.progress, near.size());
    for (job* j : near) {
        try {
            j->result = judge_run(packages[j->task], j->solution, *j->test, settings[j->task]);
        } catch (const std::exception& e) {
            j->error = e.what();
        }
        j->result.near_limit = true;
        again.update(*j);
    }
    progress.clear();

    std::vector<task_report> reports(packages.size());
    std::vector<run_record> all;
    for (std::size_t ti = 0; ti < packages.size(); ++ti) reports[ti].p = &packages[ti], reports[ti].settings = settings[ti];
    for (auto& j : jobs) {
        if (!j.error.empty()) {
            std::cerr << "suite run: " << j.solution << " on " << j.test->name << ": " << j.error << "\n";
            status = 1;
            continue;
        }
        reports[j.task].runs.push_back(j.result);
        all.push_back(j.result);
    }
    int failed = 0, checked = 0;
    for (std::size_t ti = 0; ti < packages.size(); ++ti) {
        auto& r = reports[ti];
        std::vector<std::string> built;
        if (o.solutions.empty() && !is_exported[ti])
            for (const auto& d : task_deliverables(o.bin, packages[ti].task)) built.push_back(d);
        r.expectations = check_expectations(packages[ti], r.runs, built);
        std::cout << '\n';
        print_matrix(std::cout, r, o.colour);
        for (const auto& note : missed_targets(packages[ti], r.runs)) std::cout << "  note: " << note << '\n';
        for (const auto& e : r.expectations) {
            ++checked;
            if (e.met) continue;
            ++failed;
            std::cout << "  " << (o.colour ? "\033[1;31mFAILED\033[0m " : "FAILED ") << e.solution << '\n';
            for (const auto& pr : e.problems) std::cout << "      " << pr << '\n';
        }
    }
    fs::create_directories(o.out);
    // Earlier measurements of what was not rerun stay in the run table for `suite timelimit`.
    if (!o.solutions.empty() || !o.tests.empty() || !o.tasks.empty()) {
        try {
            for (auto& old : read_runs(runs_path(o))) {
                bool replaced = false;
                for (const auto& r : all) replaced = replaced || (r.task == old.task && r.solution == old.solution && r.test == old.test);
                if (!replaced) all.push_back(old);
            }
        } catch (const std::exception&) {
        }
    }
    write_runs(runs_path(o), all);
    write_json(o.out + "/report.json", reports);
    write_html(o.out + "/report.html", reports);
    std::error_code ec;
    fs::remove_all(o.out + "/work", ec);
    std::cout << "\nexpectations: " << checked - failed << " of " << checked << " met";
    if (failed) std::cout << ", " << failed << " FAILED";
    std::cout << "; runs: " << reused << " reused, " << jobs.size() - reused << " made";
    if (status) std::cout << "; some tasks or runs could not be done (see above)";
    std::cout << "\nreport: " << fs::absolute(o.out + "/report.html").lexically_normal().string() << "\n";
    return failed || status ? 1 : 0;
}

}  // namespace suite
