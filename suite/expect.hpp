// The expectation check: each solution's verdicts against its permitted and required sets.
// Linear in the number of runs.
#pragma once

#include <string>
#include <vector>

#include "suite/judging.hpp"
#include "suite/package.hpp"

namespace suite {

struct expectation_result {
    std::string solution;
    bool met = true;
    std::vector<std::string> problems;  // "secret/07: TLE not permitted (permitted: AC WA)"
};

// `runs` may hold runs of other tasks; `deliverables` (may be empty) are the task's built
// programs, each of which must have an entry.
std::vector<expectation_result> check_expectations(const package& p, const std::vector<run_record>& runs,
                                                   const std::vector<std::string>& deliverables);

std::string verdict_list(const std::set<verdict>& s);  // "AC WA"

// The expectation as a reader states it, after the role when there is one:
// "too slow → TLE required", "wrong answer on some inputs → WA required, TLE permitted", "AC".
std::string expectation_text(const expectation& e);

// Tests that accept a deliverable they list as a target: not an expectation failure (another
// test may reject it), but a sign that the test no longer does its job.
std::vector<std::string> missed_targets(const package& p, const std::vector<run_record>& runs);

}  // namespace suite
