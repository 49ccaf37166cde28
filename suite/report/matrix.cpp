// The terminal matrix: a header of test numbers (tens digit over units digit), then one row per
// solution. O(solutions x tests).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/report/expect.hpp"
#include "suite/report/report.hpp"
#include "suite/running/judging.hpp"
#include "support/format.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::colour;
using support::letter;
using support::number_text;
using support::seconds_text;

namespace {

// A scoring problem's points: a row per solution, a column per group, the total last; then
// each row's first failing case of every group short of its maximum.
void print_points(std::ostream& out, const task_report& t, const std::vector<std::string>& rows, std::size_t width) {
    if (t.scores.empty()) return;
    // Columns are the union of the groups of all solutions, in the order first met, since one
    // solution's scores may lack a group that another has.
    std::vector<std::string> groups;
    for (const auto& [solution, s] : t.scores)
        for (const auto& g : s.groups)
            if (std::find(groups.begin(), groups.end(), g.name) == groups.end()) groups.push_back(g.name);
    // The first group is dropped only when others remain; a problem with a single group keeps its
    // column.
    if (!t.p->scoring.legacy && groups.size() > 1) groups.erase(groups.begin());  // secret is the total
    auto cell = [](double score, std::optional<double> most) {
        return number_text(score) + (most ? "/" + number_text(*most) : "");
    };
    std::vector<std::size_t> widths;
    // Lines the header up with the rows: eight characters plus width - 4 blanks make width + 4,
    // the same as a row's indent of 2 and its name field of width + 2. The caller passes a width
    // of at least 8, which keeps the unsigned subtraction from wrapping.
    out << "  points" << std::string(width + 2 - 6, ' ');
    for (const auto& g : groups) {
        // Each column is at least 11 wide: 9 for short names plus 2 of spacing.
        widths.push_back(std::max<std::size_t>(g.size(), 9) + 2);
        out << g << std::string(widths.back() - g.size(), ' ');
    }
    out << "total\n";
    for (const auto& solution : rows) {
        const auto it = t.scores.find(solution);
        if (it == t.scores.end()) continue;
        const submission_score& s = it->second;
        out << "  " << solution << std::string(width + 2 - solution.size(), ' ');
        std::string failing;
        // With its column removed above, a skipped top group would not show why it was skipped, so
        // its failing case starts the list.
        if (const group_score* top = s.find("secret"); top && top->skipped && !t.p->scoring.legacy) failing = top->failing;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const group_score* g = s.find(groups[i]);
            // A dash means this solution has no score for the group, unlike a group that was
            // skipped and counts as 0.
            const std::string text = !g ? "-" : g->skipped ? "0 (not run)" : cell(g->score, g->max_score);
            // Text as wide as its column or wider still gets one blank: "0 (not run)" has 11
            // characters and fills the narrowest column.
            out << text << std::string(widths[i] > text.size() ? widths[i] - text.size() : 1, ' ');
            // A group at its maximum is left out even if it names a failing case; without a known
            // maximum the case is listed.
            if (g && !g->failing.empty() && (!g->max_score || g->score < *g->max_score))
                failing += (failing.empty() ? "" : ", ") + g->failing;
        }
        out << cell(s.score, s.max_score);
        if (t.p->scoring.legacy) out << ' ' << name(s.v);
        // A judge error takes the place of the failing cases on the line, and only the first is
        // shown.
        if (!s.errors.empty()) out << "  judge error: " << s.errors.front();
        else if (!failing.empty()) out << "  failing: " << failing;
        out << '\n';
    }
}

}  // namespace

// Indexes the runs by solution and test, then prints one row for each solution in the order the
// runs first mention it. The report's package pointer must not be null.
void print_matrix(std::ostream& out, const task_report& t, bool ansi) {
    const package& p = *t.p;
    std::vector<std::string> tests;
    for (const auto& tc : p.tests) tests.push_back(tc.name);
    std::map<std::pair<std::string, std::string>, const run_record*> cell;
    std::vector<std::string> rows;
    for (const auto& r : t.runs) {
        // Stores pointers into the report's runs, so these must not change while printing. If a
        // solution has two runs on one test, the later one is shown.
        cell[{r.solution, r.test}] = &r;
        if (std::find(rows.begin(), rows.end(), r.solution) == rows.end()) rows.push_back(r.solution);
    }
    std::size_t width = 8;
    // Measured on the printable form because that is what the rows print; the padding below
    // subtracts its size from this width.
    for (const auto& s : rows) width = std::max(width, support::printable(s).size());
    const char* bold = ansi ? "\033[1m" : "";
    const char* reset = ansi ? "\033[0m" : "";
    out << bold << support::printable(p.task) << reset << ": " << rows.size() << " solutions x " << tests.size() << " tests, time limit "
        << seconds_text(t.settings.time_limit_s, 2)
        << (p.multi_pass ? " a pass, at most " + std::to_string(p.lim.validation_passes) + " passes" : "") << "\n";
    // Two header lines: the test's number in the manifest, tens then units.
    for (int digit : {10, 1}) {
        out << std::string(width + 2, ' ');
        for (std::size_t i = 0; i < tests.size(); ++i) {
            const std::size_t n = i + 1;
            // Test 7 shows a blank over 7, test 23 shows 2 over 3, and test 103 shows 0 over 3,
            // since hundreds are not printed.
            out << (digit == 10 ? (n >= 10 ? char('0' + (n / 10) % 10) : ' ') : char('0' + n % 10));
        }
        out << (digit == 10 ? "  slowest\n" : "\n");
    }
    for (const auto& s : rows) {
        const std::string name = support::printable(s);  // a package's name cannot forge a line
        out << name << std::string(width + 2 - name.size(), ' ');
        double slowest = 0;
        bool capped = false, stalled = false, past_stop = false;
        std::size_t reused = 0;
        const auto stop = t.stopped.find(s);
        for (const auto& name : tests) {
            auto it = cell.find({s, name});
            if (it == cell.end()) {
                // A missing cell is a dash only after the test where the solution stopped; before
                // it, or without a stop, it is a dot.
                out << (past_stop ? '-' : '.');
                continue;
            }
            // Updated after the missing-cell check, so the stopping test itself still prints its
            // verdict letter.
            past_stop = past_stop || (stop != t.stopped.end() && stop->second == name);
            const run_record& r = *it->second;
            // On equal times the later run decides whether the slowest time is marked as capped.
            if (r.cpu >= slowest) slowest = r.cpu, capped = r.capped;
            stalled = stalled || r.wall_capped;
            reused += r.reused;
            if (ansi) out << colour(r.v) << (r.near_limit ? "\033[4m" : "") << (r.reused ? "\033[2m" : "") << letter(r.v) << reset;
            else out << (r.near_limit ? static_cast<char>(std::tolower(letter(r.v))) : letter(r.v));
        }
        // A run stopped idle at the wall-clock cap never finishes: no time says more than that.
        if (stalled) out << "  stalled";
        else out << "  " << (capped ? ">" : " ") << seconds_text(slowest, 2);
        for (const auto& e : t.expectations)
            if (e.solution == s) {
                const std::string word = e.met ? "ok" : e.failed() ? "FAILED" : "undecided";
                const char* hue = e.met ? "\033[32m" : e.failed() ? "\033[1;31m" : "\033[33m";
                // Pads to the nine letters of "undecided", the longest word here. A longer word
                // would make the unsigned subtraction wrap round.
                out << "  " << (ansi ? hue : "") << word << reset << std::string(9 - word.size(), ' ');
            }
        if (const expectation* e = p.find_solution(s)) out << "  " << expectation_text(*e);
        if (reused && !ansi) out << "  (" << reused << " reused)";
        out << '\n';
    }
    // Gets the same rows and name width, so the points table keeps the matrix's order and
    // alignment.
    print_points(out, t, rows, width);
    out << "  A accepted  W wrong answer  T time limit  M memory limit  R run-time error  J judge error"
        << (ansi ? "  underlined: near the limit, rerun alone  dim: reused from an earlier run\n"
                 : "  lower case: near the limit, rerun alone  (N reused): taken from an earlier run\n");
    // Explains the dashes only when the run used first-failure mode. Scoring problems that are not
    // legacy stop by group rather than by solution, hence the two wordings.
    if (t.first_failure)
        out << (t.p->scoring.on && !t.p->scoring.legacy
                    ? "  - not run: each pass-fail or min group stopped at its first case that is not AC\n"
                    : "  - not run: each solution stopped at its first test that is not AC\n");
}

}  // namespace suite
