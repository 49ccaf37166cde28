// Shard choice: a run's shard from a hash of its names. (`suite merge` joins the shards' reports:
// report/merge.cpp.)
#include "suite/running/shard.hpp"

#include <string>
#include <utility>
#include <vector>

#include "support/sha256.hpp"

namespace suite {

// The result depends only on the three names and `n`, so separate machines agree on the split
// without exchanging anything. It is zero-based, 0 to n-1, and `n` must be positive because it is
// the divisor.
int shard_of(const std::string& task, const std::string& solution, const std::string& test, int n) {
    // The NUL bytes keep the names apart: without them "ab" + "c" and "a" + "bc" would hash alike.
    const std::string h = support::sha256(task + '\0' + solution + '\0' + test);
    // Twelve hex digits are 48 bits, which fit an unsigned long long, so stoull cannot overflow.
    return static_cast<int>(std::stoull(h.substr(0, 12), nullptr, 16) % static_cast<unsigned long long>(n));
}

// `k` counts from 1 while shard_of counts from 0: with n = 4, a hash prefix worth 10 gives 10 % 4
// = 2, so the job belongs to shard 3/4. Kept jobs stay in their original order. `j.task` must be a
// valid index into `packages`.
std::vector<job> keep_shard(std::vector<job> jobs, const std::vector<package>& packages, int k, int n) {
    std::vector<job> kept;
    for (auto& j : jobs)
        if (shard_of(packages[j.task].task, j.solution, j.test->name, n) == k - 1) kept.push_back(std::move(j));
    return kept;
}

}  // namespace suite
