// Multi-pass packages through the suite binary: every pass judged, the next on the input the
// validator leaves.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/report/expect.hpp"
#include "suite/running/judging.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace suite;
using support::verdict;
using namespace suite_testing;

// solution -> its runs' verdicts and messages, in test order.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> verdicts(const nlohmann::json& report) {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> out;
    for (const auto& r : report.at("tasks").at(0).at("runs")) out[r.at("solution")].emplace_back(r.at("verdict"), r.at("message"));
    return out;
}

// passsquare (batch) and passtalk (interactive): pass 2 runs on the validator's nextpass.in, and
// its validator or judge is given that input and the state it kept in the feedback folder; a
// fault in pass 2 alone is the run's verdict, and a validator that leaves no nextpass.in ends the
// test. passendless asks for a pass more every
// time: a judge error once the package's three passes are spent; passlink's nextpass.in is a
// link out of the feedback folder or a folder, which no pass may run on. semmultipass's validator never
// asks: one pass, as a pass-fail task.
TEST(SuiteFormats, MultiPassJudgesEveryPass) {
    using runs = std::vector<std::pair<std::string, std::string>>;
    const runs accepted(3, {"AC", ""});
    const std::string last = "pass 3: the output validator wrote nextpass.in in the last of the 3 passes "
                             "limits.validation_passes allows";
    const struct {
        std::string pkg;
        int passes;
        std::map<std::string, runs> want;
    } rows[] = {
        {"passsquare",
         2,
         {{"square", accepted},
          {"first_only", runs(3, {"WA", "pass 2: expected one number"})},
          {"second_loops", runs(3, {"TLE", "pass 2: killed at the CPU cap"})}}},
        {"passtalk",
         2,
         {{"square", runs(2, {"AC", ""})},
          {"first_only", runs(2, {"WA", "pass 2: expected a number"})},
          {"second_loops", runs(2, {"TLE", "pass 2: killed at the CPU cap"})}}},
        {"passendless", 3, {{"square", runs(2, {"JE", last})}}},
        {"passlink", 2, {{"square", runs(2, {"JE", "pass 1: the output validator's nextpass.in is not a regular file"})}}},
        {"semmultipass", 2, {{"sum", accepted}}},
    };
    for (const auto& r : rows) {
        const fixture_run got = run_fixture(r.pkg);
        ASSERT_FALSE(got.report.is_null()) << got.outcome.out << got.outcome.err;
        EXPECT_EQ(verdicts(got.report), r.want) << r.pkg;
        EXPECT_EQ(got.report["tasks"][0]["validation_passes"], r.passes) << r.pkg;
    }
}

}  // namespace
