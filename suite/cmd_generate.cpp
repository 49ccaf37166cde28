// `suite generate`: generator output (run twice: it must be deterministic), the input
// validator on every test, and the main solution's answers for inputs that changed.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "suite/commands.hpp"
#include "suite/judging.hpp"
#include "suite/sandbox.hpp"

namespace suite {

namespace fs = std::filesystem;

namespace {

// Brings each selected task's tests up to date: inputs are regenerated and compared, then
// validated, then answered where needed. That order matters, since the validator and the main
// solution both read the input at its final path. Helpers report failure by throwing, which
// abandons the current task with a one-line message, while the remaining tasks still run and the
// final status becomes 1.
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// Runs the generator of `t` into `dest`; throws on failure.
void run_generator(const options& o, const test_case& t, const std::string& dest, const run_settings& s) {
    // The first element is the program and the rest are its arguments, so the caller must already
    // know that the list is not empty.
    std::vector<std::string> args(t.generate.begin() + 1, t.generate.end());
    const process_outcome r = run_limited(o.bin + "/" + t.generate[0], args, "/dev/null", dest, s.tool_limits());
    if (!r.exited(0)) throw std::runtime_error(t.name + ": generator " + r.describe() + ": " + first_line(r.err));
}

}  // namespace

// Throws with the reason when the input is invalid.
void validate_input(const package& p, const std::string& bin, const std::string& in, const run_settings& s,
                    const std::string& what) {
    if (p.validator.empty()) return;
    const std::string scratch = make_scratch(s.work, "validator");
    // The validator's standard output goes to a scratch file and is thrown away; only its exit
    // status and the first line of its error output are used.
    const process_outcome v = run_limited(bin + "/" + p.validator, {}, in, scratch + "/out", s.tool_limits());
    std::error_code ec;
    // Removed before the verdict is examined, so a throw leaves no scratch folder behind. A failed
    // removal is ignored.
    fs::remove_all(scratch, ec);
    // Only exit status 42 accepts the input; 0 counts as invalid like any other ending.
    if (!v.exited(42))
        throw std::runtime_error(what + ": invalid (" + p.validator + " " + v.describe() + "): " + first_line(v.err));
}

// The main solution's answer to `in`, written to `ans`; throws when it fails.
void write_answer(const package& p, const std::string& bin, const std::string& in, const std::string& ans,
                  const run_settings& s, const std::string& what) {
    if (p.interactive) {
        if (!fs::exists(ans)) write_file(ans, "");  // the judge holds the answer; the file only has to exist
        return;
    }
    sandbox_limits lim = s.solution_limits();
    // The main solution gets at least 60 CPU seconds however tight the task's limit is, and twice
    // its CPU time on the wall clock: 10 becomes 60 and 120, 100 stays 100 with 200.
    lim.cpu_seconds = std::max(60.0, *lim.cpu_seconds);
    lim.wall_seconds = 2 * *lim.cpu_seconds;
    const process_outcome r = run_limited(bin + "/" + p.main, {}, in, ans + ".tmp", lim);
    if (!r.exited(0)) {
        fs::remove(ans + ".tmp");
        throw std::runtime_error(what + ": main solution " + p.main + " " + r.describe() + ": " + first_line(r.err));
    }
    // The answer takes its final name only after a successful run, so a failed one never leaves a
    // partial file under that name, and an older answer stays as it was.
    fs::rename(ans + ".tmp", ans);
}

int cmd_generate(const options& o) {
    int status = 0;
    for (const auto& task : selected_tasks(o)) {
        try {
            const package p = load_package(package_dir(o.root, task), task);
            const run_settings s = settings_for(p, o.bin, o.out + "/work");
            int made = 0, kept = 0;
            for (const auto& t : p.tests) {
                const std::string in = p.input(t), ans = p.answer(t);
                fs::create_directories(fs::path(in).parent_path());
                // Stays false for a committed input, whose answer is therefore written only when
                // absent.
                bool changed = false;
                if (t.generate.empty()) {
                    if (!fs::exists(in)) throw std::runtime_error(t.name + ": no generate command and no committed " + in);
                } else {
                    // Both outputs sit beside the target, so the later rename stays within one
                    // folder.
                    const std::string a = in + ".new", b = in + ".again";
                    run_generator(o, t, a, s);
                    run_generator(o, t, b, s);
                    const std::string text = read_file(a);
                    const bool same = text == read_file(b);
                    fs::remove(b);
                    if (!same) {
                        fs::remove(a);
                        throw std::runtime_error(t.name + ": generator is not deterministic (two runs of `" + t.generate[0] +
                                                 " ...` differ)");
                    }
                    // An identical input is left untouched and its existing answer is kept, which
                    // saves a run of the main solution. The existence test comes first so that a
                    // missing file is not read.
                    changed = !fs::exists(in) || read_file(in) != text;
                    if (changed) fs::rename(a, in);
                    else fs::remove(a);
                }
                // Unchanged and committed inputs are validated too, so a changed validator is
                // applied to every test.
                validate_input(p, o.bin, in, s, t.name);
                if (changed || !fs::exists(ans)) {
                    write_answer(p, o.bin, in, ans, s, t.name);
                    ++made;
                } else {
                    ++kept;
                }
                if (o.progress) std::fprintf(stderr, "\r\033[K%s: %s", task.c_str(), t.name.c_str());
            }
            if (o.progress) std::fprintf(stderr, "\r\033[K");
            std::cout << task << ": " << p.tests.size() << " tests valid, " << made << " answers written, " << kept
                      << " unchanged\n";
        } catch (const std::exception& e) {
            // Wipes the progress line so the error message starts on a clean one.
            if (o.progress) std::fprintf(stderr, "\r\033[K");
            std::cerr << "suite generate: " << task << ": " << e.what() << "\n";
            status = 1;
        }
    }
    std::error_code ec;
    fs::remove_all(o.out + "/work", ec);
    return status;
}

}  // namespace suite
