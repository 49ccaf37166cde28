// The one process layer: a limited run in its own process group (CPU, wall-clock, address-space,
// resident-memory and output caps, an optional no-new-process filter, optional file isolation)
// with the kernel's accounting; the interactive pair in support/interactive.hpp builds on it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/cgroup.hpp"
#include "support/isolation.hpp"

namespace support {

struct run_limits {
    std::optional<double> cpu_limit_s;          // killed once user + sys time passes it
    double wall_limit_s = 60;                   // killed once running this long while idle
    std::optional<std::uint64_t> address_space_cap_bytes;  // RLIMIT_AS (ASan builds: none)
    std::uint64_t address_space_extra_bytes = 0;  // added to the address-space cap only
    std::optional<std::uint64_t> memory_limit_bytes;  // killed once its resident memory passes it (polled)
    std::optional<std::uint64_t> output_limit_bytes;  // standard output, counted by the reader
    bool output_limit_stops = true;             // else output past output_limit_bytes is dropped, the run goes on
    std::optional<std::uint64_t> stack_bytes;   // soft and hard RLIMIT_STACK
    std::optional<std::uint64_t> file_bytes;    // RLIMIT_FSIZE: no file it writes grows past it
    bool no_new_processes = true;               // refuse fork, vfork and clone of a process
    std::uint64_t max_tasks = 512;              // a confined run's processes and threads at once
    std::optional<int> cpu;                     // pinned to this CPU (and its threads with it)
    // Isolation, where the kernel has it (see isolation.hpp); a confined run also gets a fixed
    // environment, no named Unix sockets, and with memory_limit_bytes a memory cgroup of that limit.
    std::optional<confinement> confine;
    std::vector<std::string> environment;       // NAME=VALUE added to a confined run's fixed environment
    bool sanitizer_defaults = true;             // sanitizer builds: no leak check, no symbols (see prepare)
};

struct process_outcome {
    int exit_code = -1;  // when it exited
    int signal = 0;      // when a signal ended it (also ours)
    bool cpu_killed = false, wall_killed = false, output_exceeded = false, memory_killed = false, killed_by_us = false;
    double cpu_seconds = 0, wall_seconds = 0;
    long max_rss_kib = 0;
    bool timed_out = false;  // killed at the CPU or the wall-clock cap
    std::string out;  // standard output, when the caller asked for it as text (run())
    std::string err;  // the first 64 KiB of standard error

    bool exited(int code) const { return signal == 0 && exit_code == code; }
    bool failed() const { return !exited(0); }
    std::string describe() const;  // "exit 3", "signal 11 (Segmentation fault)", "killed at the CPU cap"
};

// One started process. The caller feeds and drains its pipes; tick() enforces the limits,
// finish() collects the status and the kernel's accounting.
class watched {
public:
    // Starts `path args...` with the given descriptors as 0, 1, 2 (the caller keeps and closes
    // them). Throws std::runtime_error when it cannot start.
    watched(const std::string& path, const std::vector<std::string>& args, int in, int out, int err, const run_limits& lim);
    watched(const watched&) = delete;
    watched& operator=(const watched&) = delete;
    ~watched();  // kills the group if still running

    pid_t pid() const { return pid_; }
    int exit_fd() const { return pidfd_; }  // readable once the process ended; -1 if unsupported
    bool has_exited();                      // without blocking
    void tick();                            // checks the caps; kills when over
    void kill_group(bool output_exceeded = false);
    const process_outcome& finish();        // once it has exited or was killed: ends the group, reaps
    double elapsed() const;
    process_outcome& outcome() { return out_; }
    // How long a caller's poll may sleep: a traced process waits at its exit for has_exited().
    int poll_ms() const { return traced_ ? 2 : 10; }

private:
    pid_t pid_ = -1;
    pid_t starter_ = -1;  // a run in a PID namespace of its own: the process that started it and its init
    int pidfd_ = -1;
    run_limits lim_;
    std::chrono::steady_clock::time_point start_;
    bool reaped_ = false;
    process_outcome out_;
    long parent_rss_kib_ = 0, peak_kib_ = 0;
    double next_check_ = 0;
    bool traced_ = false, exit_peak_seen_ = false;
    std::unique_ptr<memory_cgroup> cgroup_;
    std::shared_ptr<const run_user> user_;  // its user id, held until it has ended
    void resume();
    void reap(int& status, rusage* ru);
    void reap_starter();
    double cpu_now() const;
    std::uint64_t resident_now();
};

// True when the program is built with AddressSanitizer (it cannot run under RLIMIT_AS).
bool asan_binary(const std::string& path);

// Standard input from a file, standard output to a file; standard error is kept in the
// outcome. Never leaves a process behind.
process_outcome run_limited(const std::string& path, const std::vector<std::string>& args, const std::string& stdin_path,
                            const std::string& stdout_path, const run_limits& lim);

// The same with standard input and output as text, for tests, benchmarks and tooling.
struct run_options {
    std::vector<std::string> args;             // arguments after the program path
    double wall_limit = 60.0;                  // seconds; the process group is killed after it
    std::optional<unsigned long> stack_limit;  // bytes, soft and hard RLIMIT_STACK
    std::optional<unsigned long> memory_limit; // bytes, RLIMIT_AS (not for sanitizer builds)
    bool keep_output = true;                   // false: standard output is drained and dropped
};

process_outcome run(const std::string& path, const std::string& input, const run_options& opt = {});

// Whether a child process can do `attempt` (system calls only: the caller may be multi-threaded),
// for probes of what the kernel, its settings or a container allow whatever the caller's rights.
bool child_can(const std::function<bool()>& attempt);
// Whether a child can unshare a PID namespace (with `unshare_flags` besides) and start its init.
bool pid_namespaces_work(int unshare_flags);

// The program `name` as found on PATH (a name with a slash is taken as it is), or nullopt.
std::optional<std::string> find_on_path(const std::string& name);

}  // namespace support
