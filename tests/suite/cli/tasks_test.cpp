// The suite command on the real task packages, once they exist: the README's main job per task
// with every expectation met, the round trip through exported packages, and stress on the greedy
// overlap solution.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "suite/report/report.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

support::process_outcome cli(const fs::path& root, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--root", root.string(), "--bin", BIN_DIR, "--out", (root / "out").string()};
    all.insert(all.end(), args.begin(), args.end());
    return suite_testing::run_suite(all, 3000);
}

// A copy of the task's package in a scratch root, so that generated files stay out of the tree.
fs::path scratch_copy(const std::string& task) {
    const fs::path root = suite_testing::fresh_folder("suite-tasks", task);
    fs::create_directories(root / task);
    fs::copy(fs::path(SOURCE_ROOT) / task / "package", root / task / "package", fs::copy_options::recursive);
    return root;
}

TEST(SuiteTasks, StressOnTheGreedyOverlapSolution) {
    const fs::path pkg = fs::path(SOURCE_ROOT) / "overlap/package";
    if (!fs::exists(pkg / "generators/generators.yaml") && !fs::exists(pkg / "tests.yaml")) GTEST_SKIP() << "overlap/package has no test manifest yet";
    if (!fs::exists(fs::path(BIN_DIR) / "overlap_greedy_25")) GTEST_SKIP() << "overlap_greedy_25 is not built";
    const fs::path r = scratch_copy("overlap");
    const auto out = cli(r, {"stress", "overlap_greedy_25", "--seed", "1", "--iterations", "300", "--shrink-budget", "600"});
    ASSERT_TRUE(out.exited(0)) << out.out << out.err;
    fs::remove_all(r);
    const auto at = out.out.find("shrunk from ");
    ASSERT_NE(at, std::string::npos) << out.out;
    long from = 0, to = 0;
    ASSERT_EQ(std::sscanf(out.out.c_str() + at, "shrunk from %ld to %ld bytes", &from, &to), 2) << out.out;
    EXPECT_LT(to, from);
}

// One run of a run record (report.json): the verdict and whether a cap stopped the run.
struct run_row {
    std::string verdict;
    bool capped = false;
};

// Keyed by (solution, test); an exported test's group folder is dropped from its name, so that
// secret/<group>/<name> meets secret/<name> of the source tree.
std::map<std::pair<std::string, std::string>, run_row> read_run_table(const fs::path& file) {
    std::map<std::pair<std::string, std::string>, run_row> out;
    for (const auto& r : suite::read_report(file.string()).runs) {
        const std::string test = r.test.substr(0, r.test.find('/')) + "/" + fs::path(r.test).filename().string();
        out[{r.solution, test}] = {std::string(support::name(r.v)), r.capped};
    }
    return out;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file of a kept output, whatever group folder the test sits in.
fs::path kept_output(const fs::path& dir, const std::string& solution, const std::string& test) {
    const fs::path direct = dir / solution / (test + ".out");
    if (fs::exists(direct)) return direct;
    const auto slash = test.find('/');
    const fs::path part = dir / solution / test.substr(0, slash);
    if (fs::is_directory(part))
        for (const auto& group : fs::directory_iterator(part))
            if (fs::exists(group.path() / (test.substr(slash + 1) + ".out"))) return group.path() / (test.substr(slash + 1) + ".out");
    return direct;
}

void expect_met(const support::process_outcome& run, const std::string& what) {
    EXPECT_TRUE(run.exited(0)) << what << "\n" << run.out << run.err;
    EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << what << "\n" << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nexpectations: (\d+) of \1 met[;\n])"))) << what << "\n" << run.out;
    EXPECT_EQ(run.err.find("warning:"), std::string::npos) << what << "\n" << run.err;
}

// The single-file builds of the export against the project's build: every output byte for byte
// where both runs ended on their own, a prefix of the other where a cap or the judge cut one
// short. The two clock-seeded deliverables differ run to run by design; the export tests compare
// them with a fixed seed.
void expect_same_outputs(const fs::path& r, const std::string& task, bool interactive) {
    const auto tree = read_run_table(r / "out/report.json");
    const auto exported = read_run_table(r / "out-2025/report.json");
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.size(), exported.size());
    int exact = 0, prefix = 0;
    for (const auto& [key, row] : tree) {
        const auto& [solution, test] = key;
        if (solution == "guess_front_swap_shuffled" || solution == "guess_front_swap_repeat") continue;
        const auto other = exported.find(key);
        if (other == exported.end()) {
            ADD_FAILURE() << solution << " on " << test << ": not run in the export";
            continue;
        }
        const fs::path fa = kept_output(r / "tree-out" / task, solution, test);
        const fs::path fb = kept_output(r / "export-out" / task, solution, test);
        EXPECT_TRUE(fs::exists(fa) && fs::exists(fb)) << solution << " on " << test << ": output not kept";
        const std::string a = slurp(fa), b = slurp(fb);
        const bool whole = !row.capped && !other->second.capped && (!interactive || (row.verdict == "AC" && other->second.verdict == "AC"));
        if (whole) {
            ++exact;
            EXPECT_TRUE(a == b) << solution << " on " << test << ": outputs differ (" << a.size() << " and " << b.size() << " bytes)";
        } else {
            ++prefix;
            const std::size_t n = std::min(a.size(), b.size());
            EXPECT_EQ(a.compare(0, n, b, 0, n), 0) << solution << " on " << test << ": cut-short outputs disagree";
        }
    }
    std::printf("%s: %d outputs identical, %d cut short and agreeing\n", task.c_str(), exact, prefix);
}

// The README's main job on each real task: every expectation met. Then the round trip: the task
// exported in both versions of the format, run from its single-file sources, meets every
// expectation again with the same outputs. Timing verdicts are only meaningful in the optimised
// build, so the sanitizer build skips it.
void whole_task(const std::string& task) {
    const fs::path pkg = fs::path(SOURCE_ROOT) / task / "package";
    if (!fs::exists(pkg / "generators/generators.yaml") && !fs::exists(pkg / "tests.yaml")) GTEST_SKIP() << task << "/package has no test manifest yet";
    if (sanitized) GTEST_SKIP() << "time limits are measured in the release build";
    const fs::path r = scratch_copy(task);
    const auto gen = cli(r, {"generate", task});
    ASSERT_TRUE(gen.exited(0)) << gen.out << gen.err;
    expect_met(cli(r, {"run", task, "--jobs", "2", "--keep-outputs", (r / "tree-out").string()}), "source tree");

    const auto exp = cli(r, {"export", task, "--format", "2025-09", "--out", (r / "export-2025").string()});
    ASSERT_TRUE(exp.exited(0)) << exp.out << exp.err;
    expect_met(cli(r, {"run", (r / "export-2025" / task).string(), "--jobs", "2", "--out", (r / "out-2025").string(),
                       "--keep-outputs", (r / "export-out").string()}),
               "2025-09 export");
    expect_same_outputs(r, task, task == "guess");

    // Same --out: the legacy files are byte for byte the 2025-09 ones, whose builds are reused.
    // The legacy folders expect one final verdict; the guessing task's failures end both processes
    // almost together, so which of WA and RTE comes first is not the solution's to decide.
    if (task != "guess") {
        const auto legacy = cli(r, {"export", task, "--out", (r / "export-legacy").string()});
        ASSERT_TRUE(legacy.exited(0)) << legacy.out << legacy.err;
        expect_met(cli(r, {"run", (r / "export-legacy" / task).string(), "--jobs", "2", "--out", (r / "out-2025").string()}),
                   "legacy export");
    }
    fs::remove_all(r);
}

TEST(SuiteTasks, Overlap) { whole_task("overlap"); }
TEST(SuiteTasks, Guess) { whole_task("guess"); }
TEST(SuiteTasks, Radical) { whole_task("radical"); }
TEST(SuiteTasks, Rotation) { whole_task("rotation"); }

}  // namespace
