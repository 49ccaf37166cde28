// Scratch folders named <stem>-<pid>-<n> (so that a sweep knows whose they are), and the
// confinement of one program to a folder of its own.
#include "suite/building/scratch.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace suite {

namespace fs = std::filesystem;

// Works on its own copy of the limits and replaces any confinement already in it; the other limits
// pass through unchanged.
support::run_limits confined(support::run_limits l, const std::string& program, const std::string& own) {
    fs::create_directories(own);
    l.confine = support::confinement{};
    l.confine->program = fs::absolute(program).string();
    l.confine->write = {fs::absolute(own).string()};
    // The smaller limit wins: 256 MiB of memory with a 10 MiB file limit gives 10 MiB. An absent
    // file limit counts as the largest integer, so it never lowers the result.
    l.confine->private_scratch_bytes = std::min(l.memory_limit_bytes.value_or(tool_file_bytes), l.file_bytes.value_or(~std::uint64_t{0}));
    return l;
}

scratch_guard::~scratch_guard() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir, ec);
}

void remove_dead_leftovers(const std::string& parent, const std::string& marker) {
    std::error_code ec;
    // With the error code, a missing parent gives an empty loop.
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        // "<stem>-<pid>-<n>": the pid is the second number from the end.
        const std::string name = e.path().filename().string();
        if (name.find(marker) == std::string::npos) continue;
        const auto last = name.rfind('-');
        // In "generate-412-0" the dashes are at 12 and 8, and atol reads 412 from position 9.
        const auto before = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('-', last - 1);
        if (before == std::string::npos) continue;
        const long pid = std::atol(name.c_str() + before + 1);
        // Signal 0 only probes. EPERM means the process lives under another user, so only ESRCH
        // permits removal; zero or negative pids would address process groups.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
}

void make_enterable(const std::string& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

std::string make_scratch(const std::string& parent, const std::string& stem) {
    static std::atomic<unsigned long> counter{0};
    fs::create_directories(parent);
    const std::string dir = parent + "/" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // Pids are reused, so an ended process may have left this very name.
    fs::remove_all(dir);
    make_enterable(dir);
    return dir;
}

}  // namespace suite
