// Verdict names and colours (a lookup table) and the precedence of causes.
#include "support/files.hpp"
#include "support/verdict.hpp"
#include "support/format.hpp"

#include "support/interactive.hpp"
#include "support/process.hpp"

namespace support {

namespace {
// Display data of one verdict. The accessors reach a row by index through find, while
// parse_verdict searches the rows by name.
struct row {
    verdict v;
    const char* name;
    char letter;
    const char* ansi;
    const char* html;
};
// Rows must stand in the enum's order, since find uses the enumerator's value as index: AC is 0
// and JE is 5. A new enumerator without its row shifts the others or reads past the end.
constexpr row table[] = {
    {verdict::AC, "AC", 'A', "\033[32m", "#b7e4b0"},  {verdict::WA, "WA", 'W', "\033[31m", "#f4b0b0"},
    {verdict::TLE, "TLE", 'T', "\033[33m", "#f6dc8c"}, {verdict::MLE, "MLE", 'M', "\033[35m", "#e0b8f0"},
    {verdict::RTE, "RTE", 'R', "\033[36m", "#a8dcef"}, {verdict::JE, "JE", 'J', "\033[1;41;97m", "#404040"},
};
const row& find(verdict v) { return table[static_cast<int>(v)]; }
}  // namespace

const char* name(verdict v) { return find(v).name; }
char letter(verdict v) { return find(v).letter; }
const char* colour(verdict v) { return find(v).ansi; }
const char* html_colour(verdict v) { return find(v).html; }

// The match is exact, so "AC" parses while "ac" and an empty string give nullopt.
std::optional<verdict> parse_verdict(const std::string& s) {
    for (const row& r : table)
        if (s == r.name) return r.v;
    return std::nullopt;
}

bool memory_exceeded(const process_outcome& run, std::uint64_t limit_bytes) {
    // Reaching the limit already counts: 262144 KiB times 1024 equals a 256 MiB limit. A zero
    // limit skips this comparison, but memory_killed still counts.
    if (run.memory_killed || (limit_bytes && static_cast<std::uint64_t>(run.max_rss_kib) * 1024 >= limit_bytes)) return true;
    // The text search below is only for runs that failed on their own; a successful run may print
    // such words, and a time kill has its own cause.
    if (!run.failed() || run.cpu_killed || run.wall_killed) return false;
    for (const char* sign : {"bad_alloc", "out of memory", "Cannot allocate memory", "cannot reserve the solver stack",
                             "allocator is trying to allocate", "memory exhausted", "allocation-size-too-big"})
        if (run.err.find(sign) != std::string::npos) return true;
    return false;
}

// Without a newline find gives npos and the whole text is taken. The cut comes before the
// escaping, so 300 bounds the unescaped text.
std::string first_line(const std::string& text) { return printable(cut_text(text.substr(0, text.find('\n')), 300)); }

namespace {

// A run stopped at the memory limit ended for that reason, whatever time it had used.
bool over_time(const process_outcome& r, const judged_limits& lim) {
    // Using exactly the limit is allowed: 2.0 s under a limit of 2 s passes.
    return !r.memory_killed && (r.cpu_killed || r.wall_killed || r.cpu_seconds > lim.time_limit_s);
}

}  // namespace

// The first matching cause wins, and message is written only when a verdict is returned.
std::optional<verdict> solution_fault(const process_outcome& r, const judged_limits& lim, std::string& message) {
    if (over_time(r, lim)) {
        message = r.wall_killed ? "wall-clock cap " + number_text(lim.wall_cap_s) + " s (idle or blocked)"
                  : r.cpu_killed ? "killed at the CPU cap"
                                 : "CPU time over the limit";
        return verdict::TLE;
    }
    // Tested before failed(), so a crash that printed bad_alloc becomes MLE and not RTE.
    if (memory_exceeded(r, lim.memory_limit_bytes)) {
        message = "memory: " + r.describe() + (r.err.empty() ? "" : ": " + first_line(r.err));
        return verdict::MLE;
    }
    if (r.output_exceeded) {
        message = "output limit exceeded";
        return verdict::RTE;
    }
    if (r.failed()) {
        message = r.describe() + (r.err.empty() ? "" : ": " + first_line(r.err));
        return verdict::RTE;
    }
    return std::nullopt;
}

namespace {

// The first line of the feedback folder's judgemessage.txt; false when the validator or judge left
// something there that is no file of its own (a link, a pipe): its verdict does not stand.
bool judge_message(const std::string& feedback, std::string& message) {
    message.clear();
    // No feedback folder counts as no message, not as a fault.
    if (feedback.empty()) return true;
    const left_file f = read_left(feedback + "/judgemessage.txt", feedback_bytes);
    if (!f.fault.empty()) {
        message = "its judgemessage.txt is " + f.fault + " (not read)";
        return false;
    }
    message = first_line(f.text);
    return true;
}

}  // namespace

verdict batch_verdict(const process_outcome& run, const process_outcome* checker, const std::string& feedback,
                      const judged_limits& lim, std::string& message) {
    if (auto v = solution_fault(run, lim, message)) return *v;
    if (!checker) {
        message = "the output validator did not run";
        return verdict::JE;
    }
    // judge_message comes first in the condition so that message is filled for AC and WA too. A
    // validator with another exit status falls through to the last message.
    if (!judge_message(feedback, message) && (checker->exited(42) || checker->exited(43))) {
        message = "validator " + checker->describe() + ", but " + message;
        return verdict::JE;
    }
    if (checker->exited(42)) return verdict::AC;
    if (checker->exited(43)) return verdict::WA;
    message = "validator " + checker->describe() + (checker->err.empty() ? "" : ": " + first_line(checker->err));
    return verdict::JE;
}

verdict interactive_verdict(const pair_outcome& r, const std::string& feedback, const judged_limits& lim,
                            std::string& message) {
    const process_outcome& j = r.judge;
    if (!j.killed_by_us && !j.exited(42) && !j.exited(43)) {
        message = "judge " + j.describe() + (j.err.empty() ? "" : ": " + first_line(j.err));
        return verdict::JE;
    }
    if (!judge_message(feedback, message) && !j.killed_by_us) {
        message = "judge " + j.describe() + ", but " + message;
        return verdict::JE;
    }
    // If the judge exits 43 after the solution has already crashed, this does not apply and the
    // solution's fault decides.
    if (r.judge_first && j.exited(43)) return verdict::WA;
    if (auto v = solution_fault(r.solution, lim, message)) return *v;
    if (j.killed_by_us) {
        message = "judge did not finish";
        return verdict::JE;
    }
    // The first check and the one above leave only exits 42 and 43 here.
    return j.exited(42) ? verdict::AC : verdict::WA;
}

}  // namespace support
