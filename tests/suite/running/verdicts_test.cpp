// The suite on its fixture packages: every fixture program gets its verdict and its cause, nothing
// is left running, broken or unrunnable programs and test files that are no files are judge errors
// or run-time errors at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "suite/report/report.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

TEST_F(SuiteFixtures, EveryFixtureGetsItsVerdict) {
    const int listener = loopback_listener();
    run_everything();
    if (listener >= 0) {
        EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "a run reached the test's loopback listener";
        close(listener);
    }
    every_fixture_gets_its_verdict();
    causes_are_reported();
    near_limit_runs_are_rerun_and_marked();
    matrix_and_reports();
    EXPECT_EQ(leaked_fixtures(), std::vector<std::string>{});
}
TEST_F(SuiteFixtures, NothingLeftRunning) {
    // A trusted tool (no process filter) whose child keeps the output pipe: the run still ends,
    // and the child with it.
    const fs::path dir = fresh_root("straggler");
    std::ofstream(dir / "in") << "1\n1 2\n";
    support::run_limits lim;
    lim.no_new_processes = false;
    lim.wall_limit_s = 20;
    const auto r = support::run_limited(std::string(FIXTURE_BIN) + "/sum_straggler", {}, (dir / "in").string(),
                                      (dir / "out").string(), lim);
    EXPECT_TRUE(r.exited(0)) << r.describe();
    EXPECT_LT(r.wall_seconds, 5);
    usleep(100000);
    for (const auto& p : leaked_fixtures()) EXPECT_EQ(p.find("sum_straggler"), std::string::npos) << p;
}
TEST_F(SuiteFixtures, BrokenValidatorsAreJudgeErrors) {
    const fs::path r = copy_of_root("judge-error");
    replace_in(r / "sum/package/tests.yaml", "    purpose: a few small sums\n", "    purpose: a few small sums\n    args: [crash]\n");
    replace_in(r / "pick/package/tests.yaml", "    purpose: two games\n", "    purpose: two games\n    args: [crash]\n");
    const auto out = cli(r, {"run", "sum", "pick", "--solutions", "sum_correct,pick_correct"});
    EXPECT_EQ(out.exit_code, 1);
    std::map<std::string, std::string> got;
    for (const auto& rec : suite::read_report((r / "out/report.json").string()).runs) got[rec.solution + " " + rec.test] = support::name(rec.v);
    EXPECT_EQ(got["sum_correct secret/01-small"], "JE");
    EXPECT_EQ(got["sum_correct sample/1"], "AC");
    EXPECT_EQ(got["pick_correct sample/1"], "JE");
    EXPECT_EQ(got["pick_correct secret/01-many"], "AC");
    EXPECT_NE(out.out.find("secret/01-small: judge error: validator exit 1"), std::string::npos) << out.out;
}
// A bin folder of links to the fixtures, where a test may replace a program.
fs::path linked_bin(const fs::path& root) {
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    for (const auto& e : fs::directory_iterator(FIXTURE_BIN)) fs::create_symlink(e.path(), bin / e.path().filename());
    return bin;
}

void put_program(const fs::path& bin, const std::string& name, const std::string& text) {
    fs::remove(bin / name);
    std::ofstream(bin / name) << text;
    fs::permissions(bin / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
}

// The suite on a short leash: what must end at once must not be waited for long.
support::process_outcome quick_cli(const fs::path& root, const std::vector<std::string>& args, const fs::path& bin) {
    std::vector<std::string> all = {"--root", root.string(), "--bin", bin.string(), "--out", (root / "out").string()};
    all.insert(all.end(), args.begin(), args.end());
    return suite_testing::run_suite(all, 120);
}

// Files with the run bit that are no programs: a solution's is a run-time error with the
// reason, a checker's a judge error, a generator's a failed generate; each at once, nothing left.
TEST_F(SuiteFixtures, ProgramsThatCannotRunGetAVerdictAtOnce) {
    const fs::path r = copy_of_root("unrunnable");
    const fs::path bin = linked_bin(r);
    put_program(bin, "sum_text", "not a program\n");
    put_program(bin, "sum_crlf", "#!/bin/sh\r\necho 3\r\n");
    std::ofstream(r / "sum/package/submissions.yaml", std::ios::app) << "sum_text: {permitted: [RTE]}\nsum_crlf: {permitted: [RTE]}\n";
    const auto ran = quick_cli(r, {"run", "sum", "--solutions", "sum_text,sum_crlf", "--tests", "sample/*"}, bin);
    ASSERT_FALSE(ran.timed_out);
    EXPECT_TRUE(ran.exited(0)) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("expectations: 2 of 2 met"), std::string::npos) << ran.out;
    std::map<std::string, std::string> messages;
    for (const auto& run : suite::read_report((r / "out/report.json").string()).runs) messages[run.solution] = run.message;
    EXPECT_NE(messages["sum_text"].find("Exec format error"), std::string::npos) << messages["sum_text"];
    EXPECT_NE(messages["sum_crlf"].find("No such file or directory"), std::string::npos) << messages["sum_crlf"];

    put_program(bin, "sum_checker", "#!/bin/sh\r\nexit 42\r\n");
    const auto judged = quick_cli(r, {"run", "sum", "--solutions", "sum_correct", "--tests", "sample/*", "--fresh"}, bin);
    ASSERT_FALSE(judged.timed_out);
    EXPECT_EQ(judged.exit_code, 1) << judged.out << judged.err;
    EXPECT_NE(judged.out.find("judge error: validator exit 127: cannot run"), std::string::npos) << judged.out;

    put_program(bin, "sum_gen", "not a program\n");
    const auto generated = quick_cli(r, {"generate", "sum"}, bin);
    ASSERT_FALSE(generated.timed_out);
    EXPECT_EQ(generated.exit_code, 1) << generated.out << generated.err;
    EXPECT_NE(generated.err.find("Exec format error"), std::string::npos) << generated.err;
    EXPECT_FALSE(fs::exists(r / "out/work"));
    EXPECT_EQ(leaked_fixtures(), std::vector<std::string>{});
}
// An answer that is a folder, or missing, is the judge's fault, never the solution's.
TEST_F(SuiteFixtures, AnswerThatIsNoFileIsAJudgeError) {
    const fs::path r = copy_of_root("answer-folder");
    const fs::path ans = r / "sum/package/data/secret/01-small.ans";
    fs::remove(ans);
    fs::create_directory(ans);
    const auto ran = cli(r, {"run", "sum", "--solutions", "sum_correct"});
    EXPECT_EQ(ran.exit_code, 1);
    EXPECT_NE(ran.out.find("secret/01-small: judge error: "), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("01-small.ans: missing or not a regular file"), std::string::npos) << ran.out;
}

// A test file that is a symbolic link out of the package is not read: a judge error naming it.
TEST_F(SuiteFixtures, DataLinkOutOfThePackageIsAJudgeError) {
    const fs::path r = copy_of_root("data-link");
    const fs::path ans = r / "sum/package/data/secret/01-small.ans";
    fs::remove(ans);
    fs::create_symlink("/etc/shadow", ans);
    const auto ran = cli(r, {"run", "sum", "--solutions", "sum_correct"});
    EXPECT_EQ(ran.exit_code, 1);
    EXPECT_NE(ran.out.find("01-small.ans: a symbolic link that leaves the package"), std::string::npos) << ran.out;
    EXPECT_EQ(read_text(r / "out/report.json").find("root:"), std::string::npos);
}

}  // namespace

void suite_testing::SuiteFixtures::every_fixture_gets_its_verdict() {
    std::map<std::string, std::string> want = {
        {"sum_correct", "AC"},  {"sum_near_limit", "AC"}, {"sum_wrong", "WA"},      {"sum_silent", "WA"},
        {"sum_extra", "WA"},    {"sum_close_early", "WA"}, {"sum_loop", "TLE"},     {"sum_sleeper", "TLE"},
        {"sum_crash", "RTE"},   {"sum_abort", "RTE"},     {"sum_bad_exit", "RTE"},  {"sum_spawn", "RTE"},
        {"sum_flood", "RTE"},   {"sum_hog", "MLE"},       {"pick_correct", "AC"},   {"pick_no_flush", "TLE"},
        {"pick_keep_guessing", "WA"}, {"pick_crash_after_win", "RTE"},
        // Isolation: the escapes they try (reading or rewriting an answer, rewriting a program in
        // --bin, signalling the runner, opening the judge's input) all fail, so they answer right.
        // Nor do those of root's powers, the network and the environment: it answers right too.
        {"sum_escape", "AC"},   {"pick_peek", "AC"},
        // Memory it holds outside its resident size is counted; its folder holds no more than that.
        {"sum_shm_hog", "MLE"}, {"sum_big_file", "MLE|RTE"}, {"sum_disk_fill", "AC|MLE"}, {"sum_forge", "RTE"},
    };
    if (!memory_counted()) want.erase("sum_shm_hog"), want.erase("sum_big_file"), want.erase("sum_disk_fill");
    int seen = 0;
    for (const auto& [key, r] : runs) {
        if (!want.count(key.first)) continue;
        ++seen;
        EXPECT_NE(("|" + want.at(key.first) + "|").find("|" + std::string(support::name(r.v)) + "|"), std::string::npos) << key.first << " on " << key.second << ": " << r.status << ", "
                                                         << r.message;
    }
    EXPECT_EQ(seen, (memory_counted() ? 19 : 16) * 3 + 5 * 2);
    EXPECT_TRUE(ran.exited(0)) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("isolation: Landlock"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("expectations: 25 of 25 met"), std::string::npos) << ran.out;
}

void suite_testing::SuiteFixtures::causes_are_reported() {
    EXPECT_EQ(at("sum_flood", "sample/1").message, "output limit exceeded");
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(at("sum_crash", "sample/1").status, "exit 1");  // the sanitizer's report ends it
#else
    EXPECT_EQ(at("sum_crash", "sample/1").status, "signal 11 (Segmentation fault)");
#endif
    EXPECT_EQ(at("sum_bad_exit", "sample/1").status, "exit 7");
    EXPECT_TRUE(at("sum_sleeper", "sample/1").wall_capped);
    EXPECT_TRUE(at("sum_loop", "sample/1").capped);
    EXPECT_GE(at("sum_loop", "sample/1").cpu, 0.45);  // followed up to the margin
    EXPECT_EQ(at("sum_wrong", "secret/01-small").message, "answer 5: expected 528, got 529");
    EXPECT_EQ(at("pick_keep_guessing", "sample/1").message, "game 1: guess 0 out of range");
    EXPECT_EQ(at("pick_correct", "secret/01-many").message, "60 games won");
}

void suite_testing::SuiteFixtures::near_limit_runs_are_rerun_and_marked() {
    for (const char* test : {"sample/1", "secret/01-small", "secret/02-long"}) {
        EXPECT_TRUE(at("sum_near_limit", test).near_limit) << test;
        EXPECT_FALSE(at("sum_correct", test).near_limit) << test;
    }
}

void suite_testing::SuiteFixtures::matrix_and_reports() {
    // Name, one letter a test (lower case: rerun near the limit), slowest time, expectation.
    const std::vector<std::vector<std::string>> rows = {
        {"sum_correct", "AAA", "0.0", "ok"}, {"sum_near_limit", "aaa", "0.2", "ok"}, {"sum_hog", "MMM", "0.", "ok"},
        {"sum_loop", "TTT", ">1.", "ok"},  // followed to the deep cap, 4 x 0.3 s    {"sum_sleeper", "TTT", "stalled", "ok"}, {"pick_keep_guessing", "WW", "0.", "ok"},
    };
    for (const auto& want : rows) {
        const auto at = ran.out.find("\n" + want[0] + " ");
        ASSERT_NE(at, std::string::npos) << want[0];
        std::istringstream line(ran.out.substr(at + 1, ran.out.find('\n', at + 1) - at - 1));
        std::string name, cells, time, rest;
        line >> name >> cells >> time;
        std::getline(line, rest);
        EXPECT_EQ(upper(cells), upper(want[1])) << want[0];
        if (want[0] == "sum_near_limit") {
            EXPECT_EQ(cells, want[1]);  // every run rerun alone
        }
        EXPECT_EQ(time.rfind(want[2], 0), 0u) << want[0] << ": " << time;
        // The expectation's state, then what the solution is expected to get.
        EXPECT_NE((rest + " ").find("  " + want[3] + " "), std::string::npos) << want[0] << ": " << rest;
    }
    EXPECT_EQ(ran.out.find("\033["), std::string::npos);  // piped: plain text
    EXPECT_EQ(suite::read_report((root / "out/report.json").string()).incomplete, "");
    const std::string html = read_text(root / "out/report.html");
    EXPECT_NE(html.find("<svg"), std::string::npos);
    // One marker per run, no lines through them; the legend names every solution once.
    EXPECT_EQ(html.find("<polyline"), std::string::npos);
    EXPECT_NE(html.find("<g class=pts"), std::string::npos);
    EXPECT_NE(html.find(">sum_hog</text></g>"), std::string::npos);
    EXPECT_NE(html.find(">time limit 0.3 s</text>"), std::string::npos);
    EXPECT_NE(html.find("all expectations met"), std::string::npos);
    // The statement page beside the report, rendered from the package and linked; the task without
    // a Markdown statement has none.
    EXPECT_NE(html.find("<a href=\"statements/sum.html\">statement</a>"), std::string::npos);
    EXPECT_EQ(html.find("statements/pick.html"), std::string::npos);
    EXPECT_NE(read_text(root / "out/statements/sum.html").find("Time limit: 0.3 seconds."), std::string::npos);
}
