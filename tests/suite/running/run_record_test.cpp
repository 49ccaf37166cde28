// The run record (report.json) through the suite: two runs sharing one output folder, an
// interrupted run marked incomplete, a record that cannot be read stops the run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "suite/report/report.hpp"
#include "support/process.hpp"
#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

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
    EXPECT_NE(read_text(r / "out/report.html").find("INCOMPLETE"), std::string::npos);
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
    EXPECT_EQ(read_text(r / "out/report.json"), "{\"tasks\": [");
}

}  // namespace
