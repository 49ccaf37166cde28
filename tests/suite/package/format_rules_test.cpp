// What an exported package declares that the suite must honour or refuse: problem types,
// submission folders and rules on groups of tests, the data a generator manifest declares, and
// validator arguments. Synthetic packages read with load_exported, and the fixture packages of
// fixture/formats run through the suite binary (a few seconds).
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

namespace {

namespace fs = std::filesystem;
using namespace suite;
using support::verdict;

// A scratch package folder: a tiny 2025-09 batch package, or legacy without the version key.
struct scratch_package {
    fs::path dir;

    explicit scratch_package(bool legacy = false)
        : dir(fs::temp_directory_path() / ("suite-formats-" + std::to_string(getpid())) / "demo") {
        fs::remove_all(dir.parent_path());
        put("problem.yaml", legacy ? "name: Demo\n" : "problem_format_version: 2025-09\nname: Demo\n");
        put("data/sample/1.in", "1\n");
        put("data/sample/1.ans", "1\n");
        put("data/secret/01-small.in", "1\n");
        put("data/secret/01-small.ans", "1\n");
        put("data/secret/02-big.in", "1\n");
        put("data/secret/02-big.ans", "1\n");
        put("submissions/accepted/a.cpp", "int main() {}\n");
        put("input_validators/validate.cpp", "int main() {}\n");
        put(legacy ? "output_validators/check.cpp" : "output_validator/check.cpp", "int main() {}\n");
    }
    ~scratch_package() { fs::remove_all(dir.parent_path()); }

    void put(const std::string& file, const std::string& text) const {
        fs::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << text;
    }
    // The load's error message, empty when it loads.
    std::string error() const {
        try {
            load_exported(dir.string());
            return "";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }
};

// Each row: files written over the scratch package, and a part of the message (empty: loads).
TEST(SuiteFormats, RefusedAndAcceptedDeclarations) {
    const struct {
        bool legacy;
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;
    } rows[] = {
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: scoring\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: [scoring, pass-fail]\n"}},
         "problem.yaml:2: type: pass-fail and scoring exclude each other"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: submit-answer\n"}},
         "problem.yaml:2: submit-answer problems are not supported"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: [pass-fail]\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: [interactive]\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: [scoring, interactive]\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: [interactive, multi-pass]\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: multi-pass\n"}}, ""},
        {true, {{"problem.yaml", "name: Demo\ntype: multi-pass\n"}},
         "problem.yaml:2: multi-pass problems are not supported in this version of the format (type: multi-pass); 2025-09 has them"},
        // The most passes: a whole number of at least 2.
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: multi-pass\nlimits: {validation_passes: 5}\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: multi-pass\nlimits: {validation_passes: 1}\n"}},
         "problem.yaml:3: validation_passes must be a whole number of at least 2 and at most 100, not `1`"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: multi-pass\nlimits: {validation_passes: 2.5}\n"}},
         "validation_passes must be a whole number of at least 2 and at most 100, not `2.5`"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: multi-pass\nlimits: {validation_passes: 101}\n"}},
         "validation_passes must be a whole number"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: multi-pass\nlimits: {validation_passes: two}\n"}},
         "validation_passes must be a whole number"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: [pass-fail, pass-fial]\n"}},
         "problem.yaml:2: unknown problem type `pass-fial`"},
        {false, {{"problem.yaml", "problem_format_version: 2025-09\ntype: []\n"}}, "type must name at least one problem type"},
        // Versions: legacy by name or by its absence, 2025-09, the 2023-07 draft, and no other draft.
        {true, {{"problem.yaml", "problem_format_version: legacy\nname: Demo\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2023-07-draft\ntype: [pass-fail, multi-pass]\n"}}, ""},
        {false, {{"problem.yaml", "problem_format_version: 2024-05-draft\n"}},
         "problem.yaml:1: problem_format_version `2024-05-draft` is not read by this suite; it reads legacy, 2023-07-draft and 2025-09"},
        {false, {{"problem.yaml", "problem_format_version: legacy-icpc\n"}}, "`legacy-icpc` is not read by this suite"},
        {true, {{"problem.yaml", "name: Demo\ntype: scoring\n"}}, ""},
        {true, {{"problem.yaml", "name: Demo\ntype: pass-fail\n"}}, ""},
        {true, {{"problem.yaml", "name: Demo\nvalidation: custom score\n"}},
         "problem.yaml:2: validation: custom score grades submissions, which only a scoring problem does"},
        // A score is a judgement of scoring problems only.
        {false, {{"submissions/submissions.yaml", "accepted/a.cpp: {score: 100}\n"}},
         "accepted/a.cpp: `score`: scoring problems are not supported; this suite judges pass-fail only"},
        {false, {{"submissions/submissions.yaml", "accepted:\n  sample: {score: 0}\n"}},
         "accepted: sample: `score`: scoring problems are not supported"},
        {false, {{"submissions/submissions.yaml", "partially_accepted/*: {score: 50}\n"}},
         "partially_accepted/*: `score`: scoring problems are not supported"},
        {false, {{"submissions/submissions.yaml", "accepted:\n  secret/*-huge: {permitted: [AC]}\n"}},
         "accepted: secret/*-huge: the glob matches no test"},
        {false, {{"submissions/submissions.yaml", "accepted:\n  sample: {secret: {permitted: [AC]}}\n"}},
         "accepted: sample: `secret`: rules on tests nest one level"},
        {false, {{"submissions/submissions.yaml", "accepted:\n  sample: [AC]\n"}}, "accepted: sample: expected a mapping"},
        // Data: every .in with its .ans and every .ans with its .in, at any depth.
        {true, {{"data/secret/g/h/3.ans", "1\n"}}, "data/secret/g/h/3.ans: no matching .in"},
        {false, {{"data/secret/03.in", "1\n"}}, "data/secret/03.in: no matching .ans"},
        {true, {{"data/secret/g/h/3.in", "1\n"}, {"data/secret/g/h/3.ans", "1\n"}}, ""},
    };
    for (const auto& r : rows) {
        const scratch_package p(r.legacy);
        for (const auto& [file, text] : r.files) p.put(file, text);
        const std::string got = p.error();
        if (r.message.empty()) EXPECT_EQ(got, "") << r.files.front().second;
        else EXPECT_NE(got.find(r.message), std::string::npos) << r.files.front().second << "\ngot: " << got;
    }
}

// A generator manifest's cases must all be in data/: by name in a mapping, numbered (`1-x`, padded
// to the list's length) in a list, in nested groups; the first missing one is named.
TEST(SuiteFormats, GeneratorManifestCasesMustBeGenerated) {
    const struct {
        std::string manifest, message;
    } rows[] = {
        {"data:\n  secret:\n    data:\n      01-small: gen 1\n      02-big: gen 2\n", ""},
        {"data:\n  secret:\n    data:\n      01-small: gen 1\n      03-huge: gen 3\n      04-more: gen 4\n",
         "data/secret/03-huge: declared in generators/generators.yaml but not in data/; generate the package's data first"},
        {"data:\n  sample:\n    data:\n      - '': stdin\n  secret:\n    data:\n      01-small: gen 1\n      02-big: gen 2\n", ""},
        {"data:\n  secret:\n    data:\n      - small: gen 1\n      - huge: gen 3\n", "data/secret/1-small: declared"},
        {"data:\n  secret:\n    data:\n      - mall: gen 1\n", "data/secret/1-mall: declared"},
        {"data:\n  secret:\n    data:\n      g:\n        data:\n          x: {generate: gen 1}\n", "data/secret/g/x: declared"},
        {"solution: /submissions/accepted/a.cpp\n", ""},
    };
    for (const auto& r : rows) {
        const scratch_package p;
        p.put("generators/generators.yaml", r.manifest);
        const std::string got = p.error();
        if (r.message.empty()) EXPECT_EQ(got, "") << r.manifest;
        else EXPECT_NE(got.find(r.message), std::string::npos) << r.manifest << "\ngot: " << got;
    }
    const scratch_package p;
    p.put("data/secret/g/x.in", "1\n");
    p.put("data/secret/g/x.ans", "1\n");
    p.put("generators/generators.yaml", "data:\n  secret:\n    data:\n      g:\n        data:\n          x: gen 1\n");
    EXPECT_EQ(p.error(), "");
}

// Folders: legacy ones without a verdict are listed as not run; a 2025-09 folder of the
// package's own is judged by its key, with the format's defaults for the keys it leaves out.
TEST(SuiteFormats, SubmissionFolders) {
    {
        const scratch_package p(true);
        p.put("submissions/slow_accepted/s.cpp", "int main() {}\n");
        p.put("submissions/rejected/r.cpp", "int main() {}\n");
        const package got = load_exported(p.dir.string());
        ASSERT_EQ(got.solutions.size(), 1u);
        EXPECT_EQ(got.solutions[0].first, "a");
        ASSERT_EQ(got.skipped.size(), 2u);
        EXPECT_EQ(got.skipped[0].source, "submissions/rejected/r.cpp");
        EXPECT_EQ(got.skipped[1].source, "submissions/slow_accepted/s.cpp");
        EXPECT_EQ(got.skipped[1].reason, "folder without an expected verdict in the legacy format");
        for (const auto& prog : got.programs) EXPECT_NE(prog.name, "s");
    }
    {
        const scratch_package p;
        p.put("submissions/own/o.cpp", "int main() {}\n");
        p.put("submissions/bare/b.cpp", "int main() {}\n");
        p.put("submissions/mine/m.cpp", "int main() {}\n");
        p.put("submissions/submissions.yaml", "own: {required: [TLE]}\nmine/m.cpp: {permitted: [AC, WA]}\n");
        const package got = load_exported(p.dir.string());
        ASSERT_EQ(got.skipped.size(), 1u);
        EXPECT_EQ(got.skipped[0].source, "submissions/bare/b.cpp");
        EXPECT_NE(got.skipped[0].reason.find("folder without an expected verdict"), std::string::npos);
        const expectation* own = got.find_solution("o");
        ASSERT_TRUE(own);
        EXPECT_EQ(own->permitted, (std::set<verdict>{verdict::AC, verdict::WA, verdict::TLE, verdict::RTE, verdict::MLE}));
        EXPECT_EQ(own->required, std::set<verdict>{verdict::TLE});
        const expectation* mine = got.find_solution("m");
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine->permitted, (std::set<verdict>{verdict::AC, verdict::WA}));
        EXPECT_TRUE(mine->required.empty());
    }
}

// Two files of one stem in one folder both load, the second named with its extension; across
// folders the folder prefix stays.
TEST(SuiteFormats, OneStemTwiceInAFolder) {
    const scratch_package p;
    p.put("submissions/accepted/a.cc", "int main() {}\n");
    p.put("submissions/accepted/a.cxx", "int main() {}\n");
    p.put("submissions/wrong_answer/a.cpp", "int main() {}\n");
    const package got = load_exported(p.dir.string());
    std::vector<std::string> names;
    for (const auto& [name, e] : got.solutions) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"accepted-a", "accepted-a-cpp", "accepted-a-cxx", "wrong_answer-a"}));
}

// A rule that builds a submission otherwise than its files say (an entry point, another
// language) would have the suite judge another program: that submission is not run, with the
// reason; a language that agrees with its files changes nothing.
TEST(SuiteFormats, BuildRulesTheSuiteDoesNotReadSkipTheSubmission) {
    const scratch_package p;
    p.put("submissions/accepted/b.cpp", "int main() {}\n");
    p.put("submissions/accepted/c.cpp", "int main() {}\n");
    p.put("submissions/accepted/d.cpp", "int main() {}\n");
    p.put("submissions/submissions.yaml",
          "accepted/b.cpp: {entrypoint: Main}\naccepted/c.cpp: {language: cpp}\naccepted/d.cpp: {language: kotlin}\n");
    const package got = load_exported(p.dir.string());
    std::vector<std::string> names;
    for (const auto& [name, e] : got.solutions) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(got.skipped.size(), 2u);
    EXPECT_EQ(got.skipped[0].source, "submissions/accepted/b.cpp");
    EXPECT_EQ(got.skipped[0].reason, "accepted/b.cpp: an `entrypoint` is not read by this suite");
    EXPECT_EQ(got.skipped[1].reason, "accepted/d.cpp: `language: kotlin` is not how this suite builds it");
}

// Rules on test globs: a group name covers its tests; the rule's sets come beside the
// submission's own; a required set outside the folder's becomes a rule on every test.
TEST(SuiteFormats, RulesOnTestsAreRead) {
    const scratch_package p;
    p.put("submissions/wrong_answer/w.cpp", "int main() {}\n");
    p.put("submissions/submissions.yaml",
          "wrong_answer/w.cpp:\n  required: [TLE]\n  sample: {permitted: [AC]}\n  'secret/*-{big,huge}': {required: [WA]}\n");
    const package got = load_exported(p.dir.string());
    const expectation* w = got.find_solution("w");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->required, std::set<verdict>{verdict::WA});
    ASSERT_EQ(w->test_rules.size(), 3u);
    EXPECT_EQ(w->test_rules[0].pattern, "");
    EXPECT_EQ(w->test_rules[0].tests.size(), 3u);
    EXPECT_EQ(w->test_rules[0].required, std::set<verdict>{verdict::TLE});
    EXPECT_EQ(w->test_rules[1].tests, std::vector<std::string>{"sample/1"});
    EXPECT_FALSE(w->test_rules[1].required);
    EXPECT_EQ(w->test_rules[2].tests, std::vector<std::string>{"secret/02-big"});
    EXPECT_EQ(expectation_text(*w), "WA required; every test: TLE required; sample: AC permitted; secret/*-{big,huge}: WA required");

    // Within the folder's required set (RTE counting MLE with it), a file's set replaces it.
    p.put("submissions/rejected/r.cpp", "int main() {}\n");
    p.put("submissions/submissions.yaml", "rejected/r.cpp: {permitted: [AC, RTE], required: [RTE]}\n");
    const package again = load_exported(p.dir.string());
    const expectation* r = again.find_solution("r");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->required, (std::set<verdict>{verdict::RTE, verdict::MLE}));
    EXPECT_TRUE(r->test_rules.empty());
}

// Input-validator arguments from the nearest folder configuration up to data/ (and 2025-09 a
// case's own `args` after them); output-validator arguments beside them are kept.
TEST(SuiteFormats, ValidatorArgumentsAreInherited) {
    {
        const scratch_package p(true);
        p.put("problem.yaml", "name: Demo\nvalidator_flags: float_tolerance 1e-6\n");
        p.put("data/secret/testdata.yaml", "input_validator_flags: max 10\noutput_validator_flags: case_sensitive\n");
        p.put("data/secret/a/b/3.in", "1\n");
        p.put("data/secret/a/b/3.ans", "1\n");
        p.put("data/secret/c/testdata.yaml", "input_validator_flags: max 20\n");
        p.put("data/secret/c/4.in", "1\n");
        p.put("data/secret/c/4.ans", "1\n");
        const package got = load_exported(p.dir.string());
        const test_case* deep = got.find_test("secret/a/b/3");
        ASSERT_TRUE(deep);
        EXPECT_EQ(deep->input_args, (std::vector<std::string>{"max", "10"}));
        EXPECT_EQ(deep->args, (std::vector<std::string>{"float_tolerance", "1e-6", "case_sensitive"}));
        const test_case* own = got.find_test("secret/c/4");
        ASSERT_TRUE(own);
        EXPECT_EQ(own->input_args, (std::vector<std::string>{"max", "20"}));
        EXPECT_EQ(own->args, (std::vector<std::string>{"float_tolerance", "1e-6", "case_sensitive"}));  // key by key
        EXPECT_TRUE(got.find_test("sample/1")->input_args.empty());
    }
    {
        const scratch_package p;
        p.put("data/secret/test_group.yaml",
              "input_validator_args: {validate: [max, '5'], other: [x]}\noutput_validator_args: [order, up]\n");
        p.put("data/secret/02-big.yaml", "args: [big]\n");
        p.put("data/sample/test_group.yaml", "input_validator_args: [small]\n");
        const package got = load_exported(p.dir.string());
        EXPECT_EQ(got.find_test("secret/02-big")->input_args, (std::vector<std::string>{"max", "5", "big"}));
        EXPECT_EQ(got.find_test("secret/01-small")->input_args, (std::vector<std::string>{"max", "5"}));
        EXPECT_EQ(got.find_test("secret/01-small")->args, (std::vector<std::string>{"order", "up"}));
        EXPECT_EQ(got.find_test("sample/1")->input_args, std::vector<std::string>{"small"});
    }
}

// The check of rules on tests, on synthetic runs of tests a (sample/1), b (secret/1), c (secret/2).
TEST(SuiteFormats, RulesOnTestsAreJudged) {
    using enum verdict;
    package p;
    p.task = "t";
    for (const char* name : {"sample/1", "secret/1", "secret/2"}) p.tests.push_back({name, {}, "", {}, {}, {}, 0, {}});
    const test_rule on_sample{"sample", {"sample/1"}, std::set<verdict>{AC}, std::nullopt, {}};
    const test_rule tle_on_secret{"secret/*", {"secret/1", "secret/2"}, std::nullopt, std::set<verdict>{TLE}, {}};
    // The runs below say "too slow" on secret/1 and nothing elsewhere.
    const test_rule says_slow{"", {"sample/1", "secret/1", "secret/2"}, std::nullopt, std::nullopt, "slow"};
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
        const auto out = check_expectations(p, runs, {}, r.stopped ? std::map<std::string, std::string>{{"s", "secret/2"}}
                                                                     : std::map<std::string, std::string>{});
        ASSERT_EQ(out.size(), 1u);
        const std::string state = out[0].met ? "met" : out[0].failed() ? "failed" : "undecided";
        EXPECT_EQ(state, r.state) << r.problem;
        if (!r.problem.empty()) {
            ASSERT_FALSE(out[0].problems.empty());
            EXPECT_NE(out[0].problems[0].find(r.problem), std::string::npos) << out[0].problems[0];
        }
        if (r.state != "failed") {
            EXPECT_EQ(out[0].problems.size(), 0u);
        }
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
    std::mt19937 rng(7);
    auto some = [&](bool may_be_empty) {
        std::set<verdict> out;
        for (verdict v : all)
            if (rng() % 2) out.insert(v);
        if (out.empty() && !may_be_empty) out.insert(all[rng() % 4]);
        return out;
    };
    package p;
    p.task = "t";
    for (const char* name : {"sample/1", "secret/a", "secret/b", "secret/c"}) p.tests.push_back({name, {}, "", {}, {}, {}, 0, {}});
    for (int round = 0; round < 2000; ++round) {
        expectation e;
        e.permitted = some(false);
        e.required = some(true);
        const int rules = static_cast<int>(rng() % 3);
        for (int i = 0; i < rules; ++i) {
            test_rule r;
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
            run.task = "t", run.solution = "s", run.test = t.name, run.v = got[t.name] = all[rng() % 4];
            runs.push_back(run);
        }
        // The definition, on one set pair over some tests.
        auto holds = [&](const std::vector<std::string>& tests, const std::optional<std::set<verdict>>& permitted,
                         const std::optional<std::set<verdict>>& required) {
            bool every = true, one = !required || required->empty();
            for (const auto& t : tests) {
                every &= !permitted || permitted->count(got[t]) > 0;
                one |= required && required->count(got[t]) > 0;
            }
            return every && one;
        };
        std::vector<std::string> names;
        for (const auto& t : p.tests) names.push_back(t.name);
        bool expected = holds(names, e.permitted, e.required);
        for (const auto& r : e.test_rules) expected &= holds(r.tests, r.permitted, r.required);
        p.solutions = {{"s", e}};
        const auto out = check_expectations(p, runs, {});
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].met, expected) << "round " << round;
    }
}

// ---- The fixture packages through the suite binary ----------------------------------------

struct suite_run {
    support::process_outcome outcome;
    nlohmann::json report;  // null when none was written
};

suite_run run_fixture(const std::string& pkg) {
    const fs::path root = fs::temp_directory_path() / ("suite-formats-run-" + std::to_string(getpid()));
    fs::remove_all(root / pkg);
    fs::create_directories(root);
    fs::copy(fs::path(FIXTURE_DIR) / "formats" / pkg, root / pkg, fs::copy_options::recursive);
    support::run_options o;
    o.args = {"run", (root / pkg).string(), "--out", (root / ("out-" + pkg)).string()};
    o.wall_limit = 300;
    suite_run r{support::run(SUITE_EXE, "", o), nullptr};
    const fs::path report = root / ("out-" + pkg) / "report.json";
    if (fs::exists(report)) r.report = nlohmann::json::parse(support::read_file(report.string()));
    fs::remove_all(root);
    return r;
}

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
        const suite_run got = run_fixture(r.pkg);
        EXPECT_FALSE(got.outcome.exited(0)) << r.pkg;
        EXPECT_NE(got.outcome.err.find(r.line), std::string::npos) << got.outcome.err;
        EXPECT_EQ(std::count(got.outcome.err.begin(), got.outcome.err.end(), '\n'), 1) << got.outcome.err;
    }
}

TEST(SuiteFormats, FolderAndGroupRulesAreJudged) {
    const suite_run got = run_fixture("semrules");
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
    const suite_run got = run_fixture("semlegacy");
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
    const suite_run got = run_fixture("semstems");
    ASSERT_TRUE(got.outcome.exited(0)) << got.outcome.out << got.outcome.err;
    EXPECT_EQ(states(got.report), (std::map<std::string, std::string>{{"sum", "met"}, {"sum-cpp", "met"}}));
}

}  // namespace

// ---- Multi-pass packages: every pass judged, the next on the input the validator leaves ------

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
        const suite_run got = run_fixture(r.pkg);
        ASSERT_FALSE(got.report.is_null()) << got.outcome.out << got.outcome.err;
        EXPECT_EQ(verdicts(got.report), r.want) << r.pkg;
        EXPECT_EQ(got.report["tasks"][0]["validation_passes"], r.passes) << r.pkg;
    }
}
