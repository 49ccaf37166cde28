// Runs a program with given standard input, capturing its output, exit status, CPU time and
// peak memory, under optional limits. Used by tests, benchmarks and tooling.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace support {

struct run_options {
    std::vector<std::string> args;           // arguments after the program path
    double wall_limit = 60.0;                // seconds; the process group is killed after it
    std::optional<unsigned long> stack_limit;  // bytes, soft and hard RLIMIT_STACK in the child
    std::optional<unsigned long> memory_limit; // bytes, RLIMIT_AS in the child
    bool keep_output = true;                   // false: standard output is drained and dropped
};

struct run_result {
    std::string out, err;
    int exit_code = -1;    // when the process exited normally
    int signal = 0;        // when a signal ended it
    bool timed_out = false;
    double wall_seconds = 0, cpu_seconds = 0;
    long max_rss_kib = 0;

    bool exited(int code) const { return signal == 0 && !timed_out && exit_code == code; }
    std::string describe() const;  // "exit 0", "signal 6", "timed out", for failure messages
};

run_result run(const std::string& path, const std::string& input, const run_options& opt = {});

}  // namespace support
