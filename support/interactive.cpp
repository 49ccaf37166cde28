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

namespace {

constexpr std::size_t err_keep = 64 << 10;  // the standard error kept of each side

// The relay between a started solution and judge: their pipes, what one side wrote and the other
// has not yet read, and the order of their exits. One step() is one poll and what it allows.
class relay {
public:
    relay(const std::string& solution, const run_limits& solution_limits, const std::string& judge,
          const std::vector<std::string>& judge_args, const run_limits& judge_limits, const pair_options& opt)
        : solution_limits_(solution_limits), opt_(opt) {
        pipe_ends s_in = make_pipe(), s_out = make_pipe(), s_err = make_pipe();
        pipe_ends j_in = make_pipe(), j_out = make_pipe(), j_err = make_pipe();
        jud_.emplace(judge, judge_args, j_in.r.get(), j_out.w.get(), j_err.w.get(), judge_limits);
        sol_.emplace(solution, opt.solution_args, s_in.r.get(), s_out.w.get(), s_err.w.get(), solution_limits);
        for (unique_fd* fd : {&s_in.r, &s_out.w, &s_err.w, &j_in.r, &j_out.w, &j_err.w}) fd->reset();
        fcntl(s_in.w.get(), F_SETFL, O_NONBLOCK);
        fcntl(j_in.w.get(), F_SETFL, O_NONBLOCK);
        up_ = {std::move(s_out.r), std::move(j_in.w), {}};    // solution -> judge
        down_ = {std::move(j_out.r), std::move(s_in.w), {}};  // judge -> solution
        errs_[0] = std::move(s_err.r);
        errs_[1] = std::move(j_err.r);
    }

    // Exits first: the order decides the verdict. True once both have ended.
    bool note_exits() {
        const bool jud_was = ended_[1];
        ended_[0] = ended_[0] || sol_->has_exited();
        ended_[1] = ended_[1] || jud_->has_exited();
        if (ended_[1] && !jud_was) judge_ended();
        if (ended_[0] && ended_[1]) return true;
        if (ended_[1] && !ended_[0] && opt_.grace_after_judge && jud_->elapsed() > judge_ended_at_ + *opt_.grace_after_judge &&
            !sol_->outcome().killed_by_us) {
            sol_->outcome().wall_killed = true;  // it outlived its partner: a time-out
            sol_->kill_group();
        }
        return false;
    }

    // One poll over the pipes and exits, then every read and write it allows, the closing of a
    // finished direction, and the caps' check.
    void step() {
        pollfd p[10];
        const int np = watch(p);
        poll(p, static_cast<nfds_t>(np), std::min(sol_->poll_ms(), jud_->poll_ms()));
        for (int i = 0; i < np; ++i)
            if (p[i].revents) serve(p[i].fd);
        close_finished();
        sol_->tick();
        jud_->tick();
    }

    // Both have exited: what they wrote to standard error last may still sit in the pipes.
    pair_outcome finish() {
        for (int i = 0; i < 2; ++i)
            for (pollfd q{errs_[i].get(), POLLIN, 0}; errs_[i] && poll(&q, 1, 0) > 0;) {
                const ssize_t got = read(errs_[i].get(), buf_, sizeof buf_);
                if (got <= 0) break;
                keep_err(i == 0, static_cast<std::size_t>(got));
            }
        for (unique_fd* fd : {&up_.from, &up_.to, &down_.from, &down_.to, &errs_[0], &errs_[1]}) fd->reset();
        r_.judge = jud_->finish();
        r_.solution = sol_->finish();
        return std::move(r_);
    }

private:
    const run_limits& solution_limits_;
    const pair_options& opt_;
    std::optional<watched> sol_, jud_;
    channel up_, down_;
    unique_fd errs_[2];
    bool ended_[2] = {false, false};
    bool judge_got_eof_ = false;  // its input was closed because the solution's output ended
    pair_outcome r_;
    std::uint64_t solution_bytes_ = 0;
    std::size_t recorded_ = 0;
    double judge_ended_at_ = 0;
    char buf_[1 << 16];

    // The judge counts as first unless it may have been reacting to the end of the solution's
    // output (its exit may not be seen yet): a judge that met it while running did not end first.
    void judge_ended() {
        judge_ended_at_ = jud_->elapsed();
        r_.judge_first = !judge_got_eof_;
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(jud_->pid()), &info, WEXITED | WNOWAIT);
        if (r_.judge_first && info.si_code == CLD_EXITED && info.si_status == opt_.stop_code && !ended_[0])
            sol_->kill_group();
    }

    // What to poll. What one side wrote and the other has not read is held up to relay_bytes;
    // past that the writer is not read, so it blocks as on a pipe whose reader does not read.
    int watch(pollfd* p) const {
        int np = 0;
        auto add = [&](const unique_fd& fd, short ev) {
            if (fd) p[np++] = {fd.get(), ev, 0};
        };
        if (up_.pending.size() < relay_bytes) add(up_.from, POLLIN);
        if (down_.pending.size() < relay_bytes) add(down_.from, POLLIN);
        add(errs_[0], POLLIN);
        add(errs_[1], POLLIN);
        if (!up_.pending.empty()) add(up_.to, POLLOUT);
        if (!down_.pending.empty()) add(down_.to, POLLOUT);
        if (!ended_[0] && sol_->exit_fd() >= 0) p[np++] = {sol_->exit_fd(), POLLIN, 0};
        if (!ended_[1] && jud_->exit_fd() >= 0) p[np++] = {jud_->exit_fd(), POLLIN, 0};
        return np;
    }

    // A ready descriptor: a read from an output, or a write of what is pending to an input.
    void serve(int fd) {
        unique_fd* readable = nullptr;
        for (unique_fd* r_fd : {&up_.from, &down_.from, &errs_[0], &errs_[1]})
            if (fd == r_fd->get()) readable = r_fd;
        if (readable) return take(*readable);
        if (fd != up_.to.get() && fd != down_.to.get()) return;
        channel& c = fd == up_.to.get() ? up_ : down_;
        const ssize_t put = write(c.to.get(), c.pending.data(), c.pending.size());
        if (put > 0) c.pending.erase(0, static_cast<std::size_t>(put));
        else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            c.pending.clear();  // the reader has gone; what it did not read is lost
            c.to.reset();
        }
    }

    // What one side wrote: relayed to the other (the solution's counted against its output cap,
    // both in the transcript), or kept as its standard error.
    void take(unique_fd& from) {
        const ssize_t got = read(from.get(), buf_, sizeof buf_);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (got <= 0) {
            from.reset();
            return;
        }
        const auto n = static_cast<std::size_t>(got);
        if (&from == &up_.from) {
            solution_bytes_ += n;
            record(true, n);
            if (solution_limits_.output_limit_bytes && solution_bytes_ > *solution_limits_.output_limit_bytes)
                sol_->kill_group(true);
            if (up_.to) up_.pending.append(buf_, n);
        } else if (&from == &down_.from) {
            record(false, n);
            if (down_.to) down_.pending.append(buf_, n);
        } else {
            keep_err(&from == &errs_[0], n);
        }
    }

    void record(bool from_solution, std::size_t len) {
        if (!opt_.keep_transcript) return;
        if (recorded_ + len > opt_.transcript_limit) {
            r_.transcript_truncated = true;
            len = opt_.transcript_limit - recorded_;
        }
        if (len == 0) return;
        recorded_ += len;
        if (r_.transcript.empty() || r_.transcript.back().from_solution != from_solution)
            r_.transcript.push_back({from_solution, {}});
        r_.transcript.back().text.append(buf_, len);
    }

    void keep_err(bool from_solution, std::size_t n) {
        std::string& err = (from_solution ? sol_ : jud_)->outcome().err;
        if (err.size() < err_keep) err.append(buf_, std::min(n, err_keep - err.size()));
    }

    // A side that stopped writing gets its partner's input closed once the pending messages are
    // through, so neither waits forever.
    void close_finished() {
        if (!up_.from && up_.pending.empty() && up_.to) {
            // An end it met after its exit did not cause it; asked first, as the judge may exit at once.
            // A judge whose own output had already ended was on its way out: its exit may not show
            // yet, but the solution's end (often its reaction to that) did not cause it.
            judge_got_eof_ = !jud_->has_exited() && down_.from;
            up_.to.reset();
        }
        if (!down_.from && down_.pending.empty()) down_.to.reset();
    }
};

}  // namespace

pair_outcome run_pair(const std::string& solution, const run_limits& solution_limits, const std::string& judge,
                      const std::vector<std::string>& judge_args, const run_limits& judge_limits, const pair_options& opt) {
    relay r(solution, solution_limits, judge, judge_args, judge_limits, opt);
    while (!r.note_exits()) r.step();
    return r.finish();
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
    sl.wall_limit_s = jl.wall_limit_s = opt.wall_limit;
    sl.no_new_processes = jl.no_new_processes = false;
    sl.sanitizer_defaults = jl.sanitizer_defaults = false;
    if (opt.stack_limit) sl.stack_bytes = *opt.stack_limit;
    if (opt.memory_limit) sl.address_space_cap_bytes = *opt.memory_limit;
    pair_options po;
    po.solution_args = opt.solution_args;
    po.grace_after_judge = opt.grace_after_judge;
    po.stop_code = -1;  // tests read how the solution itself ends after a rejection: it gets the grace
    po.keep_transcript = true;
    po.transcript_limit = opt.transcript_limit;
    dialogue_result r;
    static_cast<pair_outcome&>(r) = run_pair(solution, sl, judge, judge_args, jl, po);
    judged_limits jd;
    jd.time_limit_s = opt.wall_limit;
    jd.wall_cap_s = opt.wall_limit;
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
