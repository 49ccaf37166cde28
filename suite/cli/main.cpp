// suite: the task author's runner. Parses the command line (each subcommand with its own
// options; numbers checked) and hands over to the subcommand.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "suite/cli/commands.hpp"
#include "suite/package/package.hpp"
#include "suite/running/slurm.hpp"
#include "suite/report/window.hpp"
#include "support/isolation.hpp"

namespace {

// Marks a mistake in the command line, which main turns into exit status 2; a failure inside a
// subcommand ends with status 1 instead. It must be thrown before dispatch, whose handler would
// take it for an ordinary failure.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Empty pieces are dropped: `a,,b` gives `a` and `b`, and an empty string gives an empty list,
// which `matches` reads as no restriction.
std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The index runs one past the last character, so that the end of the text closes the last
    // piece just as a comma would.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == ',') {
            if (i > start) out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// A lone `/` is kept, since stripping it would turn the root folder into an empty path.
std::string strip_slashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// A whole number in [low, high] given as `option`; anything else is a usage error.
template <class T>
T whole(const std::string& option, const std::string& text, T low, T high) {
    T v{};
    // from_chars skips no blanks and takes no plus sign, and it reports a value too big for T
    // through `ec`. It stops quietly at the first character that does not fit, so `12x` is caught
    // only by comparing `end` with the end of the text.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        throw usage_error(option + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                          ", not `" + text + "`");
    return v;
}

// --generator NAME ARGS...: the generator's own arguments run up to the next option the
// command knows, so they are taken out before the parser sees them.
std::vector<std::string> take_generator(std::vector<std::string>& args, const CLI::App& app, const CLI::App& stress) {
    // Splits the words in two: those of the generator go to `gen`, the others stay in `args` in
    // their order for the parser. A second --generator adds its words to the same list.
    std::vector<std::string> gen, rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--generator") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) throw usage_error("--generator needs a NAME");
        gen.push_back(args[++i]);
        // Looks one word ahead and leaves a known option for the outer loop. From `stress sol
        // --generator gen 5 --seed 3` it takes `gen 5` and leaves `stress sol --seed 3`. Unknown
        // words that start with a dash go to the generator. Both parsers are asked, because
        // options of the app may follow the subcommand too.
        while (i + 1 < args.size() && !stress.get_option_no_throw(args[i + 1]) && !app.get_option_no_throw(args[i + 1]))
            gen.push_back(args[++i]);
    }
    args = rest;
    return gen;
}

std::string task_list() {
    std::string s;
    for (const auto& t : suite::default_tasks()) s += (s.empty() ? "" : " ") + t;
    return s;
}

// The command line as given, before its numbers and paths are checked and settled in `options`.
struct given {
    // Numbers are held as text so that an empty string can mean "not given" and the checks can
    // quote what was typed in their own messages.
    std::string out, isolation_off, time_limit, jobs, iterations, seed, shrink_budget, solutions, tests;
    std::string at_once, runs_per_job, shard, require_window, target, worker_batch, worker_index;
    bool colour = false, no_colour = false;
};

// The subcommands, as declared on the app.
struct subcommands {
    // The app owns these objects, so the pointers are good only while it lives. After parsing,
    // `parsed()` on them tells which subcommand was given.
    CLI::App *generate, *run, *timelimit, *stress, *exp, *statement, *make_new, *calibrate, *merge, *worker;
};

// The options before the subcommand, and the subcommands with their positionals.
subcommands declare_commands(CLI::App& app, suite::options& o, given& g) {
    // Exactly one subcommand is required; dispatch relies on it when it falls through to export
    // without a test.
    app.require_subcommand(1);
    app.footer("tasks: " + task_list() + " (default: all), or the path of a package folder; `run` also takes an "
               "exported package, whose sources it builds first.\n`suite COMMAND --help` lists a command's options.");
    app.add_option("--root", o.root, "repository root")->capture_default_str();
    app.add_option("--isolation-off", g.isolation_off,
                   "isolation mechanisms to turn off, comma-separated (landlock, user, network, tmpfs, cgroup, ipc, pids, pid): "
                   "for a kernel that misbehaves, or to test the fallbacks");
    app.add_option("--bin", o.bin, "folder of the executables (default ROOT/build/bin)");
    // Kept in `given`, not in the options, because its default depends on --bin and export must
    // still see whether it was typed. When it is repeated, the last one wins.
    app.add_option("--out", g.out, "reports and scratch (default BIN/../suite); export: the destination")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    subcommands c{};
    c.generate = app.add_subcommand("generate", "generate, validate and answer every test of the manifests");
    c.run = app.add_subcommand("run", "every deliverable on every test; matrix, expectations, reports");
    c.timelimit = app.add_subcommand("timelimit", "the time limit the measured runs allow, with its margins");
    c.stress = app.add_subcommand("stress",
                                  "random tests until SOLUTION fails, then shrink and keep the test; status 0: "
                                  "found and kept, 1: none found, 3: the search could not run");
    c.exp = app.add_subcommand("export", "each task as a package in the open format, every program one file");
    c.statement = app.add_subcommand("statement", "each statement as an HTML page (and a PDF with pdflatex) in OUT/statements");
    c.make_new = app.add_subcommand("new", "a new problem in the open format (2025-09) at DIR/NAME, ready for `suite run`");
    c.make_new->add_option("name", o.new_name, "the problem's name: lower-case letters and digits")->required();
    c.make_new->add_option("--dir", o.new_dir, "the folder to put it in")->capture_default_str();
    c.calibrate = app.add_subcommand("calibrate", "this host's calibration figure (millions of steps of a fixed loop a CPU second)");
    c.merge = app.add_subcommand("merge", "join the reports of `run --shard K/N` for K = 1..N into one (in --out)");
    // One array task of a `run --slurm` batch, started by Slurm on a node; not for people.
    c.worker = app.add_subcommand("worker", "")->group("");
    // These subcommands fill the same vector, which is harmless since only one of them can be
    // parsed. `stress` declares its own `tasks` later, after its solution, because positionals are
    // filled in the order they are declared.
    for (auto* s : {c.generate, c.run, c.timelimit, c.exp, c.statement}) s->add_option("tasks", o.tasks, "tasks or package folders");
    // Lets the app's options stand after the subcommand as well, as in `suite run --out DIR`. For
    // `new`, `calibrate` and `worker` they have to come before it.
    for (auto* s : {c.generate, c.run, c.timelimit, c.stress, c.exp, c.statement, c.merge}) s->fallthrough();
    c.merge->add_option("shards", o.shards, "the shards' output folders (their --out)")->required();
    c.worker->add_option("batch", g.worker_batch)->required();
    c.worker->add_option("index", g.worker_index);
    return c;
}

// The options of `generate` and `run`, and of `timelimit`.
void declare_run_options(const subcommands& c, suite::options& o, given& g) {
    c.generate->add_flag("--write-checksums", o.write_checksums,
                         "rewrite checksums.txt from the data (default: check it; written when absent)");
    c.generate->add_flag("--check-deterministic", o.check_deterministic,
                         "a package with generators/generators.yaml: run every generator again, even for cases up to date, "
                         "and compare");
    CLI::App* run = c.run;
    run->add_option("--solutions", g.solutions, "comma-separated globs of the solutions to run");
    run->add_option("--tests", g.tests, "comma-separated globs of the tests to run");
    run->add_flag("--first-failure", o.first_failure, "stop each solution at its first test that is not AC");
    run->add_flag("--fresh", o.fresh, "run everything again (by default unchanged runs are reused)");
    run->add_option("--keep-outputs", o.keep_outputs, "keep every output as DIR/<task>/<solution>/<test>.out");
    run->add_option("--jobs,-j", g.jobs, "parallel runs (default: half the cores, at least 2 where there are 2)");
    // Shares its text with run's --jobs, so one check and one default in check_numbers serve both.
    c.generate->add_option("--jobs,-j", g.jobs, "cases made at once, from a generator manifest (default: as for run)");
    run->add_flag("--colour,--color", g.colour, "colour the matrix");
    run->add_flag("--no-colour,--no-color", g.no_colour, "plain matrix (default when not a terminal or NO_COLOR is set)");
    for (auto* s : {run, c.stress}) s->add_option("--time-limit", g.time_limit, "seconds, instead of problem.yaml's");
    run->add_option("--require-window", g.require_window,
                    "LO,HI: fail when a task's verdicts do not hold on every judge LO to HI times as fast as this host");
    run->add_flag("--slurm", o.slurm, "make the runs on a Slurm cluster (--out must be on a file system the nodes share)");
    run->add_option("--partition", o.partition, "--slurm: the partition (default: the cluster's)");
    // Each occurrence takes a single value; otherwise the words after it, such as task names,
    // would be swallowed as further sbatch arguments.
    run->add_option("--sbatch-arg", o.sbatch_args, "--slurm: one more sbatch argument, e.g. --sbatch-arg=--time=30 (repeatable)")
        ->allow_extra_args(false);
    run->add_option("--at-once", g.at_once, "--slurm: array tasks running at once (default: as many as Slurm starts)");
    run->add_option("--runs-per-job", g.runs_per_job, "--slurm: runs per array task (default: runs / 256, at least 1)");
    run->add_flag("--any-host", o.any_host, "reuse stored results measured on any host (default: only this host class's)");
    run->add_option("--shard", g.shard, "K/N: only the K-th of N deterministic parts of the runs (join with `suite merge`)");
    c.timelimit->add_option("--host", o.host, "only the runs measured on this host class (as the report names it)");
    c.timelimit->add_option("--target", g.target,
                            "CALIBRATION: estimate each task's speed window on a judge with this `suite calibrate` figure");
}

// The options of `stress` and `export`.
void declare_stress_and_export_options(const subcommands& c, suite::options& o, given& g) {
    CLI::App* stress = c.stress;
    stress->add_option("solution", o.solution, "the deliverable to break")->required();
    stress->add_option("tasks", o.tasks, "its task (default: the name's prefix)");
    stress->add_option("--iterations", g.iterations, "random tests at most (default 1000)");
    stress->add_option("--seed", g.seed, "seed of the first test (default 1)");
    stress->add_option("--shrink-budget", g.shrink_budget, "shrinking tries at most (default 3000)");
    stress->add_option("--save", o.save_as, "test name of the kept test (default secret/stress-...)");
    // Documented here; taken out of the command line before parsing (see take_generator).
    const std::string generator_help = "NAME ARGS...: the generator and its arguments (default: from the test manifest)";
    // The declaration also has a use in take_generator: it makes --generator a known option, so a
    // second one ends the argument list of the first.
    stress->add_flag("--generator", generator_help);
    // A format outside the list already fails in the parser, and so exits with status 2 like the
    // other usage errors.
    c.exp->add_option("--format", o.format, "legacy or 2025-09")->check(CLI::IsMember({"legacy", "2025-09"}))->capture_default_str();
}

// The numbers of the command line, each in its range; throws usage_error.
void check_numbers(const given& g, suite::options& o) {
    // Options left out are skipped here, so the fields of `options` keep the defaults they were
    // built with.
    if (!g.time_limit.empty()) {
        o.time_limit = suite::bounded_number(g.time_limit, suite::seconds_range);
        if (!o.time_limit) throw usage_error("--time-limit must be " + describe(suite::seconds_range) + ", not `" + g.time_limit + "`");
    }
    // Always set after this line, since the default comes from the cores the process may use. Only
    // a typed value is held to the limit of 256.
    o.jobs = g.jobs.empty() ? suite::default_jobs() : whole("--jobs", g.jobs, 1, 256);
    if (!g.iterations.empty()) o.iterations = whole("--iterations", g.iterations, 1, 1'000'000'000);
    // The range is all of unsigned long, so the bounds refuse nothing themselves: a minus sign or
    // too large a number already fails in from_chars.
    if (!g.seed.empty()) o.seed = whole("--seed", g.seed, 0UL, ~0UL);
    if (!g.shrink_budget.empty()) o.shrink_budget = whole("--shrink-budget", g.shrink_budget, 0, 1'000'000'000);
    // The assignment inside the condition is meant: it stores the parsed window and tests in the
    // same step whether there is one.
    if (!g.require_window.empty() && !(o.require_window = suite::parse_window(g.require_window)))
        throw usage_error("--require-window must be LO,HI with 0 < LO <= 1 <= HI <= 100, not `" + g.require_window + "`");
    if (!g.target.empty()) {
        o.target_calibration = suite::bounded_number(g.target, {0, 1e9, ""});
        if (!o.target_calibration) throw usage_error("--target must be a calibration figure (a positive number), not `" + g.target + "`");
    }
}

// The options that belong together or to one subcommand, and the distribution of the runs
// (--slurm's, --shard's); throws usage_error.
void check_combinations(const given& g, const subcommands& c, suite::options& o) {
    // take_generator removes the option whatever the subcommand is, so the parser can never
    // complain about it in the wrong place; that is left to this check.
    if (!o.generator.empty() && !c.stress->parsed()) throw usage_error("--generator belongs to `stress`");
    // Has to run before settle, which fills an empty `out` with the default and would hide that
    // none was given.
    if (c.exp->parsed() && g.out.empty()) throw usage_error("export needs --out DIR");
    // Both numbers are read before the --slurm test below, which needs them. Their lower bound is
    // 1, so a zero can never be a typed value.
    if (!g.at_once.empty()) o.at_once = whole("--at-once", g.at_once, 1, 1'000'000);
    if (!g.runs_per_job.empty()) o.runs_per_job = whole("--runs-per-job", g.runs_per_job, 1, 1'000'000);
    if (!o.slurm && (!o.partition.empty() || !o.sbatch_args.empty() || o.at_once || o.runs_per_job))
        throw usage_error("--partition, --sbatch-arg, --at-once and --runs-per-job belong to --slurm");
    if (!g.shard.empty()) {
        const auto slash = g.shard.find('/');
        if (slash == std::string::npos) throw usage_error("--shard must be K/N, not `" + g.shard + "`");
        // N is read first because it is the upper bound for K: `3/8` passes and `9/8` is refused.
        // The split is at the first slash, so `1/2/3` fails here on `2/3`.
        o.shard_count = whole("--shard's N", g.shard.substr(slash + 1), 1, 100'000);
        o.shard_index = whole("--shard's K", g.shard.substr(0, slash), 1, o.shard_count);
        if (o.first_failure) throw usage_error("--shard and --first-failure do not go together (a row's stop needs all of it)");
    }
    try {
        // The exception is translated because main's handlers do not catch std::invalid_argument,
        // which would otherwise end the program without a usage message.
        support::turn_off_isolation(g.isolation_off);
    } catch (const std::invalid_argument& e) {
        throw usage_error(std::string("--isolation-off: ") + e.what());
    }
}

// Lists and folders as the commands take them: globs split, slashes stripped, the defaults of
// --bin and --out, and colour and progress by the terminal.
void settle(given& g, suite::options& o) {
    o.solutions = split_commas(g.solutions);
    o.tests = split_commas(g.tests);
    for (auto& t : o.tasks) t = strip_slashes(t);
    // The root is settled before --bin, whose default is built from it, and --bin before --out,
    // whose default is built from that in turn.
    o.root = strip_slashes(o.root);
    o.bin = o.bin.empty() ? o.root + "/build/bin" : strip_slashes(o.bin);
    o.keep_outputs = o.keep_outputs.empty() ? "" : strip_slashes(o.keep_outputs);
    if (g.out.empty()) {
        // The stripped slash matters here: the parent of `build/bin/` would be `build/bin` itself.
        // Root `.` gives `./build/bin` and so `./build/suite`; a bare `--bin bin` has an empty
        // parent and gives `./suite`.
        const std::filesystem::path parent = std::filesystem::path(o.bin).parent_path();
        g.out = ((parent.empty() ? std::filesystem::path(".") : parent) / "suite").string();
    }
    o.out = o.export_out = strip_slashes(g.out);
    // --colour wins over everything, --no-colour included. Otherwise colour needs a terminal on
    // standard output and no NO_COLOR in the environment, where even an empty value counts as set.
    o.colour = g.colour || (!g.no_colour && isatty(1) && !std::getenv("NO_COLOR"));
    // Looks at standard error, not standard output, so progress still shows when the matrix is
    // redirected to a file.
    o.progress = isatty(2);
}

// The subcommand given, with its exit status.
int dispatch(const subcommands& c, const suite::options& o, long worker_task, const given& g) {
    try {
        if (c.generate->parsed()) return suite::cmd_generate(o);
        if (c.run->parsed()) return suite::cmd_run(o);
        if (c.timelimit->parsed()) return suite::cmd_timelimit(o);
        if (c.stress->parsed()) return suite::cmd_stress(o);
        if (c.statement->parsed()) return suite::cmd_statement(o);
        if (c.merge->parsed()) return suite::cmd_merge(o);
        if (c.make_new->parsed()) return suite::cmd_new(o);
        if (c.calibrate->parsed()) return suite::cmd_calibrate(o);
        if (c.worker->parsed()) return suite::cmd_worker(g.worker_batch, worker_task);
        // No test is needed: the parser demands one subcommand, and export is the only one left.
        return suite::cmd_export(o);
    } catch (const std::exception& e) {  // what no command catches: a contest folder that does not read
        std::cerr << "suite: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    suite::options o;
    // Declared before the app, whose options hold references to the fields of `o` and `g` and
    // write into them during the parse.
    given g;
    CLI::App app("suite: generate, run and check the task packages", "suite");
    const subcommands c = declare_commands(app, o, g);
    declare_run_options(c, o, g);
    declare_stress_and_export_options(c, o, g);
    // -1 stands for no index; a typed one starts at 0, so the two cannot be confused.
    long worker_task = -1;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        // Must come after the declarations, which tell it the known options, and before the parse,
        // which would reject the generator's own arguments.
        o.generator = take_generator(args, app, *c.stress);
        std::reverse(args.begin(), args.end());  // CLI11 takes its arguments from the back
        app.parse(args);
        check_numbers(g, o);
        if (!g.worker_index.empty()) worker_task = whole("index", g.worker_index, 0L, 1L << 40);
        check_combinations(g, c, o);
    } catch (const CLI::CallForHelp& e) {
        // A request for help is also a ParseError in CLI11, so it needs its handler first; exit
        // prints the help and returns status 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "suite: " << e.what() << "\nrun `suite --help` or `suite COMMAND --help` for the options\n";
        return 2;
    } catch (const usage_error& e) {
        std::cerr << "suite: " << e.what() << "\n";
        return 2;
    }
    // Runs only once every check has passed, because it overwrites what the checks look at.
    settle(g, o);
    return dispatch(c, o, worker_task, g);
}
