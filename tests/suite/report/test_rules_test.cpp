// Rules on groups of tests judged on synthetic runs: named cases, and random cases against the
// definition.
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

// The check of rules on tests, on synthetic runs of tests a (sample/1), b (secret/1), c (secret/2).
TEST(SuiteFormats, RulesOnTestsAreJudged) {
    using enum verdict;
    package p;
    p.task = "t";
    // Order matters here: `got` in each row is matched to these tests by index, and a row with
    // more verdicts than tests would read past the end of `p.tests`.
    for (const char* name : {"sample/1", "secret/1", "secret/2"}) p.tests.push_back({name, {}, "", {}, {}, {}, 0, {}});
    const test_rule on_sample{"sample", {"sample/1"}, std::set<verdict>{AC}, std::nullopt, {}};
    // With only a required set, one TLE among the two secret tests is enough: AC, TLE, AC meets it
    // although secret/2 gave AC.
    const test_rule tle_on_secret{"secret/*", {"secret/1", "secret/2"}, std::nullopt, std::set<verdict>{TLE}, {}};
    // The runs below say "too slow" on secret/1 and nothing elsewhere.
    const test_rule says_slow{"", {"sample/1", "secret/1", "secret/2"}, std::nullopt, std::nullopt, "slow"};
    // No run carries this text, so the rule fails on a full set of runs and stays undecided on a
    // stopped one.
    const test_rule says_wrong{"", {"sample/1", "secret/1", "secret/2"}, std::nullopt, std::nullopt, "wrong"};
    const struct {
        std::vector<verdict> got;  // on sample/1, secret/1, secret/2
        std::vector<test_rule> rules;
        bool stopped;
        std::string state, problem;  // "met", "failed" or "undecided"; a part of the first problem
    } rows[] = {
        {{AC, TLE, AC}, {on_sample, tle_on_secret}, false, "met", ""},
        {{WA, TLE, AC}, {on_sample}, false, "failed", "sample/1: WA not permitted by rule `sample` (permitted: AC)"},
        {{TLE, AC, AC}, {tle_on_secret}, false, "failed", "rule `secret/*`: no test gave TLE (required)"},
        {{TLE, AC, AC}, {tle_on_secret}, true, "undecided", ""},
        {{WA, AC, AC}, {on_sample, tle_on_secret}, true, "failed", "sample/1: WA not permitted"},
        {{JE, TLE, AC}, {on_sample}, false, "failed", "sample/1: judge error"},
        {{AC, TLE, AC}, {says_slow}, false, "met", ""},
        {{AC, TLE, AC}, {says_wrong}, false, "failed", "every test: no judge message contains `wrong`"},
        {{AC, TLE, AC}, {says_wrong}, true, "undecided", ""},
    };
    for (const auto& r : rows) {
        expectation e;
        // Every verdict used in the table is permitted for the submission as a whole, so a failure
        // comes from a rule or from the judge error, which fails even though JE is listed here.
        e.permitted = {AC, WA, TLE, JE};
        e.test_rules = r.rules;
        p.solutions = {{"s", e}};
        std::vector<run_record> runs;
        for (std::size_t i = 0; i < r.got.size(); ++i) {
            run_record run;
            run.task = "t", run.solution = "s", run.test = p.tests[i].name, run.v = r.got[i];
            if (run.test == "secret/1") run.message = "too slow";
            runs.push_back(run);
        }
        // An entry for "s" is what makes a row a stopped one. It turns an unmet requirement from
        // failed into undecided, as TLE, AC, AC shows under `tle_on_secret`, but WA on sample/1
        // breaks a permitted set and fails either way.
        const auto out = check_expectations(p, runs, {}, r.stopped ? std::map<std::string, std::string>{{"s", "secret/2"}}
                                                                     : std::map<std::string, std::string>{});
        ASSERT_EQ(out.size(), 1u);
        // `met` and `failed()` are not opposites: a result with neither is undecided, so `met`
        // alone could not tell those two apart.
        const std::string state = out[0].met ? "met" : out[0].failed() ? "failed" : "undecided";
        EXPECT_EQ(state, r.state) << r.problem;
        if (!r.problem.empty()) {
            ASSERT_FALSE(out[0].problems.empty());
            EXPECT_NE(out[0].problems[0].find(r.problem), std::string::npos) << out[0].problems[0];
        }
        if (r.state != "failed") {
            EXPECT_EQ(out[0].problems.size(), 0u);
        }
        // JE also lies outside the AC set of `on_sample`, so the same run could be listed a second
        // time as a verdict not permitted.
        if (std::count(r.got.begin(), r.got.end(), JE)) {
            EXPECT_EQ(out[0].problems.size(), 1u);  // reported once
        }
    }
}

// Against the definition on random cases: met iff, for the submission's sets and each rule, every
// covered run is permitted and some covered run is in the required set.
TEST(SuiteFormats, RulesOnTestsAgreeWithTheDefinition) {
    using enum verdict;
    const verdict all[] = {AC, WA, TLE, RTE};
    // The fixed seed and plain `%` on the generator's output give the same cases each time, so a
    // failing round can be replayed by its number.
    std::mt19937 rng(7);
    auto some = [&](bool may_be_empty) {
        std::set<verdict> out;
        for (verdict v : all)
            if (rng() % 2) out.insert(v);
        // All four coin flips miss once in sixteen; where an empty set is not wanted, one random
        // verdict takes its place.
        if (out.empty() && !may_be_empty) out.insert(all[rng() % 4]);
        return out;
    };
    package p;
    p.task = "t";
    for (const char* name : {"sample/1", "secret/a", "secret/b", "secret/c"}) p.tests.push_back({name, {}, "", {}, {}, {}, 0, {}});
    for (int round = 0; round < 2000; ++round) {
        expectation e;
        e.permitted = some(false);
        // An empty required set is allowed here and demands nothing, as `holds` treats it.
        e.required = some(true);
        const int rules = static_cast<int>(rng() % 3);
        for (int i = 0; i < rules; ++i) {
            test_rule r;
            // A rule may end up covering no test: its permitted set then holds trivially, while a
            // required set cannot be met.
            for (const auto& t : p.tests)
                if (rng() % 2) r.tests.push_back(t.name);
            if (rng() % 2) r.permitted = some(false);
            if (rng() % 2) r.required = some(false);
            e.test_rules.push_back(r);
        }
        std::map<std::string, verdict> got;
        std::vector<run_record> runs;
        for (const auto& t : p.tests) {
            run_record run;
            // The verdict goes into both the run and `got`, so `check_expectations` and the
            // definition judge the same data.
            run.task = "t", run.solution = "s", run.test = t.name, run.v = got[t.name] = all[rng() % 4];
            runs.push_back(run);
        }
        // The definition, on one set pair over some tests.
        auto holds = [&](const std::vector<std::string>& tests, const std::optional<std::set<verdict>>& permitted,
                         const std::optional<std::set<verdict>>& required) {
            // `one` starts true when nothing is required. For no tests and required {AC}, `every`
            // stays true and `one` stays false, so the result is false.
            bool every = true, one = !required || required->empty();
            for (const auto& t : tests) {
                every &= !permitted || permitted->count(got[t]) > 0;
                one |= required && required->count(got[t]) > 0;
            }
            return every && one;
        };
        std::vector<std::string> names;
        for (const auto& t : p.tests) names.push_back(t.name);
        // The submission's own sets count as one more rule, covering every test.
        bool expected = holds(names, e.permitted, e.required);
        for (const auto& r : e.test_rules) expected &= holds(r.tests, r.permitted, r.required);
        p.solutions = {{"s", e}};
        const auto out = check_expectations(p, runs, {});
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].met, expected) << "round " << round;
    }
}

}  // namespace
