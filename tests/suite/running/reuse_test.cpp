// The run store through the suite: unchanged runs reused and changed ones run again, a killed run's
// store still usable, damaged records run again.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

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
            const std::string json = read_text(r / "out/report.json");
            std::size_t marked = 0;
            for (auto at = json.find("\"reused\": true"); at != std::string::npos; at = json.find("\"reused\": true", at + 1)) ++marked;
            EXPECT_EQ(marked, 9u);
            EXPECT_NE(read_text(r / "out/report.html").find("class=reused"), std::string::npos);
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
    std::string text = read_text(records[2]);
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

}  // namespace
