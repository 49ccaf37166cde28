// What an exported package declares that the suite must honour or refuse, read from synthetic
// packages: problem types, submission folders, rules on groups of tests, the data a generator
// manifest declares, and validator arguments.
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

// A scratch package folder: a tiny 2025-09 batch package, or legacy without the version key.
struct scratch_package : package_folder {
    explicit scratch_package(bool legacy = false) : package_folder("suite-formats") {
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

}  // namespace
