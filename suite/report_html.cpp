// The HTML report: per task the coloured matrix and an SVG plot of CPU time against test size,
// both axes logarithmic, one polyline per solution. O(runs) plus sorting per solution.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "suite/report.hpp"

namespace suite {

// Renders task reports as one HTML page with inline styles and inline SVG. write_html streams the
// page from top to bottom and, for each task, calls matrix_table and then time_plot, which append
// to the same stream. Both take solutions in the order of their first run, so table rows, colours
// and legend entries line up. Names, purposes and messages pass through html_escape, which covers
// element text and double-quoted attributes; an attribute holding such text must therefore keep
// its double quotes.
std::string html_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

namespace {

// f must hold exactly one conversion, and it must take a double. Text over 47 characters is cut
// short by snprintf.
std::string fmt(const char* f, double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Distinct hues for the polylines.
std::string hue(std::size_t i, std::size_t n) {
    // Splits the colour circle into n equal steps: n = 3 gives 0, 120 and 240. With i below n the
    // angle stays under 360, which would repeat the first hue. The max avoids a division by zero.
    return "hsl(" + std::to_string(static_cast<int>(360.0 * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n, 1)))) +
           ",70%,42%)";
}

void matrix_table(std::ostream& out, const task_report& t) {
    // The pointers refer into t.runs, which must not change while the table is built.
    std::map<std::pair<std::string, std::string>, const run_record*> cell;
    std::vector<std::string> rows;
    for (const auto& r : t.runs) {
        // If a solution has two runs on the same test, the later one replaces the earlier in the
        // table.
        cell[{r.solution, r.test}] = &r;
        if (std::find(rows.begin(), rows.end(), r.solution) == rows.end()) rows.push_back(r.solution);
    }
    out << "<table class=m><tr><th>solution</th>";
    for (std::size_t i = 0; i < t.p->tests.size(); ++i)
        out << "<th title=\"" << html_escape(t.p->tests[i].name + ": " + t.p->tests[i].purpose) << "\">" << i + 1 << "</th>";
    out << "<th>slowest</th><th>expectation</th></tr>\n";
    for (const auto& s : rows) {
        out << "<tr><td class=n>" << html_escape(s) << "</td>";
        double slowest = 0;
        for (const auto& tc : t.p->tests) {
            auto it = cell.find({s, tc.name});
            // The empty cell keeps the following tests under their own headers when this solution
            // has no run here.
            if (it == cell.end()) {
                out << "<td></td>";
                continue;
            }
            const run_record& r = *it->second;
            slowest = std::max(slowest, r.cpu);
            // Near-limit styling wins over reused when both hold; the tooltip still mentions the
            // reuse.
            out << "<td style=\"background:" << html_colour(r.v) << (r.v == verdict::JE ? ";color:#fff" : "") << "\""
                << (r.near_limit ? " class=near" : r.reused ? " class=reused" : "") << " title=\""
                << html_escape(tc.name + ": " + name(r.v) + ", " + fmt("%.3f s", r.cpu) + ", " +
                               std::to_string(r.memory_kib / 1024) + " MiB" + (r.reused ? ", reused" : "") +
                               (r.message.empty() ? "" : ", " + r.message))
                << "\">" << letter(r.v) << "</td>";
        }
        out << "<td>" << fmt("%.3f s", slowest) << "</td>";
        for (const auto& e : t.expectations)
            if (e.solution == s) {
                // Each literal also closes the opening tag: "ok>met" supplies the class, the
                // bracket and the cell's first text.
                out << "<td class=" << (e.met ? "ok>met" : "bad>FAILED");
                for (const auto& pr : e.problems) out << "<br>" << html_escape(pr);
                out << "</td>";
            }
        out << "</tr>\n";
    }
    out << "</table>\n";
}

// Works in two passes: the first groups the runs by solution and finds the ranges, the second
// draws grid, limit lines, curves and legend with the scales derived from them. A task without
// runs draws nothing.
void time_plot(std::ostream& out, const task_report& t) {
    std::map<std::string, std::vector<std::pair<double, double>>> series;  // size -> cpu
    std::vector<std::string> order;
    double xmin = 1e300, xmax = 0, ymin = 1e300, ymax = 0;
    for (const auto& r : t.runs) {
        // The logarithm needs positive values, so sizes below 1 are drawn at 1 and times below a
        // millisecond at a millisecond.
        const double x = std::max(r.size, 1.0), y = std::max(r.cpu, 1e-3);
        // This test has to come before the next line, because series[...] creates the entry it
        // looks for.
        if (!series.count(r.solution)) order.push_back(r.solution);
        series[r.solution].push_back({x, y});
        xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    if (order.empty()) return;
    // Leaves room above the time limit even when all runs are fast: a limit of 2 s raises the top
    // to at least 3.2 s.
    ymax = std::max(ymax, t.settings.time_limit * 1.6);
    // Axes are widened to whole decades: times from 0.02 to 3.2 give exponents -2 to 1. At least
    // one decade is kept, otherwise runs of a single size 1 would make px divide by zero.
    const double lx0 = std::floor(std::log10(xmin)), lx1 = std::max(lx0 + 1, std::ceil(std::log10(xmax)));
    const double ly0 = std::floor(std::log10(ymin)), ly1 = std::max(ly0 + 1, std::ceil(std::log10(ymax)));
    const double W = 720, H = 400, L = 60, R = 220, T = 20, B = 40;
    // The plot area is 720 - 60 - 220 = 440 wide. With sizes from 10 to 1000, size 100 lies
    // halfway, at 60 + 220 = 280.
    auto px = [&](double x) { return L + (std::log10(x) - lx0) / (lx1 - lx0) * (W - L - R); };
    // SVG's y axis points down, so the value is subtracted: the lowest decade sits at 360 and the
    // highest at 20.
    auto py = [&](double y) { return H - B - (std::log10(y) - ly0) / (ly1 - ly0) * (H - T - B); };
    out << "<svg width=" << W << " height=" << H << " xmlns=\"http://www.w3.org/2000/svg\" font-size=11 font-family=sans-serif>\n";
    for (double e = lx0; e <= lx1; ++e)
        out << "<line x1=" << px(std::pow(10, e)) << " x2=" << px(std::pow(10, e)) << " y1=" << T << " y2=" << H - B
            << " stroke=#ddd /><text x=" << px(std::pow(10, e)) << " y=" << H - B + 14 << " text-anchor=middle>1e"
            << static_cast<int>(e) << "</text>\n";
    for (double e = ly0; e <= ly1; ++e)
        out << "<line x1=" << L << " x2=" << W - R << " y1=" << py(std::pow(10, e)) << " y2=" << py(std::pow(10, e))
            << " stroke=#ddd /><text x=" << L - 4 << " y=" << py(std::pow(10, e)) + 4 << " text-anchor=end>"
            << fmt("%g s", std::pow(10, e)) << "</text>\n";
    out << "<text x=" << (L + W - R) / 2 << " y=" << H - 6 << " text-anchor=middle>test size</text>\n";
    for (double f : {1.0, t.settings.tle_margin}) {
        const double y = py(t.settings.time_limit * f);
        out << "<line x1=" << L << " x2=" << W - R << " y1=" << y << " y2=" << y << " stroke=#c00 stroke-dasharray="
            << (f == 1.0 ? "6,3" : "2,3") << " /><text x=" << W - R - 2 << " y=" << y - 3 << " text-anchor=end fill=#c00>"
            << (f == 1.0 ? "time limit" : "TLE margin") << "</text>\n";
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Sorting a copy by size, then by time, makes the line run from left to right; runs of
        // equal size form a vertical stretch.
        auto pts = series[order[i]];
        std::sort(pts.begin(), pts.end());
        const std::string c = hue(i, order.size());
        out << "<polyline fill=none stroke=\"" << c << "\" stroke-width=1.5 points=\"";
        for (const auto& [x, y] : pts) out << px(x) << "," << py(y) << " ";
        out << "\"><title>" << html_escape(order[i]) << "</title></polyline>\n";
        for (const auto& [x, y] : pts) out << "<circle cx=" << px(x) << " cy=" << py(y) << " r=2 fill=\"" << c << "\" />";
        // The legend uses the right margin, one line of 12 units per solution, in the colour of
        // its curve.
        out << "\n<text x=" << W - R + 8 << " y=" << T + 12 * static_cast<double>(i) + 8 << " fill=\"" << c << "\">"
            << html_escape(order[i]) << "</text>\n";
    }
    out << "</svg>\n";
}

}  // namespace

void write_html(const std::string& path, const std::vector<task_report>& tasks) {
    std::ofstream out(path);
    out << "<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>suite report</title><style>"
           "body{font-family:sans-serif;margin:1em 2em}table.m{border-collapse:collapse;font-family:monospace}"
           "table.m td,table.m th{border:1px solid #ccc;padding:1px 4px;text-align:center}td.n{text-align:left}"
           "td.near{outline:2px solid #000;outline-offset:-3px}td.reused{opacity:.55}td.ok{color:#060}td.bad{color:#b00;text-align:left}"
           "</style></head><body>\n<h1>Verdict matrix and running times</h1>\n"
           "<p>A accepted, W wrong answer, T time limit, M memory limit, R run-time error, J judge error; outlined "
           "cells were near the limit and rerun alone, faded cells were reused from an earlier run. Hover a cell for its time, memory and message.</p>\n";
    for (const auto& t : tasks) {
        int failed = 0;
        for (const auto& e : t.expectations) failed += !e.met;
        out << "<h2>" << html_escape(t.p->task) << "</h2>\n<p>time limit " << fmt("%.2f s", t.settings.time_limit)
            << ", memory " << (t.settings.memory_bytes >> 20) << " MiB; " << t.runs.size() << " runs; "
            << (failed ? std::to_string(failed) + " expectation(s) FAILED" : std::string("all expectations met")) << "</p>\n";
        matrix_table(out, t);
        out << "<h3>CPU time against test size (log scales)</h3>\n";
        time_plot(out, t);
    }
    out << "</body></html>\n";
    // A failed open leaves the stream in a failed state in which later output does nothing, so the
    // test can wait until here.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace suite
