// Default output validator benchmark: the median CPU time of one check of a large output equal to
// its answer (the whole of both read), per flag set and size, to show the time is linear.
// Usage: default_validator_bench [BIN_DIR] [RUNS]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"

namespace {

// `lines` lines of a number with decimals and a word, as a float-answer task prints them.
std::string output_of(long lines) {
    std::string s;
    for (long i = 0; i < lines; ++i) s += std::to_string(i) + "." + std::to_string(i % 997) + " Word" + std::to_string(i % 13) + "\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "build/bin";
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    const std::string scratch = (std::filesystem::temp_directory_path() / ("validator-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(scratch);
    const std::vector<std::vector<std::string>> flag_sets{{}, {"float_tolerance", "1e-6"}, {"space_change_sensitive", "case_sensitive"}};
    std::printf("%-10s %-40s %9s %10s   (median CPU of %d runs)\n", "MB", "flags", "cpu", "MB/s", runs);
    int status = 0;
    for (long lines : {250000L, 1000000L, 4000000L}) {
        const std::string output = output_of(lines);
        support::write_file(scratch + "/ans", output);
        support::write_file(scratch + "/in", "");
        for (const auto& flags : flag_sets) {
            support::run_options o;
            o.args = {scratch + "/in", scratch + "/ans", scratch};
            o.args.insert(o.args.end(), flags.begin(), flags.end());
            o.wall_limit = 600;
            std::vector<double> cpu;
            for (int i = 0; i < runs; ++i) {
                const auto r = support::run(dir + "/default_output_validator", output, o);
                if (!r.exited(42)) std::fprintf(stderr, "not accepted: %s\n", r.describe().c_str()), status = 1;
                cpu.push_back(r.cpu_seconds);
            }
            std::sort(cpu.begin(), cpu.end());
            std::string shown;
            for (const auto& f : flags) shown += f + " ";
            const double mb = output.size() / 1e6, t = cpu[cpu.size() / 2];
            std::printf("%-10.1f %-40s %7.3f s %10.0f\n", mb, shown.empty() ? "(none)" : shown.c_str(), t, t > 0 ? mb / t : 0.0);
        }
    }
    std::filesystem::remove_all(scratch);
    return status;
}
