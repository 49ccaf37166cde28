// The input validator and the main solution on one test (see validate_and_answer.hpp).
#include "suite/generation/validate_and_answer.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "suite/running/launch.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"
#include "support/threads.hpp"

namespace suite {

namespace fs = std::filesystem;

void validate_input(const package& p, const std::string& bin, const std::string& in, const run_settings& s,
                    const std::string& what, std::string* bounds_record, const std::vector<std::string>& args) {
    if (p.validator.empty()) {
        // A package of the format may have none the suite can run: checking its tests needs one.
        for (const auto& k : p.skipped)
            if (k.source.rfind("input_validators/", 0) == 0 || k.source.rfind("input_format_validators/", 0) == 0)
                throw std::runtime_error(what + ": cannot be validated: " + k.source + " is skipped (" + k.reason + ")");
        if (!p.programs.empty()) throw std::runtime_error(what + ": cannot be validated: the package has no input validator");
        return;
    }
    const scratch_guard scratch{make_scratch(s.work, "validator")};
    const std::string own = scratch.dir + "/own";
    support::run_limits lim = confined(s.tool_limits(), bin + "/" + p.validator, own);
    const launch command = prepare_launch(p, bin, p.validator, scratch.dir, "../", lim);
    // The bounds record: a file in its own folder, named by a variable (an argument would reach
    // the exported validator from judges that do not pass it); on disk, so that it can be read.
    lim.confine->private_scratch_bytes = 0;
    if (bounds_record) lim.environment.push_back("VALIDATOR_BOUNDS=bounds");
    std::vector<std::string> all = command.args;
    all.insert(all.end(), args.begin(), args.end());
    const support::process_outcome v = support::run_limited(command.program, all, in, scratch.dir + "/out", lim);
    if (bounds_record) *bounds_record = support::read_file(own + "/bounds");
    if (!v.exited(42))
        throw std::runtime_error(what + ": invalid (" + p.validator + " " + v.describe() + "): " + first_line(v.err));
}

std::vector<std::string> invalid_inputs(const package& p, const std::string& bin, const run_settings& s, int jobs) {
    if (p.validator.empty()) return {};
    std::vector<std::string> why(p.tests.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < p.tests.size();) {
            const test_case& t = p.tests[i];
            try {
                validate_input(p, bin, p.input(t), s, t.name, nullptr, t.input_args);
            } catch (const std::exception& e) {
                why[i] = e.what();
            }
        }
    };
    support::on_threads(jobs, work);
    std::erase(why, std::string());
    return why;
}

void write_answer(const package& p, const std::string& bin, const std::string& in, const std::string& ans,
                  const run_settings& s, const std::string& what) {
    if (p.interactive) {
        support::write_file(ans, "");  // the judge holds the answer; the file only has to exist
        return;
    }
    const scratch_guard scratch{make_scratch(s.work, "main")};
    support::run_limits lim = confined(s.solution_limits(), bin + "/" + p.main, scratch.dir + "/own");
    const launch command = prepare_launch(p, bin, p.main, scratch.dir, "../", lim);
    lim.cpu_limit_s = std::max(60.0, *lim.cpu_limit_s);
    lim.wall_limit_s = 2 * *lim.cpu_limit_s;
    const support::process_outcome r = support::run_limited(command.program, command.args, in, ans + ".tmp", lim);
    if (!r.exited(0)) {
        fs::remove(ans + ".tmp");
        throw std::runtime_error(what + ": main solution " + p.main + " " + r.describe() + ": " + first_line(r.err));
    }
    fs::rename(ans + ".tmp", ans);
}

}  // namespace suite
