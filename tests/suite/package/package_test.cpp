// The package reader's refusals: inconsistent files, bad numbers and keys named with file and
// line, distinct names of an exported package's programs.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "suite/report/expect.hpp"
#include "suite/package/exported.hpp"
#include "suite/report/report.hpp"
#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"
#include "suite/report/timelimit.hpp"
#include "suite/report/window.hpp"
#include "support/format.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace {

using namespace suite;
using namespace support;

// Every row must make load_package throw a std::runtime_error whose text contains the row's
// message. The same folder then gets one acceptable package, whose loaded fields are checked one
// by one.
TEST(SuitePackage, RefusesInconsistentFiles) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's files. The path
    // ends in demo/package, so the cleanup has to climb two levels to reach the folder that
    // belongs to this process alone.
    const fs::path dir = fs::temp_directory_path() / ("suite-pkg-" + std::to_string(getpid())) / "demo" / "package";
    const struct {
        const char* tests;
        const char* submissions;
        const char* message;
    } rows[] = {
        {"main: demo_a\nchecker: c\ntests:\n  - name: sample/1\n", "demo_a: {permitted: [AC, OK]}\n", "unknown verdict `OK`"},
        {"main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    targets: [demo_b]\n", "demo_a: {permitted: [AC]}\n",
         "s/1: target `demo_b` is not in submissions.yaml"},
        {"main: demo_a\ntests:\n  - name: s/1\n", "demo_a: {}\n", "exactly one of `checker` and `judge`"},
        {"main: demo_a\nchecker: c\ntests:\n  - name: s/1\n  - name: s/1\n", "demo_a: {}\n", "duplicate test `s/1`"},
        {"main: demo_a\nchecker: c\ntests:\n  - name: ../x\n", "demo_a: {}\n", "bad test name `../x`"},
        {"main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    genrate: x\n", "demo_a: {}\n", "unknown key `genrate`"},
        // A name is a line of the checksum list; a purpose is text a person reads.
        {"main: demo_a\nchecker: c\ntests:\n  - name: \"s/1\\nx\"\n", "demo_a: {}\n", "bad test name `s/1\\x0ax`"},
        {"main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    purpose: \"\\uFEFFbom\"\n", "demo_a: {}\n", "purpose must be UTF-8"},
        {"main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    purpose: \"a\\0b\"\n", "demo_a: {}\n", "purpose must be UTF-8"},
        {"main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    purpose: \"\xff\"\n", "demo_a: {}\n", "purpose must be UTF-8"},
    };
    // Both files are rewritten for each row, since opening an ofstream truncates. The streams are
    // temporaries that close at the end of their statement, so the text is on disk before
    // load_package reads it.
    for (const auto& r : rows) {
        fs::create_directories(dir);
        std::ofstream(dir / "tests.yaml") << r.tests;
        std::ofstream(dir / "submissions.yaml") << r.submissions;
        try {
            load_package(dir.string(), "demo");
            ADD_FAILURE() << "accepted: " << r.message;
        } catch (const std::runtime_error& e) {
            // A substring is enough here, so a row can leave out the path and line in front of the
            // message.
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    // A `judge` in place of the `checker` is what must make the package interactive below. This
    // manifest and the two files after it replace what the last refused row left behind.
    std::ofstream(dir / "tests.yaml") << "main: demo_a\njudge: j\ntests:\n  - name: s/1\n    generate: g --n 3\n    size: 7\n";
    std::ofstream(dir / "submissions.yaml") << "demo_a: {permitted: [AC]}\ndemo_b: {role: \"wrong on some inputs\", required: [WA], use_for_time_limit: false}\n";
    // This is the first problem.yaml in the folder; the refused rows ran without one.
    std::ofstream(dir / "problem.yaml") << "limits: {time_limit: 2, memory: 512, time_multipliers: {time_limit_to_tle: 2}}\n";
    const package p = load_package(dir.string(), "demo");
    EXPECT_TRUE(p.interactive);
    // The command is split at its blanks: `g --n 3` becomes a program and two arguments.
    EXPECT_EQ(p.tests[0].generate, (std::vector<std::string>{"g", "--n", "3"}));
    EXPECT_EQ(*p.tests[0].size, 7);
    EXPECT_EQ(p.time_limit(), 2);
    EXPECT_EQ(p.lim.memory_limit_mib, 512);
    EXPECT_EQ(p.lim.time_limit_to_tle, 2);
    // demo_b gives only `required: [WA]`. Five permitted verdicts are expected all the same, so an
    // omitted `permitted` must not load as an empty set, or as the required verdict alone.
    EXPECT_EQ(p.find_solution("demo_b")->permitted.size(), 5u);
    EXPECT_EQ(p.find_solution("demo_b")->role, "wrong on some inputs");
    EXPECT_EQ(p.find_solution("demo_a")->role, "");
    // `use_for_time_limit: false` in the entry must take the solution out of the time limit
    // reckoning, whatever its verdicts say.
    EXPECT_EQ(role_of(*p.find_solution("demo_b")), time_role::none);
    fs::remove_all(dir.parent_path().parent_path());
}

// The suite's layout with generators/generators.yaml: the format's tree read by its manifest
// reader, the deliverables and notes under `suite:` keys; what that layout cannot mean is an error
// with its line, and a package with tests.yaml beside it is refused.
TEST(SuitePackage, GeneratorManifestOfTheSuitesLayout) {
    namespace fs = std::filesystem;
    // A different prefix from the other tests of this file keeps their folders apart even within
    // one process.
    const fs::path dir = fs::temp_directory_path() / ("suite-gy-" + std::to_string(getpid())) / "demo" / "package";
    const std::string top = "suite:\n  main: demo_a\n  checker: c\n  bounds:\n    n: [1, 9]\n";
    // The accepted manifest covers the three kinds of case: a committed input (`"1":` with no
    // value), commands with and without notes, and a self-test under `invalid_input`. It comes to
    // three tests and one self-test.
    const std::string good = top +
                             "data:\n  sample:\n    suite:\n      \"1\": {purpose: the example}\n    data:\n      \"1\":\n"
                             "  secret:\n    suite:\n      02-big:\n        purpose: large\n        targets: [demo_a]\n"
                             "        size: 5\n        args: [x, y]\n"
                             "    data:\n      01-small: g --n 3\n      02-big: g --n 9\n"
                             "  invalid_input:\n    suite:\n      n-zero: {purpose: n below, line: 1}\n    data:\n      n-zero:\n";
    // `what` only labels a failure. The texts are std::string because most are put together from
    // `top` at run time.
    const struct {
        const char* what;
        std::string text, message;
    } rows[] = {
        {"no suite key", "data:\n  secret:\n    data:\n      a: g\n", ":1: `suite:` names the deliverables"},
        {"a misspelt deliverable", "suite:\n  mian: demo_a\n", ":2: unknown key `mian`"},
        {"self-tests as a list", top + "  valid_output: [{name: a, purpose: b}]\n", ":6: self-tests are the cases of the data groups"},
        {"notes on no case", top + "data:\n  secret:\n    suite:\n      b: {purpose: x}\n    data:\n      a: g\n",
         ":9: notes on `secret/b`, which is no case of the group"},
        {"a misspelt note", top + "data:\n  secret:\n    suite:\n      a: {purpose: x, sise: 3}\n    data:\n      a: g\n",
         ":9: unknown key `sise`"},
        {"an inline input", top + "data:\n  secret:\n    data:\n      a: {in: \"1\\n\"}\n",
         ":9: secret/a: a test of the suite's layout is a command of the bin folder or a committed file"},
        {"a seed", top + "data:\n  secret:\n    data:\n      a: g {seed}\n", ":9: secret/a: a test of the suite's layout"},
        {"a path as the program", top + "data:\n  secret:\n    data:\n      a: ../g 1\n", ":9: generate: `../g` must name a program"},
        {"a self-test made by a program", top + "data:\n  invalid_input:\n    suite:\n      a: {purpose: x}\n    data:\n      a: g\n",
         "invalid_input/a: a test of the suite's layout is a command of the bin folder or a committed file (a self-test: committed)"},
        {"a self-test without purpose", top + "data:\n  secret:\n    data:\n      a: g\n  invalid_input:\n    data:\n      b:\n",
         "invalid_input/b: a self-test needs a `purpose`"},
        {"an include", top + "data:\n  secret:\n    include: [sample]\n    data:\n      a: g\n",
         "secret: `include` and `test_group.yaml` are for packages in the open format"},
        {"a target of no deliverable", top + "data:\n  secret:\n    suite:\n      a: {targets: [demo_z]}\n    data:\n      a: g\n",
         "secret/a: target `demo_z` is not in submissions.yaml"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from an empty folder, so nothing of the row before can cause or hide a
        // refusal.
        fs::remove_all(dir);
        fs::create_directories(dir / "generators");
        std::ofstream(dir / "generators/generators.yaml") << r.text;
        // demo_a is the one declared submission, which is why the row targeting `demo_z` must be
        // refused while `good` may target demo_a.
        std::ofstream(dir / "submissions.yaml") << "demo_a: {permitted: [AC]}\n";
        try {
            load_package(dir.string(), "demo");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    // Only the manifest is replaced; the generators folder and submissions.yaml are still those
    // the last row wrote.
    std::ofstream(dir / "generators/generators.yaml") << good;
    const package p = load_package(dir.string(), "demo");
    // The fatal form is needed because the lines below index tests 0 to 2, which would read past
    // the end of a shorter list.
    ASSERT_EQ(p.tests.size(), 3u);
    EXPECT_EQ(p.tests[0].name, "sample/1");
    // A case with no value has no command, so an empty `generate` is how a committed input shows
    // in the loaded package.
    EXPECT_TRUE(p.tests[0].generate.empty());
    EXPECT_EQ(p.tests[0].purpose, "the example");
    EXPECT_EQ(p.tests[1].name, "secret/01-small");
    EXPECT_EQ(p.tests[1].generate, (std::vector<std::string>{"g", "--n", "3"}));
    // The notes sit under `suite:` and the command under `data:`. Targets, args and size on this
    // test show that the two were joined by the case name `02-big`.
    EXPECT_EQ(p.tests[2].targets, std::vector<std::string>{"demo_a"});
    EXPECT_EQ(p.tests[2].args, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(*p.tests[2].size, 5);
    ASSERT_EQ(p.self_tests.size(), 1u);
    EXPECT_EQ(p.self_tests[0].kind, "invalid_input");
    // A self-test keeps its group in `kind` and its bare case name in `name`, whereas an ordinary
    // test carries both in one name, as in `secret/01-small`.
    EXPECT_EQ(p.self_tests[0].name, "n-zero");
    EXPECT_EQ(*p.self_tests[0].line, 1);
    ASSERT_EQ(p.bounds.size(), 1u);
    // The bound was written `n: [1, 9]`, so the second number of the pair is the upper end.
    EXPECT_EQ(*p.bounds[0].hi, 9);
    // The format version by itself must not turn this folder into an exported package.
    std::ofstream(dir / "problem.yaml") << "problem_format_version: 2025-09\n";
    EXPECT_FALSE(is_exported_package(dir.string()));  // generators/ beside submissions.yaml: the suite's layout
    // This manifest is complete in itself, so the refusal can come only from its standing beside
    // generators.yaml.
    std::ofstream(dir / "tests.yaml") << "main: demo_a\nchecker: c\ntests:\n  - name: s/1\n";
    try {
        load_package(dir.string(), "demo");
        ADD_FAILURE() << "tests.yaml beside generators.yaml accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("both declare the tests"), std::string::npos) << e.what();
    }
    fs::remove_all(dir.parent_path().parent_path());
}

// Limits that cannot mean anything, misspelt keys, programs outside the bin folder: each one a
// clear error naming the file and line, never a silent default.
TEST(SuitePackage, BadNumbersAndKeysNameFileAndLine) {
    namespace fs = std::filesystem;
    // As in the first test, demo/package sits two levels below the folder that is removed at the
    // end.
    const fs::path dir = fs::temp_directory_path() / ("suite-bad-" + std::to_string(getpid())) / "demo" / "package";
    const std::string tests = "main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    generate: g --n 3\n";
    const std::string submissions = "demo_a: {permitted: [AC]}\n";
    // `file` is the one file the row replaces or adds. An empty `message` means the package must
    // load, so the table holds both outcomes.
    const struct {
        const char* file;
        std::string text;
        std::string message;  // empty: accepted
    } rows[] = {
        {"problem.yaml", "limits: {time_limit: inf}\n", "problem.yaml:1: time_limit must be a number of seconds above 0 and at most 3600, not `inf`"},
        {"problem.yaml", "limits: {time_limit: nan}\n", "not `nan`"},
        {"problem.yaml", "limits: {time_limit: 1e300}\n", "not `1e300`"},
        {"problem.yaml", "limits: {time_limit: 0}\n", "not `0`"},
        {"problem.yaml", "limits: {time_limit: -1}\n", "not `-1`"},
        {"problem.yaml", "limits: {time_limit: 2s}\n", "not `2s`"},
        {"problem.yaml", "limits:\n  memory: 1e30\n", "problem.yaml:2: memory must be a number of MiB above 0 and at most 1048576, not `1e30`"},
        {"problem.yaml", "limits: {time_multipliers: {time_limit_to_tle: inf}}\n", "time_limit_to_tle must be a number above 0"},
        {"problem.yaml", "limits:\n  time_limt: 2\n", "problem.yaml:2: unknown key `time_limt`"},
        {"problem.yaml", "name: x\ntimelimit: 2\n", "problem.yaml:2: unknown key `timelimit`"},
        // A misspelt key is reported before any value of its mapping is judged.
        {"problem.yaml", "limits:\n  time_limit: inf\n  time_limt: 2\n", "problem.yaml:3: unknown key `time_limt`"},
        {"problem.yaml", "\xEF\xBB\xBFlimits: {time_limit : 3}\n", ""},
        {"tests.yaml", tests + "    size: inf\n", "tests.yaml:6: size must be a number above 0"},
        {"tests.yaml", tests + "    size: inf\n    sise: 3\n", "tests.yaml:7: unknown key `sise`"},
        {"tests.yaml", "main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    generate: ../../usr/bin/yes x\n",
         "tests.yaml:5: generate: `../../usr/bin/yes` must name a program of the bin folder (no path)"},
        {"tests.yaml", "main: /bin/true\nchecker: c\ntests:\n  - name: s/1\n", "tests.yaml:1: main `/bin/true` must name a program"},
        {"submissions.yaml", "demo_a: {permitted: [AC], rol: x}\n", "submissions.yaml:1: unknown key `rol`"},
        {"submissions.yaml", "demo_a: {permitted: [AC], role: the main solution}\n", ""},
    };
    for (const auto& r : rows) {
        // Wiping the folder matters because a problem.yaml from one row would otherwise still be
        // there when a later row tests tests.yaml or submissions.yaml.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "tests.yaml") << tests;
        std::ofstream(dir / "submissions.yaml") << submissions;
        // This comes after the two good files on purpose: a row for tests.yaml or submissions.yaml
        // overwrites the good one, and a row for problem.yaml adds a third file.
        std::ofstream(dir / r.file) << r.text;
        try {
            const package p = load_package(dir.string(), "demo");
            // Reaching this line means the package loaded, which is right only for a row without a
            // message. The catch block below checks the reverse.
            EXPECT_EQ(r.message, "") << r.text;
            // `file` is a C string, so without the conversion `==` would compare addresses. The
            // one accepted problem.yaml sets the limit to 3 behind a byte-order mark and with a
            // blank before the colon; a reader that lost the key would give another value.
            if (std::string(r.file) == "problem.yaml") {
                EXPECT_EQ(p.time_limit(), 3) << r.text;
            }
        } catch (const std::runtime_error& e) {
            EXPECT_NE(r.message, "") << e.what();
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    // The last row left an acceptable package without a problem.yaml, and removing a missing file
    // merely returns false. The call keeps this step independent of which row comes last, as a
    // folder cannot be made where a file stands.
    fs::remove(dir / "problem.yaml");
    fs::create_directories(dir / "problem.yaml");
    try {
        load_package(dir.string(), "demo");
        ADD_FAILURE() << "a folder was read as problem.yaml";
    } catch (const std::runtime_error& e) {
        // The whole message is compared, and it carries no line number.
        EXPECT_EQ(std::string(e.what()), (dir / "problem.yaml").string() + ": a folder, not a file");
    }
    fs::remove_all(dir.parent_path().parent_path());
}

// An exported package names its programs by file stem: a stem in two submission folders gets
// its folder's name, and a clash that remains is refused rather than built into one binary.
TEST(SuitePackage, ExportedProgramNamesAreDistinct) {
    namespace fs = std::filesystem;
    // Here `demo` is itself the package folder, with no `package` below it, so the cleanup climbs
    // one level and not two.
    const fs::path dir = fs::temp_directory_path() / ("suite-names-" + std::to_string(getpid())) / "demo";
    // The lambda has the same name as the helper, so the call must be qualified to reach the
    // helper.
    auto put = [&](const std::string& file, const std::string& text) { suite_testing::put(dir / file, text); };
    put("problem.yaml", "problem_format_version: 2025-09\nname: Demo\nlimits: {time_limit: 1}\n");
    put("data/sample/1.in", "1\n");
    put("data/sample/1.ans", "1\n");
    // This file and the next share the stem `x` in different folders, so neither may keep the
    // plain name.
    put("submissions/accepted/x.cpp", "int main() {}\n");
    put("submissions/wrong_answer/x.cpp", "int main() {}\n");
    put("input_validators/validate.cpp", "int main() {}\n");
    put("output_validator/check.cpp", "int main() {}\n");
    const package p = load_exported(dir.string());
    std::vector<std::string> names;
    for (const auto& [name, e] : p.solutions) names.push_back(name);
    // The comparison is sensitive to order as well as to spelling: accepted-x has to come before
    // wrong_answer-x.
    EXPECT_EQ(names, (std::vector<std::string>{"accepted-x", "wrong_answer-x"}));
    // An input validator of a submission's stem takes its folder's name as a prefix; an output
    // validator's name taken by a submission is refused.
    put("submissions/accepted/validate.cpp", "int main() {}\n");
    // The folder is loaded afresh because the new submission has just taken the stem `validate`,
    // which the validator could use until then.
    EXPECT_EQ(load_exported(dir.string()).validator, "input_validators-validate");
    // The validator's source is check.cpp, so the name that clashes with this submission comes
    // from the folder output_validator and not from a file stem.
    put("submissions/accepted/output_validator.cpp", "int main() {}\n");
    try {
        load_exported(dir.string());
        ADD_FAILURE() << "two programs named output_validator";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("another program of the package has the name `output_validator`"), std::string::npos)
            << e.what();
    }
    fs::remove_all(dir.parent_path());
}

}  // namespace
