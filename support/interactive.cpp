// A poll loop over six pipes and two exit descriptors; buffers hold what one side wrote and the
// other has not yet read, so neither side blocks the relay. Linear in the bytes exchanged.
#include "support/files.hpp"
#include "support/interactive.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace support {

namespace {

struct channel {
    unique_fd from;       // read end: a party's standard output
    unique_fd to;         // write end: the other party's standard input
    std::string pending;  // read, not yet delivered
};

}  // namespace

std::string pair_outcome::solution_output() const {
    std::string s;
    for (const auto& seg : transcript)
        if (seg.from_solution) s += seg.text;
    return s;
}

std::string pair_outcome::judge_output() const {
    std::string s;
    for (const auto& seg : transcript)
        if (!seg.from_solution) s += seg.text;
    return s;
}

pair_outcome run_pair(const std::string& solution, const run_limits& solution_limits, const std::string& judge,
                      const std::vector<std::string>& judge_args, const run_limits& judge_limits, const pair_options& opt) {
    pipe_ends s_in = make_pipe(), s_out = make_pipe(), s_err = make_pipe();
    pipe_ends j_in = make_pipe(), j_out = make_pipe(), j_err = make_pipe();
    std::optional<watched> sol, jud;
    jud.emplace(judge, judge_args, j_in.r.get(), j_out.w.get(), j_err.w.get(), judge_limits);
    sol.emplace(solution, opt.solution_args, s_in.r.get(), s_out.w.get(), s_err.w.get(), solution_limits);
    for (unique_fd* fd : {&s_in.r, &s_out.w, &s_err.w, &j_in.r, &j_out.w, &j_err.w}) fd->reset();
    fcntl(s_in.w.get(), F_SETFL, O_NONBLOCK);
    fcntl(j_in.w.get(), F_SETFL, O_NONBLOCK);

    channel up{std::move(s_out.r), std::move(j_in.w), {}};    // solution -> judge
    channel down{std::move(j_out.r), std::move(s_in.w), {}};  // judge -> solution
    unique_fd errs[2] = {std::move(s_err.r), std::move(j_err.r)};
    bool ended[2] = {false, false};
    bool judge_got_eof = false;  // its input was closed because the solution's output ended
    pair_outcome r;
    std::uint64_t solution_bytes = 0;
    std::size_t recorded = 0;
    auto record = [&](bool from_solution, const char* data, std::size_t len) {
        if (!opt.keep_transcript) return;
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
    double judge_ended_at = 0;
    constexpr std::size_t err_keep = 64 << 10;
    char buf[1 << 16];

    for (;;) {
        // Exits first: the order decides the verdict. The judge counts as first unless it may
        // have been reacting to the end of the solution's output.
        const bool jud_was = ended[1];
        ended[0] = ended[0] || sol->has_exited();
        ended[1] = ended[1] || jud->has_exited();
        if (ended[1] && !jud_was) {
            judge_ended_at = jud->elapsed();
            // The end of the solution's output counts as its end (its exit may not be seen yet):
            // a judge that met it while running did not end first.
            r.judge_first = !judge_got_eof;
            siginfo_t info{};
            waitid(P_PID, static_cast<id_t>(jud->pid()), &info, WEXITED | WNOWAIT);
            if (r.judge_first && info.si_code == CLD_EXITED && info.si_status == opt.stop_code && !ended[0])
                sol->kill_group();
        }
        if (ended[0] && ended[1]) break;
        if (ended[1] && !ended[0] && opt.grace_after_judge && jud->elapsed() > judge_ended_at + *opt.grace_after_judge &&
            !sol->outcome().killed_by_us) {
            sol->outcome().wall_killed = true;  // it outlived its partner: a time-out
            sol->kill_group();
        }

        pollfd p[10];
        int np = 0;
        auto watch = [&](const unique_fd& fd, short ev) {
            if (fd) p[np++] = {fd.get(), ev, 0};
        };
        // What one side wrote and the other has not read is held up to relay_bytes; past that the
        // writer is not read, so it blocks as on a pipe whose reader does not read.
        if (up.pending.size() < relay_bytes) watch(up.from, POLLIN);
        if (down.pending.size() < relay_bytes) watch(down.from, POLLIN);
        watch(errs[0], POLLIN);
        watch(errs[1], POLLIN);
        if (!up.pending.empty()) watch(up.to, POLLOUT);
        if (!down.pending.empty()) watch(down.to, POLLOUT);
        if (!ended[0] && sol->exit_fd() >= 0) p[np++] = {sol->exit_fd(), POLLIN, 0};
        if (!ended[1] && jud->exit_fd() >= 0) p[np++] = {jud->exit_fd(), POLLIN, 0};
        poll(p, static_cast<nfds_t>(np), std::min(sol->poll_ms(), jud->poll_ms()));

        for (int i = 0; i < np; ++i) {
            if (!p[i].revents) continue;
            const int fd = p[i].fd;
            unique_fd* readable = nullptr;
            for (unique_fd* r_fd : {&up.from, &down.from, &errs[0], &errs[1]})
                if (fd == r_fd->get()) readable = r_fd;
            if (readable) {
                const ssize_t got = read(fd, buf, sizeof buf);
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (got <= 0) {
                    readable->reset();
                    continue;
                }
                const auto n = static_cast<std::size_t>(got);
                if (readable == &up.from) {
                    solution_bytes += n;
                    record(true, buf, n);
                    if (solution_limits.output_bytes && solution_bytes > *solution_limits.output_bytes)
                        sol->kill_group(true);
                    if (up.to) up.pending.append(buf, n);
                } else if (readable == &down.from) {
                    record(false, buf, n);
                    if (down.to) down.pending.append(buf, n);
                } else {
                    std::string& err = (readable == &errs[0] ? sol : jud)->outcome().err;
                    if (err.size() < err_keep) err.append(buf, std::min(n, err_keep - err.size()));
                }
            } else if (fd == up.to.get() || fd == down.to.get()) {
                channel& c = fd == up.to.get() ? up : down;
                const ssize_t put = write(c.to.get(), c.pending.data(), c.pending.size());
                if (put > 0) c.pending.erase(0, static_cast<std::size_t>(put));
                else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                    c.pending.clear();  // the reader has gone; what it did not read is lost
                    c.to.reset();
                }
            }
        }
        // A side that stopped writing gets its partner's input closed once the pending messages
        // are through, so neither waits forever.
        if (!up.from && up.pending.empty() && up.to) {
            // An end it met after its exit did not cause it; asked first, as the judge may exit at once.
            // A judge whose own output had already ended was on its way out: its exit may not show
            // yet, but the solution's end (often its reaction to that) did not cause it.
            judge_got_eof = !jud->has_exited() && down.from;
            up.to.reset();
        }
        if (!down.from && down.pending.empty()) down.to.reset();
        sol->tick();
        jud->tick();
    }
    // Both have exited: what they wrote to standard error last may still sit in the pipes.
    for (int i = 0; i < 2; ++i)
        for (pollfd q{errs[i].get(), POLLIN, 0}; errs[i] && poll(&q, 1, 0) > 0;) {
            const ssize_t got = read(errs[i].get(), buf, sizeof buf);
            if (got <= 0) break;
            std::string& err = (i == 0 ? sol : jud)->outcome().err;
            if (err.size() < err_keep) err.append(buf, std::min(static_cast<std::size_t>(got), err_keep - err.size()));
        }
    for (unique_fd* fd : {&up.from, &up.to, &down.from, &down.to, &errs[0], &errs[1]}) fd->reset();
    r.judge = jud->finish();
    r.solution = sol->finish();
    return r;
}

namespace {

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dialogue.XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp: cannot make a temporary folder");
    return tmpl;
}

}  // namespace

std::string dialogue_result::describe() const {
    return std::string(name(outcome)) + " (solution " + solution.describe() + ", judge " + judge.describe() +
           "): " + judge_message;
}

dialogue_result dialogue(const std::string& solution, const std::string& judge, const dialogue_options& opt) {
    const std::string dir = make_temp_dir();
    const std::string input = dir + "/input", answer = dir + "/answer", feedback = dir + "/feedback/";
    write_file(input, opt.input);
    write_file(answer, opt.answer);
    std::filesystem::create_directory(feedback);
    std::vector<std::string> judge_args{input, answer, feedback};
    judge_args.insert(judge_args.end(), opt.judge_args.begin(), opt.judge_args.end());
    run_limits sl, jl;
    sl.wall_seconds = jl.wall_seconds = opt.wall_limit;
    sl.no_new_processes = jl.no_new_processes = false;
    sl.sanitizer_defaults = jl.sanitizer_defaults = false;
    if (opt.stack_limit) sl.stack_bytes = *opt.stack_limit;
    if (opt.memory_limit) sl.memory_bytes = *opt.memory_limit;
    pair_options po;
    po.solution_args = opt.solution_args;
    po.grace_after_judge = opt.grace_after_judge;
    po.stop_code = -1;  // tests read how the solution itself ends after a rejection: it gets the grace
    po.keep_transcript = true;
    po.transcript_limit = opt.transcript_limit;
    dialogue_result r;
    static_cast<pair_outcome&>(r) = run_pair(solution, sl, judge, judge_args, jl, po);
    judged_limits jd;
    jd.time_limit = opt.wall_limit;
    jd.wall_cap = opt.wall_limit;
    std::string message;
    r.outcome = interactive_verdict(r, feedback, jd, message);
    r.judge_message = read_left(feedback + "judgemessage.txt", feedback_bytes).text;
    while (!r.judge_message.empty() && (r.judge_message.back() == '\n' || r.judge_message.back() == '\r'))
        r.judge_message.pop_back();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

}  // namespace support
