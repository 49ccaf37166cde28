// `suite run`: every selected solution on every selected test (or, with --first-failure, each up
// to its first failure), in parallel workers, except what the run store already holds; runs near
// the limit are rerun alone as soon as their first run ends, each on a core of its own; then the
// expectation check, the matrices and the reports.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "suite/building/build.hpp"
#include "suite/cli/commands.hpp"
#include "suite/cli/derived_limit.hpp"
#include "suite/report/expect.hpp"
#include "suite/report/growth.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/language.hpp"
#include "suite/generation/from_manifest.hpp"
#include "suite/package/package.hpp"
#include "suite/running/grading.hpp"
#include "suite/running/cores.hpp"
#include "suite/running/host.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/launch.hpp"
#include "suite/running/local_runs.hpp"
#include "suite/report/report.hpp"
#include "suite/report/timelimit.hpp"
#include "suite/report/window.hpp"
#include "suite/running/run_job.hpp"
#include "suite/running/run_store.hpp"
#include "suite/running/shard.hpp"
#include "suite/running/slurm.hpp"
#include "suite/running/timing.hpp"
#include "suite/export/statement.hpp"
#include "suite/package/contest.hpp"
#include "suite/generation/selfcheck.hpp"
#include "suite/generation/validate_and_answer.hpp"
#include "support/format.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/isolation.hpp"
#include "support/threads.hpp"
#include "support/verdict.hpp"

namespace suite {

namespace {

// Names and messages from a package, as the terminal shows them: control characters and invalid
// UTF-8 escaped (a name cannot forge a line of the suite's own).
std::string shown(const std::string& s) { return support::printable(s); }
std::string shown_lines(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out += support::printable(text.substr(start, nl - start)) + "\n";
    if (start < text.size()) out += support::printable(text.substr(start)) + "\n";
    return out;
}

}  // namespace

using support::verdict;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t no_stop = static_cast<std::size_t>(-1);

// Deep kills are measured where the runs are made here: a Slurm batch or a shard holds one cap
// per task.
bool deep_kills(const options& o) { return !o.slurm && !o.shard_count; }

// Whether some test of the package is built to reject `solution`.
bool targeted(const package& p, const std::string& solution) {
    for (const auto& t : p.tests)
        if (std::find(t.targets.begin(), t.targets.end(), solution) != t.targets.end()) return true;
    return false;
}

// Keys every job and takes the stored result where there is one (unless `look` is off): a taken
// result is done, and in first-failure mode it decides its row like a run made now.
void take_stored(std::vector<job>& jobs, const std::vector<run_settings>& settings,
                 const std::vector<package>& packages, const run_store& store, file_hashes& hashes, bool look,
                 const host_filter& hosts) {
    for (auto& j : jobs) {
        const package& p = packages[j.task];
        try {
            j.key = run_key(p, j.solution, *j.test, settings_of(j, settings, deep_kill_factor), hashes);
        } catch (const std::exception&) {
            continue;  // a file that cannot be hashed: the run itself will say what is wrong
        }
        const auto stored = look ? store.find(j.key) : std::nullopt;
        if (!stored || !hosts.accepts(stored->host)) continue;  // another host's times decide nothing here
        if (!reusable(*stored, settings[j.task])) {
            // Never reused, but the run in parallel would only be repeated alone.
            j.alone = alone_at_once(*stored, settings[j.task]);
            if (j.alone) j.lone = stored->alone;  // earlier lone measurements of this very run
            continue;
        }
        j.result = *stored;
        j.result.task = p.task, j.result.solution = j.solution, j.result.test = j.test->name;
        j.result.size = test_size(p, *j.test);
        j.result.reused = true;
        j.done = true;
    }
    try {
        hashes.save();
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << shown(e.what()) << "\n";  // only the next run's speed depends on it
    }
}

// The hosts that measured the runs made now.
std::vector<const host_info*> jobs_hosts(const std::vector<job>& jobs) {
    std::vector<const host_info*> out;
    for (const auto& j : jobs)
        if (j.done && j.error.empty() && !j.result.reused) out.push_back(&j.result.host);
    return out;
}

// Runs kept from the previous record: what this run does not measure again. Read before
// anything runs, so that a record that cannot be read stops the run instead of being lost.
std::vector<run_record> previous_runs(const options& o) {
    if (o.solutions.empty() && o.tests.empty() && o.tasks.empty()) return {};
    if (!fs::exists(report_path(o))) return {};
    return read_report(report_path(o)).runs;
}

// Earlier measurements of what was not rerun stay in the record for `suite timelimit`, unless
// their test or solution has left a package loaded here. Read under the record's lock.
std::vector<run_record> earlier_runs(const options& o, const std::vector<run_record>& all,
                                     const std::vector<package>& packages) {
    std::set<std::tuple<std::string, std::string, std::string>> now;
    for (const auto& r : all) now.emplace(r.task, r.solution, r.test);
    std::map<std::string, const package*> loaded;
    for (const auto& p : packages) loaded.emplace(p.task, &p);
    std::vector<run_record> earlier;
    for (auto& old : previous_runs(o)) {
        const auto p = loaded.find(old.task);
        const bool gone = p != loaded.end() && (!p->second->find_test(old.test) || !p->second->find_solution(old.solution));
        if (!now.count({old.task, old.solution, old.test}) && !gone) earlier.push_back(old);
    }
    return earlier;
}

// An exclusive lock on a file beside the record, released when it goes.
class report_lock {
public:
    explicit report_lock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
        while (flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) throw std::runtime_error("cannot lock " + path);
    }
    ~report_lock() { close(fd_); }
    report_lock(const report_lock&) = delete;
    report_lock& operator=(const report_lock&) = delete;

private:
    int fd_;
};

// The CPU time each cell took when last recorded (report.json), for scheduling: unknown cells are
// absent. A record that cannot be read only costs the order.
using cell_times = std::map<std::tuple<std::string, std::string, std::string>, double>;

cell_times recorded_times(const options& o) {
    cell_times t;
    try {
        for (const auto& r : read_report(report_path(o)).runs) t[{r.task, r.solution, r.test}] = r.cpu;
    } catch (const std::exception&) {
    }
    return t;
}

// The longest runs first, so that no long run starts last while the other workers sit idle: by
// the time recorded last, a deep kill with none at its deep cap, and other unknown runs at the
// usual cap (stable, so equal runs keep matrix order).
void longest_first(std::vector<job*>& todo, const std::vector<run_settings>& settings,
                   const std::vector<package>& packages, const cell_times& recorded) {
    auto expected = [&](const job* j) {
        const auto it = recorded.find({packages[j->task].task, j->solution, j->test->name});
        return it != recorded.end() && !j->deep ? it->second : settings_of(*j, settings, deep_kill_factor).cpu_cap_s();
    };
    std::vector<std::pair<double, job*>> keyed;
    for (job* j : todo) keyed.emplace_back(expected(j), j);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < todo.size(); ++i) todo[i] = keyed[i].second;
}

// Per row, the place of its first failed run in test order (no_stop: none).
std::vector<std::size_t> first_failures(const std::vector<job>& jobs, std::size_t rows) {
    std::vector<std::size_t> at(rows, no_stop);
    for (const auto& j : jobs)
        if (j.done && j.failed()) at[j.row] = std::min(at[j.row], j.pos);
    return at;
}

// Runs every job, or in first-failure mode each row up to its first failure. Runs near the limit
// are measured again alone; when that turns a row's first failure into AC, the row goes on in
// another round. Returns each row's stop (all no_stop in full mode).
std::vector<std::size_t> run_jobs(std::vector<job>& jobs, std::size_t rows, bool first_failure,
                                  const std::vector<run_settings>& settings, const std::vector<package>& packages,
                                  const run_store& store, const options& o, const remote_runner& remote,
                                  const cell_times& recorded) {
    // Results taken from the store may already have stopped a row.
    std::vector<std::size_t> stop = first_failure ? first_failures(jobs, rows) : std::vector<std::size_t>(rows, no_stop);
    std::atomic_flag warned;
    for (;;) {
        std::vector<job*> todo, parallel;
        for (auto& j : jobs)
            if (!j.done && j.pos <= stop[j.row]) todo.push_back(&j);
        if (todo.empty() || stop_signal()) break;
        for (job* j : todo)
            if (!j->alone) parallel.push_back(j);
        // Each row's tests stay in order where a failure stops the row.
        if (!first_failure) longest_first(parallel, settings, packages, recorded);
        progress_line progress(o.progress, parallel.size());
        row_stops stops(first_failure, stop);
        if (!remote) {
            // Timing honesty: each run near the limit is measured again on a core of its own.
            std::vector<job*> alone;
            for (job* j : todo)
                if (j->alone) alone.push_back(j);
            progress_line again(false, 0);
            run_round(parallel, alone, settings, packages, store, warned, std::max(1, o.jobs), progress, again, stops);
            progress.clear();
            if (!first_failure || stop_signal()) break;
            stop = first_failures(jobs, rows);
            continue;
        }
        remote(parallel, false);
        if (first_failure) stop = first_failures(jobs, rows);

        // Timing honesty: a run near the limit is measured again with nothing else running.
        std::vector<job*> near;
        for (job* j : todo)
            if (j->pos <= stop[j->row] && measure_alone(*j, settings[j->task]))
                near.push_back(j);
        if (!near.empty() && o.progress) std::fprintf(stderr, "\r\033[Krerunning %zu run(s) near the limit alone\n", near.size());
        if (!near.empty()) {
            remote(near, true);  // each array task on a node of its own; the workers store the results
            for (job* j : near) j->alone = false;
        }
        progress.clear();
        if (!first_failure || stop_signal()) break;
        stop = first_failures(jobs, rows);
    }
    return stop;
}

// Required time-outs that no test targets (a package in the open format names no targets): their
// deciding runs are only known once they ran, as the runs stopped at the usual cap. The largest
// few of those are followed again to the deep cap, and their results replace the shallow ones.
constexpr std::size_t deep_reruns_per_solution = 2;

// `stop`: each row's stop (first-failure mode: runs past it are dropped, and so not deepened).
void deepen_untargeted_kills(std::vector<job>& jobs, const std::vector<std::size_t>& stop,
                             const std::vector<run_settings>& settings, const std::vector<package>& packages,
                             const run_store& store, file_hashes& hashes, const options& o, const host_filter& hosts) {
    if (!deep_kills(o) || stop_signal()) return;
    std::map<std::size_t, std::vector<job*>> capped;  // per row
    for (auto& j : jobs) {
        const expectation* e = packages[j.task].find_solution(j.solution);
        if (j.done && j.pos <= stop[j.row] && j.error.empty() && !j.deep && j.result.capped && !j.result.wall_capped && e &&
            must_time_out(*e) && !targeted(packages[j.task], j.solution))
            capped[j.row].push_back(&j);
    }
    std::vector<job> deeper;
    std::vector<job*> replaced;
    for (auto& [row, list] : capped) {
        std::stable_sort(list.begin(), list.end(), [](const job* a, const job* b) { return a->result.size > b->result.size; });
        for (std::size_t i = 0; i < list.size() && i < deep_reruns_per_solution; ++i) {
            job d = *list[i];
            d.done = false, d.deep = true, d.shallow = false, d.alone = false, d.result = {}, d.key = nullptr;
            deeper.push_back(std::move(d));
            replaced.push_back(list[i]);
        }
    }
    if (deeper.empty()) return;
    take_stored(deeper, settings, packages, store, hashes, !o.fresh && o.keep_outputs.empty(), hosts);
    if (o.progress) std::fprintf(stderr, "\r\033[Kfollowing %zu kill(s) to %gx the limit\n", deeper.size(), deep_kill_factor);
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < deeper.size(); ++i) deeper[i].row = i, deeper[i].pos = 0;
    run_jobs(deeper, deeper.size(), false, settings, packages, store, o, {}, {});
    for (std::size_t i = 0; i < deeper.size(); ++i)
        if (deeper[i].done && deeper[i].error.empty()) {
            const std::size_t row = replaced[i]->row, pos = replaced[i]->pos;
            *replaced[i] = std::move(deeper[i]);
            replaced[i]->row = row, replaced[i]->pos = pos;
        }
}

// The statement page beside the report, rendered from the package as loaded (problem.yaml's limits,
// not --time-limit); empty when the package has no Markdown statement (an exported one). A
// statement that does not render is said on standard error and in the report; the run goes on.
statement_link write_statement_page(const options& o, const package& p) {
    if (!fs::exists(fs::path(p.dir) / "statement/problem.en.md")) return {};
    try {
        const std::string page = statement_page(o, p.task);
        fs::create_directories(fs::path(page).parent_path());
        support::replace_file(page, statement_html(read_statement(p)));
        return {fs::relative(page, o.out).generic_string(), ""};
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << shown(p.task) << ": statement: " << shown(e.what()) << "\n";
        return {"", e.what()};
    }
}

// The packages of a run, with what each needs beside it; parallel vectors, one entry per task
// that loaded (a task that did not is said on standard error and sets `status`).
struct loaded_tasks {
    std::vector<package> packages;
    std::vector<run_settings> settings;
    std::vector<bool> is_exported;
    std::vector<statement_link> statements;
    std::vector<std::string> dirs;
    std::map<std::string, std::string> refused;  // package folder -> why it did not load
    std::vector<std::vector<run_record>> derived;  // the runs that derived a task's time limit
    int status = 0;
};

// One task ready to run: its package, built when exported, with its tests and programs present.
void load_task(const options& o, const std::string& task, const std::string& scratch, loaded_tasks& l) {
    const std::string dir = package_dir(o.root, task);
    const bool exported = is_exported_package(dir);
    // As the format's tools do: data a manifest declares is brought up to date first.
    if (exported && has_manifest(dir)) generate_from_manifest(o, dir, scratch, "suite run");
    package p = exported ? load_exported(dir) : load_package(dir, task);
    std::string bin = o.bin;
    if (exported) {
        // An exported package brings sources, not executables: build them first.
        bin = o.out + "/exported/" + p.task;
        std::string warnings;
        build_exported(p, bin, std::max(1, o.jobs), warnings);
        if (!warnings.empty()) std::cerr << "suite run: " << shown(task) << ": compiler warnings:\n" << shown_lines(warnings);
        for (const auto& k : p.skipped) std::cerr << "suite run: " << shown(task) << ": skipped " << shown(k.source) << ": " << shown(k.reason) << "\n";
    }
    statement_link statement = write_statement_page(o, p);
    apply_time_limit(o, p);
    for (const auto& t : p.tests)
        if (!fs::is_regular_file(p.input(t)))
            throw std::runtime_error(p.input(t) + ": missing (run `suite generate " + task + "` first)");
    for (const auto& [name, e] : p.solutions)
        if (matches(o.solutions, name) && !is_built(p, bin, name))
            throw std::runtime_error(p.dir + "/submissions.yaml: `" + name + "` is not built in " + bin);
    if (!is_built(p, bin, p.interactive ? p.judge : p.output_validator))
        throw std::runtime_error((p.interactive ? p.judge : p.output_validator) + " is not built in " + bin);
    std::vector<run_record> derived;
    if (exported && !p.lim.time_limit_s) {
        // Derived here, from this host's times: other hosts' runs could not be held to it.
        if (o.slurm || o.shard_count)
            throw std::runtime_error("no time limit given: --slurm and --shard need a fixed one (--time-limit S; "
                                     "a run without them derives it)");
        const time_limit_result r = derive_time_limit(p, settings_for(p, bin, scratch), o.jobs, &derived);
        p.lim.time_limit_s = r.limit;
        std::cout << "suite run: " << shown(p.task) << ": no time limit given; " << derived_limit_text(p, r) << std::endl;
    }
    run_settings s = settings_for(p, bin, scratch);
    if (exported) {
        // Its tests were made elsewhere: each goes through the package's input validator first.
        for (const auto& why : invalid_inputs(p, bin, s, std::max(1, o.jobs))) {
            std::cerr << "suite run: " << task << ": " << why << "\n";
            l.status = 1;
        }
    }
    s.keep = o.keep_outputs.empty() ? "" : o.keep_outputs + "/" + p.task;
    l.settings.push_back(s);
    l.is_exported.push_back(exported);
    l.statements.push_back(std::move(statement));
    l.dirs.push_back(dir);
    l.derived.push_back(std::move(derived));
    l.packages.push_back(std::move(p));
}

// The runs that derived a time limit are the matrix's: each ended within the limit derived from
// them (at most limit / ac_to_time_limit), where the verdict is the one a run under that limit
// gets. Taken for the cells the store did not answer, and stored like runs made now. Not with
// --keep-outputs (their outputs were not kept), nor a run that sat longer than the matrix's
// wall-clock cap; one near the limit that was not measured alone (or at the limit, once) is
// measured alone at once instead of in parallel again.
void take_derived(std::vector<job>& jobs, const loaded_tasks& l, const run_store& store, const options& o) {
    if (!o.keep_outputs.empty()) return;
    std::map<std::tuple<std::size_t, std::string, std::string>, const run_record*> made;
    for (std::size_t ti = 0; ti < l.derived.size(); ++ti)
        for (const auto& r : l.derived[ti]) made[{ti, r.solution, r.test}] = &r;
    std::atomic_flag warned;
    for (auto& j : jobs) {
        if (j.done) continue;
        const auto it = made.find({j.task, j.solution, j.test->name});
        if (it == made.end()) continue;
        const run_record& r = *it->second;
        const run_settings& s = l.settings[j.task];
        if (r.capped || r.cpu > s.time_limit_s || r.wall > s.wall_cap_s()) continue;
        if ((near_limit(s, r.cpu) && !r.near_limit) || measure_again(r, s)) {
            // Its parallel run is made: near the limit, only its (next) lone measurement remains.
            j.alone = true, j.lone = r.alone;
            continue;
        }
        j.result = r;
        j.done = true;
        j.alone = false;
        if (reusable(j.result, s)) keep(store, j, warned);
    }
}

loaded_tasks load_tasks(const options& o, const std::string& scratch) {
    loaded_tasks l;
    for (const auto& task : selected_tasks(o)) {
        try {
            load_task(o, task, scratch, l);
        } catch (const std::exception& e) {
            std::cerr << "suite run: " << shown(task) << ": " << shown(e.what()) << "\n";
            l.refused[package_dir(o.root, task)] = e.what();
            l.status = 1;
        }
    }
    return l;
}

// What a first failure stops: the solution's tests after it, or in a 2025-09 scoring problem the
// rest of its group where one failure settles the group's score (pass-fail, min, the sample),
// and nothing in a sum group, whose every case counts. In a legacy scoring problem, the rest of a
// folder of tests that breaks at its first rejection (on_reject: break), whose grader sees nothing
// after it; every other test runs, since its folder grades it. "" for the whole row.
std::string stop_unit(const package& p, const test_case& t) {
    if (!p.scoring.on) return "";
    if (p.scoring.legacy) {
        const std::string folder = fs::path(t.name).parent_path().generic_string();
        for (const auto& f : p.scoring.folders)
            if (f.name == folder && !f.grading.on_reject_continue &&
                std::all_of(f.items.begin(), f.items.end(), [](const legacy_folder::item& i) { return i.is_test; }))
                return "folder " + folder;
        return t.name;
    }
    if (t.name.rfind("sample/", 0) == 0) return "sample";
    const score_group* g = nullptr;
    for (const auto& candidate : p.scoring.groups)
        if (t.name.rfind(candidate.name + "/", 0) == 0) g = &candidate;  // the innermost: groups follow secret
    return g && g->how == aggregation::sum ? t.name : g ? g->name : t.name;
}

// The matrix: one job per selected solution and test in test order; a row is what a first
// failure stops (a solution, or a group of a scoring problem's: see stop_unit). A required
// time-out's runs on the tests built to reject it are its deciding runs: deep from the start.
std::vector<job> plan_jobs(const options& o, const std::vector<package>& packages, std::size_t& rows) {
    std::vector<job> jobs;
    rows = 0;
    for (std::size_t ti = 0; ti < packages.size(); ++ti)
        for (const auto& [name, e] : packages[ti].solutions) {
            if (!matches(o.solutions, name)) continue;
            const bool upper = deep_kills(o) && must_time_out(e);
            // With deep kills measured here, only a lower-bound solution's time-outs go to the margin.
            const bool shallow = deep_kills(o) && role_of(e) != time_role::lower;
            std::map<std::string, std::size_t> row_of;
            std::size_t pos = 0;
            for (const auto& t : packages[ti].tests) {
                if (!matches(o.tests, t.name)) continue;
                const auto [it, added] = row_of.try_emplace(stop_unit(packages[ti], t), rows);
                rows += added;
                jobs.push_back({ti, &t, name, it->second, pos++, false, {}, {}, {}});
                jobs.back().deep = upper && std::find(t.targets.begin(), t.targets.end(), name) != t.targets.end();
                jobs.back().shallow = shallow && !jobs.back().deep;
            }
        }
    if (o.shard_count) jobs = keep_shard(std::move(jobs), packages, o.shard_index, o.shard_count);
    return jobs;
}

// What the jobs gave, per task: runs, runs that could not be made, where each stopped row stopped.
struct collected {
    std::vector<task_report> reports;
    std::vector<run_record> all;
    std::size_t done = 0, reused = 0;
    int status = 0;
};

collected collect(const options& o, const loaded_tasks& l, const std::vector<job>& jobs,
                  const std::vector<std::size_t>& stop) {
    collected c;
    c.reports.resize(l.packages.size());
    for (std::size_t ti = 0; ti < l.packages.size(); ++ti) {
        task_report& r = c.reports[ti];
        r.p = &l.packages[ti], r.settings = l.settings[ti], r.statement = l.statements[ti];
        if (o.shard_count) r.shard = std::to_string(o.shard_index) + "/" + std::to_string(o.shard_count);
    }
    // The test each stopped row stopped at, wherever its jobs sit in the list.
    std::map<std::size_t, const job*> stopped_at;
    for (const job& j : jobs)
        if (j.pos == stop[j.row]) stopped_at[j.row] = &j;
    for (const job& j : jobs) {
        if (j.pos > stop[j.row]) {
            c.reports[j.task].stopped.try_emplace(j.solution, stopped_at.at(j.row)->test->name);
            continue;
        }
        if (!j.done) continue;
        ++c.done;
        c.reused += j.result.reused;
        if (!j.error.empty()) {
            std::cerr << "suite run: " << shown(j.solution) << " on " << shown(j.test->name) << ": " << shown(j.error) << "\n";
            c.reports[j.task].not_run[{j.solution, j.test->name}] = j.error;
            c.status = 1;
            continue;
        }
        c.reports[j.task].runs.push_back(j.result);
        c.all.push_back(j.result);
    }
    return c;
}

struct expectation_counts {
    int failed = 0, checked = 0, undecided = 0;
    int narrow = 0;  // tasks whose speed window does not cover --require-window
};

// The task's speed window, and whether it covers --require-window.
void print_window(std::ostream& out, const options& o, const task_report& r, expectation_counts& n) {
    out << "  speed window: " << r.window.text() << '\n';
    if (!o.require_window) return;
    const auto [lo, hi] = *o.require_window;
    if (r.window.covers(lo, hi)) return;
    ++n.narrow;
    out << "  " << (o.colour ? "\033[1;31mFAILED\033[0m " : "FAILED ") << "--require-window " << support::number_text(lo)
        << "," << support::number_text(hi) << ": " << r.window.shortfall(lo, hi) << '\n';
}

// Per task: the expectation check, the matrix with its notes, the analysis and the FAILED lines.
expectation_counts check_and_print(const options& o, const loaded_tasks& l, std::vector<task_report>& reports) {
    expectation_counts n;
    for (std::size_t ti = 0; ti < l.packages.size(); ++ti) {
        auto& r = reports[ti];
        const package& p = l.packages[ti];
        std::vector<std::string> built;
        if (o.solutions.empty() && !l.is_exported[ti])
            for (const auto& d : task_deliverables(o.bin, p.task)) built.push_back(d);
        r.first_failure = o.first_failure;
        r.scores = score_solutions(p, r.runs, legacy_grader(p, r.settings));
        r.expectations = check_expectations(p, r.runs, built, r.stopped, &r.scores);
        std::cout << '\n';
        print_matrix(std::cout, r, o.colour);
        for (const auto& note : missed_targets(p, r.runs)) std::cout << "  note: " << shown(note) << '\n';
        r.analysis = analyse_runs(p, r.runs, r.settings.time_limit_s, r.settings.tle_cap_factor);
        r.selfcheck = read_selfcheck(o.out, p.task);
        print_analysis(std::cout, r.analysis);
        r.window = compute_window(p, r.settings.time_limit_s, r.runs);
        print_window(std::cout, o, r, n);
        for (const auto& e : r.expectations) {
            ++n.checked;
            if (e.met) continue;
            if (!e.failed()) {
                ++n.undecided;
                std::cout << "  " << (o.colour ? "\033[33mundecided\033[0m " : "undecided ") << shown(e.solution) << ": "
                          << shown(e.undecided) << '\n';
                continue;
            }
            ++n.failed;
            std::cout << "  " << (o.colour ? "\033[1;31mFAILED\033[0m " : "FAILED ") << shown(e.solution) << '\n';
            for (const auto& pr : e.problems) std::cout << "      " << shown(pr) << '\n';
        }
    }
    return n;
}

// report.json and report.html. Runs that share the output folder write the record one at a
// time, each merging what the record holds by then, so that none writes back an older copy
// over another's runs. Returns 1 when they cannot be written.
int write_reports(const options& o, const collected& c, const std::vector<package>& packages,
                  const std::string& incomplete) {
    try {
        fs::create_directories(o.out);
        const report_lock lock(o.out + "/report.lock");
        write_json(report_path(o), c.reports, earlier_runs(o, c.all, packages), incomplete);
        write_html(o.out + "/report.html", c.reports, incomplete);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << shown(e.what()) << "\n";
        return 1;
    }
}

// A contest's summary, a line per problem in its order: its expectations, its time limit, or why
// it was refused; then its problem set.
void print_contest_summary(const options& o, const contest& ct, const loaded_tasks& l, const std::vector<task_report>& reports) {
    std::cout << "\ncontest " << ct.name << ": " << ct.problems.size() << " problems\n";
    std::size_t width = 0;
    for (const auto& pr : ct.problems) width = std::max(width, pr.label.size() + 1 + pr.id.size());
    for (const auto& pr : ct.problems) {
        std::string head = pr.label + " " + pr.id;
        head.resize(width + 2, ' ');
        std::cout << "  " << head;
        const auto at = std::find(l.dirs.begin(), l.dirs.end(), pr.dir);
        if (at == l.dirs.end()) {
            const auto why = l.refused.find(pr.dir);
            std::cout << "refused: " << (why == l.refused.end() ? "not loaded" : why->second) << "\n";
            continue;
        }
        const std::size_t ti = static_cast<std::size_t>(at - l.dirs.begin());
        int met = 0, failed = 0;
        for (const auto& e : reports[ti].expectations) met += e.met, failed += e.failed();
        std::cout << "expectations " << met << " of " << reports[ti].expectations.size() << " met"
                  << (failed ? ", " + std::to_string(failed) + " FAILED" : std::string()) << "; time limit "
                  << support::number_text(l.packages[ti].time_limit()) << " s";
        if (!l.packages[ti].skipped.empty()) std::cout << "; " << l.packages[ti].skipped.size() << " programs skipped";
        std::cout << "\n";
    }
    try {
        for (const auto& path : write_problem_set(o, ct, "")) std::cout << "  problem set: " << path << "\n";
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << ct.dir << ": problem set: " << e.what() << "\n";
    }
}

void print_summary(const options& o, const expectation_counts& n, const collected& c, int status) {
    std::cout << "\nexpectations: " << n.checked - n.failed - n.undecided << " of " << n.checked << " met";
    if (n.undecided) std::cout << ", " << n.undecided << " undecided (stopped at the first failure)";
    if (n.failed) std::cout << ", " << n.failed << " FAILED";
    if (n.narrow) std::cout << "; " << n.narrow << " speed window(s) short of --require-window";
    std::cout << "; runs: " << c.reused << " reused, " << c.done - c.reused << " made";
    if (status) std::cout << "; some tasks or runs could not be done (see above)";
    std::cout << "\nreport: " << fs::absolute(o.out + "/report.html").lexically_normal().string() << "\n";
}

}  // namespace

int cmd_run(const options& o) {
    const stop_on_signals stopper;
    try {
        previous_runs(o);  // read again, under the record's lock, when the run is done
    } catch (const std::exception& e) {
        std::cerr << "suite run: " << shown(e.what()) << "\n";
        return 1;
    }
    remove_dead_leftovers(o.out + "/work");
    const std::string scratch = make_scratch(o.out + "/work", "run");
    const loaded_tasks l = load_tasks(o, scratch);
    std::size_t rows = 0;
    std::vector<job> jobs = plan_jobs(o, l.packages, rows);
    std::cout << "isolation: " << support::isolation_level() << interpreter_note(l.packages) << std::endl;

    // Kept outputs exist only for runs made now.
    const run_store store(o.out + "/store");
    file_hashes hashes(store.memo_path());
    const host_filter hosts =
        o.slurm ? host_filter::cluster(o.any_host, store.dir(), o.partition) : host_filter::local(o.any_host);
    take_stored(jobs, l.settings, l.packages, store, hashes, !o.fresh && o.keep_outputs.empty(), hosts);
    take_derived(jobs, l, store, o);
    remote_runner remote;
    const slurm_context cluster{{o.root, o.bin, o.out, o.partition, o.sbatch_args, o.at_once, o.runs_per_job, o.progress}, l.packages, l.settings, l.dirs, l.is_exported, store.dir()};
    if (o.slurm) remote = [&](const std::vector<job*>& js, bool alone) { run_on_slurm(js, alone, cluster); };
    std::vector<std::size_t> stop;
    try {
        stop = run_jobs(jobs, rows, o.first_failure, l.settings, l.packages, store, o, remote, recorded_times(o));
    } catch (const slurm_unreachable& e) {
        std::cerr << "suite run: the Slurm cluster cannot take the runs: " << shown(e.what()) << "\n";
        return 1;
    }
    if (o.slurm) hosts.remember(jobs_hosts(jobs));
    deepen_untargeted_kills(jobs, stop, l.settings, l.packages, store, hashes, o, hosts);

    collected c = collect(o, l, jobs, stop);
    const expectation_counts n = check_and_print(o, l, c.reports);
    std::string incomplete;
    if (stop_signal())
        incomplete = "interrupted by signal " + std::to_string(stop_signal()) + " (" + strsignal(stop_signal()) + ") after " +
                     std::to_string(c.done) + " of " + std::to_string(jobs.size()) + " runs";
    const int status = l.status | c.status | write_reports(o, c, l.packages, incomplete);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    for (const auto& ct : selected_contests(o)) print_contest_summary(o, ct, l, c.reports);
    fs::remove(o.out + "/work", ec);  // only when no other run's scratch is in it
    print_summary(o, n, c, status);
    if (!incomplete.empty()) {
        std::cerr << "suite run: " << incomplete << "; the report is marked incomplete\n";
        return 128 + stop_signal();
    }
    return n.failed || n.narrow || status ? 1 : 0;
}

}  // namespace suite
