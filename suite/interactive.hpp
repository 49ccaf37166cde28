// Runs an interactive solution against its judge: each one's standard output is relayed to the
// other's standard input by this process, which also counts the solution's output and notes
// which side ended first.
#pragma once

#include <string>
#include <vector>

#include "suite/sandbox.hpp"

namespace suite {

struct interactive_outcome {
    process_outcome solution, judge;
    bool judge_first = false;  // the judge ended while the solution still ran
    std::string solution_output;  // what the solution wrote, when asked to keep it
};

// The judge gets `judge_args` (input, answer, feedback folder, extra arguments). Once the judge
// has ended with `stop_code` first, the solution is killed; once either side has ended, the
// other's input is closed after the pending messages, so neither can wait forever.
interactive_outcome run_interactive(const std::string& solution, const sandbox_limits& solution_limits,
                                    const std::string& judge, const std::vector<std::string>& judge_args,
                                    const sandbox_limits& judge_limits, int stop_code = 43, bool keep_output = false);

}  // namespace suite
