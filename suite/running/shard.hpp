// Sharding without a scheduler: `suite run --shard K/N` keeps a deterministic N-th of the
// matrix's runs (by a hash of task, solution and test, so a shard keeps its runs when others are
// added), and `suite merge` joins the N shards' reports into one.
#pragma once

#include <string>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/running/run_job.hpp"

namespace suite {

// The jobs of shard `k` (1-based) of `n`, in their order. O(jobs).
std::vector<job> keep_shard(std::vector<job> jobs, const std::vector<package>& packages, int k, int n);

// The shard (0-based) a run belongs to.
int shard_of(const std::string& task, const std::string& solution, const std::string& test, int n);

}  // namespace suite
