// --first-failure on the fixture packages: each solution stops at its own first failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/report/report.hpp"
#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

// With a sample every fixture passes, each row stops at its own first failure; what stays open
// is undecided, not failed, and what the run saw still fails.
TEST_F(SuiteFixtures, FirstFailureStopsEachSolution) {
    const fs::path r = copy_of_root("first-failure");
    // This sample runs ahead of secret/01-small and secret/02-long, so each row has three cells,
    // and sum_wrong already stops in the first one.
    std::ofstream(r / "sum/package/data/sample/1.in") << "1\n1 2\n";
    std::ofstream(r / "sum/package/data/sample/1.ans") << "3\n";
    const fs::path subs = r / "sum/package/submissions.yaml";
    // WA stays permitted while TLE becomes required, so the WA on sample/1 breaks no rule, yet the
    // tests left unrun could still have given the TLE. That is what makes the row undecided.
    replace_in(subs, "sum_wrong: {permitted: [AC, WA], required: [WA]}", "sum_wrong: {permitted: [AC, WA, TLE], required: [TLE]}");
    const std::vector<std::string> run = {"run", "sum", "--solutions", "sum_correct,sum_wrong,sum_wrong_big,sum_loop",
                                          "--first-failure", "--jobs", "2"};
    const auto out = cli(r, run);
    // An undecided expectation alone must leave the exit code at 0.
    EXPECT_TRUE(out.exited(0)) << out.out << out.err;
    const std::map<std::string, std::string> rows = {
        {"sum_correct", "AAA"}, {"sum_wrong", "W--"}, {"sum_wrong_big", "AW-"}, {"sum_loop", "T--"}};
    for (const auto& [name, cells] : rows) {
        // The newline and the trailing space pin the whole name, so sum_wrong does not match the
        // sum_wrong_big row.
        const auto at = out.out.find("\n" + name + " ");
        // Must be an ASSERT: npos + 1 wraps to 0, and the code below would then read the first
        // line of output as the row.
        ASSERT_NE(at, std::string::npos) << name << "\n" << out.out;
        std::istringstream line(out.out.substr(at + 1));
        std::string n, got;
        line >> n >> got;
        EXPECT_EQ(upper(got), cells) << name;
    }
    EXPECT_NE(out.out.find("undecided sum_wrong: no test run gave TLE (required); stopped at sample/1, later tests not run"),
              std::string::npos) << out.out;
    // The three met are sum_correct, sum_wrong_big and sum_loop; the undecided one is not counted
    // among them.
    EXPECT_NE(out.out.find("expectations: 3 of 4 met, 1 undecided"), std::string::npos) << out.out;
    std::set<std::string> recorded;
    for (const auto& rec : suite::read_report((r / "out/report.json").string()).runs) recorded.insert(rec.solution + " " + rec.test);
    EXPECT_EQ(recorded.count("sum_wrong secret/01-small"), 0u);
    EXPECT_EQ(recorded.count("sum_wrong_big secret/02-long"), 0u);
    // Guards the two zero counts above, which would also hold if the report were empty or the keys
    // were built differently.
    EXPECT_EQ(recorded.count("sum_correct secret/02-long"), 1u);
    const auto report = nlohmann::json::parse(read_text(r / "out/report.json"));
    std::map<std::string, nlohmann::json> expectation;
    // Keyed by solution so the checks don't depend on report order. A missing solution yields a
    // null value, on which value() throws, failing the test.
    for (const auto& e : report.at("tasks").at(0).at("expectations")) expectation[e.at("solution")] = e;
    EXPECT_EQ(expectation["sum_wrong"].value("state", ""), "undecided") << report;
    EXPECT_EQ(expectation["sum_wrong_big"].value("stopped_at", ""), "secret/01-small") << report;
    const std::string html = read_text(r / "out/report.html");
    EXPECT_NE(html.find("class=open>undecided"), std::string::npos);
    EXPECT_NE(html.find("class=skip"), std::string::npos);

    // A verdict the stopped run saw and does not permit fails as before.
    replace_in(subs, "sum_wrong_big: {permitted: [AC, WA], required: [WA]}", "sum_wrong_big: {permitted: [AC, TLE], required: [TLE]}");
    const auto failed = cli(r, run);
    EXPECT_EQ(failed.exit_code, 1) << failed.out;
    EXPECT_NE(failed.out.find("FAILED sum_wrong_big\n      secret/01-small: WA not permitted"), std::string::npos) << failed.out;
    // The required TLE was not seen either, but secret/02-long never ran, so its absence must not
    // be reported as a failure beside the WA.
    EXPECT_EQ(failed.out.find("no test gave TLE"), std::string::npos) << failed.out;
}

}  // namespace
