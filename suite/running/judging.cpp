// One run of a solution with its output validator or judge, each isolated in a scratch folder of
// its own; the verdict comes from the shared precedence rule.
#include "suite/running/judging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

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
    l.cpu_limit_s = cpu_cap_s();
    l.wall_limit_s = wall_cap_s();
    l.address_space_cap_bytes = memory_limit_bytes;
    l.address_space_extra_bytes = address_space_extra_bytes;
    l.memory_limit_bytes = memory_limit_bytes;
    l.output_limit_bytes = output_limit_bytes;
    l.output_limit_stops = output_limit_stops;
    l.file_bytes = memory_limit_bytes;  // what its scratch may hold where it is on disk
    l.no_new_processes = true;
    l.cpu = cpu;
    return l;
}

support::run_limits run_settings::tool_limits() const {
    support::run_limits l;
    l.wall_limit_s = std::max(60.0, wall_cap_s() + 5);
    l.file_bytes = tool_file_bytes;
    l.memory_limit_bytes = tool_memory_bytes;  // and with it a cgroup, as a solution's
    l.output_limit_bytes = tool_output_bytes;
    l.no_new_processes = false;
    return l;
}

support::run_limits run_settings::generator_limits() const {
    support::run_limits l = tool_limits();
    l.output_limit_bytes = generated_bytes;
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
    return {time_limit_s, memory_limit_bytes, wall_cap_s()};
}

run_settings settings_for(const package& p, const std::string& bin, const std::string& work) {
    run_settings s;
    s.bin = bin;
    s.work = work;
    s.time_limit_s = p.time_limit();
    s.tle_cap_factor = p.lim.time_limit_to_tle;
    s.memory_limit_bytes = static_cast<std::uint64_t>(p.lim.memory_limit_mib * 1024 * 1024);
    s.output_limit_bytes = static_cast<std::uint64_t>(p.lim.output_limit_mib * 1024 * 1024);
    if (p.lim.format_judging) {
        // As the format's judges: the memory limit caps the address space (a reserved solver
        // stack counts), and a run that prints too much ends as it would have, over the limit.
        s.address_space_extra_bytes = 0;
        s.output_limit_stops = false;
    }
    return s;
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
    std::optional<process_outcome> validated;  // the output validator's run
    if (!support::solution_fault(r.solution, s.judged(), r.message))
        validated = run_limited(tool.command.program, vargs, out, dir + "/checker.out", tl);
    r.v = batch_verdict(r.solution, validated ? &*validated : nullptr, feedback, s.judged(), r.message);
    // The output validator's coverage: an accepted output that is not the answer file's, token for token.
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

namespace {

// The test's input and answer given into the run's folder as "input" and "answer". Throws when
// one is missing, or is a link in the package that leads out of it (read as the suite's user).
std::pair<std::string, std::string> give_test_files(const package& p, const std::string& in, const std::string& ans,
                                                    const std::string& scratch) {
    for (const std::string& f : {in, ans})
        if (f.rfind(p.dir + "/", 0) == 0 && support::leaves_folder(p.dir, f))
            throw std::runtime_error(support::printable(f) + ": a symbolic link that leaves the package");
    return {give(in, scratch, "input"), give(ans, scratch, "answer")};
}

// The output validator (an interactive task's judge) of a run, started in the run's folder: it
// reads the input and answer, writes the feedback folder, and gets `vargs` (its launch's own
// arguments, then "input answer feedback/", then the test's `args`).
tool_launch output_validator_launch(const package& p, const run_settings& s, const std::string& scratch,
                                    const std::pair<std::string, std::string>& given, const std::vector<std::string>& args,
                                    std::vector<std::string>& vargs) {
    tool_launch tool{{}, s.tool_limits()};
    tool.limits.confine = support::confinement{};
    tool.limits.confine->read = {given.first, given.second};
    tool.limits.confine->write = {scratch + "/feedback"};
    tool.limits.confine->cwd = scratch;
    tool.command = prepare_launch(p, s.bin, p.interactive ? p.judge : p.output_validator, scratch, "", tool.limits);
    vargs = tool.command.args;
    vargs.insert(vargs.end(), {"input", "answer", "feedback/"});
    vargs.insert(vargs.end(), args.begin(), args.end());
    return tool;
}

// Pass `pass`'s outcome into the run's record: its verdict and message, the slowest pass's time.
void record_pass(const package& p, int pass, const pass_result& r, run_record& rec) {
    rec.v = r.v;
    rec.message = p.multi_pass && r.v != verdict::AC ? "pass " + std::to_string(pass) + ": " + r.message : r.message;
    if (pass == 1) rec.differs = r.differs;
    rec.cpu = std::max(rec.cpu, r.solution.cpu_seconds);
    rec.wall = std::max(rec.wall, r.solution.wall_seconds);
    rec.memory_kib = std::max(rec.memory_kib, r.solution.max_rss_kib);
    rec.capped = r.solution.cpu_killed || r.solution.wall_killed;
    rec.wall_capped = r.solution.wall_killed;
    rec.status = r.solution.describe();
}

// True when the output validator asks for a pass after `pass` (nextpass.in in the feedback
// folder): a file it made, within the passes the package allows; anything else is a judge error.
bool another_pass(const package& p, const std::string& feedback, int pass, run_record& rec) {
    if (rec.v != verdict::AC || !p.multi_pass) return false;
    std::error_code ec;
    const fs::file_status next = fs::symlink_status(feedback + "/nextpass.in", ec);
    if (!fs::exists(next)) return false;
    if (!fs::is_regular_file(next)) {
        rec.v = verdict::JE;
        rec.message = "pass " + std::to_string(pass) + ": the output validator's nextpass.in is not a regular file";
        return false;
    }
    if (pass == p.passes()) {
        rec.v = verdict::JE;
        rec.message = "pass " + std::to_string(pass) + ": the output validator wrote nextpass.in in the last of the " +
                      std::to_string(p.passes()) + " passes limits.validation_passes allows";
        return false;
    }
    return true;
}

}  // namespace

run_record judge_files(const package& p, const std::string& solution, const std::string& in, const std::string& ans,
                       const std::vector<std::string>& args, const run_settings& s, const std::string& keep_as) {
    run_record rec;
    rec.task = p.task;
    rec.solution = solution;
    rec.test = in;
    // Each run writes only its own folder and reads only what it is given: the solution
    // nothing, the output validator the input and answer (and the output it checks).
    const std::string scratch = fs::absolute(make_scratch(s.work, solution)).string();
    const scratch_guard remove_scratch{scratch};
    const std::string feedback = scratch + "/feedback";
    fs::create_directories(feedback);
    std::pair<std::string, std::string> given;
    try {
        given = give_test_files(p, in, ans, scratch);
    } catch (const std::exception& e) {
        rec.v = verdict::JE;
        rec.message = e.what();
        return rec;
    }
    std::vector<std::string> vargs;
    const tool_launch tool = output_validator_launch(p, s, scratch, given, args, vargs);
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
        record_pass(p, pass, run_pass(p, solution, dir, input, ans, pass_tool, pass_args, s, kept_pass(keep_as, pass)), rec);
        if (!another_pass(p, feedback, pass, rec)) break;
    }
    rec.differs = rec.differs && rec.v == verdict::AC;
    take_scores(p, feedback, fs::path(in).lexically_relative(fs::path(p.dir) / "data").replace_extension().generic_string(), rec);
    // What a program wrote reaches terminals and reports: its control characters are escaped.
    rec.message = support::printable(rec.message);
    rec.host = this_host();
    return rec;
}

}  // namespace suite
