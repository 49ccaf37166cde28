// The only fork + exec of the project: limits, filter and isolation are set in the child before
// exec; the parent polls CPU time and memory from /proc (at most every 5 ms) and reaps with wait4
// for the kernel's accounting. Pipes are multiplexed by poll, so no size of input or output
// deadlocks.
#include "support/files.hpp"
#include "support/process.hpp"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

extern char** environ;

namespace support {

std::string process_outcome::describe() const {
    if (cpu_killed) return "killed at the CPU cap";
    if (wall_killed) return "killed at the wall-clock cap";
    if (output_exceeded && killed_by_us) return "killed at the output limit";
    if (memory_killed) return "killed at the memory limit";
    if (killed_by_us) return "killed";
    if (signal) return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "exit " + std::to_string(exit_code);
}

bool asan_binary(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, bool> known;
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(path);
    if (it != known.end()) return it->second;
    return known[path] = read_file(path).find("__asan_init") != std::string::npos;
}

namespace {

// Resident bytes of /proc/<who>, 0 once it is gone.
std::uint64_t resident_of(const std::string& who) {
    std::istringstream in(read_file("/proc/" + who + "/statm"));
    std::uint64_t size = 0, resident = 0;
    in >> size >> resident;
    static const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return resident * page;
}

#if defined(__x86_64__)
constexpr std::uint32_t audit_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t audit_arch = AUDIT_ARCH_AARCH64;
#else
#error "the process filter knows x86-64 and AArch64 only"
#endif

// A confined run's share of the kernel: what no solution or tool needs and what would let it reach
// beyond its run is refused (docs/packages.md lists why each is there). `f` holds the call's
// number in its accumulator before and after.
void kernel_surface(std::vector<sock_filter>& f) {
    auto stmt = [&](std::uint16_t code, std::uint32_t k) { f.push_back(BPF_STMT(code, k)); };
    auto load_nr = [&] { stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); };
    auto refuse = [&](long nr, int err) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 1));
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(err));
    };
    // Refused when argument `arg` is not 0, the caller itself: another process's limits,
    // priority, CPUs or scheduling (one run slowing or starving another, or the suite).
    // With `err` 0 the call does nothing and reports success.
    auto refuse_unless_self = [&](long nr, unsigned arg, int err = EPERM) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 4));
        stmt(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, args[0]) + 8 * arg));
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(err));
        load_nr();
    };
    // New namespaces: a user namespace of its own holds capabilities there (network
    // administration, mounts) and opens the kernel's wider surface to an unprivileged run.
    constexpr std::uint32_t namespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER |
                                         CLONE_NEWPID | CLONE_NEWNET | 0x80u /* CLONE_NEWTIME */;
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 4));
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, namespaces, 0, 1));
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM);
    load_nr();
#ifdef __NR_clone3
    refuse(__NR_clone3, ENOSYS);  // its flags are in memory: the C library falls back to clone
#endif
    for (long nr : {__NR_unshare, __NR_setns}) refuse(nr, EPERM);
    // io_uring does on its own what the filter refuses (sockets, files) and has no use here:
    // absent, as on a kernel built without it, so that libraries fall back.
    for (long nr : {__NR_io_uring_setup, __NR_io_uring_enter, __NR_io_uring_register}) refuse(nr, ENOSYS);
    // Keyrings outlive a run (its user's) and carry data to a later run or suite.
    for (long nr : {__NR_keyctl, __NR_add_key, __NR_request_key}) refuse(nr, EPERM);
    // The kernel's programmable and tracing interfaces, and page faults served by the program.
    for (long nr : {__NR_bpf, __NR_perf_event_open, __NR_userfaultfd}) refuse(nr, EPERM);
    // Mounts, even in namespaces it might get.
    for (long nr : {__NR_mount, __NR_umount2, __NR_pivot_root, __NR_chroot, __NR_open_tree, __NR_move_mount,
                    __NR_fsopen, __NR_fsconfig, __NR_fsmount, __NR_fspick, __NR_mount_setattr})
        refuse(nr, EPERM);
    // Other processes' memory, descriptors and state.
    for (long nr : {__NR_ptrace, __NR_process_vm_readv, __NR_process_vm_writev, __NR_kcmp, __NR_pidfd_getfd})
        refuse(nr, EPERM);
    refuse_unless_self(__NR_prlimit64, 0);
    refuse_unless_self(__NR_setpriority, 1);
    refuse_unless_self(__NR_ioprio_set, 1);
    refuse_unless_self(__NR_sched_setaffinity, 0);
    // Runtimes set their own threads' policy by thread id (mono's SCHED_OTHER), which the filter
    // cannot tell from another process's: such a call is ignored, not refused.
    for (long nr : {__NR_sched_setscheduler, __NR_sched_setparam, __NR_sched_setattr}) refuse_unless_self(nr, 0, 0);
}

// With `processes`, refuses new processes but allows threads (clone with CLONE_THREAD) and
// execve; clone3 passes its flags in memory the filter cannot read, so it reports ENOSYS and the
// C library falls back to clone. With `unix_sockets`, refuses Unix sockets: a named one is a way
// out of any network namespace.
std::vector<sock_filter> process_filter(bool processes, bool unix_sockets, bool uncounted_memory) {
    std::vector<sock_filter> f;
    auto stmt = [&](std::uint16_t code, std::uint32_t k) { f.push_back(BPF_STMT(code, k)); };
    auto refuse_if = [&](std::uint32_t nr, int err) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(err));
    };
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, audit_arch, 1, 0));
    stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));  // the x32 call table
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM);
#endif
    if (unix_sockets) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 4));
        stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));  // the domain
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1));
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES);
        stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
        kernel_surface(f);
    }
    if (uncounted_memory) {
        // Without a memory cgroup, memory that is no process's resident size goes uncounted: a
        // memfd or a System V segment written and left unmapped. Absent, as on a small kernel.
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 0, 1));
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS);
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_shmget, 0, 1));
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS);
    }
    if (processes) {
#ifdef __NR_fork
        refuse_if(__NR_fork, EPERM);
#endif
#ifdef __NR_vfork
        refuse_if(__NR_vfork, EPERM);
#endif
#ifdef __NR_clone3
        refuse_if(__NR_clone3, ENOSYS);
#endif
        // A pair of Unix sockets: a run of one process has no peer to use one with (the suite relays
        // through pipes of its own). Builds and tools keep it: the Java compiler makes one.
        refuse_if(__NR_socketpair, EACCES);
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3));
        stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));  // low half of the flags
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0));
        stmt(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM);
    }
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return f;
}

// Tells the parent which step failed before exec, and why: one step letter, the errno and, for
// isolation, what it was doing.
constexpr std::size_t failure_bytes = 64;
[[noreturn]] void fail(int started, char step, const char* what = "") {
    const int e = errno;
    char msg[failure_bytes] = {};
    msg[0] = step;
    std::memcpy(msg + 1, &e, sizeof e);
    for (std::size_t i = 0; what[i] && 1 + sizeof e + i < sizeof msg - 1; ++i) msg[1 + sizeof e + i] = what[i];
    [[maybe_unused]] auto r = write(started, msg, sizeof msg);
    _exit(127);
}

// The tasks (threads included) of the caller's user when first asked: RLIMIT_NPROC counts them all.
std::uint64_t callers_tasks() {
    static const std::uint64_t n = [] {
        std::uint64_t count = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            struct stat st {};
            const std::string name = e.path().filename().string();
            if (name.empty() || name[0] < '1' || name[0] > '9' || stat(e.path().c_str(), &st) != 0 || st.st_uid != getuid())
                continue;
            const std::string status = read_file(e.path().string() + "/status");
            const auto at = status.find("Threads:");
            count += at == std::string::npos ? 1 : std::strtoull(status.c_str() + at + 8, nullptr, 10);
        }
        return count;
    }();
    return n;
}

struct prepared {
    std::vector<std::string> strings;
    std::vector<char*> argv, envp;
    std::vector<sock_filter> filter;
    std::optional<rlim_t> cpu, as, stack, fsize, nproc;
    std::optional<cpu_set_t> pinned;  // the one CPU it runs on
    bool trace;  // stopped at its exit, where its own peak memory can still be read
    std::optional<prepared_confinement> confine;
    std::string program;  // a confined run is started from a descriptor opened before its user changes
};

// Only system calls between fork and exec: the parent may be multi-threaded.
// `started` is the write end of a close-on-exec pipe: it closes at a successful exec.
// `go`: the parent writes a byte to it once it traces the child. Not its end of file: a child
// forked at the same time by another thread holds a copy of the write end until its own exec.
// `entered`: its namespaces were entered by its starter (see start_in_pid_namespace).
[[noreturn]] void child_main(const prepared& p, int in, int out, int err, int started, const int go[2], bool entered) {
    // A session of its own: no controlling terminal, and its own process group.
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(go[1]);
    char byte;
    while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const int fds[3] = {in, out, err};
    int safe[3];
    for (int i = 0; i < 3; ++i) safe[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
    for (int i = 0; i < 3; ++i) dup2(safe[i], i);
    const int keep = fcntl(started, F_DUPFD_CLOEXEC, 3);
    if (keep > 3) syscall(SYS_close_range, 3u, static_cast<unsigned>(keep) - 1, 0u);
    syscall(SYS_close_range, static_cast<unsigned>(keep) + 1, ~0u, 0u);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    // Before the filter, which refuses affinity changes of others; its threads inherit it.
    if (p.pinned && sched_setaffinity(0, sizeof *p.pinned, &*p.pinned) != 0) fail(keep, 'a');
    rlimit zero{0, 0};
    setrlimit(RLIMIT_CORE, &zero);
    for (auto [resource, value] : {std::pair{RLIMIT_CPU, p.cpu}, {RLIMIT_AS, p.as}, {RLIMIT_STACK, p.stack},
                                   {RLIMIT_FSIZE, p.fsize}, {RLIMIT_NPROC, p.nproc}}) {
        if (!value) continue;
        rlimit r{*value, resource == RLIMIT_CPU ? *value + 1 : *value};
        setrlimit(resource, &r);
    }
    int program = -1;
    if (p.confine) {
        program = open(p.program.c_str(), O_PATH | O_CLOEXEC);
        if (program < 0) fail(keep, 'e');
        const char* step = "";
        if (!entered)
            if (const int e = enter_namespaces(*p.confine, step)) errno = e, fail(keep, 'i', step);
        if (const int e = restrict_self(*p.confine, step)) errno = e, fail(keep, 'i', step);
    }
    // After any change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!p.filter.empty()) {
        sock_fprog prog{static_cast<unsigned short>(p.filter.size()), const_cast<sock_filter*>(p.filter.data())};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
            fail(keep, 'f');
    }
    if (program >= 0) syscall(SYS_execveat, program, "", p.argv.data(), p.envp.data(), AT_EMPTY_PATH);
    else execve(p.argv[0], p.argv.data(), p.envp.data());
    fail(keep, 'e');
}

// The init of a run's PID namespace (its pid 1; the run is pid 2, not its child): it holds no
// descriptor of the run, and as any init without handlers it ignores every signal sent from
// inside; orphans it is given are reaped at once (SIGCHLD ignored). Once the run has ended it
// exits, and the kernel kills whatever is left in the namespace, sessions and double forks included.
int init_main(int ready) {
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // its parent, the run's starter, lives until it has ended
    signal(SIGCHLD, SIG_IGN);
    if (ready > 0) syscall(SYS_close_range, 0u, static_cast<unsigned>(ready) - 1, 0u);
    syscall(SYS_close_range, static_cast<unsigned>(ready) + 1, ~0u, 0u);
    char byte;
    while (read(ready, &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready);
    constexpr pid_t run = 2;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, run, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        while (poll(&ended, 1, -1) <= 0) {
        }
    } else {
        // A kernel without pidfd: the run is looked for until it has been reaped.
        const timespec pause{0, 5'000'000};
        while (kill(run, 0) == 0 || errno == EPERM) nanosleep(&pause, nullptr);
    }
    return 0;
}

// The init shares its starter's memory (no copy of it to make) and runs on a stack of its own,
// which nothing else touches; AddressSanitizer cannot follow a stack it did not make, so there
// the init is a copy like any child.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool init_shares_memory = false;
#else
constexpr bool init_shares_memory = true;
#endif

pid_t start_init(int ready) {
    if constexpr (init_shares_memory) {
        static char init_stack[64 << 10];
        // The descriptor travels in the argument itself: this frame is gone before the init reads it.
        return clone([](void* fd) { return init_main(static_cast<int>(reinterpret_cast<std::intptr_t>(fd))); },
                     init_stack + sizeof init_stack, CLONE_VM | SIGCHLD, reinterpret_cast<void*>(std::intptr_t{ready}));
    }
    const long init = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (init == 0) _exit(init_main(ready));
    return static_cast<pid_t>(init);
}

// A confined run in a PID namespace of its own: this starter, the suite's child, enters the run's
// namespaces and starts the namespace's init, then the run itself as pid 2 and as a child of the
// suite (CLONE_PARENT), so that the suite waits for, traces and accounts the program itself as
// without a namespace; the run's pid goes to `pid_out`. The starter then waits for the init, so
// that the suite reaps both and leaves no zombie to a host whose init may not reap. Raw clone, not
// fork: the C library's fork handlers may not run in the child of a multi-threaded process.
[[noreturn]] void start_in_pid_namespace(const prepared& p, int in, int out, int err, int started, const int go[2],
                                         int pid_out) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* step = "";
    if (const int e = enter_namespaces(*p.confine, step)) errno = e, fail(started, 'i', step);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) fail(started, 'i', "start its init");
    const pid_t init = start_init(ready[0]);
    if (init < 0) fail(started, 'i', "start its init");
    close(ready[0]);
    const long run = syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (run < 0) fail(started, 'i', "start it in its PID namespace");
    if (run == 0) {
        close(ready[1]);
        close(pid_out);
        child_main(p, in, out, err, started, go, true);
    }
    [[maybe_unused]] auto r = write(ready[1], "r", 1);
    const auto id = static_cast<pid_t>(run);
    r = write(pid_out, &id, sizeof id);
    syscall(SYS_close_range, 0u, ~0u, 0u);  // nothing of the run's pipes stays open here
    int status = 0;
    while (waitpid(init, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

// The fixed environment of a confined run: the same for every run, whoever starts the suite.
void fixed_environment(prepared& p, const std::string& home) {
    for (const std::string& e : {std::string("PATH=/usr/local/bin:/usr/bin:/bin"), std::string("LANG=C.UTF-8"),
                                 "HOME=" + home, "TMPDIR=" + home})
        p.strings.push_back(e);
}

prepared prepare(const std::string& path, const std::vector<std::string>& args, const run_limits& lim) {
    prepared p;
    if (lim.stack_bytes) p.stack = *lim.stack_bytes;
    if (lim.file_bytes) p.fsize = *lim.file_bytes;
    if (lim.confine) p.confine = prepare_confinement(*lim.confine);
    // Without a pids cgroup, its tasks are bounded per user: its own user's as root; else the
    // caller's, whose tasks elsewhere count as well.
    if (lim.confine && !(lim.memory_limit_bytes && isolation_in_force().pids))
        p.nproc = lim.max_tasks + (p.confine->change_user ? 0 : callers_tasks());
    const bool uncounted = lim.confine && lim.memory_limit_bytes && !isolation_in_force().cgroup;
    if (lim.no_new_processes || lim.confine) p.filter = process_filter(lim.no_new_processes, lim.confine.has_value(), uncounted);
    if (lim.cpu_limit_s) p.cpu = static_cast<rlim_t>(std::ceil(*lim.cpu_limit_s)) + 1;
    if (lim.cpu) {
        if (*lim.cpu < 0 || *lim.cpu >= CPU_SETSIZE) throw std::invalid_argument("no CPU " + std::to_string(*lim.cpu));
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(static_cast<std::size_t>(*lim.cpu), &set);
        p.pinned = set;
    }
    const bool asan = asan_binary(path);
    // The leak checker stops the world through ptrace, which a traced program cannot.
    p.trace = !asan || lim.sanitizer_defaults;
    if (lim.address_space_cap_bytes && !asan) p.as = *lim.address_space_cap_bytes + lim.address_space_extra_bytes;
    // An isolated run starts in its own folder: its program is named from the root.
    p.program = std::filesystem::absolute(path).string();
    p.strings.push_back(lim.confine ? p.program : path);
    for (const auto& a : args) p.strings.push_back(a);
    const std::size_t nargs = p.strings.size();
    std::string asan_options;
    for (char** e = environ; *e; ++e) {
        const bool sanitizer = std::strncmp(*e, "UBSAN_OPTIONS=", 14) == 0;
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) asan_options = *e + 13;
        else if (!lim.confine || (asan && sanitizer)) p.strings.push_back(*e);
    }
    // A confined run's temporary files belong in its own folder, the only one it may write.
    if (lim.confine) {
        fixed_environment(p, lim.confine->write.empty() ? "/" : std::filesystem::absolute(lim.confine->write.front()).string());
        // The caller's own settings replace the fixed ones of the same name.
        for (const auto& e : lim.environment) {
            const std::string name = e.substr(0, e.find('=') + 1);
            const auto same = std::find_if(p.strings.begin() + static_cast<std::ptrdiff_t>(nargs), p.strings.end(),
                                           [&](const std::string& s) { return s.rfind(name, 0) == 0; });
            if (same != p.strings.end()) *same = e;
            else p.strings.push_back(e);
        }
    }
    if (asan && lim.sanitizer_defaults) {
        // An instrumented program reserves terabytes of address space for its shadow: only the
        // resident limit applies. Leak checking and symbolising would need another process; the
        // caller's own settings come last and win.
        asan_options = "detect_leaks=0:symbolize=0" + (asan_options.empty() ? "" : ":" + asan_options);
    }
    if (!asan_options.empty() && (!lim.confine || asan)) p.strings.push_back("ASAN_OPTIONS=" + asan_options);
    for (std::size_t i = 0; i < p.strings.size(); ++i)
        (i < nargs ? p.argv : p.envp).push_back(p.strings[i].data());
    p.argv.push_back(nullptr);
    p.envp.push_back(nullptr);
    return p;
}

}  // namespace

namespace {

// Starters whose run has been reaped but which still wait for their init to end the namespace:
// reaped at a later start or end, so that a run's end waits for none of it.
std::mutex starters_lock;
std::vector<pid_t> ending_starters;

void reap_ended_starters() {
    std::lock_guard<std::mutex> g(starters_lock);
    std::erase_if(ending_starters, [](pid_t starter) {
        int status = 0;
        return waitpid(starter, &status, WNOHANG) != 0;
    });
}

}  // namespace

watched::watched(const std::string& path, const std::vector<std::string>& args, int in, int out, int err,
                 const run_limits& lim)
    : lim_(lim) {
    if (access(path.c_str(), X_OK) != 0) throw std::runtime_error("not an executable: " + path);
    static std::once_flag sigpipe_ignored;  // a reader that has gone must not end the caller
    std::call_once(sigpipe_ignored, [] { signal(SIGPIPE, SIG_IGN); });
    const prepared p = prepare(path, args, lim);
    pipe_ends started = make_pipe(), go = make_pipe();
    // A confined run with a memory limit gets a memory cgroup: it counts what resident size
    // does not (shared memory, memfd and tmpfs files) and stops the run at the limit.
    // Its pids limit and the end of everything it started come with the same cgroup.
    if (lim.confine && lim.memory_limit_bytes && isolation_in_force().cgroup) {
        static std::once_flag swept;
        std::call_once(swept, end_cgroups_of_dead_suites);
        cgroup_ = std::make_unique<memory_cgroup>(*lim.memory_limit_bytes, isolation_in_force().pids ? lim.max_tasks : 0);
    }
    if (p.confine) user_ = p.confine->user;
    parent_rss_kib_ = static_cast<long>(resident_of("self") >> 10);
    const bool own_pids = p.confine && (p.confine->unshare_flags & CLONE_NEWPID) != 0;
    if (own_pids) reap_ended_starters();
    pipe_ends run_pid = own_pids ? make_pipe() : pipe_ends{};
    const pid_t forked = fork();
    if (forked < 0) throw std::runtime_error(std::string("fork: ") + strerror(errno));
    if (forked == 0) {
        const int go_fds[2] = {go.r.get(), go.w.get()};
        if (own_pids) start_in_pid_namespace(p, in, out, err, started.w.get(), go_fds, run_pid.w.get());
        child_main(p, in, out, err, started.w.get(), go_fds, false);
    }
    pid_ = forked;
    if (own_pids) {
        starter_ = forked;
        run_pid.w.reset();
        pid_t id = -1;
        ssize_t n;
        while ((n = read(run_pid.r.get(), &id, sizeof id)) < 0 && errno == EINTR) {
        }
        pid_ = n == sizeof id ? id : -1;
    }
    started.w.reset();
    go.r.reset();
    // The kernel's peak memory of a child includes the copy of this process it was before exec;
    // stopped at its exit, the program's own peak is still in /proc. Without ptrace (a
    // restricted kernel), the polled peak stands.
    traced_ = pid_ > 0 && p.trace && ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) == 0;
    const bool grouped = pid_ < 0 || !cgroup_ || cgroup_->add(pid_);
    if (grouped)
        while (write(go.w.get(), "g", 1) < 0 && errno == EINTR) {
        }
    go.w.reset();  // without the byte, the child ends before its exec
    // Until the exec, the child is a copy of this process: its memory and time are not its own.
    char failed[failure_bytes];
    ssize_t got;
    while ((got = read(started.r.get(), failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    started.r.reset();
    start_ = std::chrono::steady_clock::now();
    if (got > 0 || !grouped || pid_ < 0) {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            reap(status, nullptr);
        }
        reaped_ = true;
        reap_starter();
        int e = 0;
        if (got == sizeof failed) std::memcpy(&e, failed + 1, sizeof e);
        if (!grouped) throw std::runtime_error("cannot move " + path + " into its memory cgroup");
        if (got <= 0) throw std::runtime_error("cannot isolate " + path + ": its starter ended");
        if (failed[0] == 'e') {
            // The program itself cannot be run (not an executable, a missing interpreter): it
            // ends at once with the reason, as a shell would say it.
            out_.exit_code = 127;
            out_.err = "cannot run " + path + ": " + strerror(e) + "\n";
            return;
        }
        const std::string what(failed + 1 + sizeof e, strnlen(failed + 1 + sizeof e, sizeof failed - 1 - sizeof e));
        const char* step = failed[0] == 'i' ? "cannot isolate " : failed[0] == 'a' ? "cannot pin " : "cannot filter ";
        throw std::runtime_error(step + path +
                                 (what.empty() ? "" : " (" + what + ")") + ": " + strerror(e));
    }
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

void watched::reap_starter() {
    if (starter_ < 0) return;
    {
        std::lock_guard<std::mutex> g(starters_lock);
        ending_starters.push_back(starter_);
    }
    starter_ = -1;
    reap_ended_starters();
}

// Waits for the end of the child, which may be traced: a stop it reports (at its exit, or before a
// signal) is let go on, else a stopped child would never end and this wait never return.
void watched::reap(int& status, rusage* ru) {
    for (;;) {
        const pid_t got = wait4(pid_, &status, 0, ru);
        if (got < 0 && errno == EINTR) continue;
        if (got != pid_ || !WIFSTOPPED(status)) break;
        ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
    }
    reaped_ = true;
}

watched::~watched() {
    if (!reaped_) {
        kill_group();
        finish();
    }
    if (pidfd_ >= 0) close(pidfd_);
}

double watched::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool watched::has_exited() {
    if (reaped_) return true;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_)
            return false;
        if (info.si_code != CLD_TRAPPED) return true;
        resume();
    }
}

// A traced child stops at its exit (its peak is read) and before each signal it receives (the
// signal is passed on): let it go on either way.
void watched::resume() {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG) != 0 || info.si_pid != pid_) return;
    siginfo_t why{};
    int pass = 0;
    if (ptrace(PTRACE_GETSIGINFO, pid_, nullptr, &why) == 0) {
        if (why.si_signo == SIGTRAP && (why.si_code >> 8) == PTRACE_EVENT_EXIT) {
            resident_now();
            exit_peak_seen_ = true;
        } else {
            pass = why.si_signo;
        }
    }
    ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
}

double watched::cpu_now() const {
    const std::string stat = read_file("/proc/" + std::to_string(pid_) + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return 0;
    std::istringstream in(stat.substr(paren + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    static const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (utime + stime) / ticks;
}

std::uint64_t watched::resident_now() {
    // VmHWM is the peak of the program's own memory (it starts afresh at exec).
    const std::string status = read_file("/proc/" + std::to_string(pid_) + "/status");
    auto field = [&](const char* key) -> long {
        const std::size_t at = status.find(key);
        return at == std::string::npos ? 0 : std::atol(status.c_str() + at + std::strlen(key));
    };
    peak_kib_ = std::max(peak_kib_, field("VmHWM:"));
    return static_cast<std::uint64_t>(field("VmRSS:")) << 10;
}

void watched::tick() {
    // An ended process waiting to be reaped (its partner still runs) is past every cap.
    if (reaped_ || out_.killed_by_us || has_exited()) return;
    // /proc is read at most every 5 ms: a dialogue calls this once per message.
    const double now = elapsed();
    if (now < next_check_) return;
    next_check_ = now + 0.005;
    // Past the wall cap, a process that is still computing is only starved by a busy machine
    // and may go on to its CPU cap (up to four times the wall cap); an idle one is stopped.
    const double t = elapsed();
    if (t > lim_.wall_limit_s && (t > 4 * lim_.wall_limit_s || !lim_.cpu_limit_s || cpu_now() < 0.1 * t)) {
        out_.wall_killed = true;
        kill_group();
    } else if (lim_.cpu_limit_s && cpu_now() > *lim_.cpu_limit_s) {
        out_.cpu_killed = true;
        kill_group();
    } else if (resident_now() > lim_.memory_limit_bytes.value_or(~std::uint64_t{0})) {
        out_.memory_killed = true;
        kill_group();
    }
}

void watched::kill_group(bool output_exceeded) {
    if (reaped_) return;
    if (!out_.killed_by_us) out_.output_exceeded |= output_exceeded;
    out_.killed_by_us = true;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);  // in case it had not yet joined its group
}

const process_outcome& watched::finish() {
    if (reaped_) return out_;
    // Called once the process has ended or was killed: while it is unreaped its id still names
    // the group, so nothing of the group outlives it; nor, in its cgroup, what left the group.
    kill(-pid_, SIGKILL);
    if (cgroup_) cgroup_->end_all();
    int status = 0;
    rusage ru{};
    reap(status, &ru);
    reap_starter();
    out_.wall_seconds = elapsed();
    out_.cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // The kernel's peak also covers the copy of this process before exec: it is the program's
    // own only when above what this process held; else the polled peak stands.
    out_.max_rss_kib = exit_peak_seen_ ? peak_kib_ : ru.ru_maxrss > parent_rss_kib_ + 1024 ? ru.ru_maxrss : peak_kib_;
    if (WIFEXITED(status)) out_.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) out_.signal = WTERMSIG(status);
    if (out_.signal == SIGXCPU) out_.cpu_killed = true;  // the kernel's backstop fired first
    if (cgroup_) {
        // The cgroup's peak also holds what resident size misses: shared memory, files in tmpfs.
        out_.max_rss_kib = std::max(out_.max_rss_kib, static_cast<long>(cgroup_->peak_bytes() >> 10));
        if (out_.signal == SIGKILL && !out_.killed_by_us && cgroup_->oom_killed()) out_.memory_killed = true;
        cgroup_.reset();
    }
    out_.timed_out = out_.cpu_killed || out_.wall_killed;
    return out_;
}

namespace {

// The caller's ends of one run's pipes; empty where there is none.
struct streams {
    unique_fd to;                         // standard input, fed from `input`
    const std::string* input = nullptr;
    unique_fd from, err;                  // standard output and error
    int out_file = -1;                    // where standard output goes: a file (not owned),
    std::string* out_text = nullptr;      // or text, or nowhere
};

// Feeds and drains until the process has ended and its pipes are closed (a straggler of its
// group that holds them gets half a second), enforcing the output cap and the other limits.
void pump(watched& w, streams&& owned, const run_limits& lim) {
    streams s = std::move(owned);  // its pipes close when the pump ends, however it ends
    if (s.to) fcntl(s.to.get(), F_SETFL, O_NONBLOCK);
    if (s.to && (!s.input || s.input->empty())) s.to.reset();
    std::size_t fed = 0;
    std::uint64_t written = 0;
    std::string& err = w.outcome().err;
    constexpr std::size_t err_keep = 64 << 10;
    char buf[1 << 16];
    std::optional<double> gone_at;
    for (;;) {
        const bool gone = w.has_exited();
        if (gone && (w.outcome().killed_by_us || (!s.from && !s.err))) break;
        if (gone && !gone_at) gone_at = w.elapsed();
        if (gone_at && w.elapsed() > *gone_at + 0.5) break;
        pollfd p[4];
        int np = 0;
        for (const unique_fd* fd : {&s.from, &s.err})
            if (*fd) p[np++] = {fd->get(), POLLIN, 0};
        if (s.to) p[np++] = {s.to.get(), POLLOUT, 0};
        if (!gone && w.exit_fd() >= 0) p[np++] = {w.exit_fd(), POLLIN, 0};
        poll(p, static_cast<nfds_t>(np), w.poll_ms());
        for (int i = 0; i < np; ++i) {
            if (!p[i].revents) continue;
            if (p[i].fd == s.to.get()) {
                const ssize_t put = write(s.to.get(), s.input->data() + fed, s.input->size() - fed);
                if (put > 0) fed += static_cast<std::size_t>(put);
                if ((put < 0 && errno != EAGAIN && errno != EINTR) || fed == s.input->size()) s.to.reset();
                continue;
            }
            if (p[i].fd != s.from.get() && p[i].fd != s.err.get()) continue;
            unique_fd& fd = p[i].fd == s.from.get() ? s.from : s.err;
            const ssize_t got = read(fd.get(), buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                fd.reset();
                continue;
            }
            const auto n = static_cast<std::size_t>(got);
            if (&fd == &s.err) {
                if (err.size() < err_keep) err.append(buf, std::min(n, err_keep - err.size()));
            } else if (lim.output_limit_bytes && (w.outcome().output_exceeded || written + n > *lim.output_limit_bytes)) {
                // Past the limit nothing more is kept (a later short write would not fit the gap).
                if (lim.output_limit_stops) w.kill_group(true);
                else w.outcome().output_exceeded = true;
            } else {
                written += n;
                if (s.out_text) s.out_text->append(buf, n);
                else if (s.out_file >= 0 && ::write(s.out_file, buf, n) != got)
                    throw std::runtime_error("cannot write the output");
            }
        }
        w.tick();
    }
}

}  // namespace

process_outcome run_limited(const std::string& path, const std::vector<std::string>& args, const std::string& stdin_path,
                            const std::string& stdout_path, const run_limits& lim) {
    unique_fd in(open(stdin_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) throw std::runtime_error("cannot read " + stdin_path);
    const unique_fd out_file(open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out_file) throw std::runtime_error("cannot write " + stdout_path);
    // An isolated checker of another user reads it, whatever the umask (a file, not /dev/null).
    struct stat st {};
    if (fstat(out_file.get(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(out_file.get(), 0644);
    pipe_ends out = make_pipe(), err = make_pipe();
    watched w(path, args, in.get(), out.w.get(), err.w.get(), lim);
    in.reset();
    out.w.reset();
    err.w.reset();
    streams s;
    s.from = std::move(out.r), s.err = std::move(err.r), s.out_file = out_file.get();
    pump(w, std::move(s), lim);
    return w.finish();
}

bool child_can(const std::function<bool()>& attempt) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(attempt() ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool pid_namespaces_work(int unshare_flags) {
    return child_can([unshare_flags] {
        if (unshare(unshare_flags | CLONE_NEWPID) != 0) return false;
        // The first child after the unshare is the new namespace's init.
        const long init = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (init == 0) _exit(syscall(SYS_getpid) == 1 ? 0 : 1);
        int status = 0;
        return init > 0 && waitpid(static_cast<pid_t>(init), &status, 0) == init && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    });
}

std::optional<std::string> find_on_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (std::size_t i = 0; i <= dirs.size(); ++i)
        if (i == dirs.size() || dirs[i] == ':') {
            const std::string candidate = dirs.substr(start, i - start) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = i + 1;
        }
    return std::nullopt;
}

process_outcome run(const std::string& path, const std::string& input, const run_options& opt) {
    run_limits lim;
    lim.wall_limit_s = opt.wall_limit;
    lim.no_new_processes = false;
    lim.sanitizer_defaults = false;  // the tests' own leak checks stay on
    if (opt.stack_limit) lim.stack_bytes = *opt.stack_limit;
    if (opt.memory_limit) lim.address_space_cap_bytes = *opt.memory_limit;
    pipe_ends in = make_pipe(), out_pipe = make_pipe(), err = make_pipe();
    watched w(path, opt.args, in.r.get(), out_pipe.w.get(), err.w.get(), lim);
    in.r.reset();
    out_pipe.w.reset();
    err.w.reset();
    streams s;
    std::string out;
    s.to = std::move(in.w), s.input = &input, s.from = std::move(out_pipe.r), s.err = std::move(err.r);
    s.out_text = opt.keep_output ? &out : nullptr;
    pump(w, std::move(s), lim);
    process_outcome r = w.finish();
    r.out = std::move(out);
    return r;
}

}  // namespace support
