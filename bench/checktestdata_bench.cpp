// checktestdata against the four tasks' strict validators: the median CPU time of each on the
// task's largest generated test, the checktestdata program being the task's format rewritten in
// the language (tests/checktestdata/programs). Needs `suite generate` first.
// Usage: checktestdata_bench [BIN_DIR] [ROOT] [RUNS]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;

namespace {

// Takes the middle of the sorted CPU times: index 2 of 5, and for an even count the upper of the
// two middle ones. Exit code 42 counts as acceptance; another outcome is printed and sets `status`
// to 1, which is never reset here, so one variable can gather failures over several calls.
double median_cpu(const std::string& program, const std::vector<std::string>& args, const std::string& input, int runs,
                  int& status) {
    support::run_options o;
    o.args = args;
    o.wall_limit = 600;
    o.keep_output = false;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const auto r = support::run(program, input, o);
        if (!r.exited(42)) std::fprintf(stderr, "%s: not accepted: %s %s\n", program.c_str(), r.describe().c_str(), r.err.c_str()), status = 1;
        cpu.push_back(r.cpu_seconds);
    }
    std::sort(cpu.begin(), cpu.end());
    return cpu[cpu.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string bin = argc > 1 ? argv[1] : "build/bin", root = argc > 2 ? argv[2] : ".";
    const int runs = argc > 3 ? std::stoi(argv[3]) : 5;
    int status = 0;
    std::printf("%-9s %-36s %8s %11s %13s %7s   (median CPU of %d runs)\n", "task", "largest test", "MB", "validator",
                "checktestdata", "ratio", runs);
    for (const std::string task : {"overlap", "guess", "radical", "rotation"}) {
        // Stays empty until a first .in file is seen; that test comes before file_size, which
        // would throw on an empty path. Of equally large files the first one met is kept.
        fs::path largest;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(root) / task / "package/data/secret"))
            if (e.path().extension() == ".in" && (largest.empty() || e.file_size() > fs::file_size(largest))) largest = e.path();
        if (largest.empty()) {
            std::fprintf(stderr, "%s: no generated test (run suite generate)\n", task.c_str());
            status = 1;
            continue;
        }
        // Read once, so both programs get the same bytes and the reading is in neither time.
        const std::string input = support::read_file(largest.string());
        const double v = median_cpu(bin + "/" + task + "_validator", {}, input, runs, status);
        const double c = median_cpu(bin + "/checktestdata", {"--validator", root + "/tests/checktestdata/programs/" + task + ".ctd"},
                                    input, runs, status);
        // The ratio is checktestdata over validator: 0.50 s against 0.20 s prints 2.50. A
        // validator time of 0 prints 0.00 instead of dividing.
        std::printf("%-9s %-36s %8.2f %9.3f s %11.3f s %7.2f\n", task.c_str(), largest.filename().string().c_str(),
                    input.size() / 1e6, v, c, v > 0 ? c / v : 0.0);
    }
    return status;
}
