// The fixture packages of fixture/formats that exercise declarations, run by the suite binary:
// refused packages say why, folder and group rules are judged, legacy folders without a verdict
// are not run, two stems in a folder both run.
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

// solution -> "met" / "failed" / "undecided", and the runs' solutions, of the one task.
std::map<std::string, std::string> states(const nlohmann::json& report) {
    std::map<std::string, std::string> out;
    for (const auto& e : report.at("tasks").at(0).at("expectations")) out[e.at("solution")] = e.at("state");
    return out;
}

TEST(SuiteFormats, RefusedPackagesSayWhy) {
    const struct {
        std::string pkg, line;
    } rows[] = {
        // `suite run` generates a manifest's data first: here its generator is named without its file's extension.
        {"semgenerated", "semgenerated/generators/generators.yaml:5: sample/1: generators/copy does not exist"},
    };
    for (const auto& r : rows) {
        const fixture_run got = run_fixture(r.pkg);
        EXPECT_FALSE(got.outcome.exited(0)) << r.pkg;
        EXPECT_NE(got.outcome.err.find(r.line), std::string::npos) << got.outcome.err;
        EXPECT_EQ(std::count(got.outcome.err.begin(), got.outcome.err.end(), '\n'), 1) << got.outcome.err;
    }
}

TEST(SuiteFormats, FolderAndGroupRulesAreJudged) {
    const fixture_run got = run_fixture("semrules");
    ASSERT_FALSE(got.report.is_null()) << got.outcome.out << got.outcome.err;
    EXPECT_EQ(states(got.report), (std::map<std::string, std::string>{
                                      {"sum", "met"}, {"crash", "met"}, {"off", "met"}, {"early", "failed"}}));
    for (const auto& e : got.report["tasks"][0]["expectations"]) {
        if (e["solution"] != "early") continue;
        EXPECT_EQ(e["problems"], nlohmann::json::array({"secret/01-small: WA not permitted by rule `secret/*-small` "
                                                        "(permitted: AC)"}));
    }
    EXPECT_NE(got.outcome.out.find("FAILED early"), std::string::npos) << got.outcome.out;
}

TEST(SuiteFormats, LegacyFolderWithoutVerdictIsNotRun) {
    const fixture_run got = run_fixture("semlegacy");
    ASSERT_TRUE(got.outcome.exited(0)) << got.outcome.out << got.outcome.err;
    EXPECT_NE(got.outcome.err.find("skipped submissions/slow_accepted/patient.cpp: folder without an expected verdict "
                                   "in the legacy format"),
              std::string::npos)
        << got.outcome.err;
    EXPECT_EQ(states(got.report), (std::map<std::string, std::string>{{"sum", "met"}, {"off", "met"}}));
    std::set<std::string> tests;
    for (const auto& run : got.report["tasks"][0]["runs"]) tests.insert(run["test"]);
    EXPECT_EQ(tests, (std::set<std::string>{"sample/1", "secret/a/01-small", "secret/a/b/02-big"}));
}

TEST(SuiteFormats, TwoStemsInAFolderBothRun) {
    const fixture_run got = run_fixture("semstems");
    ASSERT_TRUE(got.outcome.exited(0)) << got.outcome.out << got.outcome.err;
    EXPECT_EQ(states(got.report), (std::map<std::string, std::string>{{"sum", "met"}, {"sum-cpp", "met"}}));
}

}  // namespace
