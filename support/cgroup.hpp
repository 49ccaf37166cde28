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

class memory_cgroup {
public:
    // Throws std::runtime_error when it cannot be made.
    explicit memory_cgroup(std::uint64_t limit_bytes);
    memory_cgroup(const memory_cgroup&) = delete;
    memory_cgroup& operator=(const memory_cgroup&) = delete;
    ~memory_cgroup();  // removes it (its processes must have ended)

    bool add(pid_t pid) const;        // moves the process in
    std::uint64_t peak_bytes() const;  // 0 where the kernel keeps no peak
    bool oom_killed() const;          // the kernel killed a process of it at the limit

private:
    std::string dir_;
};

}  // namespace support
