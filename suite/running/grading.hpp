// A legacy package's custom grader, run in the sandbox like its output validator: the items'
// results on standard input ("AC 5" a line), one result on standard output.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "suite/running/judging.hpp"
#include "support/verdict.hpp"

namespace suite {

// One graded item of a legacy folder: its verdict and score.
using graded = std::pair<support::verdict, double>;
// A custom grader: throws std::runtime_error (a judge error) when it fails.
using grader_fn = std::function<graded(const std::vector<graded>&, const std::vector<std::string>& flags)>;

// The grader of `p` as a function for score_folders; empty when the package has none.
grader_fn legacy_grader(const package& p, const run_settings& s);

}  // namespace suite
