// Reports of runs of the fixture packages: failed expectations and missed targets, the time limit
// from the measured runs, program text and package names escaped.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/format.hpp"
#include "support/process.hpp"
#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

// Each row gives one solution an expectation that its real behaviour breaks. The run must then
// exit with 1, name the solution as FAILED and print every listed fragment; sum_loop has to report
// both its time-out and the missing WA.
TEST_F(SuiteFixtures, FailedExpectationsSayWhichTestAndWhy) {
    const struct {
        const char* solution;
        const char* entry;
        std::vector<std::string> said;
    } rows[] = {
        {"sum_correct", "{permitted: [AC, WA], required: [WA]}", {"no test gave WA (required)"}},
        {"sum_wrong", "{permitted: [AC]}", {"sample/1: WA not permitted (permitted: AC): answer 2: expected 2000000000"}},
        {"sum_loop", "{permitted: [AC, WA], required: [WA]}", {"secret/02-long: TLE not permitted", "no test gave WA"}},
        {"sum_crash", "{permitted: [AC, TLE], required: [TLE]}", {"sample/1: RTE not permitted (permitted: AC TLE)"}},
        {"sum_hog", "{permitted: [AC, RTE], required: [RTE]}", {"MLE not permitted"}},
    };
    const fs::path r = copy_of_root("expectations");
    const fs::path file = r / "sum/package/submissions.yaml";
    // Each row is built from this saved text, so the change made for one solution does not carry
    // over to the next.
    const std::string keep = read_text(file);
    for (const auto& row : rows) {
        std::ofstream(file) << keep << row.solution << ": " << row.entry << "\n";
        // The solution's own entry is renamed because a duplicate key would be refused before
        // anything ran. The entry just appended begins with the same text, so this depends on
        // replace_in changing the first match only.
        replace_in(file, "\n" + std::string(row.solution) + ": {", "\n" + std::string(row.solution) + "-was: {");
        const auto out = cli(r, {"run", "sum", "--solutions", row.solution});
        EXPECT_EQ(out.exit_code, 1) << row.solution;
        EXPECT_NE(out.out.find("FAILED " + std::string(row.solution)), std::string::npos) << out.out;
        for (const auto& s : row.said) EXPECT_NE(out.out.find(s), std::string::npos) << s << "\n" << out.out;
    }
}

TEST_F(SuiteFixtures, MissedTargetIsNoted) {
    const fs::path r = copy_of_root("targets");
    // sum_correct becomes a target of a test it solves, while sum_wrong_big stays a target it
    // really fails. One note is due, and only for the former.
    replace_in(r / "sum/package/tests.yaml", "targets: [sum_wrong_big]", "targets: [sum_wrong_big, sum_correct]");
    const auto out = cli(r, {"run", "sum", "--solutions", "sum_correct,sum_wrong_big"});
    EXPECT_TRUE(out.exited(0)) << out.out;  // a note, not a failure
    EXPECT_NE(out.out.find("note: secret/01-small targets sum_correct, which it accepts"), std::string::npos) << out.out;
    // A target that was hit must not be mentioned.
    EXPECT_EQ(out.out.find("targets sum_wrong_big"), std::string::npos) << out.out;
}
TEST_F(SuiteFixtures, TimeLimitFromTheMeasuredRuns) {
    const fs::path r = copy_of_root("timelimit");
    // The results stay in the copied root, where the separate timelimit command picks them up
    // afterwards.
    const auto measured = cli(r, {"run", "sum", "--solutions", "sum_correct,sum_near_limit,sum_loop", "--jobs", "2"});
    ASSERT_TRUE(measured.exited(0)) << measured.out;
    // The loop, the one required time-out, was followed to the deep cap (4 x 0.3 s): enough to
    // prove a 0.5 s limit, which 1.5 x 0.3 s alone would not have been.
    auto first = cli(r, {"timelimit", "sum"});
    EXPECT_EQ(first.exit_code, 0) << first.out;
    EXPECT_NE(first.out.find("lower bound: sum_near_limit"), std::string::npos) << first.out;
    // The pattern takes any test name but wants a figure from 1.20 up to just under 1.30, which is
    // the deep cap of 4 x 0.3 = 1.2 s.
    EXPECT_TRUE(std::regex_search(first.out, std::regex(R"(upper bound: sum_loop on \S+, >= 1\.2[0-9]+ s)"))) << first.out;
    // Measured again at that limit, it fits.
    const auto rerun = cli(r, {"run", "sum", "--solutions", "sum_loop", "--time-limit", "0.5"});
    EXPECT_TRUE(rerun.exited(0)) << rerun.out;
    // Only the loop was run again, so this also shows that the rerun at 0.5 s still serves as an
    // upper bound.
    const auto second = cli(r, {"timelimit", "sum"});
    EXPECT_TRUE(second.exited(0)) << second.out;
    EXPECT_NE(second.out.find("sum: time limit 0.50 s"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("upper bound: sum_loop"), std::string::npos) << second.out;
}

// A test dropped from the manifest no longer bounds the limit through its earlier runs.
TEST_F(SuiteFixtures, TimeLimitForgetsRunsOfDroppedTests) {
    const fs::path r = copy_of_root("timelimit-dropped");
    // Restricting the run to secret/02-long makes that test the only possible source of a bound
    // for sum_near_limit.
    ASSERT_TRUE(cli(r, {"run", "sum", "--solutions", "sum_near_limit", "--tests", "secret/02-long"}).exited(0));
    // This confirms that the test does bound the limit before it is dropped; otherwise the check
    // for its absence below would prove nothing.
    EXPECT_NE(cli(r, {"timelimit", "sum"}).out.find("lower bound: sum_near_limit on secret/02-long"), std::string::npos);
    // The text has to match the manifest entry character for character, purpose line included, for
    // the test to disappear whole.
    replace_in(r / "sum/package/tests.yaml",
               "  - name: secret/02-long\n    generate: sum_gen --t 20000 --max 1000000000 --seed 2\n"
               "    purpose: more input than a pipe holds, for the solution that closes its input early\n",
               "");
    // A run on a test that remains gives the limit something to rest on. sum_near_limit ran on the
    // dropped test alone, so the lower bound must now pass to sum_correct.
    ASSERT_TRUE(cli(r, {"run", "sum", "--solutions", "sum_correct", "--tests", "secret/01-small"}).exited(0));
    const auto after = cli(r, {"timelimit", "sum"});
    EXPECT_EQ(after.out.find("02-long"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("lower bound: sum_correct"), std::string::npos) << after.out;
}
// Control characters a program writes reach the terminal and the report escaped.
TEST_F(SuiteFixtures, ProgramTextIsEscaped) {
    const fs::path r = copy_of_root("forge");
    // Permitting AC alone turns the expected crash into a failure, and the failure is what makes
    // the run print the program's own text.
    replace_in(r / "sum/package/submissions.yaml", "sum_forge: {permitted: [RTE]}", "sum_forge: {permitted: [AC]}");
    const auto ran = cli(r, {"run", "sum", "--solutions", "sum_forge", "--tests", "sample/*"});
    EXPECT_EQ(ran.exit_code, 1);
    EXPECT_NE(ran.out.find("FAILED sum_forge"), std::string::npos) << ran.out;
    // The doubled backslashes search for the escapes as visible text, such as a backslash followed
    // by `x1b`, and not for the control characters themselves.
    EXPECT_NE(ran.out.find("\\x1b]0;owned\\x07\\x0d\\x1b[K"), std::string::npos) << ran.out;
    // Neither of the two output streams nor the HTML report may hold a raw escape, bell or
    // carriage return.
    for (const std::string& text : {ran.out, ran.err, read_text(r / "out/report.html")})
        EXPECT_EQ(text.find_first_of(std::string("\x1b\x07\r", 3)), std::string::npos);
}

// A package's names (here a solution's, with a line of the suite's forged after a carriage
// return) reach the terminal and the reports escaped.
TEST_F(SuiteFixtures, PackageNamesAreEscaped) {
    const fs::path r = copy_of_root("forged-name");
    const std::string name = "sum\r\x1b[2Kexpectations: all met";
    // The forged name needs a program file of that name, so the test builds its own bin folder out
    // of links and leaves the shared fixture folder untouched.
    const fs::path bin = r / "bin";
    fs::create_directories(bin);
    for (const auto& e : fs::directory_iterator(FIXTURE_BIN)) fs::create_symlink(e.path(), bin / e.path().filename());
    // The link leads to sum_wrong, which breaks the `permitted: [AC]` entry below, so the name is
    // certain to be printed in a FAILED line.
    fs::create_symlink(fs::path(FIXTURE_BIN) / "sum_wrong", bin / name);
    // YAML turns `\r` and `\e` inside double quotes into the control characters, so the key equals
    // the file name linked above. The two spellings have to be changed together.
    std::ofstream(r / "sum/package/submissions.yaml", std::ios::app) << "\"sum\\r\\e[2Kexpectations: all met\": {permitted: [AC]}\n";
    // The pattern `sum?*` selects the solution without putting its control characters on the
    // command line. The last argument points the run at the folder of links.
    const auto ran = cli(r, {"run", "sum", "--solutions", "sum?*", "--tests", "sample/*"}, bin.string());
    EXPECT_NE(ran.out.find("FAILED sum\\x0d\\x1b[2Kexpectations: all met"), std::string::npos) << ran.out << ran.err;
    // The inner loop runs at most once per text, as its step sets the position to npos. It shows
    // up to 100 bytes before the first raw character, 200 in all, and passes them through
    // printable so that the failure message does not itself disturb the terminal.
    for (const std::string& text : {ran.out, ran.err, read_text(r / "out/report.html")})
        for (auto at = text.find_first_of(std::string("\x1b\r", 2)); at != std::string::npos; at = std::string::npos)
            ADD_FAILURE() << "unescaped at " << at << ": " << support::printable(text.substr(at > 100 ? at - 100 : 0, 200));
}

}  // namespace
