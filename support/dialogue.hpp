// Runs an interactive solution against its judge (an interactive output validator) through two
// pipes relayed by this process, under a wall-clock limit, and records both directions.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace support {

struct dialogue_options {
    std::vector<std::string> solution_args;  // arguments after the solution's path
    std::vector<std::string> judge_args;     // flags after the judge's input, answer and feedback folder
    std::string input;                       // the test input, handed to the judge as a file
    std::string answer;                      // the answer file's contents
    double wall_limit = 10.0;                // seconds for the whole dialogue; both are killed after it
    double grace_after_judge = 1.0;          // seconds the solution may still run once the judge has exited
    std::optional<unsigned long> stack_limit;   // bytes, for the solution
    std::optional<unsigned long> memory_limit;  // bytes, RLIMIT_AS of the solution
    std::size_t transcript_limit = std::size_t{64} << 20;  // bytes recorded; the relay goes on beyond it
};

struct party {
    int exit_code = -1;  // when the process exited normally
    int signal = 0;      // when a signal ended it (not our kill at the limit)
    bool timed_out = false;
    // Seconds into the dialogue when its standard output closed or its exit was seen, whichever came
    // first: the other side learns of its end through one of the two, so this orders the two ends.
    double end_seconds = 0;
    std::string err;

    bool exited(int code) const { return signal == 0 && !timed_out && exit_code == code; }
    std::string describe() const;  // "exit 0", "signal 6", "timed out"
};

enum class verdict { accepted, wrong_answer, time_limit, run_time_error, judge_error };
const char* verdict_name(verdict v);  // "AC", "WA", "TLE", "RTE", "JE"

struct dialogue_result {
    struct segment {
        bool from_solution;
        std::string text;
    };
    party solution, judge;
    verdict outcome = verdict::judge_error;
    std::string judge_message;  // judgemessage.txt without its final line feed
    std::vector<segment> transcript;  // in arrival order; adjacent pieces of one direction joined
    bool transcript_truncated = false;

    std::string solution_output() const;  // everything the solution sent
    std::string judge_output() const;     // everything the judge sent
    std::string describe() const;         // verdict, both statuses and the judge's message
};

// The verdict follows the package rules for interactive problems: a judge that crashed or exited
// with neither 42 nor 43 is a judge error; a judge that exited with 43 before the solution ended
// is a wrong answer; then a solution over the wall limit, then a solution that failed, then the
// judge's own verdict.
dialogue_result dialogue(const std::string& solution, const std::string& judge, const dialogue_options& opt = {});

}  // namespace support
