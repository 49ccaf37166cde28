// fork/exec with three pipes multiplexed by poll, so large inputs and outputs never deadlock.
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace support {

std::string run_result::describe() const {
    if (timed_out) return "timed out";
    if (signal) return "signal " + std::to_string(signal);
    return "exit " + std::to_string(exit_code);
}

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

[[noreturn]] void exec_child(const std::string& path, const run_options& opt, int in, int out, int err) {
    setpgid(0, 0);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    signal(SIGPIPE, SIG_DFL);
    if (opt.stack_limit) {
        rlimit r{*opt.stack_limit, *opt.stack_limit};
        setrlimit(RLIMIT_STACK, &r);
    }
    if (opt.memory_limit) {
        rlimit r{*opt.memory_limit, *opt.memory_limit};
        setrlimit(RLIMIT_AS, &r);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : opt.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    dprintf(2, "cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    _exit(127);
}

}  // namespace

run_result run(const std::string& path, const std::string& input, const run_options& opt) {
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not kill the caller
    int pin[2], pout[2], perr[2];
    check(pipe2(pin, O_CLOEXEC) == 0 && pipe2(pout, O_CLOEXEC) == 0 && pipe2(perr, O_CLOEXEC) == 0, "pipe");
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) exec_child(path, opt, pin[0], pout[1], perr[1]);
    setpgid(pid, pid);
    close(pin[0]);
    close(pout[1]);
    close(perr[1]);
    fcntl(pin[1], F_SETFL, O_NONBLOCK);

    run_result r;
    std::size_t written = 0;
    int to_child = pin[1];
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    int fds[2] = {pout[0], perr[0]};
    std::string* sinks[2] = {&r.out, &r.err};
    char buf[1 << 16];
    const auto deadline = start + std::chrono::duration<double>(opt.wall_limit);
    while (fds[0] >= 0 || fds[1] >= 0 || to_child >= 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            r.timed_out = true;
            kill(-pid, SIGKILL);
            break;
        }
        pollfd p[3];
        int np = 0, map[3];
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) p[np] = {fds[i], POLLIN, 0}, map[np++] = i;
        if (to_child >= 0) p[np] = {to_child, POLLOUT, 0}, map[np++] = 2;
        const int ms = static_cast<int>(std::chrono::duration<double, std::milli>(deadline - now).count()) + 1;
        if (poll(p, np, ms) < 0) {
            if (errno == EINTR) continue;
            check(false, "poll");
        }
        for (int i = 0; i < np; ++i) {
            if (!p[i].revents) continue;
            if (map[i] == 2) {
                ssize_t w = write(to_child, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();  // reader gone
                if (written == input.size()) {
                    close(to_child);
                    to_child = -1;
                }
            } else {
                ssize_t got = read(fds[map[i]], buf, sizeof buf);
                if (got > 0) {
                    if (map[i] == 1 || opt.keep_output) sinks[map[i]]->append(buf, static_cast<std::size_t>(got));
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    close(fds[map[i]]);
                    fds[map[i]] = -1;
                }
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    if (to_child >= 0) close(to_child);
    // Closed streams do not mean the program has ended: wait for its exit (without reaping, so
    // the group id stays ours) before killing any stray members of its group.
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) break;
        if (!r.timed_out && std::chrono::steady_clock::now() >= deadline) {
            r.timed_out = true;
            kill(-pid, SIGKILL);
        }
        usleep(1000);
    }
    kill(-pid, SIGKILL);
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu_seconds = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.max_rss_kib = ru.ru_maxrss;
    if (!r.timed_out) {
        if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    return r;
}

}  // namespace support
