// File and signal isolation of one run with Landlock: the run may read the system's folders,
// its own program and the files it is given, write only its own folders, and signal or reach
// through abstract sockets nothing outside itself. Where the kernel has no Landlock, runs are
// not isolated and isolation_level() says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct confinement {
    std::string program;             // may be executed and read
    std::vector<std::string> read;   // files or folders it may read
    std::vector<std::string> write;  // folders it may read and write; the first is its working folder
};

int landlock_abi();                 // the kernel's Landlock ABI, 0 when it has none
std::string isolation_level();      // one line for a run's header

// Built in the parent; applied in the child between fork and exec with system calls only.
struct prepared_confinement {
    int abi = 0;
    std::uint64_t handled = 0, scoped = 0;
    std::vector<std::string> paths;
    std::vector<std::uint64_t> rights;  // one per path
    std::string cwd;
};
prepared_confinement prepare_confinement(const confinement& c);
// 0 on success (also where the kernel has no Landlock), else an errno value.
int apply_confinement(const prepared_confinement& p);

}  // namespace support
