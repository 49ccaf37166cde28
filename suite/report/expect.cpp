// Permitted: every run's verdict is in the set. Required: at least one run's verdict is in it.
// Rules on some tests judge the same on the runs of their tests. Linear in runs x rule tests.
#include "suite/report/expect.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "support/format.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::number_text;
using support::verdict;

// A rule with equal ends reads as one number: 30 and 30 give "30", while 20 and 40 give "20 to
// 40". The comparison is exact, so ends that differ by a rounding error are both printed.
std::string score_range_text(double lo, double hi) {
    return lo == hi ? number_text(lo) : number_text(lo) + " to " + number_text(hi);
}

// Verdicts come out in the set's own order, not the order a package wrote them in, so equal sets
// read alike. An empty set gives empty text.
std::string verdict_list(const std::set<verdict>& s) {
    std::string out;
    for (verdict v : s) out += (out.empty() ? "" : " ") + std::string(name(v));
    return out;
}

// The head of the text comes from the first of these that applies: the final verdict, the required
// set, the permitted set. Test rules, score rules and the partial mark are then appended, and the
// role goes in front. With WA required and AC, WA, TLE permitted, the extra set is TLE alone,
// giving "WA required, TLE permitted".
std::string expectation_text(const expectation& e) {
    std::set<verdict> extra;  // permitted failures beyond the required ones
    for (verdict v : e.permitted)
        if (v != verdict::AC && !e.required.count(v)) extra.insert(v);
    std::string text;
    // A final verdict hides the permitted and required sets in this text, although
    // check_expectations still checks the runs against both.
    if (e.final_verdict) text = std::string("final verdict ") + name(*e.final_verdict);
    else if (!e.required.empty())
        text = verdict_list(e.required) + " required" + (extra.empty() ? "" : ", " + verdict_list(extra) + " permitted");
    else if (extra.empty()) text = "AC";  // permitted is never empty
    else text = "any of " + verdict_list(e.permitted);
    for (const auto& rule : e.test_rules) {
        // The parts of a rule are optional, so each later part writes its comma only when a part
        // before it was written.
        text += "; " + (rule.pattern.empty() ? std::string("every test") : rule.pattern) + ":";
        if (rule.permitted) text += " " + verdict_list(*rule.permitted) + " permitted";
        if (rule.required) text += std::string(rule.permitted ? "," : "") + " " + verdict_list(*rule.required) + " required";
        if (rule.message) text += std::string(rule.permitted || rule.required ? "," : "") + " a message with `" + *rule.message + "`";
    }
    for (const auto& rule : e.score_rules)
        text += "; " + (rule.pattern.empty() ? std::string("score ") : rule.pattern + ": score ") + score_range_text(rule.lo, rule.hi);
    if (e.partial) text += ", short of the best score";
    return e.role.empty() ? text : e.role + " → " + text;
}

namespace {

// The first test in run order that is not AC decides; the format has no MLE, only RTE.
void check_final(const package& p, const std::string& solution, verdict expected, const std::vector<run_record>& runs,
                 expectation_result& r) {
    // Tests are the outer loop, so the package's test order picks the deciding failure, whatever
    // order the runs are stored in. Say 01 is AC, 02 is MLE and 03 is WA, with RTE expected: 01 is
    // skipped, 02 reads as RTE and matches, and 03 is not looked at.
    for (const auto& t : p.tests)
        for (const auto& run : runs) {
            if (run.task != p.task || run.solution != solution || run.test != t.name || run.v == verdict::AC) continue;
            const verdict got = run.v == verdict::MLE ? verdict::RTE : run.v;
            if (got != expected)
                r.problems.push_back(t.name + ": " + name(got) + " is the final verdict, expected " + name(expected));
            // The first failure ends the check whether or not it matched; going on would let a
            // later test override it.
            return;
        }
    // Reached only when no run of this solution on the package's tests failed, which is right just
    // for an expected AC.
    if (expected != verdict::AC) r.problems.push_back(std::string("every test passed, expected ") + name(expected));
}

// A rule on some tests: each of their runs within its permitted set, one of them in its
// required set. A required verdict not seen is undecided when the row stopped early.
void check_rule(const test_rule& rule, const std::vector<const run_record*>& runs, bool stopped,
                expectation_result& r) {
    const std::string label = rule.pattern.empty() ? "every test" : "rule `" + rule.pattern + "`";
    // A demand the rule does not make counts as met from the start, so the single pass below only
    // has to turn the flags on.
    bool reached = !rule.required, said = !rule.message;
    for (const run_record* run : runs) {
        // Membership goes by the rule's list of test names; the pattern itself serves only for
        // messages.
        if (std::find(rule.tests.begin(), rule.tests.end(), run->test) == rule.tests.end()) continue;
        if (rule.required && rule.required->count(run->v)) reached = true;
        if (rule.message && run->message.find(*rule.message) != std::string::npos) said = true;
        // Judge errors are left out because check_expectations has already recorded each one as a
        // problem; testing them here would report the same run twice.
        if (rule.permitted && run->v != verdict::JE && !rule.permitted->count(run->v))
            r.problems.push_back(run->test + ": " + name(run->v) + " not permitted by " + label +
                                 " (permitted: " + verdict_list(*rule.permitted) + ")");
    }
    // The flag can be false only when the rule has a message, so the dereference below has a
    // value. After an early stop a later test might still have produced the message, hence
    // undecided instead of a problem.
    if (!said) {
        const std::string why = label + ": no judge message contains `" + *rule.message + "`";
        if (!stopped) r.problems.push_back(why);
        else if (r.undecided.empty()) r.undecided = why + "; stopped early, later tests not run";
    }
    // The required set is dereferenced below this return, which is taken whenever the rule has
    // none. The first undecided reason is kept, so a missing message noted above is not
    // overwritten.
    if (reached) return;
    const std::string why = label + ": no test gave " + verdict_list(*rule.required) + " (required)";
    if (!stopped) r.problems.push_back(why);
    else if (r.undecided.empty()) r.undecided = why + "; stopped early, later tests not run";
}

// A scoring problem's checks: judge errors of the scoring, the score rules, and a legacy
// expectation's final verdict by the grader (and a partial one's score short of the best).
void check_scores(const package& p, const expectation& e, const submission_score& s, bool stopped,
                  expectation_result& r) {
    for (const auto& why : s.errors) r.problems.push_back("judge error: " + why);
    // While cases are missing the score may still change, so a mismatch below counts as a problem
    // only when this is true.
    const bool complete = s.missing.empty();
    // Call this only when the scoring is incomplete: it reads the first missing case, which does
    // not exist otherwise. An earlier reason stays.
    auto undecided = [&](const std::string& why) {
        if (r.undecided.empty()) r.undecided = why + "; " + (stopped ? "stopped early, " : "") + "cases not run: " + s.missing.front();
    };
    for (const auto& rule : e.score_rules)
        for (const auto& g : rule.groups) {
            // An empty group name means the whole submission's score. A named group that the
            // scoring does not hold counts as score 0, so it fails a rule whose low end is clearly
            // above zero.
            const group_score* got = g.empty() ? nullptr : s.find(g);
            const double score = g.empty() ? s.score : got ? got->score : 0;
            // The tolerance absorbs rounding in summed scores and grows with the upper end: a high
            // end of 100 allows 0.0001 either way, and a high end of 0.5 allows 0.000001.
            const double slack = 1e-6 * std::max(1.0, std::fabs(rule.hi));
            if (score >= rule.lo - slack && score <= rule.hi + slack) continue;
            const std::string why = (g.empty() ? std::string("the submission") : g) + ": score " + number_text(score) + ", expected " + score_range_text(rule.lo, rule.hi) +
                                    (got && !got->failing.empty() ? " (" + got->failing + ")" : "");
            if (complete) r.problems.push_back(why);
            else undecided(why);
        }
    // Everything after this line is for a legacy problem with an expected final verdict; other
    // scoring problems are judged by their score rules alone.
    if (!e.final_verdict || !p.scoring.legacy) return;
    if (s.v != *e.final_verdict) {
        const std::string why = std::string("the grader's verdict is ") + name(s.v) + ", expected " + name(*e.final_verdict);
        if (complete) r.problems.push_back(why);
        else undecided(why);
    }
    // Needs at least one scoring folder, whose grading range gives the best score: the low end
    // when minimising, the high end otherwise.
    const auto& range = p.scoring.folders.front().grading;
    const double best = p.scoring.minimise ? range.range_lo : range.range_hi;
    if (e.partial && s.score == best) r.problems.push_back("score " + number_text(s.score) + " is the best the range allows, expected less");
}

}  // namespace

// Deliverables without an entry are reported first. Each solution that has runs then gets one
// result, built up by the checks in a fixed order: problems gather, while the undecided text keeps
// one reason.
std::vector<expectation_result> check_expectations(const package& p, const std::vector<run_record>& runs,
                                                   const std::vector<std::string>& deliverables,
                                                   const std::map<std::string, std::string>& stopped,
                                                   const std::map<std::string, submission_score>* scores) {
    std::vector<expectation_result> out;
    for (const auto& d : deliverables)
        if (!p.find_solution(d)) out.push_back({d, false, {"no entry in submissions.yaml"}, {}});
    for (const auto& [solution, e] : p.solutions) {
        expectation_result r{solution, true, {}, {}};
        // With nothing required, the requirement counts as reached before any run is seen.
        bool ran = false, reached = e.required.empty();
        std::vector<const run_record*> own;
        for (const auto& run : runs) {
            if (run.task != p.task || run.solution != solution) continue;
            ran = true;
            own.push_back(&run);
            if (e.required.count(run.v)) reached = true;
            if (run.v == verdict::JE) {
                r.problems.push_back(run.test + ": judge error: " + run.message);
            } else if (!e.permitted.count(run.v)) {
                std::string why = run.test + ": " + name(run.v) + " not permitted (permitted: " + verdict_list(e.permitted) + ")";
                if (!run.message.empty()) why += ": " + run.message;
                r.problems.push_back(why);
            }
        }
        if (!ran) continue;  // not selected in this run
        const auto stop = stopped.find(solution);
        // A missing required verdict is final only when the solution was not stopped; the stopped
        // case is handled after the final verdict check.
        if (!reached && stop == stopped.end()) r.problems.push_back("no test gave " + verdict_list(e.required) + " (required)");
        // The final verdict is the first failure, which a stopped run has seen.
        const auto score = scores ? scores->find(solution) : std::map<std::string, submission_score>::const_iterator{};
        // The null test comes first because the iterator refers to no map when there are no scores
        // and must not be compared then.
        const bool scored = scores && score != scores->end();
        // For a scored legacy problem check_scores compares the grader's verdict instead, so
        // checking the first failure as well would judge the same expectation twice.
        if (e.final_verdict && !(scored && p.scoring.legacy)) check_final(p, solution, *e.final_verdict, runs, r);
        // Set before the rules run, since check_rule and check_scores fill this text only when it
        // is still empty.
        if (!reached && stop != stopped.end() && r.problems.empty())
            r.undecided = "no test run gave " + verdict_list(e.required) + " (required); stopped at " + stop->second +
                          ", later tests not run";
        for (const auto& rule : e.test_rules) check_rule(rule, own, stop != stopped.end(), r);
        if (scored) check_scores(p, e, score->second, stop != stopped.end(), r);
        // A definite problem outweighs an undecided check. Without the clearing, failed() would
        // return false for a row that has problems, because it requires this text to be empty.
        if (!r.problems.empty()) r.undecided.clear();
        r.met = r.problems.empty() && r.undecided.empty();
        out.push_back(std::move(r));
    }
    return out;
}

// Yields one line for each accepting run of a listed target, in test order and then target order;
// rejected or unrun targets add nothing.
std::vector<std::string> missed_targets(const package& p, const std::vector<run_record>& runs) {
    std::vector<std::string> out;
    for (const auto& t : p.tests)
        for (const auto& target : t.targets)
            for (const auto& run : runs)
                if (run.task == p.task && run.test == t.name && run.solution == target && run.v == verdict::AC)
                    out.push_back(t.name + " targets " + target + ", which it accepts");
    return out;
}

}  // namespace suite
