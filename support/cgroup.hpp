// A memory cgroup per run, below the caller's own (cgroup v2, or the v1 memory controller): it
// counts every page the run holds, shared memory, memfd and tmpfs files included, stops it at its
// limit, and keeps its peak. A few small file writes per run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace support {

bool memory_cgroups_available();  // probed once: a child cgroup can be made and given a limit
std::string memory_cgroup_kind();  // "v1" or "v2"
bool pids_cgroups_available();     // a pids controller beside it (v2: the same folder; v1: its own)

class memory_cgroup {
public:
    // Throws std::runtime_error when it cannot be made. With `max_tasks`, a pids cgroup too where
    // the kernel has one: no more than that many processes and threads at once.
    explicit memory_cgroup(std::uint64_t limit_bytes, std::uint64_t max_tasks = 0);
    memory_cgroup(const memory_cgroup&) = delete;
    memory_cgroup& operator=(const memory_cgroup&) = delete;
    ~memory_cgroup();  // ends every process still in it, then removes it

    bool add(pid_t pid) const;        // moves the process in
    void end_all() const;             // kills every process in it, sessions and double forks included
    std::uint64_t peak_bytes() const;  // 0 where the kernel keeps no peak
    bool oom_killed() const;          // the kernel killed a process of it at the limit

private:
    std::string dir_, pids_dir_;  // pids_dir_: v1's pids cgroup, empty on v2 or without one
};

// Ends what a suite that is gone left in its cgroups (it was killed before it could): their
// processes are killed and the folders removed. Called once per process, before its first run.
void end_cgroups_of_dead_suites();

}  // namespace support
