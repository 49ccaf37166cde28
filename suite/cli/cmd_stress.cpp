// `suite stress`: random tests from a generator until the solution fails against the main
// solution's answer (or the judge), then the shrunk failing test, saved as a committed test.
#include <cstddef>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/cli/commands.hpp"
#include "suite/generation/validate_and_answer.hpp"
#include "suite/running/judging.hpp"
#include "suite/generation/shrink.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "suite/package/package.hpp"

namespace suite {

using support::process_outcome;
using support::read_file;
using support::run_limited;
using support::verdict;
using support::write_file;

namespace fs = std::filesystem;

namespace {

// The generator command with its `--seed` set (added when absent).
std::vector<std::string> seeded(std::vector<std::string> cmd, unsigned long seed) {
    // Starts at 1 because cmd[0] is the program name, and stops one short of the end so that cmd[i
    // + 1] exists. With seed 9, `gen --n 5 --seed 3` becomes `gen --n 5 --seed 9`.
    for (std::size_t i = 1; i + 1 < cmd.size(); ++i)
        if (cmd[i] == "--seed") {
            cmd[i + 1] = std::to_string(seed);
            return cmd;
        }
    cmd.push_back("--seed");
    cmd.push_back(std::to_string(seed));
    return cmd;
}

// Two passes over the tests: the first wants a generated test that lists the solution among its
// targets, the second settles for the first test with a generator command. The command returned is
// therefore never empty, which cmd_stress relies on when it reads gen[0].
std::vector<std::string> default_generator(const package& p, const std::string& solution) {
    for (const auto& t : p.tests)
        if (!t.generate.empty())
            for (const auto& target : t.targets)
                if (target == solution) return t.generate;
    for (const auto& t : p.tests)
        if (!t.generate.empty()) return t.generate;
    throw std::runtime_error("no generator in the test manifest: name one with --generator");
}

// For messages: the words are joined by single spaces without quoting, so the result is not meant
// to be run.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& w : v) s += (s.empty() ? "" : " ") + w;
    return s;
}

}  // namespace

// Generates and judges tests until one fails, shrinks that test while its verdict stays the same,
// then saves it with a fresh answer. Returns 0 when a failing test was saved, 1 when none was
// found and 3 when an exception ended the work.
int cmd_stress(const options& o) {
    // Without a task argument the task is the solution's name up to its first underscore:
    // `sum_slow` gives `sum`. A name with no underscore is taken whole, since substr accepts npos
    // as its length.
    const std::string task = o.tasks.empty() ? o.solution.substr(0, o.solution.find('_')) : o.tasks[0];
    try {
        package p = load_package(package_dir(o.root, task), task);
        // Must come before settings_for, which takes its settings from the package as this call
        // leaves it.
        apply_time_limit(o, p);
        const std::vector<std::string> gen = o.generator.empty() ? default_generator(p, o.solution) : o.generator;
        if (!is_program_name(gen[0])) throw std::runtime_error("--generator `" + gen[0] + "` must name a program of " + o.bin);
        const std::string scratch = make_scratch(o.out + "/work", "stress");
        const scratch_guard removed_at_the_end{scratch};  // on every path, an exception's too
        const run_settings s = settings_for(p, o.bin, scratch);
        const std::string in = scratch + "/test.in", ans = scratch + "/test.ans";

        // One verdict of the solution on `text`, or nullopt when the text is not a valid input.
        auto verdict_on = [&](const std::string& text) -> std::optional<run_record> {
            write_file(in, text);
            try {
                validate_input(p, o.bin, in, s, "candidate");
                write_answer(p, o.bin, in, ans, s, "candidate");
            } catch (const std::exception&) {
                // A shrunk candidate may well break the input rules, so a failed validation or
                // answer rejects that candidate instead of ending the search.
                return std::nullopt;
            }
            return judge_files(p, o.solution, in, ans, {}, s);
        };

        std::optional<run_record> failure;
        std::string failing;
        std::vector<std::string> cmd;
        int iteration = 0;
        // The increment runs once more after a failure is recorded, before the condition stops the
        // loop, so `iteration` ends as the count of tests made: a failure on the fifth pass (index
        // 4) leaves 5. `cmd` and `failing` keep the values of that last pass.
        for (; iteration < o.iterations && !failure; ++iteration) {
            cmd = seeded(gen, o.seed + static_cast<unsigned long>(iteration));
            std::vector<std::string> args(cmd.begin() + 1, cmd.end());
            const std::string program = o.bin + "/" + cmd[0];
            const process_outcome g =
                run_limited(program, args, "/dev/null", in, confined(s.generator_limits(), program, scratch + "/generator"));
            if (!g.exited(0)) throw std::runtime_error("generator " + g.describe() + ": " + support::printable(g.err.substr(0, 200)));
            failing = read_file(in);
            // Unlike in verdict_on, an invalid input here throws out of the search and gives
            // status 3: the generator itself is at odds with the validator, and the message shows
            // the command that did it.
            validate_input(p, o.bin, in, s, "generated test `" + joined(cmd) + "`");
            write_answer(p, o.bin, in, ans, s, "generated test");
            run_record r = judge_files(p, o.solution, in, ans, {}, s);
            if (r.v != verdict::AC) failure = r;
            if (o.progress) std::cerr << "\r\033[Kiteration " << iteration + 1 << ": " << name(r.v) << std::flush;
        }
        if (o.progress) std::cerr << "\r\033[K";
        if (!failure) {
            std::cout << o.solution << ": no failure in " << iteration << " tests from `" << joined(gen) << "`\n";
            return 1;
        }
        // Shrinking is held to this verdict, so a wrong answer cannot drift into, say, a crash
        // with a different cause.
        const verdict target = failure->v;
        std::cout << o.solution << ": " << name(target) << " on iteration " << iteration << ", `" << joined(cmd) << "`"
                  << (failure->message.empty() ? "" : ": " + failure->message) << "\n";
        shrink_stats st;
        // Works from the text in memory, because verdict_on overwrites test.in and test.ans with
        // each candidate. An invalid candidate gives nullopt and counts as not failing.
        const std::string small = shrink(failing, [&](const std::string& text) {
            auto r = verdict_on(text);
            return r && r->v == target;
        }, o.shrink_budget, &st);
        // The display is cut at 2000 bytes; the file saved below gets the whole test.
        std::cout << "shrunk from " << failing.size() << " to " << small.size() << " bytes in " << st.tries
                  << " tries:\n" << small.substr(0, 2000) << (small.size() > 2000 ? "...\n" : "");

        // `iteration` is one past the failing index, hence the minus 1: with seed 10 and a failure
        // on the third test, 10 + 3 - 1 = 12 is the seed that was used.
        const std::string test = o.save_as.empty() ? "secret/stress-" + o.solution + "-" + std::to_string(o.seed + static_cast<unsigned long>(iteration) - 1) : o.save_as;
        test_case t;
        t.name = test;
        fs::create_directories(fs::path(p.input(t)).parent_path());
        write_file(p.input(t), small);
        // The answer is made anew for the shrunk input, since test.ans in the scratch folder
        // belongs to whichever candidate was tried last.
        write_answer(p, o.bin, p.input(t), p.answer(t), s, test);
        // Neither manifest is edited: the entry is printed for the user to add, in the form that
        // fits the manifest the package has.
        if (fs::exists(p.dir + "/generators/generators.yaml")) {
            // The manifest's form: a case without a rule (a committed test) and its group's notes.
            const std::string group = test.find('/') == std::string::npos ? "" : test.substr(0, test.rfind('/'));
            // `secret/stress-a-12` splits into the group `secret` and the name `stress-a-12`. With
            // no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
            const std::string name = test.substr(test.rfind('/') + 1);
            std::cout << "saved as " << p.input(t) << "; keep it in generators/generators.yaml: under the group `" << group
                      << "`, in its `data:` the case (no rule: a committed test)\n      " << name << ":\n"
                      << "and in its `suite:` the notes\n      " << name << ":\n        purpose: \"found by suite stress "
                      << o.solution << " from `" << joined(cmd) << "`, shrunk\"\n        targets: [" << o.solution << "]\n";
        } else {
            std::cout << "saved as " << p.input(t) << "; keep it with this entry in tests.yaml (no generate key: a committed test):\n"
                      << "  - name: " << test << "\n    purpose: found by suite stress " << o.solution << " from `" << joined(cmd)
                      << "`, shrunk\n    targets: [" << o.solution << "]\n";
        }
        return 0;
    } catch (const std::exception& e) {
        // Not 1 (no failure found) and not 2 (the command line): the search itself could not run.
        std::cerr << "suite stress: " << e.what() << "\n";
        return 3;
    }
}

}  // namespace suite
