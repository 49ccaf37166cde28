// The run store's key of interpreted programs: the interpreter and the program's files, and stored
// runs that follow a changed source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/building/build.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/language.hpp"
#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/run_store.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

#include "tests/suite/building/package_runs.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace language_testing;
using suite_testing::copy_fixture;
using suite_testing::put;

// The run store's key covers what an interpreted program is: the same package again reuses every
// run; a changed Python source is run again, with its new verdict.
TEST(Languages, StoredRunsFollowTheInterpretedProgram) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langmix", d.path);
    ASSERT_TRUE(run_suite(pkg, d.path / "out").r.exited(0));
    const suite_run again = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(again.r.exited(0)) << again.r.err;
    for (const auto& r : again.report.at("runs")) EXPECT_TRUE(r.at("reused").get<bool>()) << r.dump();
    put(pkg / "submissions/accepted/stat.py", "a, b = map(int, input().split())\nprint(a * b + 1)\n");
    const suite_run changed = run_suite(pkg, d.path / "out");
    EXPECT_FALSE(changed.r.exited(0));
    for (const auto& r : changed.report.at("runs"))
        EXPECT_EQ(r.at("reused").get<bool>(), r.at("solution") != "stat") << r.dump();
    EXPECT_EQ(verdict_rows(changed.report).at("stat"), "WWWW");
}

// A native program's key is its name and its executable's hash, as for the source tree; an
// interpreted one's adds the interpreter, and a scripts folder's every file of the folder.
TEST(Languages, RunKeyNamesTheProgramsFilesAndInterpreter) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langmix", d.path);
    suite::package p = suite::load_exported(pkg.string());
    const std::string bin = (d.path / "bin").string();
    std::string log;
    suite::build_exported(p, bin, 2, log);
    const suite::run_settings s = suite::settings_for(p, bin, (d.path / "work").string());
    suite::file_hashes hashes;
    const std::string python = suite::runner_of(*suite::find_language("python3"));
    const json native = suite::run_key(p, "sum_c", p.tests.front(), s, hashes);
    EXPECT_EQ(native.at("solution"), json::array({"sum_c", hashes.of(bin + "/sum_c")}));
    const json python_key = suite::run_key(p, "stat", p.tests.front(), s, hashes);
    // The interpreter by its file and by name and version: a CPython run is never a PyPy one's.
    EXPECT_EQ(python_key.at("solution"),
              json::array({"stat", hashes.of(bin + "/stat"), hashes.of(python), suite::tool_version("python3")}));
    // checker.c, the built output validator, build and run, then run's interpreter.
    EXPECT_EQ(python_key.at("output_validator").size(), 1 + 4 + 1) << python_key.at("output_validator").dump();
}

}  // namespace
