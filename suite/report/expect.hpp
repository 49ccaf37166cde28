// The expectation check: each solution's verdicts against its permitted and required sets.
// Linear in the number of runs.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "suite/report/score.hpp"
#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"
#include "support/verdict.hpp"

namespace suite {

struct expectation_result {
    std::string solution;
    bool met = true;                    // false when it failed or is undecided
    std::vector<std::string> problems;  // "secret/07: TLE not permitted (permitted: AC WA)"
    // Why a run stopped at its first failure cannot tell yet (a required verdict not seen);
    // empty when decided. Undecided is not a failure.
    std::string undecided;

    bool failed() const { return !met && undecided.empty(); }
};

// `runs` may hold runs of other tasks; `deliverables` (may be empty) are the task's built
// programs, each of which must have an entry. `stopped`: solution -> the test where its run
// stopped at its first failure while later tests were left unrun; their required sets are
// checked only on what ran. `scores` (a scoring problem's, by solution) are checked against the
// score rules, their judge errors are problems, and a legacy final verdict is the grader's.
std::vector<expectation_result> check_expectations(const package& p, const std::vector<run_record>& runs,
                                                   const std::vector<std::string>& deliverables,
                                                   const std::map<std::string, std::string>& stopped = {},
                                                   const std::map<std::string, submission_score>* scores = nullptr);

std::string verdict_list(const std::set<support::verdict>& s);  // "AC WA"
std::string score_range_text(double lo, double hi);            // "30", "20 to 40"

// The expectation as a reader states it, after the role when there is one:
// "too slow → TLE required", "wrong answer on some inputs → WA required, TLE permitted", "AC";
// rules on some tests follow it ("any of AC TLE; secret/*-big: AC TLE permitted, TLE required").
std::string expectation_text(const expectation& e);

// Tests that accept a deliverable they list as a target: not an expectation failure (another
// test may reject it), but a sign that the test no longer does its job.
std::vector<std::string> missed_targets(const package& p, const std::vector<run_record>& runs);

}  // namespace suite
