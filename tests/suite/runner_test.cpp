// The suite command on its fixture packages: every fixture program gets its verdict, nothing is
// left running, expectations that do not hold are reported, generation refuses bad tests, the
// time-limit rule and stress work end to end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/report/report.hpp"
#include "suite/running/judging.hpp"
#include "support/format.hpp"
#include "support/isolation.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace {

namespace fs = std::filesystem;

support::process_outcome cli(const std::string& root, const std::vector<std::string>& args, const std::string& bin = FIXTURE_BIN) {
    support::run_options o;
    o.args = {"--root", root, "--bin", bin, "--out", root + "/out"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.wall_limit = 900;
    return support::run(SUITE_EXE, "", o);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void replace_in(const fs::path& p, const std::string& from, const std::string& to) {
    std::string text = read(p);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << p << ": " << from;
    text.replace(at, from.size(), to);
    std::ofstream(p) << text;
}

fs::path fresh_root(const std::string& name) {
    const fs::path root = fs::temp_directory_path() / ("suite-test-" + std::to_string(getpid())) / name;
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

// Processes started from the fixture folder whose parent is not a running suite: leaked ones.
std::vector<std::string> leaked_fixtures() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string exe = fs::read_symlink(e.path() / "exe", ec).string();
        if (ec || exe.rfind(FIXTURE_BIN, 0) != 0) continue;
        std::istringstream stat(read(e.path() / "stat").substr(read(e.path() / "stat").rfind(')') + 2));
        std::string state, ppid;
        stat >> state >> ppid;
        const std::string parent = fs::read_symlink("/proc/" + ppid + "/exe", ec).string();
        if (ec || (parent != SUITE_EXE && parent.rfind(FIXTURE_BIN, 0) != 0)) out.push_back(pid + " " + exe);
    }
    return out;
}

// Both fixture packages, generated once per process; each test works on its own copy. CTest
// runs every test in a process of its own, so the whole fixture run is one test.
class SuiteFixtures : public ::testing::Test {
protected:
    static inline fs::path root;
    static inline support::process_outcome generated, ran;
    static inline std::map<std::pair<std::string, std::string>, suite::run_record> runs;

    static void SetUpTestSuite() {
        root = fresh_root("fixtures");
        for (const char* task : {"sum", "pick"}) fs::copy(fs::path(FIXTURE_DIR) / task, root / task, fs::copy_options::recursive);
        generated = cli(root, {"generate", "sum", "pick"});
    }

    static void TearDownTestSuite() { fs::remove_all(root.parent_path()); }

    // Where the kernel offers no memory cgroup or private tmpfs, memory outside the resident size
    // and files on disk are stopped only by the file-size cap: those fixtures may end otherwise.
    static bool memory_counted() {
        const auto m = support::isolation_in_force();
        return m.cgroup && m.tmpfs;
    }

    void run_everything() {
        ASSERT_TRUE(generated.exited(0)) << generated.out << generated.err;
        if (!memory_counted())
            for (const char* f : {"sum_shm_hog", "sum_big_file", "sum_disk_fill"})
                replace_in(root / "sum/package/submissions.yaml", std::string(f) + ": {permitted: [",
                           std::string(f) + ": {permitted: [AC, WA, RTE, ");
        ran = cli(root, {"run", "sum", "pick", "--jobs", "2"});
        for (const auto& r : suite::read_report((root / "out/report.json").string()).runs) runs[{r.solution, r.test}] = r;
    }
    void every_fixture_gets_its_verdict();
    void causes_are_reported();
    void near_limit_runs_are_rerun_and_marked();
    void matrix_and_reports();

    static const suite::run_record& at(const std::string& solution, const std::string& test) {
        return runs[{solution, test}];
    }

    static fs::path copy_of_root(const std::string& name) {
        const fs::path to = fresh_root(name);
        for (const char* task : {"sum", "pick"}) fs::copy(root / task, to / task, fs::copy_options::recursive);
        return to;
    }
};

// A listener on the loopback port that the escaping fixture tries; -1 when the port is taken.
int loopback_listener() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(47123);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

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

void SuiteFixtures::every_fixture_gets_its_verdict() {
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

void SuiteFixtures::causes_are_reported() {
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

TEST_F(SuiteFixtures, NothingLeftRunning) {
    // A trusted tool (no process filter) whose child keeps the output pipe: the run still ends,
    // and the child with it.
    const fs::path dir = fresh_root("straggler");
    std::ofstream(dir / "in") << "1\n1 2\n";
    support::run_limits lim;
    lim.no_new_processes = false;
    lim.wall_seconds = 20;
    const auto r = support::run_limited(std::string(FIXTURE_BIN) + "/sum_straggler", {}, (dir / "in").string(),
                                      (dir / "out").string(), lim);
    EXPECT_TRUE(r.exited(0)) << r.describe();
    EXPECT_LT(r.wall_seconds, 5);
    usleep(100000);
    for (const auto& p : leaked_fixtures()) EXPECT_EQ(p.find("sum_straggler"), std::string::npos) << p;
}

void SuiteFixtures::near_limit_runs_are_rerun_and_marked() {
    for (const char* test : {"sample/1", "secret/01-small", "secret/02-long"}) {
        EXPECT_TRUE(at("sum_near_limit", test).near_limit) << test;
        EXPECT_FALSE(at("sum_correct", test).near_limit) << test;
    }
}

void SuiteFixtures::matrix_and_reports() {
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
    const std::string html = read(root / "out/report.html");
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
    EXPECT_NE(read(root / "out/statements/sum.html").find("Time limit: 0.3 seconds."), std::string::npos);
}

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
    const std::string keep = read(file);
    for (const auto& row : rows) {
        std::ofstream(file) << keep << row.solution << ": " << row.entry << "\n";
        replace_in(file, "\n" + std::string(row.solution) + ": {", "\n" + std::string(row.solution) + "-was: {");
        const auto out = cli(r, {"run", "sum", "--solutions", row.solution});
        EXPECT_EQ(out.exit_code, 1) << row.solution;
        EXPECT_NE(out.out.find("FAILED " + std::string(row.solution)), std::string::npos) << out.out;
        for (const auto& s : row.said) EXPECT_NE(out.out.find(s), std::string::npos) << s << "\n" << out.out;
    }
}

TEST_F(SuiteFixtures, MissedTargetIsNoted) {
    const fs::path r = copy_of_root("targets");
    replace_in(r / "sum/package/tests.yaml", "targets: [sum_wrong_big]", "targets: [sum_wrong_big, sum_correct]");
    const auto out = cli(r, {"run", "sum", "--solutions", "sum_correct,sum_wrong_big"});
    EXPECT_TRUE(out.exited(0)) << out.out;  // a note, not a failure
    EXPECT_NE(out.out.find("note: secret/01-small targets sum_correct, which it accepts"), std::string::npos) << out.out;
    EXPECT_EQ(out.out.find("targets sum_wrong_big"), std::string::npos) << out.out;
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

TEST_F(SuiteFixtures, GenerateSkipsUnchangedAndRefusesBadTests) {
    const fs::path r = copy_of_root("generate");
    const auto again = cli(r, {"generate", "sum"});
    EXPECT_TRUE(again.exited(0)) << again.err;
    EXPECT_NE(again.out.find("sum: 3 tests valid, 0 answers written, 3 unchanged"), std::string::npos) << again.out;
    const struct {
        const char* generate;
        const char* said;
    } rows[] = {
        {"sum_gen_unseeded --t 5", "secret/01-small: generator is not deterministic"},
        {"sum_gen --t 0", "secret/01-small: invalid (sum_validator exit 43): line 1: t 0 outside [1, 100000]"},
        {"sum_gen --bad 1", "secret/01-small: generator exit 1"},
        {"sum_gen --t 3 --max 2000000000", "outside [0, 1000000000]"},
    };
    for (const auto& row : rows) {
        const fs::path tests = r / "sum/package/tests.yaml";
        const std::string keep = read(tests);
        replace_in(tests, "sum_gen --t 5 --max 1000 --seed 1", row.generate);
        const auto out = cli(r, {"generate", "sum"});
        EXPECT_EQ(out.exit_code, 1) << row.generate;
        EXPECT_NE(out.err.find(row.said), std::string::npos) << out.err;
        std::ofstream(tests) << keep;
    }
}

// The fixture's strict validator records its bounds: the table says which ends the tests reach,
// every mutant is rejected and the self-test folders pass; a lax validator (a up to 10^9 + 1) and
// a checker that rejects a valid output each fail generate, naming what went wrong.
TEST_F(SuiteFixtures, GenerateProvesValidatorAndChecker) {
    ASSERT_TRUE(generated.exited(0)) << generated.out << generated.err;
    const auto s = nlohmann::json::parse(read(root / "out/selfcheck/sum.json"));
    EXPECT_GT(s["mutants"].get<int>(), 0);
    EXPECT_EQ(s["mutants"], s["mutants_rejected"]);
    EXPECT_EQ(s["self_tests"].size(), 4u);
    for (const auto& t : s["self_tests"]) EXPECT_TRUE(t["ok"].get<bool>()) << t.dump();
    EXPECT_TRUE(s["errors"].empty()) << s.dump();
    std::map<std::string, nlohmann::json> rows;
    for (const auto& b : s["bounds"]) rows[b["bound"]] = b;
    ASSERT_EQ(rows.size(), 3u) << s.dump();
    // t: 2, 5 and 20000 lines; its high end waived, its low end warned about.
    EXPECT_EQ(rows["t"]["smallest"], 2);
    EXPECT_EQ(rows["t"]["largest"], 20000);
    EXPECT_TRUE(rows["t"]["low_tests"].empty());
    EXPECT_NE(rows["t"]["high_waiver"], "");
    EXPECT_EQ(rows["a"]["high_tests"][0], "sample/1");  // the sample's 10^9
    EXPECT_NE(generated.out.find("warning: no test reaches the low end of `t`"), std::string::npos) << generated.out;
    EXPECT_EQ(generated.out.find("high end of `t`"), std::string::npos) << generated.out;

    const struct {
        const char *from, *to, *said;
    } rows_broken[] = {
        {"validator: sum_validator", "validator: sum_validator_lax", "(`a` high + 1) not rejected by sum_validator_lax"},
        {"validator: sum_validator", "validator: sum_validator_lax", "the validator reads `a` in 0..1000000001"},
        {"checker: sum_checker", "checker: sum_checker_picky", "valid_output/no-final-line-feed"},
        {"line: 1,", "line: 2,", "invalid_input/t-zero (t one below its range): rejected, but the message does not name line 2"},
    };
    for (const auto& row : rows_broken) {
        const fs::path r = copy_of_root("selfcheck");
        replace_in(r / "sum/package/tests.yaml", row.from, row.to);
        const auto out = cli(r, {"generate", "sum"});
        EXPECT_EQ(out.exit_code, 1) << row.to;
        EXPECT_NE(out.out.find(row.said), std::string::npos) << out.out << out.err;
        EXPECT_NE(out.err.find("self-check error"), std::string::npos) << out.err;
    }
}

TEST_F(SuiteFixtures, TimeLimitFromTheMeasuredRuns) {
    const fs::path r = copy_of_root("timelimit");
    const auto measured = cli(r, {"run", "sum", "--solutions", "sum_correct,sum_near_limit,sum_loop", "--jobs", "2"});
    ASSERT_TRUE(measured.exited(0)) << measured.out;
    // The loop, the one required time-out, was followed to the deep cap (4 x 0.3 s): enough to
    // prove a 0.5 s limit, which 1.5 x 0.3 s alone would not have been.
    auto first = cli(r, {"timelimit", "sum"});
    EXPECT_EQ(first.exit_code, 0) << first.out;
    EXPECT_NE(first.out.find("lower bound: sum_near_limit"), std::string::npos) << first.out;
    EXPECT_TRUE(std::regex_search(first.out, std::regex(R"(upper bound: sum_loop on \S+, >= 1\.2[0-9]+ s)"))) << first.out;
    // Measured again at that limit, it fits.
    const auto rerun = cli(r, {"run", "sum", "--solutions", "sum_loop", "--time-limit", "0.5"});
    EXPECT_TRUE(rerun.exited(0)) << rerun.out;
    const auto second = cli(r, {"timelimit", "sum"});
    EXPECT_TRUE(second.exited(0)) << second.out;
    EXPECT_NE(second.out.find("sum: time limit 0.50 s"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("upper bound: sum_loop"), std::string::npos) << second.out;
}

// A test dropped from the manifest no longer bounds the limit through its earlier runs.
TEST_F(SuiteFixtures, TimeLimitForgetsRunsOfDroppedTests) {
    const fs::path r = copy_of_root("timelimit-dropped");
    ASSERT_TRUE(cli(r, {"run", "sum", "--solutions", "sum_near_limit", "--tests", "secret/02-long"}).exited(0));
    EXPECT_NE(cli(r, {"timelimit", "sum"}).out.find("lower bound: sum_near_limit on secret/02-long"), std::string::npos);
    replace_in(r / "sum/package/tests.yaml",
               "  - name: secret/02-long\n    generate: sum_gen --t 20000 --max 1000000000 --seed 2\n"
               "    purpose: more input than a pipe holds, for the solution that closes its input early\n",
               "");
    ASSERT_TRUE(cli(r, {"run", "sum", "--solutions", "sum_correct", "--tests", "secret/01-small"}).exited(0));
    const auto after = cli(r, {"timelimit", "sum"});
    EXPECT_EQ(after.out.find("02-long"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("lower bound: sum_correct"), std::string::npos) << after.out;
}

// "runs: R reused, M made" of the closing line.
std::pair<int, int> reuse_counts(const std::string& out) {
    const auto at = out.find("runs: ");
    if (at == std::string::npos) return {-1, -1};
    int reused = -1, made = -1;
    std::sscanf(out.c_str() + at, "runs: %d reused, %d made", &reused, &made);
    return {reused, made};
}

TEST_F(SuiteFixtures, UnchangedRunsAreReusedAndChangedOnesRerun) {
    const fs::path r = copy_of_root("reuse");
    // The fixture programs from a folder of our own: copies, so the runs' keys see contents, not paths.
    const fs::path bin = r / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"sum_correct", "sum_wrong", "sum_near_limit", "sum_checker", "sum_validator", "sum_gen"})
        fs::copy_file(fs::path(FIXTURE_BIN) / tool, bin / tool);
    const std::vector<std::string> run = {"run", "sum", "--solutions", "sum_correct,sum_wrong,sum_near_limit"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), run.begin(), run.end());
        return extra;
    };
    const struct {
        const char* step;
        std::function<void()> change;
        std::vector<std::string> args;
        std::pair<int, int> counts;  // reused, made; the near-limit row, measured alone at 2/3 of the limit, is reused
    } steps[] = {
        {"first run", [] {}, {}, {0, 9}},
        {"nothing changed", [] {}, {}, {9, 0}},
        {"--fresh", [] {}, {"--fresh"}, {0, 9}},
        {"one test regenerated", [&] {
             replace_in(r / "sum/package/tests.yaml", "--seed 1", "--seed 7");
             ASSERT_TRUE(cli(r.string(), {"generate", "sum", "--write-checksums"}, bin.string()).exited(0));
         }, {}, {6, 3}},
        {"one solution rebuilt", [&] { fs::copy_file(bin / "sum_correct", bin / "sum_wrong", fs::copy_options::overwrite_existing); },
         {}, {6, 3}},
        {"a tighter limit", [] {}, {"--time-limit", "0.25"}, {0, 9}},
    };
    for (const auto& step : steps) {
        step.change();
        const auto out = cli(r.string(), with(step.args), bin.string());
        EXPECT_EQ(reuse_counts(out.out), step.counts) << step.step << "\n" << out.out << out.err;
        if (std::string(step.step) == "nothing changed") {
            // The same matrix, the reused cells counted per row and marked in the reports.
            EXPECT_NE(out.out.find("\nsum_correct     AAA "), std::string::npos) << out.out;
            EXPECT_NE(out.out.find("(3 reused)\n"), std::string::npos) << out.out;
            const std::string json = read(r / "out/report.json");
            std::size_t marked = 0;
            for (auto at = json.find("\"reused\": true"); at != std::string::npos; at = json.find("\"reused\": true", at + 1)) ++marked;
            EXPECT_EQ(marked, 9u);
            EXPECT_NE(read(r / "out/report.html").find("class=reused"), std::string::npos);
        }
        if (std::string(step.step) == "one solution rebuilt") {
            EXPECT_NE(out.out.find("FAILED sum_wrong"), std::string::npos) << out.out;  // its new verdicts, not the stored ones
        }
    }
}

// A lone time at the limit is measured twice by the run that finds it; both agree, so the next
// run reuses it and keeps the mark. The record holds the lone times.
TEST_F(SuiteFixtures, LoneTimesAtTheLimitAreReusedOnceTheyAgree) {
    const fs::path r = copy_of_root("lone-times");
    const std::vector<std::string> run = {"run", "sum", "--solutions", "sum_near_limit", "--time-limit", "0.24", "--jobs", "2"};
    const auto first = cli(r, run);
    ASSERT_TRUE(first.exited(0)) << first.out << first.err;
    const auto runs = suite::read_report((r / "out/report.json").string()).runs;
    ASSERT_EQ(runs.size(), 3u);
    for (const auto& rec : runs) {
        EXPECT_TRUE(rec.near_limit) << rec.test;
        ASSERT_EQ(rec.alone.size(), 2u) << rec.test;
        EXPECT_DOUBLE_EQ(rec.alone.back(), rec.cpu) << rec.test;
        for (double t : rec.alone) EXPECT_GE(t, 0.8 * 0.24) << rec.test;  // within the band measured twice
    }
    const auto second = cli(r, run);
    EXPECT_TRUE(second.exited(0)) << second.out << second.err;
    EXPECT_EQ(reuse_counts(second.out), std::make_pair(3, 0)) << second.out;
    EXPECT_NE(second.out.find("\nsum_near_limit  aaa"), std::string::npos) << second.out;
}

TEST_F(SuiteFixtures, InterruptedRunLeavesAUsableStore) {
    const fs::path r = copy_of_root("interrupted");
    std::vector<std::string> args = {SUITE_EXE, "--root", r.string(), "--bin", FIXTURE_BIN, "--out", (r / "out").string(),
                                     "run", "sum", "--solutions", "sum_correct,sum_near_limit", "--jobs", "1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Killed once the fast solution's runs are stored, while the slow one runs.
    auto stored = [&] {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(r / "out/store", ec))
            n += e.path().extension() == ".json" && e.path().filename() != "file-hashes.json";
        return n;
    };
    for (int i = 0; i < 3000 && stored() < 3; ++i) usleep(10000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(stored(), 3u);
    const auto again = cli(r, {"run", "sum", "--solutions", "sum_correct,sum_near_limit"});
    EXPECT_TRUE(again.exited(0)) << again.out << again.err;
    EXPECT_EQ(reuse_counts(again.out), std::make_pair(3, 3)) << again.out;
    for (const auto& e : fs::directory_iterator(r / "out/store"))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// With a sample every fixture passes, each row stops at its own first failure; what stays open
// is undecided, not failed, and what the run saw still fails.
TEST_F(SuiteFixtures, FirstFailureStopsEachSolution) {
    const fs::path r = copy_of_root("first-failure");
    std::ofstream(r / "sum/package/data/sample/1.in") << "1\n1 2\n";
    std::ofstream(r / "sum/package/data/sample/1.ans") << "3\n";
    const fs::path subs = r / "sum/package/submissions.yaml";
    replace_in(subs, "sum_wrong: {permitted: [AC, WA], required: [WA]}", "sum_wrong: {permitted: [AC, WA, TLE], required: [TLE]}");
    const std::vector<std::string> run = {"run", "sum", "--solutions", "sum_correct,sum_wrong,sum_wrong_big,sum_loop",
                                          "--first-failure", "--jobs", "2"};
    const auto out = cli(r, run);
    EXPECT_TRUE(out.exited(0)) << out.out << out.err;
    const std::map<std::string, std::string> rows = {
        {"sum_correct", "AAA"}, {"sum_wrong", "W--"}, {"sum_wrong_big", "AW-"}, {"sum_loop", "T--"}};
    for (const auto& [name, cells] : rows) {
        const auto at = out.out.find("\n" + name + " ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << out.out;
        std::istringstream line(out.out.substr(at + 1));
        std::string n, got;
        line >> n >> got;
        EXPECT_EQ(upper(got), cells) << name;
    }
    EXPECT_NE(out.out.find("undecided sum_wrong: no test run gave TLE (required); stopped at sample/1, later tests not run"),
              std::string::npos) << out.out;
    EXPECT_NE(out.out.find("expectations: 3 of 4 met, 1 undecided"), std::string::npos) << out.out;
    std::set<std::string> recorded;
    for (const auto& rec : suite::read_report((r / "out/report.json").string()).runs) recorded.insert(rec.solution + " " + rec.test);
    EXPECT_EQ(recorded.count("sum_wrong secret/01-small"), 0u);
    EXPECT_EQ(recorded.count("sum_wrong_big secret/02-long"), 0u);
    EXPECT_EQ(recorded.count("sum_correct secret/02-long"), 1u);
    const auto report = nlohmann::json::parse(read(r / "out/report.json"));
    std::map<std::string, nlohmann::json> expectation;
    for (const auto& e : report.at("tasks").at(0).at("expectations")) expectation[e.at("solution")] = e;
    EXPECT_EQ(expectation["sum_wrong"].value("state", ""), "undecided") << report;
    EXPECT_EQ(expectation["sum_wrong_big"].value("stopped_at", ""), "secret/01-small") << report;
    const std::string html = read(r / "out/report.html");
    EXPECT_NE(html.find("class=open>undecided"), std::string::npos);
    EXPECT_NE(html.find("class=skip"), std::string::npos);

    // A verdict the stopped run saw and does not permit fails as before.
    replace_in(subs, "sum_wrong_big: {permitted: [AC, WA], required: [WA]}", "sum_wrong_big: {permitted: [AC, TLE], required: [TLE]}");
    const auto failed = cli(r, run);
    EXPECT_EQ(failed.exit_code, 1) << failed.out;
    EXPECT_NE(failed.out.find("FAILED sum_wrong_big\n      secret/01-small: WA not permitted"), std::string::npos) << failed.out;
    EXPECT_EQ(failed.out.find("no test gave TLE"), std::string::npos) << failed.out;
}

TEST_F(SuiteFixtures, StressFindsAndShrinks) {
    const fs::path r = copy_of_root("stress");
    const auto out = cli(r, {"stress", "sum_wrong_big", "--generator", "sum_gen", "--t", "8", "--max", "1000",
                             "--seed", "1", "--iterations", "20"});
    ASSERT_TRUE(out.exited(0)) << out.out << out.err;
    const auto at = out.out.find("saved as ");
    ASSERT_NE(at, std::string::npos) << out.out;
    const std::string in = out.out.substr(at + 9, out.out.find(".in;", at) + 3 - at - 9);
    const std::string saved = read(in);
    EXPECT_TRUE(saved == "1\n701 0\n" || saved == "1\n0 701\n") << saved;
    EXPECT_EQ(read(in.substr(0, in.size() - 3) + ".ans"), "701\n");
    EXPECT_NE(out.out.find("targets: [sum_wrong_big]"), std::string::npos);
}

// Each subcommand takes only its own options, and numbers are checked before anything runs.
TEST_F(SuiteFixtures, CommandLines) {
    const fs::path r = copy_of_root("command-lines");
    const std::string tl = "suite: --time-limit must be a number of seconds above 0 and at most 3600, not `";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string first_line;  // of standard error, or of standard output when it is empty
    } rows[] = {
        {{"generate", "sum"}, 0, "sum: 3 tests valid, 0 answers written, 3 unchanged"},
        {{"run", "--help"}, 0, "every deliverable on every test; matrix, expectations, reports"},
        {{"run", "sum", "--time-limit", "1abc"}, 2, tl + "1abc`"},
        {{"run", "sum", "--time-limit", "1e999"}, 2, tl + "1e999`"},
        {{"run", "sum", "--time-limit", "inf"}, 2, tl + "inf`"},
        {{"run", "sum", "--time-limit", "nan"}, 2, tl + "nan`"},
        {{"run", "sum", "--time-limit", "0"}, 2, tl + "0`"},
        {{"run", "sum", "--time-limit", "-1"}, 2, tl + "-1`"},
        {{"run", "sum", "--jobs", "2x"}, 2, "suite: --jobs must be a whole number from 1 to 256, not `2x`"},
        {{"stress", "sum_wrong", "--iterations", "0"}, 2, "suite: --iterations must be a whole number from 1 to 1000000000, not `0`"},
        {{"timelimit", "sum", "--jobs", "2"}, 2, "suite: The following argument was not expected: --jobs"},
        {{"generate", "sum", "--solutions", "x"}, 2, "suite: The following argument was not expected: --solutions"},
        {{"export", "sum", "--format", "x"}, 2, "suite: --format: x not in {legacy,2025-09}"},
        {{"run", "sum", "--generator", "sum_gen"}, 2, "suite: --generator belongs to `stress`"},
        {{}, 2, "suite: A subcommand is required"},
    };
    for (const auto& row : rows) {
        const auto out = cli(r, row.args);
        std::string args;
        for (const auto& a : row.args) args += a + " ";
        EXPECT_EQ(out.exit_code, row.status) << args << out.err;
        const std::string& text = out.err.empty() ? out.out : out.err;
        EXPECT_EQ(text.substr(0, text.find('\n')), row.first_line) << args;
    }
    // A search that cannot run is neither "none found" (1) nor a usage error (2).
    const auto broken = cli(r, {"stress", "sum_wrong", "--generator", "no/such"});
    EXPECT_EQ(broken.exit_code, 3) << broken.err;
    EXPECT_EQ(broken.err.rfind("suite stress: --generator `no/such` must name a program of ", 0), 0u) << broken.err;
}

// The expected answer of a sum test, from the fixture's correct solution.
std::string correct_answer(const fs::path& in) {
    support::run_options o;
    const auto r = support::run(std::string(FIXTURE_BIN) + "/sum_correct", read(in), o);
    EXPECT_TRUE(r.exited(0));
    return r.out;
}

TEST_F(SuiteFixtures, AnswersFollowTheMainSolution) {
    const fs::path r = copy_of_root("main-changed");
    // Another build whose main solution is wrong on large sums: every answer is written again.
    const fs::path other = r / "other-bin";
    fs::create_directories(other);
    for (const auto& e : fs::directory_iterator(FIXTURE_BIN)) fs::create_symlink(e.path(), other / e.path().filename());
    fs::remove(other / "sum_correct");
    fs::copy_file(fs::path(FIXTURE_BIN) / "sum_wrong_big", other / "sum_correct");
    const fs::path ans = r / "sum/package/data/secret/02-long.ans";
    const std::string right = read(ans);
    auto changed = cli(r, {"generate", "sum", "--write-checksums"}, other.string());
    EXPECT_TRUE(changed.exited(0)) << changed.err;
    EXPECT_NE(changed.out.find("3 answers written, 0 unchanged"), std::string::npos) << changed.out;
    EXPECT_NE(read(ans), right);
    // The same build again: nothing to do; the first build again: its answers come back.
    EXPECT_NE(cli(r, {"generate", "sum"}, other.string()).out.find("0 answers written, 3 unchanged"), std::string::npos);
    changed = cli(r, {"generate", "sum"});
    EXPECT_EQ(changed.exit_code, 1);  // the data no longer matches the checksums written above
    EXPECT_NE(changed.out.find("3 answers written"), std::string::npos) << changed.out;
    EXPECT_NE(changed.err.find("data/secret/02-long.ans: differs from checksums.txt"), std::string::npos) << changed.err;
    EXPECT_EQ(read(ans), right);
}

// A generate killed at any moment leaves no answer that the next one keeps: after the rerun
// every answer is the main solution's answer to the input beside it.
TEST_F(SuiteFixtures, InterruptedGenerateKeepsNoStaleAnswer) {
    const fs::path r = copy_of_root("interrupted-generate");
    const fs::path tests = r / "sum/package/tests.yaml";
    replace_in(tests, "main: sum_correct", "main: sum_near_limit");  // slow enough to be caught mid-test
    int seed = 0;  // new inputs each time: the fixture's seeds are 1 and 2
    for (const double kill_after : {0.2, 0.5, 0.8, 1.1, 1.4}) {
        for (const auto& [max, first] : {std::pair{"1000 ", 1}, std::pair{"1000000000 ", 2}})
            replace_in(tests, "--max " + std::string(max) + "--seed " + std::to_string(first + seed) + "\n",
                       "--max " + std::string(max) + "--seed " + std::to_string(first + seed + 10) + "\n");
        seed += 10;
        support::run_options o;
        o.args = {"--root", r.string(), "--bin", FIXTURE_BIN, "--out", (r / "out").string(), "generate", "sum"};
        o.wall_limit = kill_after;  // then the whole process group gets SIGKILL
        support::run(SUITE_EXE, "", o);
        const auto again = cli(r, {"generate", "sum", "--write-checksums"});
        ASSERT_TRUE(again.exited(0)) << again.err;
        for (const char* t : {"sample/1", "secret/01-small", "secret/02-long"}) {
            const fs::path in = r / "sum/package/data" / (std::string(t) + ".in");
            EXPECT_EQ(read(fs::path(in).replace_extension(".ans")), correct_answer(in)) << t << " after a kill at " << kill_after;
        }
    }
}

// Two runs with one --out: each has its own scratch folder, and the report left is whole.
TEST_F(SuiteFixtures, ConcurrentRunsShareAnOutputFolder) {
    const fs::path r = copy_of_root("concurrent");
    support::process_outcome a, b;
    // Quick solutions only: the point is the files, not the timing.
    std::thread first([&] { a = cli(r, {"run", "sum", "--solutions", "sum_correct,sum_wrong,sum_silent"}); });
    std::thread second([&] { b = cli(r, {"run", "sum", "--solutions", "sum_correct,sum_extra,sum_bad_exit"}); });
    first.join();
    second.join();
    for (const auto* x : {&a, &b}) {
        EXPECT_TRUE(x->exited(0)) << x->out << x->err;
        EXPECT_NE(x->out.find("expectations: 3 of 3 met"), std::string::npos) << x->out;
    }
    const auto h = suite::read_report((r / "out/report.json").string());
    EXPECT_EQ(h.incomplete, "");
    // Each run merged what the record held when it wrote: neither lost the other's runs.
    std::set<std::string> solutions;
    for (const auto& run : h.runs) solutions.insert(run.solution);
    EXPECT_EQ(solutions.size(), 5u);
    EXPECT_EQ(h.runs.size(), 15u);
    EXPECT_FALSE(fs::exists(r / "out/work"));
}

// SIGINT mid-run: the runs done are reported, marked incomplete; the scratch is gone.
TEST_F(SuiteFixtures, InterruptedRunIsMarkedIncomplete) {
    const fs::path r = copy_of_root("interrupted-run");
    support::run_options o;
    // --foreground: one SIGINT to the suite, as a terminal's Ctrl-C gives; without it timeout
    // signals its whole group a second time, which may end the suite at once.
    o.args = {"--foreground", "--preserve-status", "-s", "INT", "3", SUITE_EXE, "--root", r.string(), "--bin", FIXTURE_BIN,
              "--out", (r / "out").string(), "run", "sum", "--solutions", "sum_sleeper", "--jobs", "1"};
    const auto out = support::run("/usr/bin/timeout", "", o);
    EXPECT_EQ(out.exit_code, 130) << out.out << out.err;
    EXPECT_NE(out.err.find("suite run: interrupted by signal 2"), std::string::npos) << out.err;
    const auto h = suite::read_report((r / "out/report.json").string());
    EXPECT_NE(h.incomplete.find("interrupted by signal 2"), std::string::npos) << h.incomplete;
    EXPECT_LT(h.runs.size(), 3u);
    EXPECT_NE(read(r / "out/report.html").find("INCOMPLETE"), std::string::npos);
    EXPECT_FALSE(fs::exists(r / "out/work"));
    const auto limit = cli(r, {"timelimit", "sum"});
    EXPECT_NE(limit.err.find("note: the last run was incomplete"), std::string::npos) << limit.err;
}

// A run record that cannot be read stops a partial run before it replaces the record.
TEST_F(SuiteFixtures, UnreadableRecordStopsTheRun) {
    const fs::path r = copy_of_root("unreadable");
    fs::create_directories(r / "out");
    std::ofstream(r / "out/report.json") << "{\"tasks\": [";
    const auto out = cli(r, {"run", "sum", "--solutions", "sum_correct"});
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_NE(out.err.find("out/report.json: not a run record this suite can read"), std::string::npos) << out.err;
    EXPECT_EQ(read(r / "out/report.json"), "{\"tasks\": [");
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
    support::run_options o;
    o.args = {"--root", root.string(), "--bin", bin.string(), "--out", (root / "out").string()};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.wall_limit = 120;
    return support::run(SUITE_EXE, "", o);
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

// Control characters a program writes reach the terminal and the report escaped.
TEST_F(SuiteFixtures, ProgramTextIsEscaped) {
    const fs::path r = copy_of_root("forge");
    replace_in(r / "sum/package/submissions.yaml", "sum_forge: {permitted: [RTE]}", "sum_forge: {permitted: [AC]}");
    const auto ran = cli(r, {"run", "sum", "--solutions", "sum_forge", "--tests", "sample/*"});
    EXPECT_EQ(ran.exit_code, 1);
    EXPECT_NE(ran.out.find("FAILED sum_forge"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("\\x1b]0;owned\\x07\\x0d\\x1b[K"), std::string::npos) << ran.out;
    for (const std::string& text : {ran.out, ran.err, read(r / "out/report.html")})
        EXPECT_EQ(text.find_first_of(std::string("\x1b\x07\r", 3)), std::string::npos);
}

// A package's names (here a solution's, with a line of the suite's forged after a carriage
// return) reach the terminal and the reports escaped.
TEST_F(SuiteFixtures, PackageNamesAreEscaped) {
    const fs::path r = copy_of_root("forged-name");
    const std::string name = "sum\r\x1b[2Kexpectations: all met";
    const fs::path bin = r / "bin";
    fs::create_directories(bin);
    for (const auto& e : fs::directory_iterator(FIXTURE_BIN)) fs::create_symlink(e.path(), bin / e.path().filename());
    fs::create_symlink(fs::path(FIXTURE_BIN) / "sum_wrong", bin / name);
    std::ofstream(r / "sum/package/submissions.yaml", std::ios::app) << "\"sum\\r\\e[2Kexpectations: all met\": {permitted: [AC]}\n";
    const auto ran = cli(r, {"run", "sum", "--solutions", "sum?*", "--tests", "sample/*"}, bin.string());
    EXPECT_NE(ran.out.find("FAILED sum\\x0d\\x1b[2Kexpectations: all met"), std::string::npos) << ran.out << ran.err;
    for (const std::string& text : {ran.out, ran.err, read(r / "out/report.html")})
        for (auto at = text.find_first_of(std::string("\x1b\r", 2)); at != std::string::npos; at = std::string::npos)
            ADD_FAILURE() << "unescaped at " << at << ": " << support::printable(text.substr(at > 100 ? at - 100 : 0, 200));
}

// Store records that are folders, or were edited or damaged, are run again; so is everything
// when the hash memo is a folder. A killed run's scratch goes at the next run.
TEST_F(SuiteFixtures, DamagedStoreIsRunAgain) {
    const fs::path r = copy_of_root("damaged-store");
    const auto first = cli(r, {"run", "sum", "--solutions", "sum_correct"});
    ASSERT_TRUE(first.exited(0)) << first.out << first.err;
    std::vector<fs::path> records;
    for (const auto& e : fs::directory_iterator(r / "out/store"))
        if (e.path().filename() != "file-hashes.json") records.push_back(e.path());
    ASSERT_EQ(records.size(), 3u);
    fs::remove(records[0]);
    fs::create_directory(records[0]);
    replace_in(records[1], "\"verdict\": \"AC\"", "\"verdict\": \"WA\"");
    std::string text = read(records[2]);
    const auto at = text.find("\"cpu\": ");
    ASSERT_NE(at, std::string::npos);
    text[at + 7] = static_cast<char>(text[at + 7] ^ 1);  // one bit of the time's first digit
    std::ofstream(records[2]) << text;
    const fs::path dead = r / "out/work/run-999999999-0";
    fs::create_directories(dead / "solution");
    const auto again = cli(r, {"run", "sum", "--solutions", "sum_correct"});
    EXPECT_TRUE(again.exited(0)) << again.out << again.err;
    EXPECT_NE(again.out.find("runs: 0 reused, 3 made"), std::string::npos) << again.out;
    EXPECT_FALSE(fs::exists(dead));
    fs::remove(r / "out/store/file-hashes.json");
    fs::create_directory(r / "out/store/file-hashes.json");
    const auto third = cli(r, {"run", "sum", "--solutions", "sum_correct"});
    EXPECT_TRUE(third.exited(0)) << third.out << third.err;
    EXPECT_NE(third.out.find("runs: 3 reused, 0 made"), std::string::npos) << third.out;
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
    EXPECT_EQ(read(r / "out/report.json").find("root:"), std::string::npos);
}

// The fallbacks: without the tmpfs and the cgroup, a file past the memory limit is stopped by
// the file-size cap, and the isolation line says what is missing; an unknown name is refused.
TEST_F(SuiteFixtures, FallbacksCanBeChosen) {
    const fs::path r = copy_of_root("fallbacks");
    const auto ran = cli(r, {"--isolation-off", "tmpfs,cgroup", "run", "sum", "--solutions", "sum_big_file,sum_correct"});
    EXPECT_TRUE(ran.exited(0)) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("scratch on disk;"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("memory counted by resident size only"), std::string::npos) << ran.out;
    for (const auto& run : suite::read_report((r / "out/report.json").string()).runs)
        if (run.solution == "sum_big_file") {
            EXPECT_EQ(run.status, "signal 25 (File size limit exceeded)");
        }
    const auto bad = cli(r, {"--isolation-off", "landlock,firewall", "run", "sum"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("unknown isolation mechanism `firewall`"), std::string::npos) << bad.err;
}

// The same escapes fail for a caller who is not root: a user namespace of its own takes the
// place of the change of user.
TEST_F(SuiteFixtures, EscapesFailForACallerWhoIsNotRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const fs::path r = copy_of_root("not-root");
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    fs::permissions(r.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    if (std::system(("chown -R 65534:65534 " + r.string() + " && " + as_nobody + " test -x " + SUITE_EXE).c_str()) != 0)
        GTEST_SKIP() << "the suite's build is out of reach of an unprivileged user";
    if (std::system((as_nobody + " unshare --user --net true 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this kernel gives no user namespaces to an unprivileged user";
    support::run_options o;
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", SUITE_EXE, "--root", r.string(), "--bin", FIXTURE_BIN,
              "--out", (r / "out").string(), "run", "sum", "--solutions", "sum_escape,sum_correct"};
    o.wall_limit = 300;
    const auto ran = support::run("/usr/bin/setpriv", "", o);
    EXPECT_TRUE(ran.exited(0)) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("a user namespace of its own"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("expectations: 2 of 2 met"), std::string::npos) << ran.out;
}

// Hostile output validators: what they leave in the feedback folder is not followed, waited on or
// read whole; their output and memory are bounded; what they start in a session of their own ends
// with them. The innocent solution they judge gets the judge error with the reason.
TEST_F(SuiteFixtures, HostileValidatorsAreBoundedAndEnded) {
    const struct {
        const char* checker;
        const char* verdict;
        const char* message;
    } rows[] = {
        {"sum_checker_link_secret", "JE", "validator exit 42, but its judgemessage.txt is a symbolic link (not read)"},
        {"sum_checker_link_zero", "JE", "validator exit 42, but its judgemessage.txt is a symbolic link (not read)"},
        {"sum_checker_fifo", "JE", "validator exit 42, but its judgemessage.txt is not a regular file (not read)"},
        {"sum_checker_flood", "JE", "validator killed at the output limit"},
        {"sum_checker_hog", "JE", "validator killed at the memory limit"},
        {"sum_checker_detached", "AC", ""},
    };
    for (const auto& row : rows) {
        const fs::path r = copy_of_root(row.checker);
        replace_in(r / "sum/package/tests.yaml", "checker: sum_checker\n", std::string("checker: ") + row.checker + "\n");
        const auto ran = cli(r.string(), {"run", "sum", "--solutions", "sum_correct", "--tests", "sample/1"});
        const auto runs = suite::read_report((r / "out/report.json").string()).runs;
        ASSERT_EQ(runs.size(), 1u) << row.checker << ran.out << ran.err;
        EXPECT_EQ(support::name(runs[0].v), std::string(row.verdict)) << row.checker << ": " << runs[0].message;
        EXPECT_EQ(runs[0].message, row.message) << row.checker;
        EXPECT_LT(ran.wall_seconds, 60) << row.checker;
        EXPECT_EQ(read(r / "out/report.json").find("root:"), std::string::npos) << row.checker;  // no line of /etc/shadow
    }
    usleep(100000);
    EXPECT_EQ(leaked_fixtures(), std::vector<std::string>{});
}

// Hostile solutions beside the innocent one, as root and as an ordinary user: the kernel's surface
// beyond a run is refused, tasks are bounded, and nothing one suite's run leaves (a System V
// segment, a keyring entry, a file) reaches the rerun of a near-limit run or a later suite.
TEST_F(SuiteFixtures, HostileSolutionsReachNoOtherRun) {
    const fs::path r = copy_of_root("hostile");
    std::ofstream(r / "sum/package/submissions.yaml") << "sum_correct: {permitted: [AC]}\n"
                                                         "sum_h_kernel: {permitted: [AC]}\n"
                                                         "sum_h_memo: {permitted: [TLE]}\n"
                                                         "sum_h_shm: {permitted: [AC]}\n"
                                                         "sum_h_threads: {permitted: [AC, MLE]}\n"  // an instrumented thread is larger
                                                         "sum_wrong_big: {permitted: [WA]}\n";
    const std::vector<std::string> args = {"run", "sum", "--jobs", "4", "--solutions", "sum_correct,sum_h_*"};
    auto check = [&](const support::process_outcome& ran, const std::string& who) {
        EXPECT_TRUE(ran.exited(0)) << who << ran.out << ran.err;
        EXPECT_NE(ran.out.find("expectations: 5 of 5 met"), std::string::npos) << who << ran.out;
        for (const auto& run : suite::read_report((r / "out/report.json").string()).runs)
            if (run.v != support::verdict::AC && run.v != support::verdict::TLE &&
                !(run.solution == "sum_h_threads" && run.v == support::verdict::MLE))
                ADD_FAILURE() << who << ": " << run.solution << " on " << run.test << ": " << run.status << ", " << run.message;
    };
    check(cli(r.string(), args), "root");
    check(cli(r.string(), args), "root, a second suite");
    EXPECT_EQ(leaked_fixtures(), std::vector<std::string>{});
    // As an ordinary user (skipped where it cannot reach the build or has no user namespaces).
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    if (geteuid() != 0 || std::system((as_nobody + " test -x " + SUITE_EXE).c_str()) != 0 ||
        std::system((as_nobody + " unshare --user --net true 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no ordinary user to run the suite as";
    fs::permissions(r.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + r.string()).c_str()), 0);
    support::run_options o;
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", SUITE_EXE, "--root", r.string(), "--bin", FIXTURE_BIN,
              "--out", (r / "out").string()};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.wall_limit = 300;
    for (const char* who : {"an ordinary user", "an ordinary user, a second suite"}) check(support::run("/usr/bin/setpriv", "", o), who);
}

// `suite statement`: the page under OUT/statements (a PDF too when pdflatex is on PATH), and a
// statement without its limits marker stops with the file's name.
TEST(SuiteStatement, WritesThePageAndNamesABrokenStatement) {
    const fs::path r = fresh_root("statement");
    fs::copy(fs::path(FIXTURE_DIR) / "sum", r / "sum", fs::copy_options::recursive);
    const auto good = cli(r, {"statement", "sum"});
    EXPECT_TRUE(good.exited(0)) << good.err;
    EXPECT_NE(read(r / "out/statements/sum.html").find("<th>Sample input 1</th>"), std::string::npos);
    EXPECT_EQ(fs::exists(r / "out/statements/sum.pdf"), support::find_on_path("pdflatex").has_value());
    EXPECT_FALSE(fs::exists(r / "out/work") && !fs::is_empty(r / "out/work"));

    const fs::path md = r / "sum/package/statement/problem.en.md";
    replace_in(md, "<!-- limits -->", "Time limit: 7 seconds.");
    const auto bad = cli(r, {"statement", "sum"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find(md.string() + ": no `<!-- limits -->` marker"), std::string::npos) << bad.err;
    fs::remove_all(r);
}

}  // namespace
