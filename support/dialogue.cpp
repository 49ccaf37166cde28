// Two children joined through this process: each one's standard output is relayed to the other's
// standard input by one poll loop, so the transcript is exact and neither side can deadlock us.
#include "support/dialogue.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace support {

namespace {

using clock_type = std::chrono::steady_clock;

// Runs a judge and a solution as two child processes and passes each one's output to the other
// through buffers held here. dialogue() writes the judge's files, spawns both children, then
// loops: reap ended children, flush pending bytes, enforce the time limits, poll, drain. What
// drain reads is written out by flush_to on the next turn, and a closed output becomes a closed
// input for the partner once its bytes are through. The two party records collect exit status and
// end time, and decide() turns them into a verdict after the loop.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

struct child {
    pid_t pid = -1;
    int pidfd = -1;  // readable once the child has ended; -1 where the kernel has no pidfd
    int in = -1, out = -1, err = -1;  // our ends of its three pipes
    bool running = true;
    double out_closed = -1;  // seconds into the dialogue when its standard output reached its end
};

struct limits {
    std::optional<unsigned long> stack, memory;
};

// The child's three standard streams become pipes whose other ends stay here. If exec fails, the
// reason goes down the error pipe and the child exits with 127, which decide() reads as a judge
// error or a run-time error, depending on the side.
child spawn(const std::string& path, const std::vector<std::string>& args, const limits& lim) {
    int pin[2], pout[2], perr[2];
    check(pipe2(pin, O_CLOEXEC) == 0 && pipe2(pout, O_CLOEXEC) == 0 && pipe2(perr, O_CLOEXEC) == 0, "pipe");
    child c;
    c.pid = fork();
    check(c.pid >= 0, "fork");
    if (c.pid == 0) {
        // Parent and child both set the group, since either may run first after fork; kill(-pid)
        // later relies on the group existing.
        setpgid(0, 0);
        dup2(pin[0], 0);
        dup2(pout[1], 1);
        dup2(perr[1], 2);
        // The second child inherits our ends of the first one's pipes. Held open there, they would
        // keep the first child from seeing the end of its input. The dup2 copies on 0 to 2 stay
        // open across exec.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        // An ignored signal stays ignored across exec, so the child would otherwise inherit the
        // SIG_IGN that dialogue() sets.
        signal(SIGPIPE, SIG_DFL);
        if (lim.stack) {
            rlimit r{*lim.stack, *lim.stack};
            setrlimit(RLIMIT_STACK, &r);
        }
        if (lim.memory) {
            // Soft and hard limit are equal, so an unprivileged program cannot raise its own limit
            // again.
            rlimit r{*lim.memory, *lim.memory};
            setrlimit(RLIMIT_AS, &r);
        }
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        dprintf(2, "cannot run %s: %s\n", path.c_str(), std::strerror(errno));
        _exit(127);
    }
    setpgid(c.pid, c.pid);
    // The child's ends must be closed here too: while this process holds a write end, reading the
    // child's output never reports its end.
    close(pin[0]);
    close(pout[1]);
    close(perr[1]);
    c.in = pin[1];
    c.out = pout[0];
    c.err = perr[0];
    // A full pipe then gives EAGAIN instead of blocking the loop; the read ends stay blocking, as
    // they are read only after poll reports them.
    fcntl(c.in, F_SETFL, O_NONBLOCK);
#ifdef SYS_pidfd_open
    c.pidfd = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
#endif
    return c;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Collects the child's status if it has ended (or waits for it when `block`).
void reap(child& c, party& p, clock_type::time_point start, bool block) {
    if (!c.running) return;
    int status = 0;
    pid_t got;
    while ((got = waitpid(c.pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, 0 means the child is still running; the next turn of the loop asks again.
    if (got != c.pid) return;
    c.running = false;
    // An ended child's pidfd stays readable, so leaving it open would make every later poll return
    // at once.
    close_fd(c.pidfd);
    p.end_seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    // An output closed at 1.20 s with the exit seen at 1.25 s gives 1.20. Output that is still
    // open here leaves the exit time in place.
    if (c.out_closed >= 0) p.end_seconds = std::min(p.end_seconds, c.out_closed);
    if (WIFEXITED(status)) p.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status) && !p.timed_out) p.signal = WTERMSIG(status);
}

void stop(child& c, party& p, clock_type::time_point start) {
    if (!c.running) return;
    // Set before reaping, so that our own SIGKILL is not recorded as the signal that ended the
    // party.
    p.timed_out = true;
    // The negative pid reaches the whole group, including processes the child started; SIGKILL
    // cannot be caught, so the blocking reap can follow.
    kill(-c.pid, SIGKILL);
    reap(c, p, start, true);
}

// Bytes on their way from one side to the other.
struct relay {
    std::string pending;
    bool source_done = false;
};

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dialogue.XXXXXX";
    check(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    return tmpl;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A missing file gives an empty message, not an error, because a judge need not leave one.
std::string read_message(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

verdict decide(const party& sol, const party& judge) {
    // Both still running at the deadline counts against the solution; a judge that timed out
    // alone, after the solution had ended, is at fault itself.
    if (judge.timed_out) return sol.timed_out ? verdict::time_limit : verdict::judge_error;
    if (judge.signal || (judge.exit_code != 42 && judge.exit_code != 43)) return verdict::judge_error;
    // A tie goes to the judge. If it exits with 43 at 1.50 s and the solution fails at 1.80 s, the
    // verdict is wrong answer; had the solution failed at 1.40 s, it would be a run-time error. A
    // timed-out solution was still running when stopped, so the judge counts as first.
    const bool judge_first = sol.timed_out || judge.end_seconds <= sol.end_seconds;
    if (judge.exit_code == 43 && judge_first) return verdict::wrong_answer;
    if (sol.timed_out) return verdict::time_limit;
    if (sol.signal || sol.exit_code != 0) return verdict::run_time_error;
    return judge.exit_code == 42 ? verdict::accepted : verdict::wrong_answer;
}

}  // namespace

std::string party::describe() const {
    if (timed_out) return "timed out";
    if (signal) return "signal " + std::to_string(signal);
    return "exit " + std::to_string(exit_code);
}

const char* verdict_name(verdict v) {
    switch (v) {
        case verdict::accepted: return "AC";
        case verdict::wrong_answer: return "WA";
        case verdict::time_limit: return "TLE";
        case verdict::run_time_error: return "RTE";
        case verdict::judge_error: return "JE";
    }
    return "?";
}

std::string dialogue_result::solution_output() const {
    std::string s;
    for (const auto& seg : transcript)
        if (seg.from_solution) s += seg.text;
    return s;
}

std::string dialogue_result::judge_output() const {
    std::string s;
    for (const auto& seg : transcript)
        if (!seg.from_solution) s += seg.text;
    return s;
}

std::string dialogue_result::describe() const {
    return std::string(verdict_name(outcome)) + " (solution " + solution.describe() + ", judge " + judge.describe() +
           "): " + judge_message;
}

dialogue_result dialogue(const std::string& solution, const std::string& judge, const dialogue_options& opt) {
    signal(SIGPIPE, SIG_IGN);  // a side that stops reading must not kill the relay
    const std::string dir = make_temp_dir();
    const std::string input = dir + "/input", answer = dir + "/answer", feedback = dir + "/feedback/";
    write_file(input, opt.input);
    write_file(answer, opt.answer);
    check(mkdir(feedback.c_str(), 0700) == 0, "mkdir");

    std::vector<std::string> judge_args{input, answer, feedback};
    judge_args.insert(judge_args.end(), opt.judge_args.begin(), opt.judge_args.end());
    // Taken before either child starts, so their start-up counts towards the wall limit and both
    // end times share one origin.
    const auto start = clock_type::now();
    child jc = spawn(judge, judge_args, {});
    child sc = spawn(solution, opt.solution_args, {opt.stack_limit, opt.memory_limit});

    dialogue_result r;
    std::size_t recorded = 0;
    // Cuts the record, not the relay: with a limit of 10 and 8 bytes recorded, a piece of 5 adds 2
    // and sets the truncated flag, while drain still forwards all 5.
    auto record = [&](bool from_solution, const char* data, std::size_t len) {
        if (recorded + len > opt.transcript_limit) {
            r.transcript_truncated = true;
            len = opt.transcript_limit - recorded;
        }
        if (len == 0) return;
        recorded += len;
        if (r.transcript.empty() || r.transcript.back().from_solution != from_solution)
            r.transcript.push_back({from_solution, {}});
        r.transcript.back().text.append(data, len);
    };

    // Named after the receiver: to_judge holds the solution's output, and its source_done is set
    // when that output closes.
    relay to_judge, to_solution;
    auto at = [&](double seconds) {
        return start + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
    };
    const clock_type::time_point deadline = at(opt.wall_limit);
    char buf[1 << 16];
    // Moves what is pending into `to`; a side that has gone away drops what it has not read.
    auto flush_to = [](relay& rl, int& to) {
        if (to < 0) rl.pending.clear();
        while (to >= 0 && !rl.pending.empty()) {
            // SIGPIPE is ignored, so writing to a side that closed its input fails with EPIPE and
            // ends in the last branch, which drops the bytes and closes the pipe.
            const ssize_t w = write(to, rl.pending.data(), rl.pending.size());
            if (w > 0) rl.pending.erase(0, static_cast<std::size_t>(w));
            else if (w < 0 && errno == EINTR) continue;
            else if (w < 0 && errno == EAGAIN) return;
            else rl.pending.clear(), close_fd(to);
        }
        // Closing only after the last byte is delivered lets the receiver read everything before
        // it sees the end of its input.
        if (rl.source_done && rl.pending.empty()) close_fd(to);
    };
    // Reads what one side wrote: its output is recorded and relayed, its errors kept.
    auto drain = [&](int& fd, std::string* err, relay* rl, bool from_solution) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (got <= 0) {
            close_fd(fd);
            if (rl) {
                rl->source_done = true;
                (from_solution ? sc : jc).out_closed = std::chrono::duration<double>(clock_type::now() - start).count();
            }
            return;
        }
        const auto len = static_cast<std::size_t>(got);
        if (err) err->append(buf, len);
        else record(from_solution, buf, len), rl->pending.append(buf, len);
    };

    for (;;) {
        reap(jc, r.judge, start, false);
        reap(sc, r.solution, start, false);
        flush_to(to_judge, jc.in);
        flush_to(to_solution, sc.in);
        const bool open = jc.out >= 0 || jc.err >= 0 || sc.out >= 0 || sc.err >= 0;
        // Both exits alone are not enough to stop, since the pipes may still hold output that
        // belongs in the transcript.
        if (!jc.running && !sc.running && !open) break;

        const auto now = clock_type::now();
        auto limit = deadline;
        // A judge that ended at 2.0 s with a grace of 1.0 leaves the solution until 3.0 s, or
        // until the deadline if that comes sooner.
        if (!jc.running) limit = std::min(limit, at(r.judge.end_seconds + opt.grace_after_judge));
        if (now >= limit && (jc.running || sc.running)) {
            stop(sc, r.solution, start);
            // When only the grace has run out, the judge has already ended, so the solution alone
            // is stopped.
            if (now >= deadline) stop(jc, r.judge, start);
            continue;
        }
        if (!jc.running && !sc.running) {
            // Both have ended: take what is left in the pipes, but never wait on a stray holder.
            kill(-jc.pid, SIGKILL);
            kill(-sc.pid, SIGKILL);
            pollfd p[4];
            int* fds[4] = {&jc.out, &jc.err, &sc.out, &sc.err};
            int np = 0;
            for (int* fd : fds)
                if (*fd >= 0) p[np++] = {*fd, POLLIN, 0};
            // Pipes that are open but empty give 0 and end the loop; if data or an end of file is
            // waiting, the code below reads it and the loop comes round again.
            if (poll(p, np, 0) <= 0) break;
        }

        pollfd p[8];
        int* which[8];
        int np = 0;
        auto watch = [&](int& fd, short events) {
            if (fd >= 0) p[np] = {fd, events, 0}, which[np++] = &fd;
        };
        watch(jc.out, POLLIN);
        watch(jc.err, POLLIN);
        watch(sc.out, POLLIN);
        watch(sc.err, POLLIN);
        // An empty pipe is writable at once, so watching it with nothing to send would turn the
        // loop into a busy wait.
        if (!to_judge.pending.empty()) watch(jc.in, POLLOUT);
        if (!to_solution.pending.empty()) watch(sc.in, POLLOUT);
        watch(jc.pidfd, POLLIN);
        watch(sc.pidfd, POLLIN);
        // The cast drops fractions: with 0.4 ms left it gives 0, and poll would spin until the
        // limit. Adding 1 makes it sleep just past it.
        int ms = static_cast<int>(std::chrono::duration<double, std::milli>(limit - now).count()) + 1;
        // Without a pidfd an exit does not wake poll, so it wakes at least every 10 ms for reap to
        // look.
        if ((jc.running && jc.pidfd < 0) || (sc.running && sc.pidfd < 0)) ms = std::min(ms, 10);
        if (!jc.running && !sc.running) ms = 0;
        if (poll(p, np, ms) < 0) {
            if (errno == EINTR) continue;
            check(false, "poll");
        }
        // Ready inputs and pidfds need no branch here: their only job is to end the wait, and the
        // top of the loop flushes and reaps.
        for (int i = 0; i < np; ++i) {
            if (!p[i].revents) continue;
            int* fd = which[i];
            if (fd == &jc.out) drain(jc.out, nullptr, &to_solution, false);
            else if (fd == &sc.out) drain(sc.out, nullptr, &to_judge, true);
            else if (fd == &jc.err) drain(jc.err, &r.judge.err, nullptr, false);
            else if (fd == &sc.err) drain(sc.err, &r.solution.err, nullptr, true);
        }
    }
    for (int* fd : {&jc.in, &jc.out, &jc.err, &sc.in, &sc.out, &sc.err, &jc.pidfd, &sc.pidfd}) close_fd(*fd);
    kill(-jc.pid, SIGKILL);  // stray members of either group, if any
    kill(-sc.pid, SIGKILL);

    r.outcome = decide(r.solution, r.judge);
    // Must come before the folder is removed; a failed removal is ignored and does not cost the
    // result.
    r.judge_message = read_message(feedback + "judgemessage.txt");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

}  // namespace support
