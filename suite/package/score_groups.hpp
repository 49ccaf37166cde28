// How a scoring package's scores are configured: the 2025-09 groups of `secret` with their
// maximum scores, aggregations and dependencies (test_group.yaml), and the legacy folders with
// their graders' settings (testdata.yaml). Read after the tests; refuses what the format forbids.
#pragma once

#include <string>

#include "suite/package/package.hpp"
#include "suite/package/yaml.hpp"

namespace suite {

// 2025-09: p.scoring.groups for a scoring problem; for a pass-fail one, a refusal of scoring keys.
void read_score_groups(package& p);

// Legacy: p.scoring.folders (data/ and every folder under sample and secret) and the objective
// from problem.yaml's `grading`. `problem` is problem.yaml's tree.
void read_legacy_grading(package& p, const yaml::node& problem);

}  // namespace suite
