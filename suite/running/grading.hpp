// A legacy package's custom grader, run in the sandbox like its output validator: the items'
// results on standard input ("AC 5" a line), one result on standard output.
#pragma once

#include "suite/report/score.hpp"
#include "suite/running/judging.hpp"

namespace suite {

// The grader of `p` as a function for score_folders; empty when the package has none.
grader_fn legacy_grader(const package& p, const run_settings& s);

}  // namespace suite
