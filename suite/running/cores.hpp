// The cores a local `suite run` may pin its runs to: the suite's own CPU affinity, one run per core
// at a time, so that a run measured again near the limit has a core that no other run shares.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace suite {

// The CPUs this process may run on, in increasing order (at least one).
std::vector<int> allowed_cpus();

// Free cores, handed out one per run; not thread-safe (its user holds a lock).
class core_slots {
public:
    explicit core_slots(std::vector<int> cpus) : free_(std::move(cpus)) {}
    bool any() const { return !free_.empty(); }
    std::size_t count() const { return free_.size(); }
    int take() {
        const int c = free_.back();
        free_.pop_back();
        return c;
    }
    void give(std::optional<int> c) {
        if (c) free_.push_back(*c);
    }

private:
    std::vector<int> free_;
};

}  // namespace suite
