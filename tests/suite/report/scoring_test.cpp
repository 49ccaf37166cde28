// Scoring problems: group and submission scores by the format's rules on tables of case
// results, the legacy default grader's modes, the scoring keys refused where they may not
// stand, and the scoring fixture packages run by the suite binary against their hand-worked
// points (and, for the legacy one, the points the legacy verifier gives).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/report/score.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace suite;
using support::verdict;
using enum verdict;

// A case's result: its verdict and what the validator wrote ("m0.5": a multiplier).
struct result {
    // Compared with AC when a group is scored: in the table below a WA or TLE case earns 0 in its
    // group, whatever the other cases got.
    verdict v;
    std::string score;  // "" none, "7" score.txt, "m0.5" score_multiplier.txt
};

// A 2025-09 package model: groups by name with their cases' results, one sample case.
struct model {
    package p;
    // One record per test, in the order of p.tests, unless a test removes some afterwards. score()
    // hands out pointers into this vector, so it must not grow or shrink while a case_runs made
    // from it is in use.
    std::vector<run_record> records;

    // The sample goes in first and the groups follow in name order, because std::map iterates
    // sorted by key. Cases are numbered from 1 within their group, so the second result of
    // "secret/a" becomes test "secret/a/2", the name that expected errors and failures quote.
    model(const std::vector<score_group>& groups, const std::map<std::string, std::vector<result>>& cases,
          result sample = {AC, ""}) {
        p.task = "t";
        p.scoring.on = true;
        p.scoring.groups = groups;
        add("sample/1", sample);
        for (const auto& [group, results] : cases)
            for (std::size_t i = 0; i < results.size(); ++i) add(group + "/" + std::to_string(i + 1), results[i]);
    }
    // Keeps the package and the runs in step: each call adds one test and one run of the same
    // name. A test without its run is a case that was not run, which a caller gets by removing a
    // record later.
    void add(const std::string& test, const result& r) {
        p.tests.push_back({});
        p.tests.back().name = test;
        run_record rec;
        rec.task = "t", rec.solution = "s", rec.test = test, rec.v = r.v;
        // An empty text leaves rec.score unset, which is different from a score of 0: in an
        // unbounded group an accepted case without a score is an error. The check also keeps
        // std::stod from throwing on an empty string.
        if (!r.score.empty()) {
            rec.multiplier = r.score[0] == 'm';
            // The flag serves as the offset of the number: true skips one character, so "m0.5"
            // parses "0.5", while "70" has the flag false and is parsed from position 0.
            rec.score = std::stod(r.score.substr(rec.multiplier));
        }
        records.push_back(rec);
    }
    submission_score score() const {
        // Scoring looks runs up by test name, so the order of the records does not matter here.
        // The map holds addresses of elements of records, which stay valid for the call because
        // this method is const and changes nothing.
        case_runs runs;
        for (const auto& r : records) runs[r.test] = &r;
        return score_groups(p, runs);
    }
};

// An empty `most` stands for an unbounded maximum. `require` names the groups that must pass
// before this one counts; left out, the group depends on nothing.
score_group group(const std::string& name, std::optional<double> most, aggregation how,
                  std::vector<std::string> require = {}) {
    return {name, most, how, std::move(require)};
}

// The top group that most rows share: its score is the sum of the groups below it, or of its own
// cases when there are none, and may not go above 100.
const score_group secret_sum = group("secret", 100, aggregation::sum);
using agg = aggregation;

// Each row: groups, case results, the sample's; the expected total, group scores and the first
// judge error (empty: none). Worked by hand from the rules.
TEST(SuiteScoring, GroupsAndSubmissionScoreByTheRules) {
    // Two rows worked through. In the sum row secret/a has 60 points for three cases, so 20 each:
    // a plain accept gets 20, score.txt gives 5 and the multiplier 0.5 gives 10, together 35, and
    // with secret/b's 40 the total is 75. In the row of secret's own four cases each is worth 25:
    // 25 + 0 + 0.25 * 25 + 0 = 31.25.
    const struct {
        const char* what;
        std::vector<score_group> groups;
        // Keyed by group name, with results in case order; the position in the vector fixes the
        // test's number, so reordering results changes the names in the expected errors.
        std::map<std::string, std::vector<result>> cases;
        result sample;
        // Checked in the error rows as well, where it shows that a judge error does not reset the
        // sum: 50 and 51 still add up to 101, and two groups of 60 to 120.
        double total;
        // Groups that are listed are compared, others are not looked at, which is why the judge
        // error rows can leave this empty. A group's score may stand while the total is 0, as when
        // secret requires a sample that failed.
        std::map<std::string, double> groups_scored;
        // Compared with the whole text of the first error, so the wording and the case's name both
        // count. An empty string demands that there are no errors at all.
        std::string error;
    } rows[] = {
        {"min groups: a failed case zeroes its group",
         {secret_sum, group("secret/a", 20, agg::min), group("secret/b", 80, agg::min)},
         {{"secret/a", {{AC, ""}, {AC, ""}}}, {"secret/b", {{AC, ""}, {WA, ""}}}}, {AC, ""}, 20, {{"secret/a", 20}, {"secret/b", 0}}, ""},
        {"min takes the least case score",
         {secret_sum, group("secret/a", 100, agg::min)}, {{"secret/a", {{AC, "m0.5"}, {AC, "70"}, {AC, ""}}}}, {AC, ""}, 50,
         {{"secret/a", 50}}, ""},
        {"sum: each case max/N, score.txt and multipliers within it",
         {secret_sum, group("secret/a", 60, agg::sum), group("secret/b", 40, agg::pass_fail)},
         {{"secret/a", {{AC, ""}, {AC, "5"}, {AC, "m0.5"}}}, {"secret/b", {{AC, ""}}}}, {AC, ""}, 20 + 5 + 10 + 40,
         {{"secret/a", 35}, {"secret/b", 40}}, ""},
        {"no groups: secret's own cases, sum of 100/N",
         {secret_sum}, {{"secret", {{AC, ""}, {WA, ""}, {AC, "m0.25"}, {TLE, ""}}}}, {AC, ""}, 25 + 6.25, {{"secret", 31.25}}, ""},
        {"require_pass: a failed pass-fail group leaves the next unrun",
         {secret_sum, group("secret/a", 30, agg::pass_fail), group("secret/b", 70, agg::min, {"secret/a"})},
         {{"secret/a", {{WA, ""}}}, {"secret/b", {{AC, ""}}}}, {AC, ""}, 0, {{"secret/a", 0}, {"secret/b", 0}}, ""},
        {"require_pass of a group that was itself not run",
         {secret_sum, group("secret/a", 10, agg::pass_fail, {"sample"}), group("secret/b", 90, agg::min, {"secret/a"})},
         {{"secret/a", {{AC, ""}}}, {"secret/b", {{AC, ""}}}}, {WA, ""}, 0, {{"secret/a", 0}, {"secret/b", 0}}, ""},
        {"secret requires the sample",
         {group("secret", 100, agg::sum, {"sample"}), group("secret/a", 100, agg::min)}, {{"secret/a", {{AC, ""}}}},
         {WA, ""}, 0, {{"secret/a", 100}}, ""},
        {"a sample's failure alone costs nothing",
         {secret_sum, group("secret/a", 100, agg::min)}, {{"secret/a", {{AC, ""}}}}, {WA, ""}, 100, {{"secret/a", 100}}, ""},
        {"secret pass-fail: all or nothing",
         {group("secret", 100, agg::pass_fail), group("secret/a", 50, agg::pass_fail), group("secret/b", 50, agg::pass_fail)},
         {{"secret/a", {{AC, ""}}}, {"secret/b", {{WA, ""}}}}, {AC, ""}, 0, {{"secret/a", 50}, {"secret/b", 0}}, ""},
        {"secret min over groups", {group("secret", 100, agg::min), group("secret/a", 100, agg::min), group("secret/b", 100, agg::sum)},
         {{"secret/a", {{AC, "m0.9"}}}, {"secret/b", {{AC, "m0.5"}, {AC, ""}}}}, {AC, ""}, 75, {{"secret/a", 90}, {"secret/b", 75}}, ""},
        {"unbounded: score.txt decides, without a maximum",
         {group("secret", std::nullopt, agg::sum), group("secret/a", std::nullopt, agg::sum)},
         {{"secret/a", {{AC, "1000"}, {AC, "0.5"}}}}, {AC, ""}, 1000.5, {{"secret/a", 1000.5}}, ""},
        {"unbounded: an accepted case without score.txt is a judge error",
         {group("secret", std::nullopt, agg::sum), group("secret/a", std::nullopt, agg::sum)}, {{"secret/a", {{AC, ""}}}},
         {AC, ""}, 0, {}, "secret/a/1: accepted without a score.txt in a group of unbounded score"},
        {"unbounded: a multiplier is a judge error",
         {group("secret", std::nullopt, agg::sum)}, {{"secret", {{AC, "m0.5"}}}}, {AC, ""}, 0, {},
         "secret/1: score_multiplier.txt in a group of unbounded score"},
        {"a score file in a pass-fail group is a judge error",
         {secret_sum, group("secret/a", 100, agg::pass_fail)}, {{"secret/a", {{AC, "3"}}}}, {AC, ""}, 100, {},
         "secret/a/1: a score file in a pass-fail group"},
        {"score.txt above the case's maximum is a judge error",
         {secret_sum, group("secret/a", 100, agg::sum)}, {{"secret/a", {{AC, "50"}, {AC, "51"}}}}, {AC, ""}, 101, {},
         "secret/a/2: score 51 above the case's maximum 50"},
        {"groups summing past secret's maximum are a judge error",
         {secret_sum, group("secret/a", 60, agg::min), group("secret/b", 60, agg::min)},
         {{"secret/a", {{AC, ""}}}, {"secret/b", {{AC, ""}}}}, {AC, ""}, 120, {}, "secret: score 120 above its max_score 100"},
    };
    // Each row builds its own model, so no tests or runs carry over from one row to the next. The
    // row's title goes into every message, since the line number of a failure is the same for all
    // rows.
    for (const auto& r : rows) {
        const model m(r.groups, r.cases, r.sample);
        const submission_score s = m.score();
        EXPECT_DOUBLE_EQ(s.score, r.total) << r.what;
        for (const auto& [g, want] : r.groups_scored) {
            // The lookup gives a null pointer for a group that was not scored, and the next line
            // dereferences it. The ASSERT therefore has to come first; when it fails, the rest of
            // the table is not run.
            ASSERT_NE(s.find(g), nullptr) << r.what << ": " << g;
            EXPECT_DOUBLE_EQ(s.find(g)->score, want) << r.what << ": " << g;
        }
        EXPECT_EQ(s.errors.empty() ? "" : s.errors.front(), r.error) << r.what;
    }
}

// secret/a has failures of two kinds, TLE then WA, to show that the first in test order is the one
// named and the one that gives the submission its verdict.
TEST(SuiteScoring, GroupNamesItsFirstFailureAndMissingRunsAreKept) {
    model m({secret_sum, group("secret/a", 40, agg::min), group("secret/b", 60, agg::min, {})},
            {{"secret/a", {{AC, ""}, {TLE, ""}, {WA, ""}}}, {"secret/b", {{AC, ""}, {AC, ""}}}});
    // The last record belongs to secret/b/2 because groups are added in name order and secret/b
    // sorts last. p.tests still lists the test, and that difference is what makes it missing.
    // Adding a group that sorts after secret/b would remove another run.
    m.records.pop_back();  // secret/b/2 not run
    const submission_score s = m.score();
    EXPECT_EQ(s.find("secret/a")->failing, "secret/a/2 TLE");
    EXPECT_EQ(s.v, TLE);
    EXPECT_EQ(s.missing, std::vector<std::string>{"secret/b/2"});
    // The one run left in secret/b was accepted, yet the min group gets 0: a missing case counts
    // as nothing earned and is not skipped over.
    EXPECT_DOUBLE_EQ(s.find("secret/b")->score, 0);
}

// The run store, report.json and the Slurm workers keep a run's score through its JSON form.
TEST(SuiteScoring, ARunsScoreSurvivesItsRecord) {
    // Both settings of the flag are tried because the same 0.25 means a quarter of a point in one
    // case and a quarter of the case's maximum in the other; losing the flag would change the
    // points without losing the number.
    for (const bool multiplier : {false, true}) {
        run_record r;
        r.v = AC, r.score = 0.25, r.multiplier = multiplier;
        const run_record back = run_from(run_json(r));
        // Compares optionals, so a score that went missing on the way fails here too. 0.25 is
        // exact in binary, which lets the test ask for equality without a tolerance.
        EXPECT_EQ(back.score, r.score);
        EXPECT_EQ(back.multiplier, multiplier);
    }
    // A run without a score must come back without one. Reading it back as 0 would turn an
    // ordinary accept, worth the case's full share, into an accept worth nothing.
    EXPECT_FALSE(run_from(run_json(run_record{})).score);
}

// The legacy default grader: verdict modes, score modes, flags; the last conflicting mode wins.
TEST(SuiteScoring, LegacyDefaultGraderModes) {
    // The scores are chosen so that each mode gives another number: the sum is 4 + 1 + 2 + 8 = 15,
    // the average 15 / 4 = 3.75, the least 1 and the greatest 8. WA stands before TLE, so the
    // first error and the worst error differ as well.
    const std::vector<graded> mixed{{AC, 4}, {WA, 1}, {TLE, 2}, {AC, 8}};
    // Verdict mode and score mode are independent: a flag of one kind leaves the other at its
    // default, worst_error or sum. So {"min"} still reports TLE, and {"first_error"} still sums to
    // 15. Without an accepted item, accept_if_any_accepted falls back to the worst error,
    // ignore_sample drops the first item, and an empty list grades as AC with 0, with no division
    // by zero under avg.
    const struct {
        std::vector<std::string> flags;
        std::vector<graded> items;
        graded want;
    } rows[] = {
        {{}, mixed, {TLE, 15}},  // worst_error: TLE before WA; sum
        {{"first_error"}, mixed, {WA, 15}},
        {{"always_accept", "avg"}, mixed, {AC, 3.75}},
        {{"min"}, mixed, {TLE, 1}},
        {{"min", "max"}, mixed, {TLE, 8}},
        {{"accept_if_any_accepted"}, mixed, {AC, 15}},
        {{"accept_if_any_accepted"}, {{WA, 0}, {RTE, 0}}, {RTE, 0}},
        {{"ignore_sample"}, {{WA, 0}, {AC, 7}}, {AC, 7}},
        {{"avg"}, {}, {AC, 0}},
        {{"worst_error"}, {{WA, 0}, {JE, 0}, {RTE, 0}}, {JE, 0}},
    };
    for (const auto& r : rows) {
        const graded got = default_grader(r.items, r.flags);
        EXPECT_EQ(got.first, r.want.first) << ::testing::PrintToString(r.flags);
        EXPECT_DOUBLE_EQ(got.second, r.want.second) << ::testing::PrintToString(r.flags);
    }
}

// A scratch package on disk, for what the reader refuses.
struct scratch : suite_testing::package_folder {
    // A base package that loads as it stands, apart from what a row changes. The flag picks the
    // format through problem.yaml: without problem_format_version the package is read as legacy.
    // Both are scoring problems unless a row replaces that file.
    explicit scratch(bool legacy) : package_folder("suite-scoring") {
        put("problem.yaml", legacy ? "name: Demo\ntype: scoring\n" : "problem_format_version: 2025-09\ntype: scoring\n");
        // Two groups with one test each, the least that lets a row check one group against the
        // other, for instance their order in require_pass.
        for (const char* t : {"sample/1", "secret/a/1", "secret/b/1"}) put(std::string("data/") + t + ".in", "1\n"), put(std::string("data/") + t + ".ans", "1\n");
        put("submissions/accepted/a.py", "print(1)\n");
        // The same accepting validator is written under both folder names, output_validator of
        // 2025-09 and output_validators of the legacy format, so one constructor serves both. Exit
        // code 42 means accept.
        put("output_validator/check.py", "import sys\nsys.exit(42)\n");
        put("output_validators/check.py", "import sys\nsys.exit(42)\n");
    }
};

TEST(SuiteScoring, ScoringKeysWhereTheFormatForbidsThemAreRefused) {
    // The order of the names matters to the rows: a comes before b, so b may require a, while a
    // requiring b is refused because b does not come before it.
    const std::string a = "data/secret/a/test_group.yaml", b = "data/secret/b/test_group.yaml";
    // Most refused rows differ from a loading one by a single key, so the message can be pinned to
    // that key. The 2025-09 rows usually give both groups a file, since one group alone is already
    // refused: a folder beside a test data group must be a group too.
    const struct {
        bool legacy;
        // Paths from the package's root with their contents. Each row needs at least one, because
        // the check below prints the first file's text.
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;  // a part of it; empty: loads
    } rows[] = {
        {false, {{a, "max_score: 40\n"}, {b, "max_score: 60\nscore_aggregation: min\nrequire_pass: secret/a\n"}}, ""},
        {false, {{a, "max_score: 40\n"}}, "a folder of secret beside test data groups is a group too"},
        {false, {{a, "max_score: 40\n"}, {b, "score_aggregation: min\n"}}, "secret/b: max_score is needed"},
        {false, {{a, "score_aggregation: sum\n"}, {b, "max_score: 5\n"}}, "secret/a: max_score is needed"},
        {false, {{a, "{}\n"}, {b, "max_score: 5\n"}}, "secret/a: a pass-fail group needs a bounded max_score"},
        {false, {{a, "max_score: 4.5\n"}, {b, "max_score: 5\n"}}, "max_score must be a non-negative whole number or `unbounded`"},
        {false, {{a, "max_score: 40\nscore_aggregation: avg\n"}, {b, "max_score: 5\n"}}, "score_aggregation is pass-fail, sum or min"},
        {false, {{a, "max_score: 40\nscore_aggregation: min\n"}, {b, "max_score: 60\nrequire_pass: secret/a\n"}},
         "secret/b: require_pass names `secret/a`, which is not pass-fail"},
        {false, {{a, "max_score: 40\nrequire_pass: secret/b\n"}, {b, "max_score: 60\n"}},
         "secret/a: require_pass names `secret/b`, which does not come before it"},
        {false, {{a, "max_score: 40\nrequire_pass: secret/c\n"}, {b, "max_score: 60\n"}}, "which is not a test data group"},
        {false, {{"data/secret/test_group.yaml", "require_pass: secret/a\n"}, {a, "max_score: 40\n"}, {b, "max_score: 60\n"}},
         "secret: require_pass may name only `sample`"},
        {false, {{"data/secret/test_group.yaml", "score_aggregation: pass-fail\n"}, {a, "max_score: 40\nscore_aggregation: min\n"},
                 {b, "max_score: 60\n"}}, "secret is pass-fail, so each of its groups is too"},
        {false, {{"data/sample/test_group.yaml", "max_score: 3\n"}}, "`max_score` is not permitted in sample"},
        {false, {{a, "max_score: 40\nstatic_validation_score: 5\n"}, {b, "max_score: 60\n"}}, "static validation is not supported"},
        {false, {{a, "max_score: 40\n"}, {b, "max_score: 60\n"}, {"data/secret/c.in", "1\n"}, {"data/secret/c.ans", "1\n"}},
         "a test directly in secret beside test data groups"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\n"}, {a, "max_score: 40\n"}},
         "`max_score` is for scoring problems only (type: scoring)"},
        {false, {{"submissions/submissions.yaml", "accepted: {score: 100}\n"}}, ""},
        {false, {{"submissions/submissions.yaml", "accepted: {score: [10, 5]}\n"}}, "the range's low end is above its high end"},
        {false, {{"submissions/submissions.yaml", "accepted: {sample: {score: 1}}\n"}}, "`sample` names none"},
        {true, {{"data/secret/testdata.yaml", "on_reject: continue\ngrader_flags: min\naccept_score: 2\nrange: 0 inf\n"}}, ""},
        {true, {{"data/secret/testdata.yaml", "on_reject: skip\n"}}, "on_reject is break or continue"},
        {true, {{"data/secret/testdata.yaml", "grader_flags: sum average\n"}}, "`average` is not a mode of the default grader"},
        {true, {{"data/secret/testdata.yaml", "range: 5 1\n"}}, "range: the lowest score is above the highest"},
        {true, {{"data/secret/testdata.yaml", "grading: custom\n"}}, "grading: custom, but graders/ holds no grader"},
        {true, {{"problem.yaml", "name: Demo\n"}, {"data/secret/testdata.yaml", "accept_score: 2\n"}},
         "`accept_score` is for scoring problems only"},
    };
    for (const auto& r : rows) {
        const scratch s(r.legacy);
        // Written after the constructor's files, so a row can put its own problem.yaml in place of
        // the base one, as the rows without `type: scoring` do.
        for (const auto& [file, text] : r.files) s.put(file, text);
        const std::string got = s.error();
        // Rows that must load need an exactly empty error. The others look for a part of the
        // message, so that paths and text around it may change without touching the table.
        if (r.message.empty()) EXPECT_EQ(got, "") << r.files.front().second;
        else EXPECT_NE(got.find(r.message), std::string::npos) << got;
    }
}

// ---- The fixture packages through the suite binary ----------------------------------------

struct run_result {
    support::process_outcome outcome;
    nlohmann::json task;  // the report's one task; null when none was written
};

// `suite ARGS`, then the report's one task from `out`.
run_result run_suite(std::vector<std::string> args, const fs::path& out) {
    support::run_options o;
    o.args = std::move(args);
    o.wall_limit = 300;
    // The report starts out as null and stays so when the program writes none; callers check for
    // null before reading from it.
    run_result r{support::run(SUITE_EXE, "", o), nullptr};
    // Takes whatever report lies in `out`, so the folder must not hold one from an earlier run.
    // Callers clear their root first and give each run its own folder. A report without tasks
    // makes at() throw, which fails the test instead of passing for a missing report.
    if (fs::exists(out / "report.json"))
        r.task = nlohmann::json::parse(support::read_file((out / "report.json").string())).at("tasks").at(0);
    return r;
}

// Runs the fixture `pkg` (a copy, with `files` written over it).
run_result run_fixture(const std::string& pkg, const std::vector<std::pair<std::string, std::string>>& files = {},
                       const std::vector<std::string>& extra = {}) {
    // The qualified name matters: this function has the same name and the same parameters, and an
    // unqualified call would find itself.
    const auto run = suite_testing::run_fixture(pkg, files, extra);
    return {run.outcome, run.report.is_null() ? nlohmann::json() : run.report.at("tasks").at(0)};
}

// solution -> its score, and (group -> score) for the groups named.
using points = std::map<std::string, std::pair<double, std::map<std::string, double>>>;

// The ASSERTs here return from this helper and not from the test that called it, so the test goes
// on to its next fixture after a failure.
void expect_points(const run_result& r, const points& want) {
    ASSERT_FALSE(r.task.is_null()) << r.outcome.out << r.outcome.err;
    EXPECT_TRUE(r.outcome.exited(0)) << r.outcome.out << r.outcome.err;
    // Holds pointers into r.task instead of copies of the entries; they are good for this call, as
    // r is const and outlives it.
    std::map<std::string, const nlohmann::json*> by;
    for (const auto& e : r.task.at("expectations")) by[e.at("solution")] = &e;
    for (const auto& [solution, score] : want) {
        // Must come before the lookup below, where operator[] would insert a null pointer for an
        // unknown solution and then dereference it.
        ASSERT_TRUE(by.count(solution)) << solution;
        const auto& e = *by[solution];
        EXPECT_EQ(e.at("state"), "met") << solution << ": " << e.dump();
        EXPECT_DOUBLE_EQ(e.at("score").get<double>(), score.first) << solution;
        // Compares the groups the caller names, no others; a solution in the report that `want`
        // leaves out goes unchecked too. This is why the tables can be shorter than the fixtures.
        for (const auto& [g, s] : score.second) EXPECT_DOUBLE_EQ(e.at("group_scores").at(g).get<double>(), s) << solution << " " << g;
    }
}

// Points by hand (see each fixture's submissions.yaml) and, in the terminal, the points table.
TEST(SuiteScoring, FixturesGetTheirHandWorkedPoints) {
    const run_result min = run_fixture("scoremin");
    // Every group is a min group, so it gives its full maximum or 0 here. brute passes the
    // smallest group alone: 20 + 0 + 0. medium passes two: 20 + 30 + 0 = 50.
    expect_points(min, {{"sum", {100, {{"secret/1-small", 20}, {"secret/2-medium", 30}, {"secret/3-large", 50}}}},
                        {"brute", {20, {{"secret/1-small", 20}, {"secret/2-medium", 0}, {"secret/3-large", 0}}}},
                        {"medium", {50, {{"secret/2-medium", 30}}}},
                        {"zero", {0, {{"secret/1-small", 0}}}}});
    EXPECT_EQ(min.task.at("score_groups").at("secret/2-medium").at("max_score"), 30);
    // The row is matched with its column spacing, so a change to the table's widths breaks this
    // check even when the points are right. The failing list gives each failing group's first
    // failing case.
    EXPECT_NE(min.outcome.out.find("  brute     20/20           0/30             0/50            20/100  failing: "
                                   "secret/2-medium/1 WA, secret/3-large/1 WA"),
              std::string::npos)
        << min.outcome.out;
    // far shows a partly earned sum group: 40 + 20 + 25 = 85. plusone keeps 20 in secret/a while
    // its total is 0, so group scores and the total have to be checked separately.
    expect_points(run_fixture("scoresum"), {{"sum", {100, {{"secret/a", 40}, {"secret/b", 20}, {"secret/c", 40}}}},
                                            {"near", {30, {{"secret/a", 30}, {"secret/b", 0}, {"secret/c", 0}}}},
                                            {"far", {85, {{"secret/a", 40}, {"secret/b", 20}, {"secret/c", 25}}}},
                                            {"plusone", {0, {{"secret/a", 20}}}}});
    // Interactive: the judge's score_multiplier.txt halves a case.
    expect_points(run_fixture("scoretalk"), {{"halving", {100, {{"secret", 100}}}}, {"counting", {50, {{"secret", 50}}}}});
    // The legacy verifier gives these same points: 55, 46, 28 and 13 (a WA).
    const run_result legacy = run_fixture("scorelegacy");
    // The totals are sums over the folders: 10 + 30 + 15 = 55 for sum, 10 + 30 + 6 = 46 for far
    // and 0 + 12 + 1 = 13 for plusone. A rejected folder can still earn points in the legacy
    // format, unlike a failed group in 2025-09.
    expect_points(legacy, {{"sum", {55, {{"secret/g1", 10}, {"secret/g2", 30}, {"secret/g3", 15}}}},
                           {"far", {46, {{"secret/g3", 6}}}},
                           {"near", {28, {{"secret/g2", 12}}}},
                           {"plusone", {13, {{"secret/g1", 0}, {"secret/g2", 12}, {"secret/g3", 1}}}}});
    // A custom grader in the sandbox; the legacy verifier gives 8425, 2001 and 0 too.
    expect_points(run_fixture("scoregrader"), {{"sum", {8425, {{"secret/g1", 54}, {"secret/g2", 36}}}},
                                               {"near", {2001, {{"secret/g1", 18}, {"secret/g2", 26}}}},
                                               {"plusone", {0, {}}}});
    // Verdict and points are graded separately: plusone is WA although it has 13 points, and near
    // is AC with about half of the best score.
    for (const auto& e : legacy.task.at("expectations"))
        EXPECT_EQ(e.at("graded_verdict"), e.at("solution") == "plusone" ? "WA" : "AC") << e.dump();
}

// solution -> (its score, group -> score), from a run's report.
std::map<std::string, std::pair<double, std::map<std::string, double>>> all_points(const run_result& r) {
    std::map<std::string, std::pair<double, std::map<std::string, double>>> out;
    // No report gives an empty map. Two failed runs would then compare equal, so a caller must
    // make sure that at least one side holds something.
    if (r.task.is_null()) return out;
    for (const auto& e : r.task.at("expectations")) {
        // Binds references into the map's entry, created here on first use, so the assignments
        // below fill `out` itself.
        auto& [total, groups] = out[e.at("solution")];
        total = e.at("score").get<double>();
        for (const auto& [g, s] : e.at("group_scores").items()) groups[g] = s.get<double>();
    }
    return out;
}

// An export in either version gives every submission the points of its source, and its own
// expectations hold; a version that cannot say the package's scoring is refused with the reason.
TEST(SuiteScoring, ExportsKeepThePointsOrAreRefusedByName) {
    const struct {
        const char* pkg;
        // Text the error output must contain when this format cannot express the package's
        // scoring. An empty string means that the export has to succeed and is then run.
        const char* legacy_refusal;    // "" exported
        const char* v2025_refusal;
    } rows[] = {
        {"scoremin", "", ""},
        {"scoresum", "require_pass: legacy grading has no dependencies", ""},
        {"scoretalk", "writes score_multiplier.txt", ""},
        {"scorelegacy", "", "has no 2025-09 form"},
        {"scoregrader", "", "has no 2025-09 form"},
    };
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("suite-scoring-export-" + std::to_string(getpid()));
    for (const auto& row : rows) {
        // The folder names below are the same for each package, so leftovers would let run_suite
        // read the previous package's report.
        fs::remove_all(root);
        const fs::path src = fs::path(FIXTURE_DIR) / "formats" / row.pkg;
        const auto source = all_points(run_suite({"run", src.string(), "--out", (root / "src").string()}, root / "src"));
        // Guards the comparison at the end: if the source run had written no report, an exported
        // package without one would match it.
        ASSERT_FALSE(source.empty()) << row.pkg;
        // std::pair deduces const char* for both members. That gives the two pairs one type, which
        // the braced list needs, although the format names are arrays of different lengths.
        for (const auto& [format, refusal] : {std::pair{"legacy", row.legacy_refusal}, std::pair{"2025-09", row.v2025_refusal}}) {
            const fs::path dir = root / format;
            const run_result exported = run_suite({"export", src.string(), "--out", dir.string(), "--format", format}, dir);
            // Tests the first character, so this is true for a non-empty refusal.
            if (*refusal) {
                EXPECT_FALSE(exported.outcome.exited(0)) << row.pkg << " " << format;
                EXPECT_NE(exported.outcome.err.find(refusal), std::string::npos) << exported.outcome.err;
                // A refusal must leave no package folder behind; half an export could be taken for
                // a usable package.
                EXPECT_FALSE(fs::exists(dir / row.pkg)) << row.pkg << " " << format;
                continue;
            }
            ASSERT_TRUE(exported.outcome.exited(0)) << row.pkg << " " << format << ": " << exported.outcome.err;
            const fs::path out = root / (std::string("run-") + format);
            const run_result again = run_suite({"run", (dir / row.pkg).string(), "--out", out.string()}, out);
            EXPECT_TRUE(again.outcome.exited(0)) << row.pkg << " " << format << ": " << again.outcome.out << again.outcome.err;
            // Not const, because a sample entry that the source lacks is erased before comparing.
            // If the source has a sample score of its own, the entry stays and must match.
            auto got = all_points(again);
            // A 2025-09 package in legacy has the root's folder sample too, worth nothing.
            for (auto& [solution, pts] : got)
                if (source.count(solution) && !source.at(solution).second.count("sample")) pts.second.erase("sample");
            // Plain map equality: the same solutions, the same groups and bitwise equal sums,
            // without the tolerance of EXPECT_DOUBLE_EQ.
            EXPECT_EQ(got, source) << row.pkg << " " << format;
        }
    }
    fs::remove_all(root);
}

// `suite generate` proves a scoring package group by group: each test validated with its group's
// arguments, each group's bounds table (its own ranges reached or not), mutants one past the
// group's ends rejected under the group's arguments; a test outside its group's range fails it.
TEST(SuiteScoring, GenerateProvesEachGroupWithItsArguments) {
    const fs::path root = fs::temp_directory_path() / ("suite-scoring-generate-" + std::to_string(getpid()));
    // Builds the package afresh from the fixture on each call, so the files appended to below
    // start from their original text, and runs `suite generate` on it. The parameter is the upper
    // limit passed to the validator for secret/2-medium.
    auto generate = [&](const std::string& medium_max) {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(FIXTURE_DIR) / "formats/scoremin", root / "scoremin", fs::copy_options::recursive);
        const fs::path v = root / "scoremin/input_validators";
        // Removes the fixture's own input validators first, leaving the one written here as the
        // only validator whose ranges the proof can measure.
        fs::remove_all(v);
        fs::create_directories(v / "validator");
        fs::copy_file(STRICT_INPUT, v / "validator/strict_input.hpp");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the program reads it. The validator starts from max 1000000 and lowers it when
        // its arguments hold "max" and a number; seven digits are just enough for 1000000.
        std::ofstream(v / "validator/validator.cpp")
            << "#include <cstdint>\n#include <cstdlib>\n#include <cstring>\n#include \"strict_input.hpp\"\n"
               "int main(int argc, char** argv) {\n"
               "    std::int64_t max = 1000000;\n"
               "    for (int i = 1; i + 1 < argc; ++i) if (!std::strcmp(argv[i], \"max\")) max = std::atoll(argv[i + 1]);\n"
               "    strict_input::reader in({.max_digits = 7});\n"
               "    in.integer(\"a\", 0, max); in.expect(' ', \"a space\"); in.integer(\"b\", 0, max);\n"
               "    in.expect('\\n', \"the end of the line\");\n"
               "    if (!in.at_end()) in.reject(\"expected the end of the input\");\n"
               "    return strict_input::valid;\n}\n";
        const fs::path secret = root / "scoremin/data/secret";
        // Appended, so that the group's max_score and aggregation stay in the file. The number is
        // quoted because arguments are strings. secret/3-large gets no argument and keeps the
        // validator's default of 1000000.
        std::ofstream(secret / "1-small/test_group.yaml", std::ios::app) << "input_validator_args: [max, \"20\"]\n";
        std::ofstream(secret / "2-medium/test_group.yaml", std::ios::app) << "input_validator_args: [max, \"" << medium_max << "\"]\n";
        return run_suite({"generate", (root / "scoremin").string(), "--out", (root / "out").string()}, root / "out");
    };
    const run_result ok = generate("1000");
    EXPECT_TRUE(ok.outcome.exited(0)) << ok.outcome.out << ok.outcome.err;
    const nlohmann::json proof = nlohmann::json::parse(support::read_file((root / "out/selfcheck/scoremin.json").string()));
    // Indexed by "group: value", for instance "secret/1-small: b", since the same value has a
    // range of its own in each group.
    std::map<std::string, nlohmann::json> rows;
    for (const auto& b : proof.at("bounds")) rows[b.at("bound")] = b;
    ASSERT_TRUE(rows.count("secret/1-small: b")) << proof.dump();
    EXPECT_EQ(rows["secret/1-small: b"].at("hi"), 20);
    EXPECT_EQ(rows["secret/1-small: b"].at("high_tests"), nlohmann::json::array({"secret/1-small/2"}));
    EXPECT_EQ(rows["secret/2-medium: a"].at("hi"), 1000);
    EXPECT_EQ(rows["secret/3-large: a"].at("hi"), 1000000);
    // Not reaching an end is reported but does not fail the run, which exited with 0 above.
    EXPECT_TRUE(rows["secret/2-medium: a"].at("high_tests").empty());  // 999: its group's end not reached
    EXPECT_NE(ok.outcome.out.find("no test reaches the high end of `secret/2-medium: a` (1000; largest seen 999"), std::string::npos)
        << ok.outcome.out;
    // Each group's mutants one past its own ends, all rejected under its arguments.
    EXPECT_GT(proof.at("mutants").get<int>(), 12);
    EXPECT_EQ(proof.at("mutants_rejected"), proof.at("mutants"));

    // The largest value in secret/2-medium is 999, so a limit of 998 makes one of its tests
    // invalid, while 1000 accepts them all and leaves the end unreached.
    const run_result bad = generate("998");
    EXPECT_FALSE(bad.outcome.exited(0));
    EXPECT_NE(bad.outcome.out.find("ERROR: secret/2-medium/2: invalid"), std::string::npos) << bad.outcome.out;
    fs::remove_all(root);
}

// --first-failure stops a min group at its first failure, not the submission: the next group
// still runs, and the points are the same as in a full run.
TEST(SuiteScoring, FirstFailureStopsAGroupNotTheSubmission) {
    const run_result r = run_fixture("scoremin", {}, {"--first-failure"});
    // The points match the full run because a min group is already 0 at its first failure; the
    // cases left out could not change it.
    expect_points(r, {{"brute", {20, {{"secret/1-small", 20}, {"secret/3-large", 0}}}}, {"zero", {0, {}}}, {"medium", {50, {}}}});
    std::set<std::string> ran;
    for (const auto& run : r.task.at("runs"))
        if (run.at("solution") == "zero") ran.insert(run.at("test"));
    // zero fails the first case of every secret group, so one run per group is left besides the
    // sample. secret/1-small has a second test, and its absence here is what shows the stop.
    EXPECT_EQ(ran, (std::set<std::string>{"sample/1", "secret/1-small/1", "secret/2-medium/1", "secret/3-large/1"}));
}

// Legacy: --first-failure stops a folder of tests that breaks at its first rejection (g3 in
// scorelegacy), nothing else (scoregrader's folders continue, and its root's break after a
// rejected sample is not taken: secret is a folder of its own); the points and verdicts are those
// of the full run.
TEST(SuiteScoring, LegacyFirstFailureStopsABreakingFolderAtTheFullRunsPoints) {
    for (const char* pkg : {"scorelegacy", "scoregrader"}) {
        const run_result full = run_fixture(pkg), first = run_fixture(pkg, {}, {"--first-failure"});
        EXPECT_TRUE(first.outcome.exited(0)) << pkg << ": " << first.outcome.out << first.outcome.err;
        EXPECT_EQ(all_points(first), all_points(full)) << pkg;
        // Graded verdicts of the full run by solution. They are compared apart from all_points,
        // which carries scores alone: stopping early could keep the points and still change which
        // error is the worst.
        std::map<std::string, std::string> verdicts;
        for (const auto& e : full.task.at("expectations")) verdicts[e.at("solution")] = e.at("graded_verdict");
        for (const auto& e : first.task.at("expectations")) EXPECT_EQ(e.at("graded_verdict"), verdicts[e.at("solution")]) << pkg;
        // What was not run: only tests after a rejection in g3; the runs at once may have started
        // some of them before the rejection was known.
        auto ran = [](const run_result& r) {
            std::set<std::string> out;
            for (const auto& run : r.task.at("runs")) out.insert(run.at("solution").get<std::string>() + " " + run.at("test").get<std::string>());
            return out;
        };
        std::set<std::string> skipped;
        const std::set<std::string> made = ran(first);
        for (const auto& k : ran(full))
            if (!made.count(k)) skipped.insert(k);
        // The most that may be left out. plusone can stop after its first test in g3, far and near
        // after their second. sum is not in the list, so each of its tests must have run.
        const std::set<std::string> may = std::string(pkg) == "scorelegacy"
                                              ? std::set<std::string>{"far secret/g3/3", "near secret/g3/3", "plusone secret/g3/2", "plusone secret/g3/3"}
                                              : std::set<std::string>{};
        // A subset check, not equality, because tests already started in parallel may finish.
        // std::includes needs sorted ranges, which std::set provides.
        EXPECT_TRUE(std::includes(may.begin(), may.end(), skipped.begin(), skipped.end())) << pkg;
        // Keeps the subset check from passing on nothing: scorelegacy must skip at least one test,
        // and scoregrader none.
        EXPECT_EQ(skipped.empty(), may.empty()) << pkg;
    }
}

// Other points than expected fail the run, naming the group and its first failing case; a
// legacy partially_accepted submission with the best score fails too.
TEST(SuiteScoring, OtherPointsThanExpectedFailNamingTheGroup) {
    // Replaces the fixture's expectations with ones where medium alone is wrong: it fails
    // secret/3-large and scores 0 there, outside 10 to 50. The entries for brute and zero are
    // right, so their state must stay "met".
    const run_result r = run_fixture("scoremin", {{"submissions/submissions.yaml",
                                                   "partially_accepted/brute.cpp: {score: 20, secret/1-small: {score: 20}}\n"
                                                   "partially_accepted/medium.cpp: {secret/3-large: {score: [10, 50]}}\n"
                                                   "wrong_answer/zero.cpp: {score: 0}\n"}});
    EXPECT_FALSE(r.outcome.exited(0));
    ASSERT_FALSE(r.task.is_null()) << r.outcome.err;
    for (const auto& e : r.task.at("expectations")) {
        if (e.at("solution") != "medium") {
            EXPECT_EQ(e.at("state"), "met") << e.dump();
            continue;
        }
        // Compared as a whole array, so this must be medium's single problem; the text gives the
        // group, its score, the expected range and the first failing case.
        EXPECT_EQ(e.at("problems"), nlohmann::json::array({"secret/3-large: score 0, expected 10 to 50 (secret/3-large/1 WA)"}));
    }
    EXPECT_NE(r.outcome.out.find("FAILED medium"), std::string::npos);

    // A legacy folder's score outside its range is an error, as the legacy verifier reports it.
    const run_result legacy = run_fixture(
        "scorelegacy", {{"data/secret/g3/testdata.yaml",
                         "on_reject: break\naccept_score: 5\nreject_score: 1\ngrader_flags: always_accept sum\n"
                         "output_validator_flags: full 5\nrange: 0 5\n"}});
    ASSERT_FALSE(legacy.task.is_null()) << legacy.outcome.err;
    for (const auto& e : legacy.task.at("expectations")) {
        // Other solutions may score differently in g3, so the exact message is checked for sum
        // alone.
        if (e.at("solution") != "sum") continue;
        EXPECT_EQ(e.at("problems"), nlohmann::json::array({"judge error: secret/g3: score 15 outside its range"}));
    }
}

// What the output validator leaves in the feedback folder is read with care: a link, two files,
// text that is not one number, or a score on a rejected run is a judge error of that run.
TEST(SuiteScoring, ScoreFilesThatBreakTheRulesAreJudgeErrors) {
    const struct {
        // The folder's path is in `f`, ending without a slash. Statements may return early: the
        // last row returns 43, which rejects, so the accepting return after it is not reached.
        std::string write;  // C++ statements run in the validator before it accepts (or rejects)
        std::string message;
    } rows[] = {
        {"symlink(\"/etc/passwd\", (f + \"/score.txt\").c_str());", "score.txt is not a regular file"},
        {"std::ofstream(f + \"/score.txt\") << 1; std::ofstream(f + \"/score_multiplier.txt\") << 1;",
         "wrote both score.txt and score_multiplier.txt"},
        {"std::ofstream(f + \"/score.txt\") << \"ten\";", "score.txt does not hold one number"},
        {"std::ofstream(f + \"/score_multiplier.txt\") << 1.5;", "score_multiplier.txt is not within [0, 1]"},
        {"std::ofstream(f + \"/score.txt\") << 3; return 43;", "wrote score.txt on a run it did not accept"},
    };
    for (const auto& r : rows) {
        // Builds a whole validator around the row's statements. The third argument is the feedback
        // folder, so fewer than four entries in argv end the program with 1, which is neither
        // accept (42) nor reject (43).
        const std::string validator = "#include <unistd.h>\n#include <fstream>\n#include <string>\n"
                                      "int main(int argc, char** argv) {\n    if (argc < 4) return 1;\n"
                                      "    const std::string f = argv[3];\n    " + r.write + "\n    return 42;\n}\n";
        const run_result got = run_fixture("scoremin", {{"output_validator/check.cpp", validator},
                                                        {"submissions/submissions.yaml", "wrong_answer/zero.cpp: {}\n"}});
        ASSERT_FALSE(got.task.is_null()) << got.outcome.err;
        bool seen = false;
        for (const auto& run : got.task.at("runs")) {
            // Leaves out the sample. rfind with position 0 can match at the start of the name
            // alone, so this is a prefix test.
            if (run.at("test").get<std::string>().rfind("secret/", 0) != 0) continue;
            EXPECT_EQ(run.at("verdict"), "JE") << r.write;
            // The verdict is required of every secret run, the message of at least one, which is
            // why the results are gathered with |= and checked after the loop.
            seen |= run.at("message").get<std::string>().find(r.message) != std::string::npos;
        }
        EXPECT_TRUE(seen) << r.write;
        EXPECT_FALSE(got.outcome.exited(0));
    }
}

}  // namespace
