// The suite's rules on synthetic runs: verdict precedence, the expectation check, the
// time-limit rule, and the package reader's refusals.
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

// Builds process outcomes, run records and expectations by hand, feeds them through the verdict,
// expectation, time-limit and speed-window functions, and compares the results with tables of
// expected rows. Small builders such as this one set just the fields a rule looks at and leave the
// rest at their defaults. The interactive verdict test starts real shell scripts instead, and the
// package and report tests write files to a temp folder named after the process id, read them back
// and delete them. Most tables are walked with non-fatal checks, so a bad row does not hide the
// rows after it; fatal checks guard the indexing into results.
process_outcome exited(int code, double cpu = 0.01) {
    process_outcome p;
    p.exit_code = code;
    p.cpu_seconds = cpu;
    return p;
}

// A process that died of a signal by itself: killed_by_us stays unset, which is what separates it
// from the outcome killed() builds.
process_outcome signalled(int sig, double cpu = 0.01) {
    process_outcome p;
    p.signal = sig;
    p.cpu_seconds = cpu;
    return p;
}

// A process ended by the runner with signal 9. The two flags tell which cap struck; with both
// false the kill had another reason, which the caller adds, as flood does with output_exceeded.
process_outcome killed(bool cpu, bool wall, double seconds) {
    process_outcome p;
    p.signal = 9;
    p.killed_by_us = true;
    p.cpu_killed = cpu;
    p.wall_killed = wall;
    p.cpu_seconds = seconds;
    return p;
}

// Limits of 1 s and 64 MiB. The rows below are built around these two numbers: 1.01 s is just over
// the time, and 64 << 10 KiB of resident memory is exactly 64 << 20 bytes.
run_settings tiny() {
    run_settings s;
    s.time_limit_s = 1;
    s.memory_limit_bytes = std::uint64_t{64} << 20;
    return s;
}

// Most rows pair a faulty run with a checker that exits 42, the accepting code, so the test shows
// that the run's own fault is settled before the checker's word counts. The last row does the same
// against a rejecting 43: the crash still gives RTE.
TEST(SuiteVerdicts, BatchPrecedence) {
    // Dies of signal 6 with a bad_alloc message on stderr and no memory figure set, so the MLE
    // expected for it has to come from that text. A plain signal 11 gives RTE.
    process_outcome hog = signalled(6, 0.1);
    hog.err = "terminate called after throwing an instance of 'std::bad_alloc'";
    // The same memory failure with 1.2 s of CPU against the 1 s limit. Both faults apply, and the
    // row expects TLE, which fixes the order of the two checks.
    process_outcome slow_hog = hog;
    slow_hog.cpu_seconds = 1.2;
    // Ended by the runner at 0.1 s without a time cap, for writing too much. The expected verdict
    // is RTE, so killed_by_us alone must not be read as a time-out.
    process_outcome flood = killed(false, false, 0.1);
    flood.output_exceeded = true;
    // Exits normally with code 0, so nothing but the resident size can give MLE. It equals the
    // limit to the byte, which makes the comparison inclusive.
    process_outcome resident = exited(0);
    resident.max_rss_kib = 64 << 10;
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
        // Verdicts are compared by name so that a mismatch prints readable text instead of enum
        // numbers. The checker goes in by pointer, and message is fresh for each row.
        EXPECT_EQ(name(batch_verdict(r.run, &r.checker, "", tiny().judged(), message)), std::string(name(r.want)))
            << r.run.describe() << " / checker " << r.checker.describe();
    }
}

// The precedence rule of interactive runs, driven through the shared relay with scripted sides:
// which side ends first, and how, comes from real processes.
TEST(SuiteVerdicts, InteractivePrecedence) {
    // The process id keeps two test processes running at once out of each other's scripts and
    // feedback.
    const auto dir = std::filesystem::temp_directory_path() / ("pair-precedence-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "feedback");
    std::ofstream(dir / "in") << "1\n";
    std::ofstream(dir / "ans") << "1\n";
    // Writes the body as an executable shell script and returns its path. The stream is a
    // temporary, closed at the end of its statement; this matters because Linux refuses to execute
    // a file that is still open for writing. The same two names are overwritten for each row.
    auto script = [&](const std::string& name, const std::string& body) {
        const auto path = dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    };
    // The scripts use read and exit to order events: a judge that does `read x` cannot exit before
    // the solution has printed a line or ended. A solution that does `read r` waits for the judge
    // to speak or close, so a crash after it comes later than the judge's verdict. time_limit
    // defaults to 0.3 s; the last row lowers it to 0.01 s so that a counting loop that finishes
    // still exceeds it.
    const struct {
        const char *solution, *judge;
        verdict want;
        const char* why;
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
    // The judge's wall cap of 3 s is twice the solution's 1.5 s. When both sides wait on each
    // other the solution's cap therefore strikes first and the row gives TLE; with the judge's cap
    // the shorter one, the same deadlock would end as a judge that never finished.
    support::run_limits sl, jl;
    sl.cpu_limit_s = 2;
    sl.wall_limit_s = 1.5;
    sl.no_new_processes = jl.no_new_processes = false;  // the shell starts `sleep`
    jl.wall_limit_s = 3;
    for (const auto& r : rows) {
        const std::string sol = script("solution", r.solution), judge = script("judge", r.judge);
        // The judge receives the input file, the answer file and the feedback folder, the last
        // with a trailing slash. The scripted judges ignore these arguments and decide from the
        // conversation alone.
        const auto o = support::run_pair(sol, sl, judge, {(dir / "in").string(), (dir / "ans").string(),
                                                          (dir / "feedback/").string()}, jl);
        std::string message;
        // The limits used for judging are separate from those used for running. A row's 0.3 s lies
        // well under the 2 s CPU cap, so a solution can finish and still be over the limit. The
        // last figure repeats the solution's wall cap.
        const support::judged_limits lim{r.time_limit, std::uint64_t{64} << 20, 1.5};
        EXPECT_EQ(name(support::interactive_verdict(o, (dir / "feedback").string(), lim, message)), std::string(name(r.want)))
            << r.why << ": solution " << o.solution.describe() << ", judge " << o.judge.describe() << ", " << message;
    }
    // Runs after all rows, since the loop has no fatal checks that would leave the test early.
    std::filesystem::remove_all(dir);
}

package two_solutions() {
    package p;
    // Two tests named a and b under task t, with no solutions: the callers assign p.solutions
    // themselves. The task name matches the one run() writes into its records.
    p.task = "t";
    p.tests = {{"a", {}, "", {}, {}, {}, 0, {}}, {"b", {}, "", {}, {}, {}, 0, {}}};
    // Time limits are multiples of this step, so a needed 0.52 s becomes 0.6 s in the time-limit
    // test.
    p.lim.time_resolution = 0.1;
    return p;
}

// One record of a solution on a test, with the verdict given rather than judged. The cap flags and
// the message stay at their defaults; tests that need a capped run set the flag on the returned
// copy.
run_record run(const std::string& solution, const std::string& test, verdict v, double cpu = 0.1) {
    run_record r;
    r.task = "t", r.solution = solution, r.test = test, r.v = v, r.cpu = cpu;
    return r;
}

// Permitted verdicts bound what each run may give; required ones ask that some run gives one of
// them. Role, final verdict and time-limit use keep their defaults unless a test sets them.
expectation expect_sets(std::set<verdict> permitted, std::set<verdict> required = {}) {
    expectation e;
    e.permitted = std::move(permitted);
    e.required = std::move(required);
    return e;
}

// Checks the two sets separately: a verdict outside permitted is reported with its test, while a
// missing required verdict is reported for the solution as a whole.
TEST(SuiteExpectations, EachSetCatchesItsFault) {
    using V = verdict;
    // With RTE and MLE both required, one MLE is enough: the required set is met by any member,
    // not by all of them. In the last row JE is reported as a judge error and not as a verdict
    // that is not permitted, even though the other five verdicts all are.
    const struct {
        expectation e;
        verdict on_a, on_b;
        bool met;
        const char* problem;
    } rows[] = {
        {expect_sets({V::AC}), V::AC, V::AC, true, ""},
        {expect_sets({V::AC}), V::AC, V::TLE, false, "b: TLE not permitted (permitted: AC)"},
        {expect_sets({V::AC, V::WA}, {V::WA}), V::AC, V::AC, false, "no test gave WA (required)"},
        {expect_sets({V::AC, V::WA}, {V::WA}), V::AC, V::WA, true, ""},
        {expect_sets({V::AC, V::WA}, {V::WA}), V::RTE, V::WA, false, "a: RTE not permitted (permitted: AC WA)"},
        {expect_sets({V::AC, V::TLE}, {V::TLE}), V::AC, V::AC, false, "no test gave TLE (required)"},
        {expect_sets({V::AC, V::RTE, V::MLE}, {V::RTE, V::MLE}), V::MLE, V::AC, true, ""},
        {expect_sets({V::AC, V::WA, V::TLE, V::RTE, V::MLE}), V::JE, V::AC, false, "a: judge error: "},
    };
    for (const auto& r : rows) {
        package p = two_solutions();
        p.solutions = {{"s", r.e}};
        // The run of `other` gives WA but belongs to no listed solution. It must add no result,
        // and it must not satisfy the WA that s lacks in the third row.
        const auto out = check_expectations(p, {run("s", "a", r.on_a), run("s", "b", r.on_b), run("other", "a", V::WA)}, {});
        // Fatal, because out[0] is read next and an empty result would be indexed out of range.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].met, r.met) << r.problem;
        if (!r.met) {
            // One fault must give one problem. In the RTE, WA row the required WA was seen, so
            // nothing may follow the complaint about a.
            ASSERT_EQ(out[0].problems.size(), 1u);
            EXPECT_EQ(out[0].problems[0], r.problem);
        }
    }
}

// The expectation as the matrix and the report print it, after the role when there is one.
TEST(SuiteExpectations, TextNamesTheRoleAndTheSets) {
    using V = verdict;
    // Takes the expectation by value, so the role is set on a copy and the result can be used
    // straight in the table.
    auto with_role = [](expectation e, const char* role) {
        e.role = role;
        return e;
    };
    // Permits five verdicts and requires none, which by the sets alone would print as a long `any
    // of` list. The final verdict replaces that text.
    auto final_wa = expect_sets({V::AC, V::WA, V::TLE, V::RTE, V::MLE});
    final_wa.final_verdict = V::WA;
    // Required verdicts come first, then permitted ones that are not required; AC is left out once
    // something is required. The verdicts print in the order of the std::set, not as written:
    // {RTE, MLE} comes out as `MLE RTE`. `any of` appears where several verdicts are permitted and
    // none is required.
    const std::pair<expectation, const char*> rows[] = {
        {with_role(expect_sets({V::AC}), "main solution"), "main solution → AC"},
        {with_role(expect_sets({V::AC, V::TLE}, {V::TLE}), "too slow"), "too slow → TLE required"},
        {with_role(expect_sets({V::AC, V::WA, V::TLE}, {V::WA}), "wrong"), "wrong → WA required, TLE permitted"},
        {expect_sets({V::AC, V::TLE}), "any of AC TLE"},
        {expect_sets({V::AC, V::RTE, V::MLE}, {V::RTE, V::MLE}), "MLE RTE required"},
        {final_wa, "final verdict WA"},
    };
    for (const auto& [e, want] : rows) EXPECT_EQ(expectation_text(e), want);
}

// A program that was built but has no expectation must be reported, or it would go unchecked
// without anyone noticing.
TEST(SuiteExpectations, BuiltDeliverableWithoutEntry) {
    package p = two_solutions();
    p.solutions = {{"t_main", expect_sets({verdict::AC})}};
    // The third argument lists the built programs. t_main has an entry and passes; t_forgotten has
    // none and gets an unmet result of its own, placed ahead of the listed solutions.
    const auto out = check_expectations(p, {run("t_main", "a", verdict::AC)}, {"t_main", "t_forgotten"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].solution, "t_forgotten");
    EXPECT_FALSE(out[0].met);
    EXPECT_TRUE(out[1].met);
}

// A run stopped at its first failure: what it saw decides, except a required verdict it did not
// reach, which stays open. Tests a, b, c; the run stopped at b when c is left.
TEST(SuiteExpectations, StoppedRunDecidesWhatItCan) {
    using V = verdict;
    // The second and fifth cases differ in whether tests remain: a missing TLE is undecided after
    // a stop at b, but failed once c has run too. The third row fails at once, because no later
    // test can undo a WA that is not permitted, and the TLE still missing must not be added as a
    // second problem.
    const struct {
        expectation e;
        std::vector<verdict> ran;  // on a, b, ...
        bool stopped;
        const char* state;  // met, failed, undecided
        const char* said;
    } rows[] = {
        {expect_sets({V::AC, V::WA}, {V::WA}), {V::AC, V::WA}, true, "met", ""},
        {expect_sets({V::AC, V::WA, V::TLE}, {V::TLE}), {V::AC, V::WA}, true, "undecided",
         "no test run gave TLE (required); stopped at b, later tests not run"},
        {expect_sets({V::AC, V::TLE}, {V::TLE}), {V::AC, V::WA}, true, "failed", "b: WA not permitted (permitted: AC TLE)"},
        // Every test ran: nothing is left to decide.
        {expect_sets({V::AC, V::WA, V::TLE}, {V::TLE}), {V::AC, V::AC, V::WA}, false, "failed", "no test gave TLE (required)"},
        {expect_sets({V::AC}), {V::AC, V::AC, V::AC}, false, "met", ""},
    };
    for (const auto& r : rows) {
        package p = two_solutions();
        // The third test is what a stopped run leaves open; with a and b alone a stop at b would
        // have nothing after it.
        p.tests.push_back({"c", {}, "", {}, {}, {}, 0, {}});
        p.solutions = {{"s", r.e}};
        std::vector<run_record> runs;
        // Verdicts belong to tests by position, so a row with two verdicts has records for a and b
        // and none for c.
        for (std::size_t i = 0; i < r.ran.size(); ++i) runs.push_back(run("s", p.tests[i].name, r.ran[i]));
        std::map<std::string, std::string> stopped;
        // The stop is at the last test that ran: two verdicts give index 1, test b. The
        // subtraction needs a non-empty ran, since size 0 would wrap round to a huge index.
        if (r.stopped) stopped["s"] = p.tests[r.ran.size() - 1].name;
        const auto out = check_expectations(p, runs, {}, stopped);
        ASSERT_EQ(out.size(), 1u);
        // Three states from two questions: a result that is neither met nor failed() is undecided.
        const std::string state = out[0].met ? "met" : out[0].failed() ? "failed" : "undecided";
        EXPECT_EQ(state, r.state) << r.said;
        // The undecided text goes before the problems, so a result holding both would show up as a
        // mismatch in the rows that expect a problem.
        const std::string said = !out[0].undecided.empty() ? out[0].undecided : out[0].problems.empty() ? "" : out[0].problems[0];
        EXPECT_EQ(said, r.said);
        // The comparison above reads just the first problem; this keeps a second one from passing
        // unseen.
        EXPECT_LE(out[0].problems.size(), 1u) << said;
    }
}

// Legacy folders: the first failure is the final verdict, which a stopped run has seen.
TEST(SuiteExpectations, StoppedRunChecksTheFinalVerdict) {
    package p = two_solutions();
    // WA is permitted here and the required TLE could still come on b, so the sets alone would
    // leave this run undecided. The final verdict decides it: the stop at a makes WA final, which
    // is not TLE. One problem is expected, with no extra line about the missing TLE.
    expectation e = expect_sets({verdict::AC, verdict::WA, verdict::TLE}, {verdict::TLE});
    e.final_verdict = verdict::TLE;
    p.solutions = {{"s", e}};
    const auto out = check_expectations(p, {run("s", "a", verdict::WA)}, {}, {{"s", "a"}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].failed());
    ASSERT_EQ(out[0].problems.size(), 1u);
    EXPECT_EQ(out[0].problems[0], "a: WA is the final verdict, expected TLE");
}

// The limit is the slowest run of the bounding solutions times 2, rounded up to the 0.1 s step. A
// solution that must time out needs its slowest run to be at least 1.5 times that limit, or it is
// listed as a conflict.
TEST(SuiteTimeLimit, Rule) {
    using V = verdict;
    const auto ac = expect_sets({V::AC});
    // Bounds the limit from below like an accepted solution, because TLE is not among its
    // permitted verdicts: it must finish in time to show its WA.
    const auto wa = expect_sets({V::AC, V::WA}, {V::WA});
    const auto tle = expect_sets({V::AC, V::TLE}, {V::TLE});
    const auto slow_maybe = expect_sets({V::AC, V::TLE});  // neither bound
    struct row {
        const char* why;
        std::vector<std::pair<std::string, expectation>> solutions;
        std::vector<run_record> runs;
        bool ok;
        double limit;
        std::vector<std::string> conflicts;
    };
    // Used no CPU and was ended by the wall-clock cap. Taken by its CPU time, 0 s would lie far
    // inside the margin and conflict; the flag marks it as a run that no time limit would let
    // finish.
    run_record asleep = run("slow", "b", V::TLE, 0.0);
    asleep.wall_capped = true;
    // Worked through: 0.26 s doubles to 0.52 and rounds to 0.6, while 0.3 s doubles to exactly 0.6
    // and must not be pushed to 0.7 by floating-point error. With a limit of 0.6 a kill needs 0.6
    // * 1.5 = 0.9 s, so 0.9 fits and 0.89 conflicts. With 0.5 s accepted the limit is 1.0 and a
    // kill needs 1.5 s: 1.2 s conflicts, 5.0 s does not.
    const row rows[] = {
        {"rounds up to the resolution", {{"main", ac}}, {run("main", "a", V::AC, 0.26)}, true, 0.6, {}},
        {"an exact multiple stays", {{"main", ac}}, {run("main", "a", V::AC, 0.3)}, true, 0.6, {}},
        {"at least one step", {{"main", ac}}, {run("main", "a", V::AC, 0.001)}, true, 0.1, {}},
        {"a wrong solution's runs bound it too", {{"main", ac}, {"greedy", wa}},
         {run("main", "a", V::AC, 0.2), run("greedy", "b", V::WA, 0.41)}, true, 0.9, {}},
        {"required TLE just outside the margin", {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.3), run("slow", "a", V::AC, 0.1), run("slow", "b", V::TLE, 0.9)}, true, 0.6, {}},
        {"required TLE inside the margin", {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.3), run("slow", "b", V::TLE, 0.89)}, false, 0.6, {"slow"}},
        {"no limit fits: the fastest upper bound binds", {{"main", ac}, {"slow", tle}, {"slower", tle}},
         {run("main", "a", V::AC, 0.5), run("slow", "b", V::TLE, 1.2), run("slower", "b", V::TLE, 5.0)}, false, 1.0,
         {"slow"}},
        {"a sleeping solution never finishes", {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.3), asleep}, true, 0.6, {}},
        {"no bound from either side", {{"maybe", slow_maybe}}, {run("maybe", "a", V::AC, 0.3)}, false, 0, {}},
    };
    for (const auto& r : rows) {
        package p = two_solutions();
        p.solutions = r.solutions;
        const time_limit_result got = choose_time_limit(p, r.runs);
        // ok tells whether the limit satisfies both sides. On a conflict the limit is still filled
        // in from the accepted side, 0.6 or 1.0 in the rows; it is 0 when no solution bounds it.
        EXPECT_EQ(got.ok, r.ok) << r.why << ": " << got.message;
        EXPECT_NEAR(got.limit, r.limit, 1e-9) << r.why;
        EXPECT_EQ(got.conflicts, r.conflicts) << r.why;
        // A refusal has to explain itself, including the case with no bound, where conflicts is
        // empty and the message is all there is.
        if (!r.ok) {
            EXPECT_FALSE(got.message.empty()) << r.why;
        }
    }
}

// The speed window on fabricated runs under a 1 s limit, margins 2 and 1.5: a judge s times as
// fast keeps the accepted side while slowest / s <= 0.5 s, a kill while its slowest run / s >= 1.5 s.
TEST(SuiteSpeedWindow, EndsBindingRunsAndEmptyWindows) {
    using V = verdict;
    const auto ac = expect_sets({V::AC});
    const auto wa = expect_sets({V::AC, V::WA}, {V::WA});
    const auto tle = expect_sets({V::AC, V::TLE}, {V::TLE});
    const auto maybe = expect_sets({V::AC, V::TLE});
    // Marks a copy of a run as stopped at the cap: its time is then a lower bound of what it would
    // have used.
    auto capped = [](run_record r) { r.capped = true; return r; };
    // Stopped by the wall clock: both flags are set, and the CPU time says nothing about how long
    // the program would take.
    auto asleep = [](run_record r) { r.capped = r.wall_capped = true; return r; };
    // Stands for a fast end without bound, either because the kill holds at any speed or because
    // no solution must be killed.
    const double inf = std::numeric_limits<double>::infinity();
    // lo and hi are speed factors relative to this host, and the two names tell which run sets
    // each end. at_least means the fast end was measured only up to a cap; holds means the window
    // is not empty.
    struct row {
        const char* why;
        std::vector<std::pair<std::string, expectation>> solutions;
        std::vector<run_record> runs;
        double lo, hi;
        std::string lo_at, hi_at;  // "solution test"
        bool at_least, holds;
        bool covers_half_to_double;
    };
    // The slow end is the slowest accepted time times 2, the fast end the slowest run of a kill
    // divided by 1.5. Row one: 0.2 * 2 = 0.4 and 4.5 / 1.5 = 3.0; the 0.3 s AC run of slow takes
    // no part, or the slow end would be 0.6. Row two: of 2.4 / 1.5 = 1.6 and 6.0 / 1.5 = 4.0 the
    // smaller binds. Row five: 0.6 * 2 = 1.2 lies above 1.6 / 1.5 = 1.07, so no speed fits.
    const row rows[] = {
        {"both ends from the slowest runs",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.1), run("main", "b", V::AC, 0.2), run("slow", "a", V::AC, 0.3), run("slow", "b", V::TLE, 4.5)},
         0.4, 3.0, "main b", "slow b", false, true, true},
        {"a wrong solution's time binds the slow end; the shallower of two kills the fast end",
         {{"main", ac}, {"greedy", wa}, {"slow", tle}, {"slower", tle}},
         {run("main", "a", V::AC, 0.1), run("greedy", "b", V::WA, 0.3), run("slow", "b", V::TLE, 2.4), run("slower", "a", V::TLE, 6.0)},
         0.6, 1.6, "greedy b", "slow b", false, true, false},
        {"a kill stopped at the cap is measured only that far",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.2), capped(run("slow", "b", V::TLE, 1.55))},
         0.4, 1.55 / 1.5, "main a", "slow b", true, true, false},
        {"a kill stopped at the wall-clock cap holds at any speed",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.2), asleep(run("slow", "b", V::TLE, 0.0))},
         0.4, inf, "main a", "slow b", false, true, true},
        {"empty: the accepted side needs a faster judge than the kill allows",
         {{"main", ac}, {"slow", tle}},
         {run("main", "a", V::AC, 0.6), run("slow", "b", V::TLE, 1.6)},
         1.2, 1.6 / 1.5, "main a", "slow b", false, false, false},
        {"solutions of neither bound take no part", {{"main", ac}, {"maybe", maybe}},
         {run("main", "a", V::AC, 0.25), run("maybe", "a", V::TLE, 9.0)}, 0.5, inf, "main a", "", false, true, true},
    };
    for (const auto& r : rows) {
        package p = two_solutions();
        p.solutions = r.solutions;
        const speed_window w = compute_window(p, 1.0, r.runs);
        EXPECT_NEAR(w.low.factor, r.lo, 1e-9) << r.why;
        // Infinity needs its own equality check: the difference of two infinities is NaN, and a
        // nearness check would fail on it.
        if (r.hi == inf) EXPECT_EQ(w.high.factor, inf) << r.why;
        else EXPECT_NEAR(w.high.factor, r.hi, 1e-9) << r.why;
        EXPECT_EQ(w.low.solution + " " + w.low.test, r.lo_at) << r.why;
        // An infinite fast end comes in two forms. A sleeping kill sets it and is named; with no
        // kill at all set() is false and there is no run to name.
        EXPECT_EQ(w.high.set() ? w.high.solution + " " + w.high.test : "", r.hi_at) << r.why;
        EXPECT_EQ(w.high.at_least, r.at_least) << r.why;
        EXPECT_EQ(w.holds(), r.holds) << r.why << ": " << w.text();
        // covers() includes its ends: the last row has a slow end of exactly 0.5 and still covers
        // 0.5 to 2.
        EXPECT_EQ(w.covers(0.5, 2), r.covers_half_to_double) << r.why;
        // The two must agree: a reason is given exactly when the window is not covered, so a
        // caller can print the text without asking covers() first.
        EXPECT_EQ(w.shortfall(0.5, 2).empty(), r.covers_half_to_double) << r.why;
    }
}

// What the report says: the ends and their runs, and why a required window is not met.
TEST(SuiteSpeedWindow, Texts) {
    package p = two_solutions();
    p.solutions = {{"main", expect_sets({verdict::AC})}, {"slow", expect_sets({verdict::AC, verdict::TLE}, {verdict::TLE})}};
    // Capped at 1.55 s, so the fast end is 1.55 / 1.5 = 1.03 and may only be stated as `at least`.
    run_record kill = run("slow", "b", verdict::TLE, 1.55);
    kill.capped = true;
    const speed_window w = compute_window(p, 1.0, {run("main", "a", verdict::AC, 0.2), kill});
    EXPECT_EQ(w.text(), "holds on a judge 0.40x to at least 1.03x as fast as this host (slow end: main on a, 0.200 s; "
                        "fast end: slow on b, 1.550 s (stopped at the cap))");
    // The slow end, 0.40, covers 0.5, so the text is about the fast end alone. It says the depth
    // is unmeasured and not that the kill fails, since the run was cut off at the cap.
    EXPECT_EQ(w.shortfall(0.5, 2), "the kill of slow on b is measured only to 1.03x (stopped at the cap, 1.550 s): its "
                                   "depth past that is unmeasured");
    // Here the fast end suffices, 1.03 against 1, and the slow end falls short: at 0.30x the 0.2 s
    // run would take 0.67 s, over the 0.5 s that the accepted margin leaves.
    EXPECT_EQ(w.shortfall(0.3, 1), "on a judge 0.30x as fast, main on a (0.200 s here) would pass the accepted margin");
    // A legacy submission whose final verdict must be TLE holds the fast end though the rule leaves it out.
    expectation legacy_tle = expect_sets({verdict::AC, verdict::WA, verdict::TLE, verdict::MLE, verdict::RTE});
    legacy_tle.final_verdict = verdict::TLE;
    // With use set to none the time-limit rule ignores this solution, so what makes it count as a
    // kill in the window is its final verdict alone.
    legacy_tle.use = time_limit_use::none;
    p.solutions.emplace_back("legacy", legacy_tle);
    // slow is still listed but has no run in this call, so legacy is the one kill left: 2.4 / 1.5
    // = 1.6.
    const speed_window l = compute_window(p, 1.0, {run("main", "a", verdict::AC, 0.2), run("legacy", "b", verdict::TLE, 2.4)});
    EXPECT_EQ(l.high.solution, "legacy");
    EXPECT_NEAR(l.high.factor, 1.6, 1e-9);
    EXPECT_EQ(parse_window("0.5,2"), (std::pair{0.5, 2.0}));
    // Refused in turn: empty text, one number, ends in the wrong order, a zero, a word, a third
    // number and a negative end.
    for (const char* bad : {"", "0.5", "2,0.5", "0,2", "0.5,x", "0.5,2,3", "-1,2"}) EXPECT_FALSE(parse_window(bad)) << bad;
}

// Runs of two host classes: each bounds the limit on its own, and the limit is the smallest step
// in their intersection; without one, the class needing the most and the one allowing the least
// are named with their runs. The calibration error compares the figures with the times.
TEST(SuiteTimeLimit, AcrossHostClasses) {
    using V = verdict;
    // Stamps a run with the host it came from. The class name read back below is built from the
    // CPU and the kernel, `fast, Linux 6.1`; the node name does not appear in it.
    auto on = [](run_record r, const std::string& cpu, double calibration) {
        r.host = {"node", cpu, "6.1", calibration};
        return r;
    };
    package p = two_solutions();
    // One solution for each side of the limit, so that every host class has both a lower and an
    // upper bound.
    p.solutions = {{"main", expect_sets({V::AC})}, {"slow", expect_sets({V::AC, V::TLE}, {V::TLE})}};
    // Class "fast" (calibration 1000) is twice as fast as "slow" (500), as its times show.
    const std::vector<run_record> fits = {
        on(run("main", "a", V::AC, 0.2), "fast", 1000), on(run("slow", "b", V::TLE, 2.0), "fast", 1000),
        on(run("main", "a", V::AC, 0.4), "slow", 500),  on(run("slow", "b", V::TLE, 4.0), "slow", 500)};
    const cross_host_limits x = limits_across_hosts(p, fits);
    ASSERT_EQ(x.classes.size(), 2u);
    EXPECT_EQ(x.classes[0].host_class, "fast, Linux 6.1");
    // The single-host rule applied to one class: 0.2 * 2 = 0.4 s at least, and 2.0 / 1.5 = 1.33 s
    // at most. The slow class gives 0.8 s and 2.67 s in the same way.
    EXPECT_NEAR(x.classes[0].lowest, 0.4, 1e-9);
    EXPECT_NEAR(x.classes[0].highest, 2.0 / 1.5, 1e-9);
    EXPECT_NEAR(x.classes[1].lowest, 0.8, 1e-9);
    EXPECT_NEAR(x.classes[1].highest, 4.0 / 1.5, 1e-9);
    EXPECT_EQ(x.classes[1].calibration, 500);
    EXPECT_TRUE(x.ok);
    EXPECT_NEAR(x.limit, 0.8, 1e-9);  // the slow class's lower end, within the fast class's 1.33 s
    // The result is optional, so it is checked before it is dereferenced on the next line.
    ASSERT_TRUE(calibration_error(fits, "fast, Linux 6.1", "slow, Linux 6.1"));
    // The calibration figures promise a factor of 1000 / 500 = 2, and both pairs of times show it,
    // 0.4 / 0.2 and 4.0 / 2.0, so the error is 0.
    EXPECT_NEAR(*calibration_error(fits, "fast, Linux 6.1", "slow, Linux 6.1"), 0, 1e-9);

    // The fast class's kill is shallow: 1.0 s allows at most 0.67 s, the slow class needs 0.8 s.
    std::vector<run_record> conflict = fits;
    // Index 1 is the run of slow on the fast class. This relies on the order of fits: the other
    // three runs have to stay as they are for the numbers below.
    conflict[1].cpu = 1.0;
    const cross_host_limits none = limits_across_hosts(p, conflict);
    EXPECT_FALSE(none.ok);
    // The message names the two classes that clash and the run behind each end, so a reader can
    // tell which time to look at. 0.667 is 1.0 / 1.5.
    EXPECT_EQ(none.message, "no time limit fits every host class: slow, Linux 6.1 needs at least 0.800 s (main on a, 0.400 s), "
                            "fast, Linux 6.1 allows at most 0.667 s (slow on b, 1.000 s)");
    // The figures say 2x; the accepted runs agree, the kill (4x apart) is off by 50%: the upper median.
    EXPECT_NEAR(*calibration_error(conflict, "fast, Linux 6.1", "slow, Linux 6.1"), 0.5, 1e-9);
    // A class without runs has no times to compare, so there is no value at all rather than an
    // error of 0.
    EXPECT_FALSE(calibration_error(conflict, "fast, Linux 6.1", "other, Linux 6.1"));
}

// The limit comes out as 0.25 * 2 = 0.5 s, already a multiple of the step. The result also names
// the runs that set it and how much room is left on both sides.
TEST(SuiteTimeLimit, MarginsAndBindingSolutions) {
    package p = two_solutions();
    p.solutions = {{"main", expect_sets({verdict::AC})}, {"slow", expect_sets({verdict::AC, verdict::TLE}, {verdict::TLE})}};
    const auto r = choose_time_limit(p, {run("main", "b", verdict::AC, 0.25), run("slow", "a", verdict::TLE, 1.5)});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.low_solution, "main");
    EXPECT_EQ(r.low_test, "b");
    EXPECT_EQ(r.tle_solution, "slow");
    // The accepted margin is the limit over the slowest accepted run, 2; the kill margin below is
    // the kill's time over the limit, 3. Both are therefore better when larger.
    EXPECT_NEAR(r.ac_margin(), 0.5 / 0.25, 1e-9);
    EXPECT_NEAR(r.tle_margin(), 1.5 / 0.5, 1e-9);
}

TEST(SuitePackage, RefusesInconsistentFiles) {
    namespace fs = std::filesystem;
    // The package lies two levels below the folder with the process id, so the cleanup at the end
    // goes up two parents to remove all of it.
    const fs::path dir = fs::temp_directory_path() / ("suite-pkg-" + std::to_string(getpid())) / "demo" / "package";
    // The message is a part of the expected error, not the whole of it. In the purpose row with a
    // NUL the C++ text holds a backslash and a 0, which YAML turns into the NUL byte; a real NUL
    // here would cut the const char* short. The \xff row does put the raw byte into the file.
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
    for (const auto& r : rows) {
        fs::create_directories(dir);
        // Both files are rewritten for each row, and the temporary streams are closed at the end
        // of their statements, so the loader sees complete files.
        std::ofstream(dir / "tests.yaml") << r.tests;
        std::ofstream(dir / "submissions.yaml") << r.submissions;
        try {
            load_package(dir.string(), "demo");
            // Reached only when the loader did not throw, which for these rows is itself the
            // failure.
            ADD_FAILURE() << "accepted: " << r.message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    // From here on the files are valid, and the test checks what is read from them. Naming a judge
    // in place of a checker is what makes the package interactive.
    std::ofstream(dir / "tests.yaml") << "main: demo_a\njudge: j\ntests:\n  - name: s/1\n    generate: g --n 3\n    size: 7\n";
    std::ofstream(dir / "submissions.yaml") << "demo_a: {permitted: [AC]}\ndemo_b: {role: \"wrong on some inputs\", required: [WA], use_for_time_limit: false}\n";
    std::ofstream(dir / "problem.yaml") << "limits: {time_limit: 2, memory: 512, time_multipliers: {time_limit_to_tle: 2}}\n";
    const package p = load_package(dir.string(), "demo");
    EXPECT_TRUE(p.interactive);
    // The command line is split into words at load time, program first.
    EXPECT_EQ(p.tests[0].generate, (std::vector<std::string>{"g", "--n", "3"}));
    EXPECT_EQ(*p.tests[0].size, 7);
    EXPECT_EQ(p.time_limit(), 2);
    EXPECT_EQ(p.lim.memory_limit_mib, 512);
    EXPECT_EQ(p.lim.time_limit_to_tle, 2);
    // demo_b gives a required verdict and no permitted list, and then five verdicts are permitted,
    // WA among them.
    EXPECT_EQ(p.find_solution("demo_b")->permitted.size(), 5u);
    EXPECT_EQ(p.find_solution("demo_b")->role, "wrong on some inputs");
    EXPECT_EQ(p.find_solution("demo_a")->role, "");
    // Requiring WA would normally let its runs bound the limit from below; use_for_time_limit:
    // false takes it out of the rule.
    EXPECT_EQ(role_of(*p.find_solution("demo_b")), time_role::none);
    fs::remove_all(dir.parent_path().parent_path());
}

// Limits that cannot mean anything, misspelt keys, programs outside the bin folder: each one a
// clear error naming the file and line, never a silent default.
TEST(SuitePackage, BadNumbersAndKeysNameFileAndLine) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("suite-bad-" + std::to_string(getpid())) / "demo" / "package";
    const std::string tests = "main: demo_a\nchecker: c\ntests:\n  - name: s/1\n    generate: g --n 3\n";
    const std::string submissions = "demo_a: {permitted: [AC]}\n";
    // Text replaces the named file completely, while the other one keeps its valid content, so one
    // fault is tested at a time. The row that starts with a byte order mark must be accepted, and
    // its oddly spaced `time_limit : 3` must be read as 3.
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
        // Starting from an empty folder matters here: a bad problem.yaml left by an earlier row
        // would make the tests.yaml and submissions.yaml rows fail for the wrong reason.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "tests.yaml") << tests;
        std::ofstream(dir / "submissions.yaml") << submissions;
        // Written last so that it overrides the valid file of the same name. problem.yaml has no
        // valid version above; the accepted submissions.yaml row shows that a package loads
        // without it.
        std::ofstream(dir / r.file) << r.text;
        try {
            const package p = load_package(dir.string(), "demo");
            // Getting here means the package was accepted, which is right just for rows with an
            // empty message.
            EXPECT_EQ(r.message, "") << r.text;
            if (std::string(r.file) == "problem.yaml") {
                EXPECT_EQ(p.time_limit(), 3) << r.text;
            }
        } catch (const std::runtime_error& e) {
            // Needed beside the search below: an empty message is found in any text, so a wrongly
            // refused row would pass that check alone.
            EXPECT_NE(r.message, "") << e.what();
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    // The last row leaves a package that loads, so the folder put in place of problem.yaml is its
    // one fault. Removing a file that is not there is no error.
    fs::remove(dir / "problem.yaml");
    fs::create_directories(dir / "problem.yaml");
    try {
        load_package(dir.string(), "demo");
        ADD_FAILURE() << "a folder was read as problem.yaml";
    } catch (const std::runtime_error& e) {
        // Compared in full, unlike the rows above, so the path has to be the one the loader was
        // given joined with the file name.
        EXPECT_EQ(std::string(e.what()), (dir / "problem.yaml").string() + ": a folder, not a file");
    }
    fs::remove_all(dir.parent_path().parent_path());
}

// An exported package names its programs by file stem: a stem in two submission folders gets
// its folder's name, and a clash that remains is refused rather than built into one binary.
TEST(SuitePackage, ExportedProgramNamesAreDistinct) {
    namespace fs = std::filesystem;
    // One level less than in the tests above, so the cleanup goes up one parent.
    const fs::path dir = fs::temp_directory_path() / ("suite-names-" + std::to_string(getpid())) / "demo";
    // Creates the folders on the way, so a file can be put anywhere in the tree in any order.
    auto put = [&](const std::string& file, const std::string& text) {
        fs::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << text;
    };
    put("problem.yaml", "problem_format_version: 2025-09\nname: Demo\nlimits: {time_limit: 1}\n");
    put("data/sample/1.in", "1\n");
    put("data/sample/1.ans", "1\n");
    put("submissions/accepted/x.cpp", "int main() {}\n");
    put("submissions/wrong_answer/x.cpp", "int main() {}\n");
    put("input_validators/validate.cpp", "int main() {}\n");
    put("output_validator/check.cpp", "int main() {}\n");
    // Both submission folders hold an x.cpp. Without the folder as prefix the two programs would
    // share the name x.
    const package p = load_exported(dir.string());
    std::vector<std::string> names;
    for (const auto& [name, e] : p.solutions) names.push_back(name);
    // The order is checked as well as the names.
    EXPECT_EQ(names, (std::vector<std::string>{"accepted-x", "wrong_answer-x"}));
    // An input validator of a submission's stem takes its folder's name as a prefix; an output
    // validator's name taken by a submission is refused.
    put("submissions/accepted/validate.cpp", "int main() {}\n");
    EXPECT_EQ(load_exported(dir.string()).validator, "input_validators-validate");
    // The output validator goes by the name of its folder, output_validator, and not by the stem
    // of check.cpp; that is why this submission is the one that clashes.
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

// Messages are cut by bytes, never inside a character, and bytes that are not UTF-8 at all (a
// solution's output in a message) still give a report.json that reads back.
// Program text for terminals and reports: controls and broken UTF-8 escaped, the rest kept.
TEST(SuiteReport, ProgramTextIsPrintable) {
    // Escapes are written byte by byte: the control U+009B is valid UTF-8 but comes out as
    // \xc2\x9b. A tab turns into a single space, which gives the two spaces before `del`. The row
    // with the NUL passes its length, 5, because the string would otherwise end at the NUL.
    const struct {
        std::string in, out;
    } rows[] = {
        {"plain \xC3\xA9 text", "plain \xC3\xA9 text"},
        {"\x1b[32mgreen\r\n", "\\x1b[32mgreen\\x0d\\x0a"},
        {"bell\a tab\t del\x7f", "bell\\x07 tab  del\\x7f"},
        {"c1 \xC2\x9B csi", "c1 \\xc2\\x9b csi"},
        {"broken \xFF \xC3", "broken \\xff \\xc3"},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const auto& r : rows) EXPECT_EQ(support::printable(r.in), r.out) << r.in;
    // Newlines and tabs count as plain text here, while printable() escapes the first and replaces
    // the second.
    EXPECT_TRUE(support::plain_text("two\nlines\twith \xE2\x82\xAC"));
    // Refused are a leading byte order mark, a NUL, a byte that is not UTF-8, an escape character
    // and an encoded surrogate. The first literal is split because the b of `bom` would be read as
    // another hex digit of \xBF.
    for (const std::string& bad : {std::string("\xEF\xBB\xBF" "bom"), std::string("a\0b", 3), std::string("\xFF"),
                                  std::string("esc\x1b"), std::string("\xED\xA0\x80")})
        EXPECT_FALSE(support::plain_text(bad)) << bad;
}

TEST(SuiteReport, JsonStaysUtf8) {
    // The é takes bytes 3 and 4, so a cut at 3 would split it and falls back to 2. A cut at 4
    // keeps it whole. The dots come on top of the limit.
    EXPECT_EQ(cut_text("ab\xC3\xA9z", 3), "ab...");
    EXPECT_EQ(cut_text("ab\xC3\xA9z", 4), "ab\xC3\xA9...");
    // Two characters of three bytes each: 5 bytes leave room for the first alone, so the cut goes
    // back two bytes.
    EXPECT_EQ(cut_text("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC...");
    // A text exactly as long as the limit is returned whole, without dots.
    EXPECT_EQ(cut_text("short", 5), "short");
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("suite-json-" + std::to_string(getpid()) + ".json");
    package p;
    p.task = "demo";
    task_report t;
    // The report holds a pointer to the package, so p has to outlive t and the copy of it passed
    // to write_json.
    t.p = &p;
    run_record r;
    r.task = "demo", r.solution = "demo_a", r.test = "s/1", r.v = verdict::WA;
    // \xFF can never occur in UTF-8, and \xC3 opens a two-byte character that the following space
    // does not complete. The quotes check JSON escaping in the same pass.
    r.message = "got \xFF\xC3 and \"quotes\"";
    t.runs.push_back(r);
    write_json(file.string(), {t}, {});
    // Reading the file back proves more than looking at its bytes: the reader must accept it, and
    // verdict and message must survive the trip.
    const run_history h = read_report(file.string());
    ASSERT_EQ(h.runs.size(), 1u);
    // One replacement character for each bad byte; the text around them is unchanged.
    EXPECT_EQ(h.runs[0].message, "got \xEF\xBF\xBD\xEF\xBF\xBD and \"quotes\"");  // replacement characters
    EXPECT_EQ(h.runs[0].v, verdict::WA);
    fs::remove(file);
}

}  // namespace
