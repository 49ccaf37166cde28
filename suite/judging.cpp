// Runs, then verdicts in order of precedence: judge failure, wrong answer found first by the
// judge, time, memory, run-time error, then the validator's word.
#include "suite/judging.hpp"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "suite/format.hpp"

namespace suite {

namespace fs = std::filesystem;

// The CPU and wall limits are cpu_cap and wall_cap, not time_limit itself. A run that ends by
// itself between time_limit and the cap is judged later, when over_time compares its measured CPU
// time with time_limit.
sandbox_limits run_settings::solution_limits() const {
    sandbox_limits l;
    l.cpu_seconds = cpu_cap();
    l.wall_seconds = wall_cap();
    l.memory_bytes = memory_bytes;
    l.address_space_extra = address_space_extra;
    // The same number goes to memory_exceeded in own_fault, so the limit enforced and the limit
    // judged stay equal.
    l.resident_bytes = memory_bytes;
    l.output_bytes = output_bytes;
    l.no_new_processes = true;
    return l;
}

// The judge and checker get at least 60 seconds of wall time, and always at least 5 more than the
// solution's cap: a wall cap of 20 gives 60, one of 100 gives 105. In a dialog, a stuck solution
// therefore reaches its own cap before the judge reaches its limit. Limits not set here keep the
// defaults of sandbox_limits.
sandbox_limits run_settings::tool_limits() const {
    sandbox_limits l;
    l.wall_seconds = std::max(60.0, wall_cap() + 5);
    l.no_new_processes = false;
    return l;
}

run_settings settings_for(const package& p, const std::string& bin, const std::string& work) {
    run_settings s;
    s.bin = bin;
    s.work = work;
    s.time_limit = p.time_limit();
    s.tle_margin = p.lim.time_limit_to_tle;
    // The package states memory and output in MiB, fractions allowed: 0.5 becomes 524288 bytes.
    s.memory_bytes = static_cast<std::uint64_t>(p.lim.memory_mib * 1024 * 1024);
    s.output_bytes = static_cast<std::uint64_t>(p.lim.output_mib * 1024 * 1024);
    return s;
}

// The process id and the atomic counter keep apart runs of the same stem, both across processes
// and across threads. A folder left by an earlier process with the same id is cleared first. The
// caller removes the folder when done.
std::string make_scratch(const std::string& parent, const std::string& stem) {
    static std::atomic<unsigned long> counter{0};
    fs::create_directories(parent);
    const std::string dir = parent + "/" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A size declared in the manifest wins; otherwise the input's length in bytes stands in, and 0 if
// the file can't be read. The error_code overload keeps a missing file from throwing.
double test_size(const package& p, const test_case& t) {
    if (t.size) return *t.size;
    std::error_code ec;
    const auto bytes = fs::file_size(p.input(t), ec);
    return ec ? 0 : static_cast<double>(bytes);
}

bool memory_exceeded(const process_outcome& run, std::uint64_t limit_bytes) {
    // Peak memory is measured in KiB, and reaching the limit exactly counts: 262144 KiB against
    // 268435456 bytes is exceeded.
    if (run.memory_killed || static_cast<std::uint64_t>(run.max_rss_kib) * 1024 >= limit_bytes) return true;
    if (!run.failed() || run.cpu_killed || run.wall_killed) return false;
    // A refused allocation can end a program while its peak is still below the limit, so its error
    // text is searched too. Only runs that failed by themselves get here; a program that prints
    // such words and succeeds is not blamed.
    for (const char* sign : {"bad_alloc", "out of memory", "Cannot allocate memory", "cannot reserve the solver stack",
                             "allocator is trying to allocate", "memory exhausted", "allocation-size-too-big"})
        if (run.err.find(sign) != std::string::npos) return true;
    return false;
}

namespace {

// Without a newline, find gives npos and substr takes the whole text. Messages are cut at 300 to
// keep reports short.
std::string first_line(const std::string& text) {
    return cut_text(text.substr(0, text.find('\n')), 300);
}

// A run stopped at the memory limit ended for that reason, whatever time it had used.
bool over_time(const process_outcome& r, const run_settings& s) {
    // Using exactly time_limit still passes.
    return !r.memory_killed && (r.cpu_killed || r.wall_killed || r.cpu_seconds > s.time_limit);
}

// Expects that over_time holds, since the last line covers the one case left: a run that ended by
// itself, but too late.
std::string time_cause(const process_outcome& r, const run_settings& s) {
    if (r.wall_killed) return "wall-clock cap " + seconds_text(s.wall_cap(), 2) + " (idle or blocked)";
    if (r.cpu_killed) return "killed at the CPU cap";
    return "CPU time over the limit";
}

// Verdicts that come from the solution alone, or none.
std::optional<verdict> own_fault(const process_outcome& r, const run_settings& s, std::string& message) {
    if (over_time(r, s)) {
        message = time_cause(r, s);
        return verdict::TLE;
    }
    // Checked ahead of failed(), because a program that dies of a refused allocation has also
    // failed and would otherwise be reported as RTE.
    if (memory_exceeded(r, s.memory_bytes)) {
        message = "memory: " + r.describe() + (r.err.empty() ? "" : ": " + first_line(r.err));
        return verdict::MLE;
    }
    if (r.output_exceeded) {
        message = "output limit exceeded";
        return verdict::RTE;
    }
    if (r.failed()) {
        message = r.describe() + (r.err.empty() ? "" : ": " + first_line(r.err));
        return verdict::RTE;
    }
    return std::nullopt;
}

// Exit code 42 accepts and 43 rejects. Any other ending is the validator's own failure, and its
// description replaces whatever the judge message file held.
verdict validator_word(const process_outcome& v, const std::string& feedback, std::string& message) {
    message = first_line(read_file(feedback + "/judgemessage.txt"));
    if (v.exited(42)) return verdict::AC;
    if (v.exited(43)) return verdict::WA;
    message = "validator " + v.describe() + (v.err.empty() ? "" : ": " + first_line(v.err));
    return verdict::JE;
}

}  // namespace

verdict batch_verdict(const process_outcome& run, const process_outcome& checker, const run_settings& s,
                      std::string& message) {
    if (auto v = own_fault(run, s, message)) return *v;
    return validator_word(checker, "", message);
}

verdict interactive_verdict(const interactive_outcome& r, const run_settings& s, std::string& message) {
    const process_outcome& j = r.judge;
    // A judge that ended by itself with any other code is broken, so nothing the solution did can
    // be trusted as a verdict.
    if (!j.killed_by_us && !j.exited(42) && !j.exited(43)) {
        message = "judge " + j.describe() + (j.err.empty() ? "" : ": " + first_line(j.err));
        return verdict::JE;
    }
    // The solution was killed because the judge had already rejected it, so its abnormal end must
    // not be read as its own fault.
    if (r.judge_first && j.exited(43)) return verdict::WA;
    if (auto v = own_fault(r.solution, s, message)) return *v;
    // Reached only when the solution shows no fault; a solution that ran too long explains an
    // unfinished judge better and was reported above.
    if (j.killed_by_us) {
        message = "judge did not finish";
        return verdict::JE;
    }
    return j.exited(42) ? verdict::AC : verdict::WA;
}

// judge_files names the record after the input path; the manifest's name and size are filled in
// afterwards. With keep `k`, solution `s` and test `a/1`, the output is kept as k/s/a/1.out.
run_record judge_run(const package& p, const std::string& solution, const test_case& t, const run_settings& s) {
    const std::string in = p.input(t);
    if (!fs::exists(in)) throw std::runtime_error(in + ": missing (run `suite generate` first)");
    const std::string keep_as = s.keep.empty() ? "" : s.keep + "/" + solution + "/" + t.name + ".out";
    run_record rec = judge_files(p, solution, in, p.answer(t), t.args, s, keep_as);
    rec.test = t.name;
    rec.size = test_size(p, t);
    return rec;
}

run_record judge_files(const package& p, const std::string& solution, const std::string& in, const std::string& ans,
                       const std::vector<std::string>& args, const run_settings& s, const std::string& keep_as) {
    run_record rec;
    rec.task = p.task;
    rec.solution = solution;
    rec.test = in;
    const std::string scratch = make_scratch(s.work, solution);
    const std::string feedback = scratch + "/feedback";
    fs::create_directories(feedback);
    std::vector<std::string> vargs{in, ans, feedback + "/"};
    vargs.insert(vargs.end(), args.begin(), args.end());
    // Points at batch or at dialog.solution, both declared outside the branches so that the
    // pointer stays valid for the measurements below.
    const process_outcome* sol = nullptr;
    process_outcome batch;
    interactive_outcome dialog;
    if (p.interactive) {
        dialog = run_interactive(s.bin + "/" + solution, s.solution_limits(), s.bin + "/" + p.judge, vargs,
                                 s.tool_limits(), 43, !keep_as.empty());
        rec.v = interactive_verdict(dialog, s, rec.message);
        // interactive_verdict sets no message for AC and WA, so the judge's own words are fetched
        // here, before the scratch folder goes.
        if (rec.v == verdict::AC || rec.v == verdict::WA) rec.message = first_line(read_file(feedback + "/judgemessage.txt"));
        sol = &dialog.solution;
        if (!keep_as.empty()) {
            fs::create_directories(fs::path(keep_as).parent_path());
            write_file(keep_as, dialog.solution_output);
        }
    } else {
        const std::string out = scratch + "/output";
        batch = run_limited(s.bin + "/" + solution, {}, in, out, s.solution_limits());
        if (auto v = own_fault(batch, s, rec.message)) {
            rec.v = *v;
        } else {
            // The checker reads the solution's output on its standard input, and is started only
            // if the run had no fault of its own.
            const process_outcome checker = run_limited(s.bin + "/" + p.checker, vargs, out, scratch + "/checker.out",
                                                        s.tool_limits());
            rec.v = validator_word(checker, feedback, rec.message);
        }
        sol = &batch;
        if (!keep_as.empty()) {
            fs::create_directories(fs::path(keep_as).parent_path());
            fs::copy_file(out, keep_as, fs::copy_options::overwrite_existing);
        }
    }
    rec.cpu = sol->cpu_seconds;
    rec.wall = sol->wall_seconds;
    rec.memory_kib = sol->max_rss_kib;
    // For a capped run the times tell when it was stopped, not how long it would have needed.
    rec.capped = sol->cpu_killed || sol->wall_killed;
    rec.wall_capped = sol->wall_killed;
    rec.status = sol->describe();
    std::error_code ec;
    // Failing to clean up must not lose a finished verdict, hence the error_code overload.
    fs::remove_all(scratch, ec);
    return rec;
}

}  // namespace suite
