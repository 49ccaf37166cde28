// The suite's command lines: each subcommand takes only its own options, and numbers are checked
// before anything runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

// Each subcommand takes only its own options, and numbers are checked before anything runs.
TEST_F(SuiteFixtures, CommandLines) {
    const fs::path r = copy_of_root("command-lines");
    const std::string tl = "suite: --time-limit must be a number of seconds above 0 and at most 3600, not `";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string first_line;  // of standard error, or of standard output when it is empty
    } rows[] = {
        {{"generate", "sum"}, 0, "sum: 3 tests valid, 0 answers written, 3 unchanged"},
        {{"run", "--help"}, 0, "every deliverable on every test; matrix, expectations, reports"},
        {{"run", "sum", "--time-limit", "1abc"}, 2, tl + "1abc`"},
        {{"run", "sum", "--time-limit", "1e999"}, 2, tl + "1e999`"},
        {{"run", "sum", "--time-limit", "inf"}, 2, tl + "inf`"},
        {{"run", "sum", "--time-limit", "nan"}, 2, tl + "nan`"},
        {{"run", "sum", "--time-limit", "0"}, 2, tl + "0`"},
        {{"run", "sum", "--time-limit", "-1"}, 2, tl + "-1`"},
        {{"run", "sum", "--jobs", "2x"}, 2, "suite: --jobs must be a whole number from 1 to 256, not `2x`"},
        {{"stress", "sum_wrong", "--iterations", "0"}, 2, "suite: --iterations must be a whole number from 1 to 1000000000, not `0`"},
        {{"timelimit", "sum", "--jobs", "2"}, 2, "suite: The following argument was not expected: --jobs"},
        {{"generate", "sum", "--solutions", "x"}, 2, "suite: The following argument was not expected: --solutions"},
        {{"export", "sum", "--format", "x"}, 2, "suite: --format: x not in {legacy,2025-09}"},
        {{"run", "sum", "--generator", "sum_gen"}, 2, "suite: --generator belongs to `stress`"},
        {{}, 2, "suite: A subcommand is required"},
    };
    for (const auto& row : rows) {
        const auto out = cli(r, row.args);
        std::string args;
        for (const auto& a : row.args) args += a + " ";
        EXPECT_EQ(out.exit_code, row.status) << args << out.err;
        const std::string& text = out.err.empty() ? out.out : out.err;
        EXPECT_EQ(text.substr(0, text.find('\n')), row.first_line) << args;
    }
    // A search that cannot run is neither "none found" (1) nor a usage error (2).
    const auto broken = cli(r, {"stress", "sum_wrong", "--generator", "no/such"});
    EXPECT_EQ(broken.exit_code, 3) << broken.err;
    EXPECT_EQ(broken.err.rfind("suite stress: --generator `no/such` must name a program of ", 0), 0u) << broken.err;
}

}  // namespace
