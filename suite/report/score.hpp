// The scores of one submission on a scoring problem, from its runs: each case's score, each
// group's (2025-09: pass-fail, sum or min over its cases, after the groups it requires; legacy:
// the default or a custom grader over each folder's items), and the submission's. Pure: no run
// is made here (a legacy custom grader is a function the caller gives). Linear in the runs.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/running/grading.hpp"  // graded, grader_fn
#include "suite/running/judging.hpp"
#include "support/verdict.hpp"

namespace suite {

struct group_score {
    std::string name;                 // "secret", "secret/group1"; legacy: "sample", "secret/g"
    double score = 0;
    std::optional<double> max_score;  // unset: unbounded (legacy: the range's high end when finite)
    support::verdict v = support::verdict::AC;  // AC when every case it graded passed
    std::string failing;              // the first case (or required group) that failed; empty when none
    bool skipped = false;             // a group it requires failed: not run, score 0
};

struct submission_score {
    double score = 0;
    std::optional<double> max_score;
    support::verdict v = support::verdict::AC;  // 2025-09: AC when every case passed; legacy: the root grader's
    std::vector<group_score> groups;            // in name order, secret (2025-09) first
    std::vector<std::string> errors;            // judge errors of the scoring itself
    std::vector<std::string> missing;           // cases without a run: the scores are lower bounds of nothing
    const group_score* find(const std::string& group) const;
};

// A case's run by test name; absent: not run.
using case_runs = std::map<std::string, const run_record*>;

submission_score score_groups(const package& p, const case_runs& runs);

// The legacy default grader over `items` with `flags` (grader_flags; the last of conflicting
// modes wins). Unknown flags are ignored here; the package reader refuses them where the
// default grader grades.
graded default_grader(const std::vector<graded>& items, const std::vector<std::string>& flags);

submission_score score_folders(const package& p, const case_runs& runs, const grader_fn& custom = {});

// Either, as the package's version grades.
submission_score score_submission(const package& p, const case_runs& runs, const grader_fn& custom = {});

// The scores of every solution of `p` that has runs in `runs` (runs of other tasks ignored).
std::map<std::string, submission_score> score_solutions(const package& p, const std::vector<run_record>& runs,
                                                        const grader_fn& custom = {});

}  // namespace suite
