// The time limit of a package in the open format that gives none, as the format derives it: the
// submissions that bound it from below run on every test under a generous cap, and the
// time-limit rule takes their slowest CPU time. One run per such submission and test, in
// parallel, then the runs that may be the slowest once more, each on a core of its own.
#pragma once

#include <string>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/report/timelimit.hpp"
#include "suite/running/judging.hpp"

namespace suite {

// The cap of a run that measures for the derivation, in CPU seconds.
inline constexpr double derivation_cap = 60;

// `base` gives the bin and scratch folders and every limit but time. Throws std::runtime_error
// when no submission bounds the limit from below, or when a run cannot be made or is interrupted.
// `made`, when given, receives every run (those measured again alone and near the derived limit
// marked near_limit), so that the matrix can take them instead of making them again.
time_limit_result derive_time_limit(const package& p, const run_settings& base, int jobs,
                                    std::vector<run_record>* made = nullptr);

// "time limit 1 s: the smallest multiple of 1 s at least 5 x 0.172 s, the slowest lower-bound
// run (spin on secret/2)".
std::string derived_limit_text(const package& p, const time_limit_result& r);

}  // namespace suite
