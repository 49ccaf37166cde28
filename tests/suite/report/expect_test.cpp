// The expectation check on synthetic runs: each set catches its fault, the text names role and
// sets, a deliverable without an entry, runs stopped at their first failure.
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
#include "tests/suite/report/made_runs.hpp"

namespace {

using namespace suite;
using namespace support;
using namespace report_testing;

// Each row gives one solution a verdict on test a and one on test b, then compares the outcome
// with the expected flag and the exact problem text. With `{AC, WA}` permitted and WA required, AC
// on both tests fails for want of a WA, while AC and then WA passes.
TEST(SuiteExpectations, EachSetCatchesItsFault) {
    using V = verdict;
    // Two rows are easy to misread. With RTE and MLE both required, a single MLE is enough, so
    // `required` asks for one of its verdicts and not for all. JE fails even though five other
    // verdicts are permitted.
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
        // Replacing the whole list leaves `s` as the only solution with an expectation. The WA of
        // `other` in the next line must therefore neither add an outcome nor spoil the one for
        // `s`.
        p.solutions = {{"s", r.e}};
        const auto out = check_expectations(p, {run("s", "a", r.on_a), run("s", "b", r.on_b), run("other", "a", V::WA)}, {});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].met, r.met) << r.problem;
        if (!r.met) {
            // Exactly one problem is expected, so a fault must not be reported a second time in
            // other words.
            ASSERT_EQ(out[0].problems.size(), 1u);
            EXPECT_EQ(out[0].problems[0], r.problem);
        }
    }
}

// The expectation as the matrix and the report print it, after the role when there is one.
TEST(SuiteExpectations, TextNamesTheRoleAndTheSets) {
    using V = verdict;
    // The expectation is taken by value, so the role is set on a copy.
    auto with_role = [](expectation e, const char* role) {
        e.role = role;
        return e;
    };
    // Five verdicts are permitted here, yet the expected text names only the final verdict: once
    // set, it replaces the listing of the sets.
    auto final_wa = expect_sets({V::AC, V::WA, V::TLE, V::RTE, V::MLE});
    final_wa.final_verdict = V::WA;
    // When something is required, AC goes unmentioned and only the other permitted verdicts
    // follow, as in `WA required, TLE permitted`. When nothing is required, the whole permitted
    // set is listed after `any of`. An empty role leaves out the arrow too.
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

// The third argument holds the names of the built deliverables. t_forgotten is among them but has
// no entry in the package, so it must yield an unmet outcome of its own, placed ahead of the one
// for t_main.
TEST(SuiteExpectations, BuiltDeliverableWithoutEntry) {
    package p = two_solutions();
    p.solutions = {{"t_main", expect_sets({verdict::AC})}};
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
        // A third test gives a run stopped at b something left undone; without it, two verdicts
        // would cover the whole package.
        p.tests.push_back({"c", {}, "", {}, {}, {}, 0, {}});
        p.solutions = {{"s", r.e}};
        std::vector<run_record> runs;
        for (std::size_t i = 0; i < r.ran.size(); ++i) runs.push_back(run("s", p.tests[i].name, r.ran[i]));
        std::map<std::string, std::string> stopped;
        // The map leads from the solution to the test it stopped at, which is the last one it ran:
        // with two verdicts that is index 1, test b.
        if (r.stopped) stopped["s"] = p.tests[r.ran.size() - 1].name;
        const auto out = check_expectations(p, runs, {}, stopped);
        ASSERT_EQ(out.size(), 1u);
        // An outcome that is neither met nor failed is undecided, so the order of these checks
        // turns two flags into three states.
        const std::string state = out[0].met ? "met" : out[0].failed() ? "failed" : "undecided";
        EXPECT_EQ(state, r.state) << r.said;
        // An undecided outcome explains itself in its own field, a failed one in its problems, and
        // a met one says nothing.
        const std::string said = !out[0].undecided.empty() ? out[0].undecided : out[0].problems.empty() ? "" : out[0].problems[0];
        EXPECT_EQ(said, r.said);
        // In the third row WA is not permitted and the required TLE is missing as well; only the
        // first may be reported, since the stopped run leaves the second open.
        EXPECT_LE(out[0].problems.size(), 1u) << said;
    }
}

// Legacy folders: the first failure is the final verdict, which a stopped run has seen.
TEST(SuiteExpectations, StoppedRunChecksTheFinalVerdict) {
    package p = two_solutions();
    // WA is in the permitted set and TLE was not reached, so the sets alone would leave this run
    // undecided. The final verdict is what makes it a failure, and the only problem reported.
    expectation e = expect_sets({verdict::AC, verdict::WA, verdict::TLE}, {verdict::TLE});
    e.final_verdict = verdict::TLE;
    p.solutions = {{"s", e}};
    const auto out = check_expectations(p, {run("s", "a", verdict::WA)}, {}, {{"s", "a"}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].failed());
    ASSERT_EQ(out[0].problems.size(), 1u);
    EXPECT_EQ(out[0].problems[0], "a: WA is the final verdict, expected TLE");
}

}  // namespace
