// `suite run`: every selected solution on every selected test, in parallel workers; runs near the
// limit are then rerun alone; then the expectation check, the matrices and the reports.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "suite/commands.hpp"
#include "suite/expect.hpp"
#include "suite/exported.hpp"
#include "suite/judging.hpp"
#include "suite/report.hpp"

namespace suite {

namespace fs = std::filesystem;

namespace {

struct job {
    std::size_t task;
    const test_case* test;
    std::string solution;
    run_record result;
    std::string error;  // the run could not be done at all
    bool done = false;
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

void run_all(std::vector<job>& jobs, const std::vector<run_settings>& settings, const std::vector<package>& packages,
             int workers, progress_line& progress) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; !stop_signal() && (i = next++) < jobs.size();) {
            job& j = jobs[i];
            try {
                j.result = judge_run(packages[j.task], j.solution, *j.test, settings[j.task]);
            } catch (const std::exception& e) {
                j.error = e.what();
            }
            j.done = true;
            progress.update(j);
        }
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

// Runs kept from the previous record: what this run does not measure again. Read before
// anything runs, so that a record that cannot be read stops the run instead of being lost.
std::vector<run_record> previous_runs(const options& o) {
    if (o.solutions.empty() && o.tests.empty() && o.tasks.empty()) return {};
    if (!fs::exists(report_path(o))) return {};
    return read_report(report_path(o)).runs;
}

}  // namespace

int cmd_run(const options& o) {
    const stop_on_signals stopper;
    std::vector<run_record> previous;
    try {
        previous = previous_runs(o);
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << e.what() << "\n";
        return 1;
    }
    const std::string scratch = make_scratch(o.out + "/work", "run");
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
                if (!fs::is_regular_file(p.input(t)))
                    throw std::runtime_error(p.input(t) + ": missing (run `suite generate " + task + "` first)");
            for (const auto& [name, e] : p.solutions)
                if (matches(o.solutions, name) && access((bin + "/" + name).c_str(), X_OK) != 0)
                    throw std::runtime_error(p.dir + "/submissions.yaml: `" + name + "` is not built in " + bin);
            if (access((bin + "/" + (p.interactive ? p.judge : p.checker)).c_str(), X_OK) != 0)
                throw std::runtime_error((p.interactive ? p.judge : p.checker) + " is not built in " + bin);
            run_settings s = settings_for(p, bin, scratch);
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
                if (matches(o.tests, t.name)) jobs.push_back({ti, &t, name, {}, {}});
        }
    std::cout << "isolation: " << support::isolation_level() << std::endl;
    progress_line progress(o.progress, jobs.size());
    run_all(jobs, settings, packages, std::max(1, o.jobs), progress);

    // Timing honesty: a run near the limit is measured again with nothing else running.
    std::vector<job*> near;
    for (auto& j : jobs) {
        if (stop_signal()) break;
        const double tl = settings[j.task].time_limit;
        if (j.error.empty() && j.result.cpu >= 0.5 * tl && j.result.cpu <= 1.5 * tl) near.push_back(&j);
    }
    if (!near.empty() && o.progress) std::fprintf(stderr, "\r\033[Krerunning %zu run(s) near the limit alone\n", near.size());
    progress_line again(o.progress, near.size());
    for (job* j : near) {
        if (stop_signal()) break;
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
    std::size_t done = 0;
    for (auto& j : jobs) {
        if (!j.done) continue;
        ++done;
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
    std::string incomplete;
    if (stop_signal())
        incomplete = "interrupted by signal " + std::to_string(stop_signal()) + " (" + strsignal(stop_signal()) + ") after " +
                     std::to_string(done) + " of " + std::to_string(jobs.size()) + " runs";
    // Earlier measurements of what was not rerun stay in the record for `suite timelimit`.
    std::vector<run_record> earlier;
    for (auto& old : previous) {
        bool replaced = false;
        for (const auto& r : all) replaced = replaced || (r.task == old.task && r.solution == old.solution && r.test == old.test);
        if (!replaced) earlier.push_back(old);
    }
    try {
        fs::create_directories(o.out);
        write_json(report_path(o), reports, earlier, incomplete);
        write_html(o.out + "/report.html", reports, incomplete);
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << e.what() << "\n";
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::remove(o.out + "/work", ec);  // only when no other run's scratch is in it
    std::cout << "\nexpectations: " << checked - failed << " of " << checked << " met";
    if (failed) std::cout << ", " << failed << " FAILED";
    if (status) std::cout << "; some tasks or runs could not be done (see above)";
    std::cout << "\nreport: " << fs::absolute(o.out + "/report.html").lexically_normal().string() << "\n";
    if (!incomplete.empty()) {
        std::cerr << "suite run: " << incomplete << "; the report is marked incomplete\n";
        return 128 + stop_signal();
    }
    return failed || status ? 1 : 0;
}

}  // namespace suite
