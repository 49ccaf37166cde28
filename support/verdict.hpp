// Verdicts of one run, their names and one-letter matrix codes, and the one place where the
// precedence of causes is decided: for a batch run and for an interactive pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace support {

struct process_outcome;
struct pair_outcome;

// Order matters only for display.
enum class verdict { AC, WA, TLE, MLE, RTE, JE };

const char* name(verdict v);         // "AC", "WA", "TLE", "MLE", "RTE", "JE"
char letter(verdict v);              // 'A', 'W', 'T', 'M', 'R', 'J'
const char* colour(verdict v);       // ANSI colour sequence for the terminal matrix
const char* html_colour(verdict v);  // cell background in the HTML report
std::optional<verdict> parse_verdict(const std::string& s);

// What the suite reads of a file a validator or judge leaves in its feedback folder
// (judgemessage.txt, score.txt, ...): the rest is not read.
constexpr std::size_t feedback_bytes = std::size_t{1} << 20;

// What a solution's run is held to.
struct judged_limits {
    double time_limit_s = 1;              // CPU seconds
    std::uint64_t memory_limit_bytes = 0; // peak resident memory; 0: none
    double wall_cap_s = 0;                // for the message of a run stopped while idle
};

// MLE evidence: the failed run reached the limit or reported a failed allocation.
bool memory_exceeded(const process_outcome& run, std::uint64_t limit_bytes);

// The verdict a solution's run earns by itself (time, memory, output cap, failure), or none.
std::optional<verdict> solution_fault(const process_outcome& run, const judged_limits& lim, std::string& message);

// A batch run: the solution's own fault (time, memory, output, crash), else the output
// validator's word from its exit status and <feedback>/judgemessage.txt. `checker` is null when
// it was not run (the solution failed).
verdict batch_verdict(const process_outcome& run, const process_outcome* checker, const std::string& feedback,
                      const judged_limits& lim, std::string& message);

// An interactive pair, in the format's order: the judge failed; the judge found a wrong answer
// and ended first; the solution ran out of time; it failed otherwise; the judge's verdict.
verdict interactive_verdict(const pair_outcome& r, const std::string& feedback, const judged_limits& lim,
                            std::string& message);

// The one `first_line`: the first line of a text (a program's standard error, a feedback file)
// for a message, cut to a readable length on a character boundary, its control characters escaped.
std::string first_line(const std::string& text);

}  // namespace support
