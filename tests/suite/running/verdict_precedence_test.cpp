// Verdict precedence on synthetic outcomes: a batch run, and an interactive pair driven through
// the shared relay with scripted sides.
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

namespace {

using namespace suite;
using namespace support;

// Checks which verdict wins when several could apply to one run. The batch test feeds hand-built
// outcomes straight to batch_verdict, so no process starts there; the interactive test writes two
// shell scripts per row, plays them against each other with run_pair and passes the result to
// interactive_verdict. The batch rows' times and sizes are chosen around the limits in tiny(), so
// changing either side means checking the other.
process_outcome exited(int code, double cpu = 0.01) {
    process_outcome p;
    p.exit_code = code;
    p.cpu_seconds = cpu;
    return p;
}

// Leaves killed_by_us at its default, which sets a program's own death by signal apart from the
// runner's kill built by killed().
process_outcome signalled(int sig, double cpu = 0.01) {
    process_outcome p;
    p.signal = sig;
    p.cpu_seconds = cpu;
    return p;
}

// With both flags false the kill has neither time cap as its reason; the flood row uses this and
// sets output_exceeded itself.
process_outcome killed(bool cpu, bool wall, double seconds) {
    process_outcome p;
    p.signal = 9;
    p.killed_by_us = true;
    p.cpu_killed = cpu;
    p.wall_killed = wall;
    p.cpu_seconds = seconds;
    return p;
}

run_settings tiny() {
    run_settings s;
    s.time_limit_s = 1;
    s.memory_limit_bytes = std::uint64_t{64} << 20;
    return s;
}

TEST(SuiteVerdicts, BatchPrecedence) {
    // Under the time limit at 0.1 s, so the bad_alloc text on stderr is what sets this signal 6
    // apart from a plain crash, which would be RTE.
    process_outcome hog = signalled(6, 0.1);
    hog.err = "terminate called after throwing an instance of 'std::bad_alloc'";
    // Copied from hog so that only the time differs: 1.2 s is over the 1 s limit, and TLE must
    // then win over MLE.
    process_outcome slow_hog = hog;
    slow_hog.cpu_seconds = 1.2;
    process_outcome flood = killed(false, false, 0.1);
    flood.output_exceeded = true;
    process_outcome resident = exited(0);
    // 64 << 10 is 65536 KiB, or 67108864 bytes, exactly the limit in tiny(): equality already
    // counts as MLE, even with exit code 0.
    resident.max_rss_kib = 64 << 10;
    // Failing runs still carry a checker outcome, so the rows also show that the run's own failure
    // outranks it: signal 11 with checker exit 43 is RTE, not WA.
    const struct {
        process_outcome run, checker;
        verdict want;
    } rows[] = {
        {exited(0), exited(42), verdict::AC},
        {exited(0), exited(43), verdict::WA},
        {exited(0), exited(0), verdict::JE},           // 0 is not a validator's word
        {exited(0), signalled(11), verdict::JE},
        {exited(0, 1.01), exited(42), verdict::TLE},   // finished, but over the limit
        {killed(true, false, 1.55), exited(42), verdict::TLE},
        {killed(false, true, 0.0), exited(42), verdict::TLE},  // asleep
        {slow_hog, exited(42), verdict::TLE},          // time first
        {hog, exited(42), verdict::MLE},
        {resident, exited(42), verdict::MLE},          // reached the limit
        {flood, exited(42), verdict::RTE},
        {exited(3), exited(42), verdict::RTE},
        {signalled(11), exited(43), verdict::RTE},
    };
    for (const auto& r : rows) {
        std::string message;
        EXPECT_EQ(name(batch_verdict(r.run, &r.checker, "", tiny().judged(), message)), std::string(name(r.want)))
            << r.run.describe() << " / checker " << r.checker.describe();
    }
}

// The precedence rule of interactive runs, driven through the shared relay with scripted sides:
// which side ends first, and how, comes from real processes.
TEST(SuiteVerdicts, InteractivePrecedence) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("pair-precedence-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "feedback");
    std::ofstream(dir / "in") << "1\n";
    std::ofstream(dir / "ans") << "1\n";
    auto script = [&](const std::string& name, const std::string& body) {
        const auto path = dir / name;
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is run. Each row overwrites the previous row's scripts.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    };
    const struct {
        const char *solution, *judge;
        verdict want;
        const char* why;
        // Rows that leave this out are judged at 0.3 s; the last row sets 0.01 s so that its
        // counting loop ends by itself yet is too slow.
        double time_limit = 0.3;
    } rows[] = {
        {"echo 1", "read x; exit 42", verdict::AC, "both content"},
        {"echo 1", "read x; read y; exit 43", verdict::WA, "judge's word after the solution ended"},
        {"echo 1; while :; do :; done", "read x; exit 43", verdict::WA, "WA found first stands over the later hang"},
        {"echo 1; read r; kill -SEGV $$", "read x; exit 43", verdict::WA, "WA found first stands over the later crash"},
        {"kill -SEGV $$", "read x; exit 43", verdict::RTE, "crash first, then the judge saw the end"},
        {"echo 1; read r; kill -SEGV $$", "read x; echo ok; exit 42", verdict::RTE, "crash after winning"},
        {"read x", "read x; exit 43", verdict::TLE, "both waiting: the solution's wall cap"},
        {"echo 1", "exec sleep 30", verdict::JE, "the judge never ended"},
        {"exec sleep 30", "exit 1", verdict::JE, "judge failure first of all"},
        {"echo 1", "read x; kill -ABRT $$", verdict::JE, "judge crash"},
        {"i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done; echo 1", "read x; exit 42", verdict::TLE,
         "finished, but over the limit", 0.01},
    };
    support::run_limits sl, jl;
    sl.cpu_limit_s = 2;
    // Shorter than the judge's 3 s, so when both sides wait for input the solution is stopped
    // first and the row gives TLE instead of JE.
    sl.wall_limit_s = 1.5;
    sl.no_new_processes = jl.no_new_processes = false;  // the shell starts `sleep`
    jl.wall_limit_s = 3;
    for (const auto& r : rows) {
        const std::string sol = script("solution", r.solution), judge = script("judge", r.judge);
        const auto o = support::run_pair(sol, sl, judge, {(dir / "in").string(), (dir / "ans").string(),
                                                          (dir / "feedback/").string()}, jl);
        std::string message;
        const support::judged_limits lim{r.time_limit, std::uint64_t{64} << 20, 1.5};
        EXPECT_EQ(name(support::interactive_verdict(o, (dir / "feedback").string(), lim, message)), std::string(name(r.want)))
            << r.why << ": solution " << o.solution.describe() << ", judge " << o.judge.describe() << ", " << message;
    }
    // Reached even after a mismatch, since EXPECT_EQ records the failure and lets the loop go on.
    std::filesystem::remove_all(dir);
}

}  // namespace
