// suite: the task author's runner. Parses the command line and hands over to a subcommand.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "suite/commands.hpp"

namespace {

// Goes to standard output for --help, and to standard error after a mistake in the command line.
const char* usage =
    "usage: suite [options] COMMAND [TASK...]\n"
    "  generate [TASK...]            generate, validate and answer every test of the manifests\n"
    "  run [TASK...]                 every deliverable on every test; matrix, expectations, reports\n"
    "      [--solutions GLOB,...] [--tests GLOB,...] [--time-limit SECONDS] [--keep-outputs DIR]\n"
    "      [--fresh]                 run everything again (by default unchanged runs are reused)\n"
    "  timelimit [TASK...]           the time limit the measured runs allow, with its margins\n"
    "  stress SOLUTION               random tests until SOLUTION fails, then shrink and keep the test\n"
    "      [--generator NAME ARGS...] [--iterations N] [--seed S] [--shrink-budget N] [--save TEST]\n"
    "  export [TASK...] --out DIR    each task as a package in the open format, every program one file\n"
    "      [--format legacy|2025-09]\n"

    "options: --root DIR (repository, default .), --bin DIR (default ROOT/build/bin),\n"
    "         --out DIR (reports, default BIN/../suite), --jobs N, --colour, --no-colour\n"
    "tasks: overlap guess radical rotation (default: all), or the path of a package folder;\n"
    "       `run` also takes an exported package, whose sources it builds first\n";

// Ends the process with status 2, so callers need no path for continuing after it.
[[noreturn]] void bad(const std::string& why) {
    std::cerr << "suite: " << why << "\n" << usage;
    std::exit(2);
}

// The loop goes one step past the last character so that the final piece is flushed like the
// others. Empty pieces are dropped: `a,,b,` gives a and b.
std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == ',') {
            if (i > start) out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// A lone `/` is kept, since removing it would turn the root folder into an empty path: `out//`
// becomes `out`, `/` stays.
std::string strip_slashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    suite::options o;
    std::string command;
    std::optional<bool> colour;
    // These words end the argument list of --generator. An option added to the chain below must be
    // added here too, or it would be swallowed as an argument of the generator when it follows
    // one. Plain words don't end the list, so SOLUTION has to come before --generator or after
    // another option.
    const std::set<std::string> own = {"--root", "--bin", "--out", "--jobs", "-j", "--solutions", "--tests",
                                       "--time-limit", "--iterations", "--seed", "--shrink-budget", "--save",
                                       "--colour", "--color", "--no-colour", "--no-color", "--generator", "--help", "--format", "--keep-outputs",
                                       "--fresh"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i onto the value, so the loop goes on with the word after it. The next word is
        // taken as it is, even when it looks like an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) bad(a + " needs a value");
            return argv[++i];
        };
        // Leftover characters and negative numbers are refused: `4x` stops strtol at the x, and
        // bad ends the program.
        auto count = [&](const std::string& v) {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (*end || n < 0) bad(a + " needs a whole number, not `" + v + "`");
            return n;
        };
        // std::stod for --time-limit throws invalid_argument on text such as `abc`; the handler
        // turns that into the usual usage error, naming the option.
        try {
            if (a == "--help" || a == "-h") {
                std::cout << usage;
                return 0;
            } else if (a == "--root") o.root = strip_slashes(value());
            else if (a == "--bin") o.bin = strip_slashes(value());
            else if (a == "--out") o.out = o.export_out = strip_slashes(value());
            else if (a == "--format") o.format = value();
            else if (a == "--keep-outputs") o.keep_outputs = strip_slashes(value());
            else if (a == "--jobs" || a == "-j") o.jobs = static_cast<int>(count(value()));
            else if (a == "--solutions") o.solutions = split_commas(value());
            else if (a == "--tests") o.tests = split_commas(value());
            else if (a == "--time-limit") o.time_limit = std::stod(value());
            else if (a == "--iterations") o.iterations = static_cast<int>(count(value()));
            else if (a == "--seed") o.seed = static_cast<unsigned long>(count(value()));
            else if (a == "--shrink-budget") o.shrink_budget = static_cast<int>(count(value()));
            else if (a == "--save") o.save_as = value();
            else if (a == "--fresh") o.fresh = true;
            else if (a == "--colour" || a == "--color") colour = true;
            else if (a == "--no-colour" || a == "--no-color") colour = false;
            else if (a == "--generator") {
                // The generator's own arguments run up to the next option of ours.
                o.generator.push_back(value());
                while (i + 1 < argc && !own.count(argv[i + 1])) o.generator.push_back(argv[++i]);
            } else if (a.rfind("--", 0) == 0) bad("unknown option " + a);
            else if (command.empty()) command = a;
            else if (command == "stress" && o.solution.empty()) o.solution = a;
            else o.tasks.push_back(strip_slashes(a));
        } catch (const std::invalid_argument&) {
            bad(a + " needs a number");
        }
    }
    // Defaults are filled in after the loop, so the order of --root, --bin and --out doesn't
    // matter. With root `.` the programs are in ./build/bin and the reports go to ./build/suite.
    if (o.bin.empty()) o.bin = o.root + "/build/bin";
    if (o.out.empty()) o.out = std::filesystem::path(o.bin).parent_path().string() + "/suite";
    // A bin path without a parent folder, such as `bin`, yields `/suite` above; the reports then
    // go under the root instead of the top of the file system.
    if (o.out == "/suite" || o.out == "suite") o.out = o.root + "/build/suite";
    // An explicit option wins, and the last one given counts. Otherwise colour needs a terminal on
    // standard output and no NO_COLOR in the environment, whatever its value.
    o.colour = colour.value_or(isatty(1) && !std::getenv("NO_COLOR"));
    // Progress depends on standard error, so it can stay on while standard output is sent to a
    // file.
    o.progress = isatty(2);
    if (command == "generate") return suite::cmd_generate(o);
    if (command == "run") return suite::cmd_run(o);
    if (command == "export") {
        // o.out has a default by now and can't tell whether --out was given; export_out is set by
        // that option alone.
        if (o.export_out.empty()) bad("export needs --out DIR");
        return suite::cmd_export(o);
    }
    if (command == "timelimit") return suite::cmd_timelimit(o);
    if (command == "stress") {
        // The first plain word after `stress` is the solution; later ones are added to the tasks.
        if (o.solution.empty()) bad("stress needs a SOLUTION");
        return suite::cmd_stress(o);
    }
    // bad never returns, so main needs no return value here.
    bad(command.empty() ? "no command" : "unknown command " + command);
}
