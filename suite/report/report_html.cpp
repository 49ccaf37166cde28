// The HTML report: per task the coloured matrix and an SVG plot of CPU time against test size,
// both axes logarithmic, one marker per run. O(runs x solutions) at worst.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/report/growth.hpp"
#include "suite/report/report.hpp"
#include "suite/running/host.hpp"
#include "suite/running/judging.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::bytes_text;
using support::fixed_text;
using support::html_colour;
using support::html_escape;
using support::letter;
using support::number_text;
using support::seconds_text;
using support::verdict;

namespace {

// Text of the report, names from the package among it: control characters and invalid UTF-8
// shown as the terminal shows them, then escaped for HTML.
std::string shown_html(const std::string& s) { return html_escape(support::printable(s)); }

}  // namespace

namespace {

// First indexes the runs by (solution, test), then walks rows by tests, so a pair without a run
// shows up as a failed lookup. The index points into t.runs, which must not change while the table
// is written.
void matrix_table(std::ostream& out, const task_report& t) {
    std::map<std::pair<std::string, std::string>, const run_record*> cell;
    std::vector<std::string> rows;
    for (const auto& r : t.runs) {
        // Should a pair occur twice, the later run is the one shown.
        cell[{r.solution, r.test}] = &r;
        // The linear search keeps the solutions in the order in which they first appear in the
        // runs, which a set would lose.
        if (std::find(rows.begin(), rows.end(), r.solution) == rows.end()) rows.push_back(r.solution);
    }
    out << "<table class=m><tr><th>solution</th>";
    for (std::size_t i = 0; i < t.p->tests.size(); ++i)
        out << "<th title=\"" << shown_html(t.p->tests[i].name + ": " + t.p->tests[i].purpose) << "\">" << i + 1 << "</th>";
    out << "<th>slowest</th><th>role and expectation</th><th>check</th></tr>\n";
    for (const auto& s : rows) {
        out << "<tr><td class=n>" << shown_html(s) << "</td>";
        double slowest = 0;
        // Tells the two kinds of empty cell apart. It turns true at the test where the solution
        // stopped, so with tests a, b, c, d and a stop at b, the missing c and d become "-", while
        // a missing a stays blank.
        bool past_stop = false;
        const auto stop = t.stopped.find(s);
        for (const auto& tc : t.p->tests) {
            auto it = cell.find({s, tc.name});
            if (it == cell.end()) {
                out << (past_stop ? "<td class=skip title=\"not run: stopped at the first failure\">-</td>" : "<td></td>");
                continue;
            }
            // Set after the lookup, so the stopping test itself is drawn as an ordinary cell with
            // its verdict.
            past_stop = past_stop || (stop != t.stopped.end() && stop->second == tc.name);
            const run_record& r = *it->second;
            slowest = std::max(slowest, r.cpu);
            // The near-limit class wins over the reused one, so a cell that is both is outlined
            // and not faded; its title still says "reused".
            out << "<td style=\"background:" << html_colour(r.v) << (r.v == verdict::JE ? ";color:#fff" : "") << "\""
                << (r.near_limit ? " class=near" : r.reused ? " class=reused" : "") << " title=\""
                << shown_html(tc.name + ": " + name(r.v) + ", " + seconds_text(r.cpu) + ", " +
                               bytes_text(static_cast<std::uint64_t>(r.memory_kib) * 1024) + (r.reused ? ", reused" : "") +
                               (r.host.node.empty() ? "" : ", on " + r.host.node) +
                               (r.score ? (r.multiplier ? ", score multiplier " : ", score ") + number_text(*r.score) : "") +
                               (r.message.empty() ? "" : ", " + r.message))
                << "\">" << letter(r.v) << "</td>";
        }
        out << "<td>" << seconds_text(slowest) << "</td>";
        const expectation* want = t.p->find_solution(s);
        out << "<td>" << (want ? shown_html(expectation_text(*want)) : std::string()) << "</td>";
        for (const auto& e : t.expectations)
            if (e.solution == s) {
                // Each string supplies the class name, the closing bracket of the tag and the
                // visible word in one piece. An expectation that is neither met nor failed is
                // shown as undecided.
                out << "<td class=" << (e.met ? "ok>met" : e.failed() ? "bad>FAILED" : "open>undecided");
                for (const auto& pr : e.problems) out << "<br>" << shown_html(pr);
                if (!e.undecided.empty()) out << "<br>" << shown_html(e.undecided);
                out << "</td>";
            }
        out << "</tr>\n";
    }
    out << "</table>\n";
}

// A scoring problem's points: submissions by groups, each cell the group's score of its maximum
// (green full, yellow part, red none, grey not run), the first failing case in its title.
void points_table(std::ostream& out, const task_report& t) {
    // Collects the union of the groups over all submissions, because one submission may lack a
    // group that another has. A column's maximum comes from the first submission in which the
    // group is found.
    std::vector<std::pair<std::string, std::optional<double>>> groups;
    for (const auto& [solution, s] : t.scores)
        for (const auto& g : s.groups)
            if (std::none_of(groups.begin(), groups.end(), [&](const auto& x) { return x.first == g.name; }))
                groups.emplace_back(g.name, g.max_score);
    // Relies on the group to be dropped coming first. The size test keeps a lone group, so the
    // table does not lose its only group column.
    if (!t.p->scoring.legacy && groups.size() > 1) groups.erase(groups.begin());  // secret: the total
    auto points = [](double v, std::optional<double> most) {
        return number_text(v) + (most ? " / " + number_text(*most) : "");
    };
    out << "<table class=m style=\"white-space:nowrap\"><tr><th>points</th>";
    for (const auto& [g, most] : groups) out << "<th>" << html_escape(g) << (most ? "<br>max " + number_text(*most) : "") << "</th>";
    out << "<th>total</th></tr>\n";
    // Rows follow the runs, so a solution that has scores but no run gets no row.
    std::vector<std::string> rows;  // the matrix's order
    for (const auto& r : t.runs)
        if (t.scores.count(r.solution) && std::find(rows.begin(), rows.end(), r.solution) == rows.end()) rows.push_back(r.solution);
    for (const auto& solution : rows) {
        const submission_score& s = t.scores.at(solution);
        out << "<tr><td class=n>" << html_escape(solution) << "</td>";
        for (const auto& [name_, most] : groups) {
            const group_score* g = s.find(name_);
            if (!g) {
                out << "<td></td>";
                continue;
            }
            // The tests go from special to general: a skipped group is grey whatever its score,
            // and a group without a maximum is white because full and partial cannot be told
            // apart. With a maximum of 30, a score of 30 is green, 12 yellow and 0 red.
            const char* hue = g->skipped ? "#ddd" : !g->max_score ? "#fff" : g->score >= *g->max_score ? "#9e9" : g->score > 0 ? "#fd8" : "#f99";
            out << "<td style=\"background:" << hue << "\" title=\"" << html_escape(g->failing.empty() ? name_ : name_ + ": " + g->failing)
                << "\">" << (g->skipped ? "not run" : number_text(g->score)) << "</td>";
        }
        // The title holds the first judge error, while the red JE in the cell shows that there is
        // at least one.
        out << "<td title=\"" << html_escape(s.errors.empty() ? "" : "judge error: " + s.errors.front()) << "\"><b>"
            << points(s.score, s.max_score) << "</b>" << (t.p->scoring.legacy ? std::string(" ") + name(s.v) : "")
            << (s.errors.empty() ? "" : " <b style=\"color:#b00\">JE</b>") << "</td></tr>\n";
    }
    out << "</table>\n";
}

// The plot's classes of solutions, one marker shape each, in legend order.
enum class plot_role { main, accepted, slow, wrong, crash, other };

// The switch has no default, so a compiler can warn when a new role is left out. The return after
// it is reached only by a value outside the enumeration.
const char* role_title(plot_role r) {
    switch (r) {
    case plot_role::main: return "main";
    case plot_role::accepted: return "accepted";
    case plot_role::slow: return "too slow";
    case plot_role::wrong: return "wrong";
    case plot_role::crash: return "run-time error";
    case plot_role::other: return "may fail";
    }
    return "";
}

// From the expected verdicts: what a solution is there to show.
plot_role role_of(const package& p, const std::string& solution) {
    // Checked before the expectations, so the main solution keeps its own shape whatever verdicts
    // it is expected to get.
    if (solution == p.main) return plot_role::main;
    const expectation* e = p.find_solution(solution);
    if (!e) return plot_role::other;
    // The permitted set must be exactly AC. A solution that may also get TLE, with nothing
    // required, falls through to `other`.
    if (e->permitted == std::set<verdict>{verdict::AC}) return plot_role::accepted;
    // The order decides when several verdicts are required: one that must show both TLE and WA
    // counts as too slow.
    if (e->required.count(verdict::TLE)) return plot_role::slow;
    if (e->required.count(verdict::WA)) return plot_role::wrong;
    if (e->required.count(verdict::RTE) || e->required.count(verdict::MLE)) return plot_role::crash;
    return plot_role::other;
}

// A categorical palette: neighbours in the legend differ; red is left to the limit lines.
const char* palette(std::size_t i) {
    // The index wraps round, so with ten colours the eleventh solution (index 10) takes the first
    // colour again. The marker shape and the legend's hover help to tell such a pair apart.
    static const char* c[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b",
                              "#e377c2", "#17becf", "#bcbd22", "#7f7f7f", "#393b79"};
    return c[i % (sizeof c / sizeof *c)];
}

// One marker: the role's shape at (x, y), filled, or hollow for a run killed at the cap (its time
// is a lower bound).
void marker(std::ostream& out, plot_role role, double x, double y, double r, const std::string& c, bool hollow) {
    const std::string paint = hollow ? "fill=none stroke=\"" + c + "\" stroke-width=1.5"
                                     : "fill=\"" + c + "\" fill-opacity=0.75 stroke=\"" + c + "\"";
    // Formats one point relative to the centre. SVG's y grows downwards, so a negative dy lies
    // above it.
    auto pt = [&](double dx, double dy) { return fixed_text(x + dx, 1) + "," + fixed_text(y + dy, 1) + " "; };
    switch (role) {
    case plot_role::main:
        out << "<circle cx=" << fixed_text(x, 1) << " cy=" << fixed_text(y, 1) << " r=" << r * 1.25 << " " << paint
            << " stroke=#000 />";
        break;
    case plot_role::accepted:
        out << "<circle cx=" << fixed_text(x, 1) << " cy=" << fixed_text(y, 1) << " r=" << r << " " << paint << " />";
        break;
    case plot_role::slow:
        // A triangle pointing up: with r = 3.5 the tip is 4.55 above the centre and the base 2.8
        // below it.
        out << "<polygon points=\"" << pt(0, -r * 1.3) << pt(r * 1.15, r * 0.8) << pt(-r * 1.15, r * 0.8) << "\" " << paint << " />";
        break;
    case plot_role::wrong:
        // A cross has no inside to leave empty, so a capped run is shown by a thinner stroke, 1
        // instead of 2.2.
        out << "<path d=\"M" << pt(-r, -r) << "L" << pt(r, r) << "M" << pt(-r, r) << "L" << pt(r, -r) << "\" fill=none stroke=\""
            << c << "\" stroke-width=" << (hollow ? 1 : 2.2) << " />";
        break;
    case plot_role::crash:
        // SVG places a rectangle by its top left corner, so the centre is moved back by half of
        // the side, 0.9 r of 1.8 r.
        out << "<rect x=" << fixed_text(x - r * 0.9, 1) << " y=" << fixed_text(y - r * 0.9, 1) << " width=" << fixed_text(r * 1.8, 1)
            << " height=" << fixed_text(r * 1.8, 1) << " " << paint << " />";
        break;
    case plot_role::other:
        out << "<polygon points=\"" << pt(0, -r * 1.3) << pt(r * 1.3, 0) << pt(0, r * 1.3) << pt(-r * 1.3, 0) << "\" " << paint
            << " />";
        break;
    }
}

// 1, 10, 100, 1k, ... for the size axis; 1 ms ... 10 s for the time axis.
std::string size_label(double e) {
    static const char* suffix[] = {"", "k", "M", "G"};
    // Every three decades move to the next suffix. For e = 4, k is 1 and 10^(4-3) gives 10 with
    // "k". The clamp keeps the index inside the table, so sizes beyond the last suffix just get a
    // larger number before "G".
    const int k = std::clamp(static_cast<int>(e) / 3, 0, 3);
    return number_text(std::pow(10, e - 3 * k)) + suffix[k];
}
// Takes the exponent of a decade in seconds. For e = -2 it computes 10^1 and writes milliseconds;
// for e = 1 it writes 10 in seconds.
std::string time_label(double e) { return e < 0 ? number_text(std::pow(10, e + 3)) + " ms" : number_text(std::pow(10, e)) + " s"; }

// One solution's runs in the time plot.
struct plot_series {
    std::string solution;
    plot_role role;
    // Borrowed from the task_report's runs, so a series must not outlive the report or a change to
    // that vector.
    std::vector<const run_record*> runs;
};

// The time plot's geometry: the plot area on the left (both axes logarithmic, from decade lx0 to
// lx1 and ly0 to ly1), the legend in a column on the right.
struct plot_frame {
    // Pixel sizes: the height of a legend line, the left, top and bottom margins, the width of the
    // plot area and that of the legend column.
    static constexpr double line = 16, L = 64, T = 16, B = 44, PW = 640, LW = 260;
    // The width comes to 64 + 640 + 260 = 964 and the plot's right edge to 704. Both depend on
    // constants alone, so frame_of can set the decades and the height afterwards without
    // recomputing them.
    double lx0 = 0, lx1 = 1, ly0 = 0, ly1 = 1, H = 480, W = L + PW + LW, right = L + PW;
    // Needs x > 0 and lx1 > lx0; frame_of sees to the second. With decades 0 to 4, x = 100 lands
    // at 64 + 2/4 * 640 = 384.
    double px(double x) const { return L + (std::log10(x) - lx0) / (lx1 - lx0) * PW; }
    // Subtracts from the bottom edge because SVG's y grows downwards. With H = 480 the area runs
    // from 436 up to 16; with decades -3 to 1, 0.1 s lands at 436 - 2/4 * 420 = 226.
    double py(double y) const { return H - B - (std::log10(y) - ly0) / (ly1 - ly0) * (H - T - B); }
};

// The runs by solution, in role order (stable: the report's order within a role).
std::vector<plot_series> plot_series_of(const task_report& t) {
    std::vector<plot_series> all;
    for (const auto& r : t.runs) {
        auto it = std::find_if(all.begin(), all.end(), [&](const plot_series& s) { return s.solution == r.solution; });
        // insert may reallocate the vector, so the iterator is taken from its result. The role is
        // looked up once, when the solution is first met.
        if (it == all.end()) it = all.insert(all.end(), {r.solution, role_of(*t.p, r.solution), {}});
        it->runs.push_back(&r);
    }
    // Puts the solutions of a role next to one another in the enumeration's order. frame_of and
    // plot_legend depend on this, as both find a new heading by comparing neighbours. From here on
    // the position in the vector is also the colour index and the link between legend and markers.
    std::stable_sort(all.begin(), all.end(), [](const plot_series& a, const plot_series& b) { return a.role < b.role; });
    return all;
}

// Lower ends at a power of ten; upper ends just past the data and the TLE margin, so that no
// decade above them is left empty. The height holds one legend line per solution and per role.
plot_frame frame_of(const task_report& t, const std::vector<plot_series>& all) {
    // The starting values lose to the first run. Without any run they would stay and give a
    // senseless range, which is why time_plot returns early for an empty list.
    double xmin = 1e300, xmax = 0, ymin = 1e300, ymax = 0;
    for (const auto& r : t.runs) {
        // Sizes below 1 and times below 1 ms are raised to those floors, as the logarithm of zero
        // is not finite. plot_runs applies the same floors; change them together or markers leave
        // the frame.
        const double x = std::max(r.size, 1.0), y = std::max(r.cpu, 1e-3);
        xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    // Covers the margin even when every run is fast. With a limit of 2 s, a factor of 1.5 and no
    // slower run, the axis ends at 3 * 1.4 = 4.2 s.
    ymax = std::max(ymax, t.settings.time_limit_s * t.settings.tle_cap_factor) * 1.4;
    plot_frame f;
    // At least one decade wide, so that px does not divide by zero. If every size is 1000, the
    // lower end is 3 and log10(1250) is about 3.1, so the upper end becomes 4.
    f.lx0 = std::floor(std::log10(xmin)), f.lx1 = std::max(f.lx0 + 1, std::log10(xmax * 1.25));
    f.ly0 = std::floor(std::log10(ymin)), f.ly1 = std::max(f.ly0 + 1, std::log10(ymax));
    std::size_t roles = 0;
    // Counts the headings the legend will print, one at each change of role.
    for (std::size_t i = 0; i < all.size(); ++i) roles += i == 0 || all[i].role != all[i - 1].role;
    // The three extra lines leave room for the note under the legend. Forty solutions in five
    // roles need 16 + 16 * 45 + 48 + 8 = 792 pixels, while a short list keeps the minimum of 480.
    f.H = std::max(480.0, f.T + f.line * static_cast<double>(all.size() + roles) + 3 * f.line + 8);
    return f;
}

// The frame, a grid line and label per decade, and the axes' titles.
void plot_axes(std::ostream& out, const plot_frame& f) {
    const double L = f.L, T = f.T, B = f.B, PW = f.PW, H = f.H;
    out << "<rect x=" << L << " y=" << T << " width=" << PW << " height=" << H - T - B << " fill=none stroke=#999 />\n";
    // Starts at a whole decade because the lower end was rounded down. The upper end may be
    // fractional: with 4.3 the last line is at 4. px takes the logarithm itself, so it is given
    // 10^e and not e.
    for (double e = f.lx0; e <= f.lx1; ++e)
        out << "<line x1=" << f.px(std::pow(10, e)) << " x2=" << f.px(std::pow(10, e)) << " y1=" << T << " y2=" << H - B
            << " stroke=#e4e4e4 /><text x=" << f.px(std::pow(10, e)) << " y=" << H - B + 16 << " text-anchor=middle>"
            << size_label(e) << "</text>\n";
    for (double e = f.ly0; e <= f.ly1; ++e)
        out << "<line x1=" << L << " x2=" << f.right << " y1=" << f.py(std::pow(10, e)) << " y2=" << f.py(std::pow(10, e))
            << " stroke=#e4e4e4 /><text x=" << L - 6 << " y=" << f.py(std::pow(10, e)) + 4 << " text-anchor=end>"
            << time_label(e) << "</text>\n";
    out << "<text x=" << L + PW / 2 << " y=" << H - 10 << " text-anchor=middle>test size (the manifest's size, else input bytes)</text>\n"
        << "<text transform=\"translate(14," << (T + H - B) / 2 << ") rotate(-90)\" text-anchor=middle>CPU time</text>\n";
}

// The time limit and the TLE margin as dashed lines.
void plot_limits(std::ostream& out, const plot_frame& f, const run_settings& s) {
    // The first pass draws the limit and the second the margin. Comparing with 1.0 exactly is
    // sound for the first, since the literal is passed through unchanged.
    for (double m : {1.0, s.tle_cap_factor}) {
        const double y = f.py(s.time_limit_s * m);
        // The limit's label goes below its line and the margin's above its own, so the two texts
        // stay apart even when the lines are close.
        out << "<line x1=" << f.L << " x2=" << f.right << " y1=" << y << " y2=" << y << " stroke=#c00 stroke-width=1.5 stroke-dasharray="
            << (m == 1.0 ? "8,4" : "2,3") << " /><text x=" << f.L + 4 << " y=" << (m == 1.0 ? y + 14 : y - 4) << " fill=#c00>"
            << (m == 1.0 ? "time limit " + number_text(s.time_limit_s) + " s" : "TLE margin " + number_text(m) + " x limit")
            << "</text>\n";
    }
}

// A marker per run, spread a little sideways per solution; drawn last to first, so that the main
// solution, the reference, lies on top.
void plot_runs(std::ostream& out, const plot_frame& f, const std::vector<plot_series>& all) {
    // In pixels per solution: 2 for up to 15 solutions, then less, such as 1 for 30, so the whole
    // fan stays within 30 pixels. The list must not be empty.
    const double spread = std::min(2.0, 30.0 / static_cast<double>(all.size()));
    // The decrement sits in the condition because the index is unsigned and could not go below
    // zero to end the loop.
    for (std::size_t i = all.size(); i-- > 0;) {
        const plot_series& s = all[i];
        // Centres the fan on the true size: with five solutions the shifts run from -4 to 4
        // pixels. It is added after px, so it is the same at each size.
        const double dx = (static_cast<double>(i) - static_cast<double>(all.size() - 1) / 2) * spread;
        // The data-i value must equal the index that plot_legend passes to spot(), or hovering
        // would single out the wrong solution.
        out << "<g class=pts data-i=" << i << ">";
        for (const run_record* r : s.runs) {
            // An SVG title inside the group is what browsers show as the marker's tooltip. A
            // capped run reads "over", as its true time is not known.
            out << "<g><title>" << shown_html(s.solution + " on " + r->test + ": " + name(r->v) + ", " +
                                               (r->capped ? "over " : "") + seconds_text(r->cpu))
                << "</title>";
            marker(out, s.role, f.px(std::max(r->size, 1.0)) + dx, f.py(std::max(r->cpu, 1e-3)), 3.5, palette(i), r->capped);
            out << "</g>";
        }
        out << "</g>\n";
    }
}

// The legend: a heading per role, its solutions under it.
void plot_legend(std::ostream& out, const plot_frame& f, const std::vector<plot_series>& all, bool any_capped) {
    // The baseline of the last line written. It is advanced before each line, so headings and
    // entries use up exactly the lines that frame_of counted.
    double y = f.T + 4;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i == 0 || all[i].role != all[i - 1].role) {
            y += f.line;
            out << "<text x=" << f.right + 16 << " y=" << y << " font-weight=bold>" << role_title(all[i].role) << "</text>\n";
        }
        y += f.line;
        // The index is passed as a string because the script compares it with the dataset value,
        // which is a string. The empty string on leaving restores all the solutions.
        out << "<g class=key onmouseenter=\"spot(this,'" << i << "')\" onmouseleave=\"spot(this,'')\">";
        // Drawn filled whatever happened to the runs, and 4 pixels above the baseline so that it
        // sits level with the middle of the text.
        marker(out, all[i].role, f.right + 26, y - 4, 4, palette(i), false);
        out << "<text x=" << f.right + 38 << " y=" << y << ">" << shown_html(all[i].solution) << "</text></g>\n";
    }
    if (any_capped) out << "<text x=" << f.right + 16 << " y=" << y + 1.5 * f.line << " fill=#555>hollow: killed at the time cap</text>\n";
}

// CPU time against test size, both axes logarithmic: one marker per run, shaped by the solution's
// role and coloured per solution; runs of one test are spread a little sideways so that they do
// not hide one another. Hovering a legend entry brings its solution forward.
void time_plot(std::ostream& out, const task_report& t) {
    const std::vector<plot_series> all = plot_series_of(t);
    // Without runs there is no range to scale to, and plot_runs would divide by the number of
    // solutions, so no plot is written.
    if (all.empty()) return;
    const plot_frame f = frame_of(t, all);
    // Many attribute values here and in the helpers are unquoted. HTML's parser accepts that
    // inside the page, but the same text saved as a standalone SVG file would not be well-formed
    // XML.
    out << "<svg class=plot width=" << f.W << " height=" << f.H
        << " xmlns=\"http://www.w3.org/2000/svg\" font-size=12 font-family=sans-serif>\n";
    plot_axes(out, f);
    plot_limits(out, f, t.settings);
    plot_runs(out, f, all);
    plot_legend(out, f, all, std::any_of(t.runs.begin(), t.runs.end(), [](const run_record& r) { return r.capped; }));
    out << "</svg>\n";
}

// The validator's and checker's proofs from the last `suite generate`: bounds, mutants, self-tests.
void selfcheck_section(std::ostream& out, const nlohmann::json& s) {
    out << "<h3>Validator and checker</h3>\n";
    // A default-constructed json is null, so a report whose maker did not set this field, as
    // merge_shards does not, takes this branch.
    if (s.is_null()) {
        out << "<p>No record of <code>suite generate</code> in this report folder.</p>\n";
        return;
    }
    // Turns a list of test names into HTML that is already escaped, so callers must not escape it
    // again. The waiver is read only for an empty list: its text excuses the bound, and an empty
    // one marks it as not reached.
    auto tests = [](const nlohmann::json& list, const nlohmann::json& waiver) {
        if (list.empty()) return waiver.get<std::string>().empty() ? std::string("<b style=\"color:#b00\">not reached</b>")
                                                                   : "waived: " + shown_html(waiver.get<std::string>());
        std::string t;
        for (const auto& x : list) t += (t.empty() ? "" : ", ") + shown_html(x.get<std::string>());
        return t;
    };
    out << "<table class=m><tr><th>bound</th><th>range</th><th>smallest seen</th><th>largest seen</th><th>tests at the low end</th>"
           "<th>tests at the high end</th></tr>\n";
    // The lookups with at() throw when a key is absent. Since write_html stores the page only at
    // the end, a malformed record then leaves the previous report in place.
    for (const auto& b : s.at("bounds"))
        out << "<tr><td class=n>" << shown_html(b.at("bound").get<std::string>()) << "</td><td>" << b.at("lo").get<long long>()
            << (b.at("lo_varies").get<bool>() ? "*" : "") << ".." << b.at("hi").get<long long>() << (b.at("hi_varies").get<bool>() ? "*" : "")
            << "</td><td>" << b.at("smallest").get<long long>() << " (" << shown_html(b.at("smallest_test").get<std::string>())
            << ")</td><td>" << b.at("largest").get<long long>() << " (" << shown_html(b.at("largest_test").get<std::string>())
            << ")</td><td class=n>" << tests(b.at("low_tests"), b.at("low_waiver")) << "</td><td class=n>"
            << tests(b.at("high_tests"), b.at("high_waiver")) << "</td></tr>\n";
    std::size_t passed = 0;
    for (const auto& t : s.at("self_tests")) passed += t.at("ok").get<bool>();
    out << "</table>\n<p>* the range depends on the input. Mutants one past each end: " << s.at("mutants_rejected").get<long>()
        << " of " << s.at("mutants").get<long>() << " rejected. Self-tests (invalid inputs, valid and invalid outputs): "
        << passed << " of " << s.at("self_tests").size() << " as expected.</p>\n";
    // The two lists share one loop. The key becomes a std::string for the comparison, because
    // comparing two char pointers would compare addresses and not text.
    for (const char* key : {"errors", "warnings"})
        for (const auto& w : s.at(key))
            out << "<p class=" << (std::string(key) == "errors" ? "bad" : "open") << ">" << shown_html(w.get<std::string>()) << "</p>\n";
}

// Growth per solution beside its role, the kill flags, and the checker's coverage.
// An exported package's programs with their language and its tool, and those not taken, why.
void programs_section(std::ostream& out, const package& p) {
    if (p.programs.empty()) return;
    out << "<p><b>programs</b>: ";
    for (std::size_t i = 0; i < p.programs.size(); ++i) {
        const auto& pr = p.programs[i];
        const std::string version = pr.version;
        out << (i ? ", " : "") << shown_html(pr.name) << " (" << shown_html(pr.language)
            << (version.empty() ? "" : ": " + shown_html(version)) << ")";
    }
    out << "</p>\n";
    if (p.skipped.empty()) return;
    out << "<p style=\"color:#b00\"><b>skipped</b> (not run):</p><ul>\n";
    for (const auto& k : p.skipped) out << "<li>" << shown_html(k.source + ": " + k.reason) << "</li>\n";
    out << "</ul>\n";
}

// Formats what t.analysis already holds and fits nothing itself.
void analysis_section(std::ostream& out, const task_report& t) {
    const run_analysis& a = t.analysis;
    out << "<h3>Growth and checker coverage</h3>\n<table class=m><tr><th>solution</th><th>role</th><th>slope (log time on "
           "log size)</th><th>points</th><th>kill</th></tr>\n";
    for (const auto& g : a.growth) {
        // A fit that is not ok has no usable slope and shows "-". The number of points is printed
        // either way, so the reader can see how much data there was.
        out << "<tr><td class=n>" << shown_html(g.solution) << "</td><td class=n>" << shown_html(g.role) << "</td><td>"
            << (g.fit.ok() ? fixed_text(g.fit.slope, 2) : std::string("-")) << "</td><td>" << g.fit.points << "</td><td class=n>";
        // Filled in only for solutions that must time out; the others keep an empty cell. The main
        // solution's slope on the same shape stands beside it for comparison.
        if (g.must_time_out)
            out << shown_html(g.kill_test) << " (" << shown_html(g.shape) << "): " << seconds_text(g.kill_time)
                << (g.kill_capped ? " (capped)" : "") << "; slope on its shape "
                << (g.shape_fit.ok() ? fixed_text(g.shape_fit.slope, 2) : std::string("-")) << ", main "
                << (g.main_shape_fit.ok() ? fixed_text(g.main_shape_fit.slope, 2) : std::string("-"))
                << (g.constant_factor ? "; <b>constant factor</b>" : "") << (g.margin_at_2x ? "; <b>margin gone at 2x</b>" : "")
                << (g.margin_unknown ? "; margin at 2x not measured" : "");
        out << "</td></tr>\n";
    }
    out << "</table>\n<p>Checker: " << a.output_validator.differing << " of " << a.output_validator.accepted
        << " accepted runs printed a correct answer other than the answer file's";
    // Names at most eight runs. With ten, the first eight follow a colon and the next statement
    // adds ", ..."; with none, the sentence simply ends.
    for (std::size_t i = 0; i < a.output_validator.differing_runs.size() && i < 8; ++i)
        out << (i ? ", " : ": ") << shown_html(a.output_validator.differing_runs[i]);
    out << (a.output_validator.differing_runs.size() > 8 ? ", ..." : "") << ".</p>\n";
    for (const auto& w : a.warnings) out << "<p class=open>" << shown_html(w) << "</p>\n";
}

// The speed window as a bar on a log scale of judge speeds (0.25x to 8x this host): green where
// every role holds, an arrow where the fast end is only a bound, the goal 0.5x to 2x dashed, and
// the binding run named under each end.
void window_bar(std::ostringstream& out, const task_report& t) {
    const speed_window& w = t.window;
    out << "<h3>Speed window</h3>\n<p" << (w.holds() ? "" : " class=bad") << ">" << html_escape(w.text()) << "</p>\n";
    // The text above is printed in any case; a bar needs at least one known end.
    if (!w.low.set() && !w.high.set()) return;
    const double from = 0.25, to = 8, left = 300, width = 800;  // room for the slow end's label on the left
    // Each doubling of the speed takes 160 pixels: 0.5x is at 460, 1x at 620 and 2x at 780. The
    // clamp pins values outside the scale to its ends, so an infinite factor lands on the right
    // edge at 1100.
    auto x = [&](double f) { return left + width * std::log(std::clamp(f, from, to) / from) / std::log(to / from); };
    out << "<svg class=window width=\"" << left + width + 40 << "\" height=\"92\" xmlns=\"http://www.w3.org/2000/svg\" "
        << "font-family=\"sans-serif\" font-size=\"12\">";
    for (double f : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0})
        out << "<line x1=\"" << x(f) << "\" x2=\"" << x(f) << "\" y1=\"18\" y2=\"52\" stroke=\"#ccc\"/><text x=\"" << x(f)
            << "\" y=\"14\" text-anchor=\"middle\">" << number_text(f) << "x" << (f == 1.0 ? " (this host)" : "") << "</text>";
    out << "<rect x=\"" << x(0.5) << "\" y=\"20\" width=\"" << x(2) - x(0.5)
        << "\" height=\"30\" fill=\"none\" stroke=\"#555\" stroke-dasharray=\"4 3\"><title>goal: 0.5x to 2x</title></rect>";
    // An unset low end puts no floor on the speed, so the bar starts at the edge of the scale. The
    // high factor is used as it stands, infinity included.
    const double lo = w.low.set() ? w.low.factor : from, hi = w.high.factor;
    // A window that holds is at least one pixel wide, so that a very narrow one can still be seen.
    if (w.holds() && lo <= hi)
        out << "<rect x=\"" << x(lo) << "\" y=\"24\" width=\"" << std::max(1.0, x(hi) - x(lo)) << "\" height=\"22\" fill=\"#5a5\""
            << " fill-opacity=\".75\"><title>" << html_escape(w.text()) << "</title></rect>";
    else
        out << "<rect x=\"" << x(std::min(lo, hi)) << "\" y=\"24\" width=\"" << std::max(1.0, std::abs(x(lo) - x(hi)))
            << "\" height=\"22\" fill=\"#c33\" fill-opacity=\".75\"><title>no speed holds every role</title></rect>";
    // A triangle with the bar's height, attached to its right end. It reaches 12 pixels further,
    // which the 40 spare pixels of the drawing's width allow for even at the edge of the scale.
    if (w.high.at_least || hi == std::numeric_limits<double>::infinity())
        out << "<path d=\"M" << x(hi) << " 24 l12 11 l-12 11 z\" fill=\"#5a5\"><title>"
            << (w.high.at_least ? "measured only this far (stopped at the cap)" : "no solution must time out") << "</title></path>";
    // Writes the factor and, below it, the binding run; an unset end gets no label. Infinity is
    // tested first because it has to read as words and not as a formatted number.
    auto label = [&](const window_end& e, double at, const char* anchor) {
        if (!e.set()) return;
        out << "<text x=\"" << at << "\" y=\"66\" text-anchor=\"" << anchor << "\">" << (e.at_least ? "&ge; " : "")
            << html_escape(e.factor == std::numeric_limits<double>::infinity() ? std::string("any speed") : fixed_text(e.factor, 2) + "x")
            << "</text><text x=\"" << at << "\" y=\"82\" text-anchor=\"" << anchor << "\">"
            << html_escape(e.solution + " on " + e.test) << "</text>";
    };
    // Anchored outwards, so the low label runs to the left and the high one to the right. However
    // narrow the window is, the two do not run into each other.
    label(w.low, x(lo), "end");
    label(w.high, x(hi), "start");
    out << "</svg>\n";
}

}  // namespace

// Builds the whole page in memory and hands it to replace_file as the last step, so an exception
// from any section comes before the file is touched. Each task_report needs a non-null p, which is
// used unchecked throughout.
void write_html(const std::string& path, const std::vector<task_report>& tasks, const std::string& incomplete) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>suite report</title><style>"
           "body{font-family:sans-serif;margin:1em 2em}table.m{border-collapse:collapse;font-family:monospace}"
           "table.m td,table.m th{border:1px solid #ccc;padding:1px 4px;text-align:center}td.n{text-align:left}"
           "td.near{outline:2px solid #000;outline-offset:-3px}td.reused{opacity:.55}td.ok{color:#060}td.bad{color:#b00;text-align:left}"
           "td.open{color:#a60;text-align:left}p.bad{color:#b00}p.open{color:#a60}td.skip{color:#999}svg.plot g.key{cursor:default}"
           "</style><script>"
           // Legend hover: the solution's runs stay, the others fade.
           "function spot(key,i){key.ownerSVGElement.querySelectorAll('g.pts').forEach("
           "g=>g.style.opacity=i===''||g.dataset.i===i?1:0.1)}"
           "</script></head><body>\n<h1>Verdict matrix and running times</h1>\n"
           "<p>A accepted, W wrong answer, T time limit, M memory limit, R run-time error, J judge error; outlined "
           "cells were near the limit and rerun alone, faded cells were reused from an earlier run. Hover a cell for its time, memory and message.</p>\n";
    if (!incomplete.empty()) out << "<p style=\"color:#b00\"><b>INCOMPLETE:</b> " << shown_html(incomplete) << "</p>\n";
    for (const auto& t : tasks) {
        int failed = 0, undecided = 0;
        // Adds the booleans as 0 or 1. An expectation is met, failed or undecided, the last being
        // neither of the first two.
        for (const auto& e : t.expectations) failed += e.failed(), undecided += !e.met && !e.failed();
        out << "<h2>" << shown_html(t.p->task) << "</h2>\n";
        if (!t.statement.href.empty())
            out << "<p><a href=\"" << shown_html(t.statement.href) << "\">statement</a> (rendered from the package)</p>\n";
        if (!t.statement.error.empty())
            out << "<p style=\"color:#b00\"><b>statement:</b> " << shown_html(t.statement.error) << "</p>\n";
        // In the closing summary failures take precedence, then undecided ones, so "all
        // expectations met" appears only when both counts are zero.
        out << "<p>time limit " << seconds_text(t.settings.time_limit_s, 2)
            << (t.p->multi_pass ? " a pass, at most " + std::to_string(t.p->lim.validation_passes) + " passes" : "")
            << ", memory " << bytes_text(t.settings.memory_limit_bytes) << "; " << t.runs.size() << " runs; "
            << (failed ? std::to_string(failed) + " expectation(s) FAILED"
                       : undecided ? std::string("no expectation failed") : std::string("all expectations met"));
        if (undecided) out << ", " << undecided << " undecided";
        if (t.first_failure)
            out << "; each solution stopped at its first test that is not AC (- marks tests not run), so a "
                   "required verdict not seen before the stop is undecided";
        out << "</p>\n";
        // Gathers the host of each run, not just the current machine, as merged shards or reused
        // runs may come from elsewhere. More than one host class brings the warning that the times
        // do not compare.
        std::vector<const host_info*> hosts;
        for (const auto& r : t.runs) hosts.push_back(&r.host);
        if (!hosts.empty()) {
            const auto classes = distinct_classes(hosts);
            out << "<p>measured on " << shown_html(hosts_text(hosts))
                << (classes.size() > 1 ? " <b style=\"color:#b00\">(times from different host classes: not comparable)</b>" : "")
                << "</p>\n";
        }
        programs_section(out, *t.p);
        if (!t.not_run.empty()) {
            out << "<p style=\"color:#b00\"><b>not run</b> (no result; the matrix leaves them blank):</p><ul>\n";
            for (const auto& [cell, why] : t.not_run)
                out << "<li>" << shown_html(cell.first + " on " + cell.second + ": " + why) << "</li>\n";
            out << "</ul>\n";
        }
        // Without scores the matrix stands alone. Otherwise the points table goes beside it, and
        // flex-shrink:0 keeps that table from being squeezed by a wide matrix.
        if (t.scores.empty()) matrix_table(out, t);
        else {
            out << "<div style=\"display:flex;gap:2em;align-items:flex-start\"><div>";
            matrix_table(out, t);
            out << "</div><div style=\"flex-shrink:0\">";
            points_table(out, t);
            out << "</div></div>\n";
        }
        window_bar(out, t);
        out << "<h3>CPU time against test size (log scales; hover a marker for its run, a legend entry to single out "
               "a solution)</h3>\n";
        time_plot(out, t);
        analysis_section(out, t);
        selfcheck_section(out, t.selfcheck);
    }
    out << "</body></html>\n";
    support::replace_file(path, out.str());
}

}  // namespace suite
