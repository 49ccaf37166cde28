// An interactive solution against its judge, both limited runs of the process layer: each
// one's standard output is relayed to the other's standard input by this process, which counts
// the solution's output, can record the transcript and notes which side ended first. dialogue()
// is the same for tests: files from text, the verdict by the one precedence rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/verdict.hpp"

namespace support {

// What the relay holds for one direction, read and not yet delivered (a pipe's buffer, larger).
constexpr std::size_t relay_bytes = std::size_t{1} << 20;

struct pair_options {
    std::vector<std::string> solution_args;
    int stop_code = 43;  // a judge ending first with it stops the solution (-1: never)
    std::optional<double> grace_after_judge;  // seconds the solution may run on after the judge ended
    bool keep_transcript = false;
    std::size_t transcript_limit = std::size_t{64} << 20;  // bytes recorded; the relay goes on beyond it
};

struct pair_outcome {
    struct segment {
        bool from_solution;
        std::string text;
    };
    process_outcome solution, judge;
    bool judge_first = false;         // the judge ended while the solution still ran
    std::vector<segment> transcript;  // in arrival order; adjacent pieces of one direction joined
    bool transcript_truncated = false;

    std::string solution_output() const;  // everything the solution sent (when recorded)
    std::string judge_output() const;     // everything the judge sent (when recorded)
};

// The judge gets `judge_args` (input, answer, feedback folder, extra arguments). Once the judge
// has ended with `stop_code` first, the solution is killed; once either side has ended, the
// other's input is closed after the pending messages, so neither can wait forever.
pair_outcome run_pair(const std::string& solution, const run_limits& solution_limits, const std::string& judge,
                      const std::vector<std::string>& judge_args, const run_limits& judge_limits,
                      const pair_options& opt = {});

struct dialogue_options {
    std::vector<std::string> solution_args;  // arguments after the solution's path
    std::vector<std::string> judge_args;     // flags after the judge's input, answer and feedback folder
    std::string input;                       // the test input, handed to the judge as a file
    std::string answer;                      // the answer file's contents
    double wall_limit = 10.0;                // seconds for each side; killed after it
    double grace_after_judge = 1.0;          // seconds the solution may still run once the judge has exited
    std::optional<unsigned long> stack_limit;   // bytes, for the solution
    std::optional<unsigned long> memory_limit;  // bytes, RLIMIT_AS of the solution
    std::size_t transcript_limit = std::size_t{64} << 20;
};

struct dialogue_result : pair_outcome {
    verdict outcome = verdict::JE;
    std::string judge_message;  // judgemessage.txt without its final line feed

    std::string describe() const;  // verdict, both statuses and the judge's message
};

dialogue_result dialogue(const std::string& solution, const std::string& judge, const dialogue_options& opt = {});

}  // namespace support
