// Scores by the format's rules. 2025-09: a case in a sum group is worth max/N, in a min group
// max; a validator's score.txt or score_multiplier.txt sets it, within that bound; a group whose
// required groups did not all pass is not run. Legacy: each folder's items in name order, cut at
// the first rejection unless on_reject is continue, graded by the folder's grader.
#include "suite/report/score.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "support/format.hpp"

namespace suite {

using support::number_text;
using support::verdict;

// The pointer leads into `groups`, so it holds only while this object lives and that vector is
// unchanged. An unknown name gives nullptr.
const group_score* submission_score::find(const std::string& group) const {
    for (const auto& g : groups)
        if (g.name == group) return &g;
    return nullptr;
}

namespace {

// A prefix test. The added slash keeps secret/ab/1 out of secret/a, while deeper cases such as
// secret/a/b/1 still belong to it.
bool within(const std::string& test, const std::string& group) { return test.rfind(group + "/", 0) == 0; }

// Scores compare with a little slack: a validator's decimal text of max/N may round up.
bool above(double score, double most) { return score > most + 1e-9 * std::max(1.0, std::fabs(most)); }

// The working state for grading one submission. cases_group and all_accepted both fill `passed`,
// and errors and missing cases gather in `out`; the package and the runs are only referenced, so
// they must outlive it.
struct scorer {
    const package& p;
    const case_runs& runs;
    submission_score out;
    std::map<std::string, bool> passed;  // group -> every case accepted (false when not run)

    const run_record* run(const std::string& test) const {
        const auto it = runs.find(test);
        return it != runs.end() ? it->second : nullptr;
    }

    // Cases of `group` without a run, unless a failed one already settles it (a first-failure
    // stop leaves the rest of a pass-fail or min group unrun): then its score stands.
    void note_missing(const std::string& group, bool settled) {
        if (settled) return;
        for (const auto& t : p.tests)
            if (within(t.name, group) && !run(t.name)) out.missing.push_back(t.name);
    }

    // Every case under `group` accepted.
    bool all_accepted(const std::string& group) {
        // A group that cases_group has already graded answers from here, so one that was skipped
        // counts as not passed for the groups graded after it.
        if (const auto it = passed.find(group); it != passed.end()) return it->second;
        // A group without cases counts as passed. A missing run clears `all` but leaves `failed`
        // alone, so note_missing can still report it.
        bool all = true, failed = false;
        for (const auto& t : p.tests)
            if (within(t.name, group)) {
                const run_record* r = run(t.name);
                all &= r && r->v == verdict::AC;
                failed |= r && r->v != verdict::AC;
            }
        note_missing(group, failed);
        return passed[group] = all;
    }

    // The case's score in a group aggregated by `how`, each case at most `most` (unset: unbounded).
    double case_score(const run_record* r, const std::string& test, aggregation how, std::optional<double> most) {
        if (!r || r->v != verdict::AC) return 0;
        if (how == aggregation::pass_fail) {
            // The 0 does not reach the result: cases_group scores a pass-fail group from whether
            // all its cases passed.
            if (r->score) out.errors.push_back(test + ": a score file in a pass-fail group");
            return 0;
        }
        // With a multiplier the score field is a factor: 0.5 in a case worth 20 gives 10. Without
        // a maximum there is nothing to multiply, so the case gets an error and 0.
        if (r->score && r->multiplier) {
            if (!most) out.errors.push_back(test + ": score_multiplier.txt in a group of unbounded score");
            return most ? *r->score * *most : 0;
        }
        // A score above the maximum is recorded as an error but returned as it is, not cut down.
        if (r->score) {
            if (most && above(*r->score, *most))
                out.errors.push_back(test + ": score " + number_text(*r->score) + " above the case's maximum " + number_text(*most));
            return *r->score;
        }
        // An accepted case without a score file earns its full maximum.
        if (!most) out.errors.push_back(test + ": accepted without a score.txt in a group of unbounded score");
        return most.value_or(0);
    }

    // A group over its own cases (secret with no groups is one too).
    group_score cases_group(const score_group& g) {
        group_score s{g.name, 0, g.max_score, verdict::AC, "", false};
        // Cases are counted from the package, not from the runs, so a missing run does not raise
        // the share of the others.
        std::vector<const test_case*> cases;
        for (const auto& t : p.tests)
            if (within(t.name, g.name)) cases.push_back(&t);
        // The first required group that did not pass ends the grading here, with score 0 and
        // before this group's own cases are noted as missing. Storing false in `passed` carries
        // the skip on to later groups that require this one.
        for (const auto& r : g.require_pass)
            if (!all_accepted(r)) {
                s.skipped = true;
                s.failing = "requires " + r;
                s.v = verdict::WA;  // a verdict that is not accepted: the group did not run
                passed[g.name] = false;
                return s;
            }
        // With a maximum of 100 and four cases, a sum group gives each case 25, while a min group
        // gives each 100. An empty group is caught first, which avoids dividing by zero.
        const std::optional<double> most =
            !g.max_score || cases.empty() ? g.max_score
            : g.how == aggregation::sum ? std::optional<double>(*g.max_score / static_cast<double>(cases.size()))
                                        : g.max_score;
        bool all = true;
        double sum = 0, least = std::numeric_limits<double>::infinity();
        for (const test_case* t : cases) {
            const run_record* r = run(t->name);
            const bool ok = r && r->v == verdict::AC;
            // The first failed case in package order sets the verdict and the text; later ones do
            // not replace it. A missing run is not a failure here.
            if (r && !ok && s.failing.empty()) s.v = r->v, s.failing = t->name + " " + name(s.v);
            all &= ok;
            const double c = case_score(r, t->name, g.how, most);
            sum += c;
            least = std::min(least, c);
        }
        passed[g.name] = all;
        if (!all && s.failing.empty()) s.v = verdict::JE;  // only runs missing: not accepted, not failed
        // In a sum group every case adds to the score, so its missing runs matter even after a
        // failure. In the other kinds one failure fixes the result.
        note_missing(g.name, !s.failing.empty() && g.how != aggregation::sum);
        // With no cases, `all` is still true, so a pass-fail group gets its maximum, and a min
        // group gets 0 instead of the infinity that `least` started from.
        s.score = g.how == aggregation::pass_fail ? (all ? g.max_score.value_or(0) : 0)
                  : g.how == aggregation::sum     ? sum
                                                  : (cases.empty() ? 0 : least);
        return s;
    }

    // The slack in `above` grows with the maximum: for 100 it is 0.0000001, enough to absorb
    // rounding when many shares of max/N are added up.
    void check_max(const group_score& s) {
        if (s.max_score && above(s.score, *s.max_score))
            out.errors.push_back(s.name + ": score " + number_text(s.score) + " above its max_score " + number_text(*s.max_score));
    }
};

}  // namespace

// The first group is secret, and the others, if there are any, are its parts. The result lists
// secret first and then the parts in package order; problems with scores are gathered as errors
// rather than thrown.
submission_score score_groups(const package& p, const case_runs& runs) {
    scorer sc{p, runs, {}, {}};
    const auto& groups = p.scoring.groups;
    if (groups.empty()) throw std::logic_error("score_groups: not a scoring package");
    // The overall verdict is that of the first rejected run among all the package's tests,
    // whatever group it is in. Missing runs do not change it.
    for (const auto& t : p.tests) {
        const run_record* r = sc.run(t.name);
        if (r && r->v != verdict::AC && sc.out.v == verdict::AC) sc.out.v = r->v;
    }
    const score_group& secret = groups.front();
    group_score top{"secret", 0, secret.max_score, verdict::AC, "", false};
    if (groups.size() == 1) {
        top = sc.cases_group(secret);
    } else {
        std::vector<group_score> parts;
        for (std::size_t i = 1; i < groups.size(); ++i) {
            parts.push_back(sc.cases_group(groups[i]));
            sc.check_max(parts.back());
        }
        bool required = true;
        // The &= does not short-circuit, so every required group is examined and its missing runs
        // are noted even after one has failed.
        for (const auto& r : secret.require_pass) required &= sc.all_accepted(r);
        bool all = true;
        double sum = 0, least = std::numeric_limits<double>::infinity();
        for (const auto& g : parts) {
            all &= g.v == verdict::AC && !g.skipped;
            // A part with only missing runs has an empty `failing`, so a later part that really
            // failed still replaces its verdict. A skipped part passes on its "requires" text.
            if (!(g.v == verdict::AC && !g.skipped) && top.failing.empty()) top.failing = g.failing, top.v = g.v;
            sum += g.score;
            least = std::min(least, g.score);
        }
        top.score = !required                              ? 0
                    : secret.how == aggregation::pass_fail ? (all ? secret.max_score.value_or(0) : 0)
                    : secret.how == aggregation::sum       ? sum
                                                           : least;
        // This comes after the loop because an unmet requirement overrides the verdict and text
        // taken from the parts.
        if (!required) top.skipped = true, top.failing = "requires sample", top.v = verdict::WA;
        sc.out.groups.push_back(top);
        for (auto& g : parts) sc.out.groups.push_back(std::move(g));
    }
    if (groups.size() == 1) sc.out.groups.push_back(top);
    sc.check_max(top);
    sc.out.score = top.score;
    sc.out.max_score = secret.max_score;
    // A case can be noted twice, by all_accepted for a required group and by cases_group for the
    // same one. std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(sc.out.missing.begin(), sc.out.missing.end());
    sc.out.missing.erase(std::unique(sc.out.missing.begin(), sc.out.missing.end()), sc.out.missing.end());
    // A member of a local is not moved from automatically on return, so without std::move it would
    // be copied.
    return std::move(sc.out);
}

// Verdict and score are worked out separately, so a rejected result still carries a score. Without
// flags it is the worst error and the sum; of two flags of the same kind the later one wins, and
// an unknown flag is ignored.
graded default_grader(const std::vector<graded>& items, const std::vector<std::string>& flags) {
    enum class mode { worst, first, always } vm = mode::worst;
    enum class score_mode { sum, avg, min, max } sm = score_mode::sum;
    bool ignore_sample = false, any = false;
    for (const auto& f : flags) {
        if (f == "worst_error") vm = mode::worst;
        else if (f == "first_error") vm = mode::first;
        else if (f == "always_accept") vm = mode::always;
        else if (f == "sum") sm = score_mode::sum;
        else if (f == "avg") sm = score_mode::avg;
        else if (f == "min") sm = score_mode::min;
        else if (f == "max") sm = score_mode::max;
        else if (f == "ignore_sample") ignore_sample = true;
        else if (f == "accept_if_any_accepted") any = true;
    }
    // Returns the second item, or the only one, untouched, so the other flags have no effect. It
    // goes by position, which relies on the sample item coming first.
    if (ignore_sample && !items.empty()) return items.size() > 1 ? items[1] : items[0];
    graded out{verdict::AC, 0};
    bool some_accepted = false;
    for (const auto& [v, s] : items) some_accepted |= v == verdict::AC;
    for (const auto& [v, s] : items)
        if (v != verdict::AC && vm == mode::first) {
            out.first = v;
            break;
        }
    // The list runs from the worst down, so items with WA and TLE give TLE whatever their order.
    if (vm == mode::worst)
        for (verdict w : {verdict::JE, verdict::RTE, verdict::MLE, verdict::TLE, verdict::WA})
            if (std::any_of(items.begin(), items.end(), [&](const graded& g) { return g.first == w; })) {
                out.first = w;
                break;
            }
    // This must follow both searches, since it overrides the error they found. It leaves the score
    // alone.
    if (vm == mode::always || (any && some_accepted)) out.first = verdict::AC;
    if (!items.empty()) {
        // Scores of 10, 20 and 30 give 60 as sum, 20 as avg, 10 as min and 30 as max. Without
        // items the score stays 0 and the verdict accepted.
        double sum = 0, lo = items[0].second, hi = items[0].second;
        for (const auto& [v, s] : items) sum += s, lo = std::min(lo, s), hi = std::max(hi, s);
        out.second = sm == score_mode::sum ? sum
                     : sm == score_mode::avg ? sum / static_cast<double>(items.size())
                     : sm == score_mode::min ? lo
                                             : hi;
    }
    return out;
}

namespace {

struct folder_scorer {
    const package& p;
    const case_runs& runs;
    const grader_fn& custom;
    submission_score out;

    // Grades a folder depth first: each subfolder is graded by a recursive call, and its verdict
    // and score become one item for the parent's grader. The recursion ends only if no folder
    // contains itself.
    graded grade(std::size_t index) {
        const legacy_folder& f = p.scoring.folders[index];
        std::vector<graded> items;
        std::string failing;
        for (const auto& item : f.items) {
            graded g;
            std::string name;
            // item.index points into p.tests for a test and into the folders otherwise.
            if (item.is_test) {
                name = p.tests[item.index].name;
                const auto it = runs.find(name);
                const run_record* r = it == runs.end() ? nullptr : it->second;
                if (!r) out.missing.push_back(name);
                // The grader knows no MLE: the format counts a memory overrun as a run-time error.
                const verdict v = !r ? verdict::JE : r->v == verdict::MLE ? verdict::RTE : r->v;
                // An accepted case takes its own score, or accept_score if it has none. A rejected
                // or missing one takes reject_score, even if the run carries a score.
                g = {v, v == verdict::AC ? (r->score ? *r->score : f.grading.accept_score) : f.grading.reject_score};
            } else {
                name = p.scoring.folders[item.index].name;
                g = grade(item.index);
            }
            items.push_back(g);
            if (g.first != verdict::AC && failing.empty() && item.is_test) failing = name + " " + support::name(g.first);
            // The rejected item is already in the list, so the grader sees it. Items after it are
            // not visited, and so are not reported as missing either. A missing run counts as JE
            // and cuts the folder too.
            if (g.first != verdict::AC && !f.grading.on_reject_continue) break;
        }
        // This result stands if the custom grader throws.
        graded result{verdict::JE, 0};
        if (f.grading.custom) {
            try {
                // An empty grader function throws here, so it ends in the same error list as a
                // grader that fails.
                result = custom ? custom(items, f.grading.flags) : throw std::runtime_error("no custom grader");
            } catch (const std::exception& e) {
                out.errors.push_back((f.name.empty() ? std::string("data") : f.name) + ": grader: " + e.what());
            }
        } else result = default_grader(items, f.grading.flags);
        // A rejected group keeps the grader's score: a judge shows none for it, but its parent
        // grades it, as the legacy verifier does.
        if (result.second < f.grading.range_lo || above(result.second, f.grading.range_hi))
            out.errors.push_back((f.name.empty() ? std::string("data") : f.name) + ": score " + number_text(result.second) +
                                 " outside its range");
        // The unnamed folder gets no group entry; its result reaches the caller only as the return
        // value.
        if (!f.name.empty()) {
            group_score s{f.name, result.second, std::nullopt, result.first, failing, false};
            // The verdict a legacy grader gave; its failing case is named even where it accepted.
            if (std::isfinite(f.grading.range_hi)) s.max_score = f.grading.range_hi;
            out.groups.push_back(s);
        }
        return result;
    }
};

}  // namespace

// Folder 0 is the root, and its grade becomes the submission's verdict and score. An infinite
// upper range leaves max_score unset.
submission_score score_folders(const package& p, const case_runs& runs, const grader_fn& custom) {
    if (p.scoring.folders.empty()) throw std::logic_error("score_folders: not a legacy scoring package");
    folder_scorer sc{p, runs, custom, {}};
    const graded root = sc.grade(0);
    sc.out.v = root.first;
    sc.out.score = root.second;
    if (std::isfinite(p.scoring.folders[0].grading.range_hi)) sc.out.max_score = p.scoring.folders[0].grading.range_hi;
    // grade adds a folder only after the folders inside it, so the list is put in name order here.
    std::sort(sc.out.groups.begin(), sc.out.groups.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return std::move(sc.out);
}

// The custom grader is used only for legacy packages.
submission_score score_submission(const package& p, const case_runs& runs, const grader_fn& custom) {
    return p.scoring.legacy ? score_folders(p, runs, custom) : score_groups(p, runs);
}

std::map<std::string, submission_score> score_solutions(const package& p, const std::vector<run_record>& runs,
                                                        const grader_fn& custom) {
    // The maps hold pointers into `runs`, which must stay unchanged while they are used. If a
    // solution has several runs of one test, the last in the list counts.
    std::map<std::string, case_runs> by_solution;
    for (const auto& r : runs)
        if (r.task == p.task) by_solution[r.solution][r.test] = &r;
    std::map<std::string, submission_score> out;
    if (!p.scoring.on) return out;
    for (const auto& [solution, cases] : by_solution) out.emplace(solution, score_submission(p, cases, custom));
    return out;
}

}  // namespace suite
