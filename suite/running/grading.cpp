// The custom grader's run: a scratch folder of its own, its input written there and given to
// it, its output read back bounded and parsed as one result; anything else is a judge error.
#include "suite/running/grading.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/running/launch.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace suite {

namespace fs = std::filesystem;

using support::verdict;

// Wraps a package's grader program as a callable that turns item results into one verdict and
// score. Each call writes the items to a file in a new scratch folder, runs the program confined
// with that file as input, and parses what it printed. The returned function holds the package by
// reference, so the package must outlive it, but has its own copy of the settings. Without a
// grader the returned function is empty and must not be called.
grader_fn legacy_grader(const package& p, const run_settings& s) {
    if (p.scoring.grader.empty()) return {};
    return [&p, s](const std::vector<graded>& items, const std::vector<std::string>& flags) {
        const std::string scratch = fs::absolute(make_scratch(s.work, "grader")).string();
        const scratch_guard remove{scratch};
        std::string input;
        // The grader never sees MLE: such an item is passed as RTE with its score unchanged.
        for (const auto& [v, score] : items)
            input += std::string(name(v == verdict::MLE ? verdict::RTE : v)) + " " + support::number_text(score) + "\n";
        support::write_file(scratch + "/results", input);
        support::run_limits l = s.tool_limits();
        l.confine = support::confinement{};
        l.confine->read = {scratch + "/results"};
        l.confine->write = {scratch + "/own"};
        fs::create_directories(scratch + "/own");
        l.confine->cwd = scratch;
        l.output_limit_bytes = 4096;
        const launch cmd = prepare_launch(p, s.bin, p.scoring.grader, scratch, "", l);
        std::vector<std::string> args = cmd.args;
        // The package's own launch arguments come first, then the caller's flags.
        args.insert(args.end(), flags.begin(), flags.end());
        const support::process_outcome o = support::run_limited(cmd.program, args, scratch + "/results", scratch + "/out", l);
        if (!o.exited(0)) throw std::runtime_error("ended with " + o.describe());
        const auto words = split_words(support::cut_text(support::read_file(scratch + "/out"), 4096));
        const auto v = words.size() == 2 ? support::parse_verdict(words[0]) : std::nullopt;
        double score = 0;
        bool number = false;
        if (words.size() == 2) {
            const char* end = words[1].data() + words[1].size();
            const auto [ptr, ec] = std::from_chars(words[1].data(), end, score);
            // The whole word must be a number: "5x" stops before end and is refused. from_chars
            // also accepts "inf" and "nan", which isfinite rejects.
            number = ec == std::errc() && ptr == end && std::isfinite(score);
        }
        if (!v || !number) throw std::runtime_error("wrote no result (a verdict and a score)");
        return graded{*v, score};
    };
}

}  // namespace suite
