// The suite command on the real task packages, once they exist: the README's main job per task
// with every expectation met, and stress on the greedy overlap solution.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>

#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

support::run_result cli(const fs::path& root, const std::vector<std::string>& args) {
    support::run_options o;
    o.args = {"--root", root.string(), "--bin", BIN_DIR, "--out", (root / "out").string()};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.wall_limit = 3000;
    return support::run(SUITE_EXE, "", o);
}

// A copy of the task's package in a scratch root, so that generated files stay out of the tree.
fs::path scratch_copy(const std::string& task) {
    const fs::path root = fs::temp_directory_path() / ("suite-tasks-" + std::to_string(getpid())) / task;
    fs::remove_all(root);
    fs::create_directories(root / task);
    fs::copy(fs::path(SOURCE_ROOT) / task / "package", root / task / "package", fs::copy_options::recursive);
    return root;
}

TEST(SuiteTasks, StressOnTheGreedyOverlapSolution) {
    const fs::path pkg = fs::path(SOURCE_ROOT) / "overlap/package";
    if (!fs::exists(pkg / "tests.yaml")) GTEST_SKIP() << "overlap/package/tests.yaml does not exist yet";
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

// The README's main job on each real task: every expectation met. Timing verdicts are only
// meaningful in the optimised build, so the sanitizer build skips it.
void whole_task(const std::string& task) {
    const fs::path pkg = fs::path(SOURCE_ROOT) / task / "package";
    if (!fs::exists(pkg / "tests.yaml")) GTEST_SKIP() << task << "/package/tests.yaml does not exist yet";
    if (sanitized) GTEST_SKIP() << "time limits are measured in the release build";
    const fs::path r = scratch_copy(task);
    const auto gen = cli(r, {"generate", task});
    ASSERT_TRUE(gen.exited(0)) << gen.out << gen.err;
    const auto run = cli(r, {"run", task, "--jobs", "2"});
    EXPECT_TRUE(run.exited(0)) << run.out << run.err;
    EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" met\nreport: "), std::string::npos) << run.out;
    fs::remove_all(r);
}

TEST(SuiteTasks, Overlap) { whole_task("overlap"); }
TEST(SuiteTasks, Guess) { whole_task("guess"); }
TEST(SuiteTasks, Radical) { whole_task("radical"); }
TEST(SuiteTasks, Rotation) { whole_task("rotation"); }

}  // namespace
