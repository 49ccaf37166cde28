// Each task's input format rewritten as a checktestdata program (programs/<task>.ctd) accepts and
// rejects exactly the files the task's own strict validator does: its tests, the validator's
// self-test inputs, and every out-of-bounds mutant `suite generate` makes of the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/generation/selfcheck.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "tests/support/package_testing.hpp"
#include "tests/support/testing.hpp"

namespace fs = std::filesystem;

namespace {

// Runs a task's own validator and the checktestdata program on the same input and requires the
// same verdict from both, exit status 42 or 43. The parameter is the task name, from which the
// package directory, the validator binary and the .ctd path are built. Each manifest test that
// leaves a bounds record is turned into mutants, which go back through the same comparison. The
// stored invalid inputs come last, and minimum counts keep a run that found hardly any files from
// passing.
class ChecktestdataDifferential : public ::testing::TestWithParam<std::string> {};

TEST_P(ChecktestdataDifferential, FormatAgreesWithTheTasksValidator) {
    const std::string task = GetParam(), package_dir = std::string(ROOT_DIR) + "/" + task + "/package";
    const package_testing::package pkg{package_dir};
    const std::vector<suite::declared_bound> declared = suite::load_package(package_dir, task).bounds;  // as generate takes them
    const fs::path dir = fs::temp_directory_path() / ("ctd-diff-" + task + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string bounds = (dir / "bounds").string();
    support::run_options ctd;
    ctd.args = {"--validator", std::string(PROGRAMS_DIR) + "/" + task + ".ctd"};
    auto judge = [&](const std::string& name, const std::string& input, bool record) {
        // A record found after this call therefore belongs to this input and not to an earlier
        // one.
        fs::remove(bounds);
        if (record) setenv("VALIDATOR_BOUNDS", bounds.c_str(), 1);
        const auto v = support::run(testing_support::bin(task + "_validator"), input);
        // Unset before checktestdata starts, so only the validator's process inherits the
        // variable.
        unsetenv("VALIDATOR_BOUNDS");
        const auto c = support::run(testing_support::bin("checktestdata"), input, ctd);
        // A failed ASSERT returns from the lambda only, so the loops below go on with the next
        // input.
        ASSERT_TRUE(v.exited(42) || v.exited(43)) << name << ": " << v.describe();
        ASSERT_TRUE(c.exited(42) || c.exited(43)) << name << ": " << c.describe() << " " << c.err;
        EXPECT_EQ(v.exited(42), c.exited(42)) << name << ": validator " << v.describe() << " " << v.err << "checktestdata "
                                              << c.describe() << " " << c.err;
    };
    std::size_t tests = 0, mutants = 0, invalid = 0;
    for (const auto& e : pkg.manifest()) {
        const std::string input = pkg.input_of(e);
        judge(e.name, input, true);
        ++tests;
        if (!fs::exists(bounds)) continue;  // rejected: no record
        // The record is read in full before the first mutant is judged, which matters because
        // judge deletes the file.
        for (const auto& m : suite::make_mutants(e.name, input, suite::parse_bounds_record(support::read_file(bounds)), declared)) {
            judge(e.name + " (" + m.bound + ", " + m.change + ")", m.text, false);
            ++mutants;
        }
    }
    for (const auto& f : fs::directory_iterator(fs::path(package_dir) / "data/invalid_input"))
        if (f.path().extension() == ".in") judge(f.path().filename().string(), support::read_file(f.path().string()), false), ++invalid;
    EXPECT_GT(tests, 10u);
    EXPECT_GT(mutants, 20u);
    EXPECT_GT(invalid, 5u);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Tasks, ChecktestdataDifferential, ::testing::Values("overlap", "guess", "radical", "rotation"));

}  // namespace
