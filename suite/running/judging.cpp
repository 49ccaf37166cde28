// One run of a solution with its output validator or judge, each isolated in a scratch folder of
// its own; the verdict comes from the shared precedence rule.
#include "suite/running/judging.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "suite/running/launch.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::process_outcome;
using support::read_file;
using support::run_limited;
using support::verdict;
using support::write_file;

namespace fs = std::filesystem;

support::run_limits run_settings::solution_limits() const {
    support::run_limits l;
    l.cpu_seconds = cpu_cap();
    l.wall_seconds = wall_cap();
    l.memory_bytes = memory_bytes;
    l.address_space_extra = address_space_extra;
    l.resident_bytes = memory_bytes;
    l.output_bytes = output_bytes;
    l.output_limit_stops = output_limit_stops;
    l.file_bytes = memory_bytes;  // what its scratch may hold where it is on disk
    l.no_new_processes = true;
    l.cpu = cpu;
    return l;
}

support::run_limits run_settings::tool_limits() const {
    support::run_limits l;
    l.wall_seconds = std::max(60.0, wall_cap() + 5);
    l.file_bytes = tool_file_bytes;
    l.resident_bytes = tool_memory_bytes;  // and with it a cgroup, as a solution's
    l.output_bytes = tool_output_bytes;
    l.no_new_processes = false;
    return l;
}

support::run_limits run_settings::generator_limits() const {
    support::run_limits l = tool_limits();
    l.output_bytes = generated_bytes;
    return l;
}

support::run_limits confined(support::run_limits l, const std::string& program, const std::string& own) {
    fs::create_directories(own);
    l.confine = support::confinement{};
    l.confine->program = fs::absolute(program).string();
    l.confine->write = {fs::absolute(own).string()};
    l.confine->private_scratch_bytes = std::min(l.resident_bytes.value_or(tool_file_bytes), l.file_bytes.value_or(~std::uint64_t{0}));
    return l;
}

std::string give(const std::string& file, const std::string& dir, const std::string& name) {
    if (!fs::is_regular_file(file)) throw std::runtime_error(file + ": missing or not a regular file");
    const std::string to = dir + "/" + name;
    // A link of data/ (an included case) is given as the file it names: a link to the link
    // would name its target from the wrong folder.
    const std::string from = fs::is_symlink(file) ? fs::canonical(file).string() : file;
    // A link where everyone may read the file; else (or across file systems) a copy that they may.
    std::error_code ec;
    if ((fs::status(from).permissions() & fs::perms::others_read) != fs::perms::none) fs::create_hard_link(from, to, ec);
    else ec = std::make_error_code(std::errc::permission_denied);
    if (ec) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    return to;
}

support::judged_limits run_settings::judged() const {
    return {time_limit, memory_bytes, wall_cap()};
}

run_settings settings_for(const package& p, const std::string& bin, const std::string& work) {
    run_settings s;
    s.bin = bin;
    s.work = work;
    s.time_limit = p.time_limit();
    s.tle_margin = p.lim.time_limit_to_tle;
    s.memory_bytes = static_cast<std::uint64_t>(p.lim.memory_mib * 1024 * 1024);
    s.output_bytes = static_cast<std::uint64_t>(p.lim.output_mib * 1024 * 1024);
    if (p.lim.format_judging) {
        // As the format's judges: the memory limit caps the address space (a reserved solver
        // stack counts), and a run that prints too much ends as it would have, over the limit.
        s.address_space_extra = 0;
        s.output_limit_stops = false;
    }
    return s;
}

scratch_guard::~scratch_guard() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void remove_dead_scratch(const std::string& parent) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        // "<stem>-<pid>-<n>": the pid is the second number from the end.
        const std::string name = e.path().filename().string();
        const auto last = name.rfind('-');
        const auto before = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('-', last - 1);
        if (before == std::string::npos) continue;
        const long pid = std::atol(name.c_str() + before + 1);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
}

namespace {

// A run that is not root enters the folder from root's side, whatever the caller's umask.
void make_enterable(const std::string& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

}  // namespace

std::string make_scratch(const std::string& parent, const std::string& stem) {
    static std::atomic<unsigned long> counter{0};
    fs::create_directories(parent);
    const std::string dir = parent + "/" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fs::remove_all(dir);
    make_enterable(dir);
    return dir;
}

double test_size(const package& p, const test_case& t) {
    if (t.size) return *t.size;
    std::error_code ec;
    const auto bytes = fs::file_size(p.input(t), ec);
    return ec ? 0 : static_cast<double>(bytes);
}

run_record judge_run(const package& p, const std::string& solution, const test_case& t, const run_settings& s) {
    const std::string in = p.input(t);
    if (!fs::exists(in)) throw std::runtime_error(in + ": missing (run `suite generate` first)");
    const std::string keep_as = s.keep.empty() ? "" : s.keep + "/" + solution + "/" + t.name + ".out";
    run_record rec = judge_files(p, solution, in, p.answer(t), t.args, s, keep_as);
    rec.test = t.name;
    rec.size = test_size(p, t);
    return rec;
}

namespace {

// What one pass of a run leaves: the verdict by the one precedence rule, and the solution's run.
struct pass_result {
    verdict v = verdict::JE;
    std::string message;
    process_outcome solution;
    bool differs = false;  // batch, accepted: output tokens other than the answer file's
};

// The validator or judge of a run, started once per pass from the run's folder with the input,
// the answer and the one feedback folder; each pass adds the output it checks to `limits`.
struct tool_launch {
    launch command;
    support::run_limits limits;
};

// One pass: the solution in `dir` (its own folder `dir`/solution, its output `dir`/output) on
// `input` (a batch task's), then the validator or judge on what it wrote.
pass_result run_pass(const package& p, const std::string& solution, const std::string& dir, const std::string& input,
                     const std::string& ans, const tool_launch& tool, const std::vector<std::string>& vargs,
                     const run_settings& s, const std::string& keep_as) {
    const std::string own = dir + "/solution", out = dir + "/output", feedback = tool.limits.confine->cwd + "/feedback";
    support::run_limits sl = confined(s.solution_limits(), s.bin + "/" + solution, own), tl = tool.limits;
    tl.confine->read.push_back(out);
    // The solution starts in dir/solution and names what it is given from there.
    const launch run = prepare_launch(p, s.bin, solution, dir, "../", sl);
    pass_result r;
    if (p.interactive) {
        support::pair_options po;
        po.keep_transcript = !keep_as.empty();
        po.solution_args = run.args;
        const support::pair_outcome dialog = support::run_pair(run.program, sl, tool.command.program, vargs, tl, po);
        r.v = interactive_verdict(dialog, feedback, s.judged(), r.message);
        r.solution = dialog.solution;
        if (!keep_as.empty()) {
            fs::create_directories(fs::path(keep_as).parent_path());
            write_file(keep_as, dialog.solution_output());
        }
        return r;
    }
    r.solution = run_limited(run.program, run.args, input, out, sl);
    std::optional<process_outcome> checker;
    if (!support::solution_fault(r.solution, s.judged(), r.message))
        checker = run_limited(tool.command.program, vargs, out, dir + "/checker.out", tl);
    r.v = batch_verdict(r.solution, checker ? &*checker : nullptr, feedback, s.judged(), r.message);
    // The checker's coverage: an accepted output that is not the answer file's, token for token.
    r.differs = r.v == verdict::AC && split_words(read_file(out)) != split_words(read_file(ans));
    if (!keep_as.empty()) {
        fs::create_directories(fs::path(keep_as).parent_path());
        fs::copy_file(out, keep_as, fs::copy_options::overwrite_existing);
    }
    return r;
}

// A later pass's folder under the run's, which the run's user may enter as it enters the run's.
std::string pass_folder(const std::string& scratch, int pass) {
    if (pass == 1) return scratch;
    const std::string dir = scratch + "/pass-" + std::to_string(pass);
    make_enterable(dir);
    return dir;
}

// Where a later pass's output is kept: <test>.pass-N.out beside the first pass's <test>.out.
std::string kept_pass(const std::string& keep_as, int pass) {
    if (keep_as.empty() || pass == 1) return keep_as;
    return fs::path(keep_as).replace_extension(".pass-" + std::to_string(pass) + ".out").string();
}

// A score file the validator wrote: nullopt when absent. Read without following a link, from a
// regular file of a few bytes only; anything else is a judge error, said in `error`.
std::optional<double> score_file(const std::string& path, std::string& error) {
    const std::string name = fs::path(path).filename().string();
    const support::unique_fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT) error = "the output validator's " + name + " is not a regular file";
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the output validator's " + name + " is not a regular file";
        return std::nullopt;
    }
    std::array<char, 256> buf{};
    const ssize_t n = st.st_size < static_cast<off_t>(buf.size()) ? read(fd.get(), buf.data(), buf.size()) : -1;
    const auto words = n < 0 ? std::vector<std::string>{} : split_words(std::string(buf.data(), static_cast<std::size_t>(n)));
    double v = 0;
    if (words.size() == 1) {
        const char* end = words[0].data() + words[0].size();
        const auto [ptr, ec] = std::from_chars(words[0].data(), end, v);
        if (ec == std::errc() && ptr == end && std::isfinite(v)) return v;
    }
    error = "the output validator's " + name + " does not hold one number";
    return std::nullopt;
}

// A scoring problem's score files, checked as far as the run alone decides (the group's
// maximum decides the rest): one of the two at most, a number, non-negative (2025-09), a
// multiplier at most 1, none on a rejected run. Samples score nothing: their files are ignored.
void take_scores(const package& p, const std::string& feedback, const std::string& test, run_record& rec) {
    if (!p.scoring.on || (!p.scoring.legacy && test.rfind("sample/", 0) == 0)) return;
    std::string error;
    const auto score = score_file(feedback + "/score.txt", error);
    const auto multiplier = p.scoring.legacy ? std::nullopt : score_file(feedback + "/score_multiplier.txt", error);
    if (error.empty() && score && multiplier) error = "the output validator wrote both score.txt and score_multiplier.txt";
    if (error.empty() && p.scoring.legacy && rec.v == verdict::AC && score.has_value() != p.scoring.validator_scores)
        error = score ? "the output validator wrote score.txt, but problem.yaml's validation has no `score`"
                      : "the output validator wrote no score.txt, which validation: ... score asks of every accepted run";
    if (error.empty() && !p.scoring.legacy) {
        if ((score || multiplier) && rec.v != verdict::AC)
            error = std::string("the output validator wrote ") + (score ? "score.txt" : "score_multiplier.txt") +
                    " on a run it did not accept";
        else if (score && *score < 0) error = "score.txt holds a negative score";
        else if (multiplier && (*multiplier < 0 || *multiplier > 1)) error = "score_multiplier.txt is not within [0, 1]";
    }
    if (!error.empty()) {
        rec.v = verdict::JE;
        rec.message = error;
        return;
    }
    if (rec.v != verdict::AC) return;  // a legacy rejected run's score is its folder's reject_score
    rec.score = score ? score : multiplier;
    rec.multiplier = multiplier.has_value();
}

}  // namespace

run_record judge_files(const package& p, const std::string& solution, const std::string& in, const std::string& ans,
                       const std::vector<std::string>& args, const run_settings& s, const std::string& keep_as) {
    run_record rec;
    rec.task = p.task;
    rec.solution = solution;
    rec.test = in;
    // Each run writes only its own folder and reads only what it is given: the solution
    // nothing, the validator or judge the input and answer (and the output it checks). The
    // validator or judge starts in the run's folder and names them from there.
    const std::string scratch = fs::absolute(make_scratch(s.work, solution)).string();
    const scratch_guard remove_scratch{scratch};
    const std::string feedback = scratch + "/feedback";
    fs::create_directories(feedback);
    std::string in_own, ans_own;
    try {
        // Read as the suite's user: a test file may not lead out of the package.
        for (const std::string& f : {in, ans})
            if (f.rfind(p.dir + "/", 0) == 0 && support::leaves_folder(p.dir, f))
                throw std::runtime_error(support::printable(f) + ": a symbolic link that leaves the package");
        in_own = give(in, scratch, "input");
        ans_own = give(ans, scratch, "answer");
    } catch (const std::exception& e) {
        rec.v = verdict::JE;
        rec.message = e.what();
        return rec;
    }
    std::vector<std::string> vargs{"input", "answer", "feedback/"};
    vargs.insert(vargs.end(), args.begin(), args.end());
    tool_launch tool{{}, s.tool_limits()};
    tool.limits.confine = support::confinement{};
    tool.limits.confine->read = {in_own, ans_own};
    tool.limits.confine->write = {feedback};
    tool.limits.confine->cwd = scratch;
    tool.command = prepare_launch(p, s.bin, p.interactive ? p.judge : p.checker, scratch, "", tool.limits);
    vargs.insert(vargs.begin(), tool.command.args.begin(), tool.command.args.end());
    // A multi-pass run: every pass on the input the validator left in the feedback folder (kept
    // across passes) as nextpass.in, until a pass fails or leaves none. The validator or judge of a
    // later pass is given that pass's input, not the test's; each pass is held to the whole time
    // limit, and the run's time is its slowest pass's: the format's judges do both.
    std::string input = in;
    for (int pass = 1;; ++pass) {
        const std::string dir = pass_folder(scratch, pass);
        tool_launch pass_tool = tool;
        std::vector<std::string> pass_args = vargs;
        if (pass > 1) {
            // The pass's input is the validator's too, in place of the test's.
            fs::rename(feedback + "/nextpass.in", input = dir + "/input");
            pass_tool.limits.confine->read.push_back(input);
            pass_args[tool.command.args.size()] = fs::path(input).lexically_relative(scratch).string();
        }
        const pass_result r = run_pass(p, solution, dir, input, ans, pass_tool, pass_args, s, kept_pass(keep_as, pass));
        rec.v = r.v;
        rec.message = p.multi_pass && r.v != verdict::AC ? "pass " + std::to_string(pass) + ": " + r.message : r.message;
        if (pass == 1) rec.differs = r.differs;
        rec.cpu = std::max(rec.cpu, r.solution.cpu_seconds);
        rec.wall = std::max(rec.wall, r.solution.wall_seconds);
        rec.memory_kib = std::max(rec.memory_kib, r.solution.max_rss_kib);
        rec.capped = r.solution.cpu_killed || r.solution.wall_killed;
        rec.wall_capped = r.solution.wall_killed;
        rec.status = r.solution.describe();
        if (r.v != verdict::AC || !p.multi_pass) break;
        std::error_code ec;
        const fs::file_status next = fs::symlink_status(feedback + "/nextpass.in", ec);
        if (!fs::exists(next)) break;
        // The validator asks for a pass more: a file it made, within the passes the package allows.
        if (!fs::is_regular_file(next)) {
            rec.v = verdict::JE;
            rec.message = "pass " + std::to_string(pass) + ": the output validator's nextpass.in is not a regular file";
            break;
        }
        if (pass == p.passes()) {
            rec.v = verdict::JE;
            rec.message = "pass " + std::to_string(pass) + ": the output validator wrote nextpass.in in the last of the " +
                          std::to_string(p.passes()) + " passes limits.validation_passes allows";
            break;
        }
    }
    rec.differs = rec.differs && rec.v == verdict::AC;
    take_scores(p, feedback, fs::path(in).lexically_relative(fs::path(p.dir) / "data").replace_extension().generic_string(), rec);
    // What a program wrote reaches terminals and reports: its control characters are escaped.
    rec.message = support::printable(rec.message);
    rec.host = this_host();
    return rec;
}

}  // namespace suite
