// Exported packages judged by the default output validator: which packages get it (a table of
// small packages read with load_exported), and the float fixtures of both format versions run
// by the suite binary, each verdict read back from report.json. Each run builds the fixture.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/building/build.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/report/report.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;

using suite_testing::put;

// The tests below remove their folder as their last step, so an exception that escapes a test
// leaves it on disk.
fs::path scratch_root(const std::string& what) { return suite_testing::fresh_folder("suite-formats-" + what); }

// One row of the table. In each row exactly one of `checker` and `refusal` is filled: the first
// for a package that must load, the second for one that must throw.
struct selection_case {
    const char* what;
    std::map<std::string, std::string> files;  // beside data/, submissions/ and input_validators/
    std::string checker;                        // the program that judges; "" when refused
    std::string refusal;                        // a part of the error
};

TEST(ExportedOutputValidator, DefaultWhereThePackageBringsNone) {
    const std::string v2025 = "problem_format_version: 2025-09\nname: Demo\n";
    // These packages are loaded but not built, so one source text can stand in for the submission,
    // the input validator and the output validator.
    const std::string own = "int main() { return 42; }\n";
    const std::vector<selection_case> cases{
        {"2025-09 without output_validator/", {{"problem.yaml", v2025}}, "default_output_validator", ""},
        {"2025-09 with its own", {{"problem.yaml", v2025}, {"output_validator/check.cpp", own}}, "output_validator", ""},
        {"legacy without validation", {{"problem.yaml", "name: Demo\n"}}, "default_output_validator", ""},
        {"legacy default beside a folder",
         {{"problem.yaml", "name: Demo\nvalidation: default\n"}, {"output_validators/check.cpp", own}},
         "default_output_validator", ""},
        {"legacy custom", {{"problem.yaml", "name: Demo\nvalidation: custom\n"}, {"output_validators/check.cpp", own}}, "check", ""},
        {"legacy custom without a program", {{"problem.yaml", "name: Demo\nvalidation: custom\n"}}, "", "output_validators: no output validator the suite can run"},
        {"2025-09 interactive without its judge", {{"problem.yaml", v2025 + "type: interactive\n"}}, "",
         "an interactive package needs its judge in output_validator/"},
        {"legacy interactive without its judge", {{"problem.yaml", "name: Demo\nvalidation: custom interactive\n"}}, "",
         "an interactive package needs its judge in output_validators/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The package sits one level below the scratch folder, which is why the cleanup at the end
        // of the loop removes the parent path.
        const fs::path dir = scratch_root("select") / "demo";
        put(dir / "data/sample/1.in", "1\n");
        put(dir / "data/sample/1.ans", "1\n");
        put(dir / "submissions/accepted/a.cpp", own);
        put(dir / "input_validators/v.cpp", own);
        // The row's files come last, over the common ones. Each row has to bring its own
        // problem.yaml, since none is written above.
        for (const auto& [file, text] : c.files) put(dir / file, text);
        try {
            const suite::package p = suite::load_exported(dir.string());
            // Reached only when loading did not throw, so a row that expects a refusal fails here.
            EXPECT_EQ(c.refusal, "") << "not refused";
            EXPECT_EQ(p.output_validator, c.checker);
            for (const auto& prog : p.programs)
                if (prog.name == "default_output_validator") {
                    EXPECT_EQ(prog.language, "prebuilt");
                    EXPECT_TRUE(fs::path(prog.source).is_absolute()) << prog.source;
                    EXPECT_EQ(fs::path(prog.source).filename(), "default_output_validator");
                }
        } catch (const std::runtime_error& e) {
            // This check is needed beside the next one: searching for an empty string succeeds at
            // position 0, so an unexpected error in a row that should load would otherwise pass.
            EXPECT_NE(c.refusal, "") << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        fs::remove_all(dir.parent_path());
    }
}

// Calls the build step on a package made by hand, with no folder loaded: first with a program that
// exists, then with a path that does not.
TEST(ExportedOutputValidator, PrebuiltProgramIsCopiedAndAMissingOneNamed) {
    const fs::path root = scratch_root("prebuilt");
    suite::package p;
    p.programs.push_back({"default_output_validator", std::string(BIN_DIR) + "/default_output_validator", "prebuilt"});
    std::string log;
    suite::build_exported(p, (root / "bin").string(), 1, log);
    // Started without arguments, the copy should fail and print its usage, which shows that a
    // working executable arrived in bin/.
    const auto r = support::run((root / "bin/default_output_validator").string(), "", {});
    EXPECT_TRUE(r.exit_code != 0 && r.err.find("usage:") != std::string::npos) << r.describe() << r.err;
    // Nothing creates this path. The copy from the first build is still in bin/, so the second
    // build must complain about the source even though a program of that name is already there.
    p.programs[0].source = (root / "missing").string();
    try {
        suite::build_exported(p, (root / "bin").string(), 1, log);
        ADD_FAILURE() << "a missing prebuilt program was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((root / "missing").string() + ": missing"), std::string::npos) << e.what();
    }
    fs::remove_all(root);
}

// The fixtures: floats within 1e-6 printed with other digits, a word in another case, and a
// solution rounding to two decimals, which is wrong where the mean is not that round.
TEST(ExportedOutputValidator, FloatFixturesRunInBothVersions) {
    // Verdicts stand in the order of `tests` below: `rough` is expected to get AC on secret/1 and
    // secret/5 and WA on the other four.
    const std::map<std::string, std::string> verdicts{
        {"mean", "AC AC AC AC AC AC"}, {"shout", "AC AC AC AC AC AC"}, {"rough", "WA AC WA WA WA AC"}};
    const std::vector<std::string> tests{"sample/1", "secret/1", "secret/2", "secret/3", "secret/4", "secret/5"};
    for (const char* pkg : {"float2025", "floatlegacy"}) {
        SCOPED_TRACE(pkg);
        const fs::path root = scratch_root(pkg);
        // The suite runs on a copy, so whatever it writes inside the package folder stays out of
        // the fixtures.
        fs::copy(fs::path(FIXTURE_DIR) / "formats" / pkg, root / pkg, fs::copy_options::recursive);
        const auto out = suite_testing::run_suite({"--bin", BIN_DIR, "--out", (root / "out").string(), "run", (root / pkg).string()});
        // The WA runs of `rough` do not spoil the exit code, because what counts is that its
        // expectation is met.
        EXPECT_TRUE(out.exited(0)) << out.out << out.err;
        EXPECT_NE(out.out.find("expectations: 3 of 3 met"), std::string::npos) << out.out;
        std::map<std::string, std::map<std::string, std::string>> got;  // solution -> test -> verdict
        std::string message;
        for (const auto& r : suite::read_report((root / "out/report.json").string()).runs) {
            got[r.solution][r.test] = support::name(r.v);
            if (r.solution == "rough" && r.test == "sample/1") message = r.message;
        }
        for (const auto& [solution, row] : verdicts) {
            std::string seen;
            // A test without a run yields an empty string through operator[], so the joined row
            // comes out different and the comparison fails instead of the gap being passed over.
            for (const auto& t : tests) seen += (seen.empty() ? "" : " ") + got[solution][t];
            EXPECT_EQ(seen, row) << solution;
        }
        // 2.33 is about 0.0033 away from 2.33333333333, far more than 1e-6. If the report held no
        // such run, `message` would still be empty and this would fail.
        EXPECT_EQ(message, "token 1 (line 1): expected `2.33333333333`, got `2.33`, beyond the tolerance");
        fs::remove_all(root);
    }
}

}  // namespace
