// The statement of a package, rendered with what the package holds: its Markdown keeps markers
// where the limits (from problem.yaml) and the samples (from data/sample) go. One reading gives
// the export's LaTeX, an offline HTML page and, with pdflatex, a PDF. Linear in the statement and
// the samples' size (the PDF: one pdflatex run).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "suite/package/package.hpp"

namespace suite {

struct statement_sample {
    std::string name;              // data/sample/<name>.in
    std::string in, ans;           // batch: the input and the answer
    std::vector<std::string> interaction;  // interactive: the dialogue, one message a line with its `<` / `>`
};

struct statement_source {
    std::string path;  // the Markdown file, named in every error
    std::string markdown;
    std::string title;
    double time_limit_s = 1, memory_limit_mib = 0, output_limit_mib = 0;
    std::vector<statement_sample> samples;  // data/sample, in name order (numbers by value)
};

// The marker lines of the Markdown, each an HTML comment alone on its lines.
inline constexpr const char* limits_marker = "<!-- limits -->";
std::string sample_marker(const std::string& name);  // "<!-- sample NAME -->"

// Reads the statement and the samples of `p` (its limits as loaded: problem.yaml's). Throws
// std::runtime_error naming the file.
statement_source read_statement(const package& p);

// problem.en.tex: the body opening with \problemname. Throws std::runtime_error naming the
// statement when a marker is missing, repeated or names no sample, or the Markdown has no LaTeX
// form. The samples of an interactive task are its dialogues, verbatim.
std::string statement_latex(const statement_source& s);

// One self-contained page (styles inline, math as plain HTML, no scripts); the same checks.
std::string statement_html(const statement_source& s);

// A contest's problem set: the statements in order, each under its label. A problem whose
// statement does not render keeps its place, with the reason.
struct problem_set_entry {
    std::string label, title;
    std::optional<statement_source> statement;
    std::string missing;  // why there is no statement
};
struct problem_set {
    std::string title, subtitle;
    std::vector<problem_set_entry> entries;
};

// One self-contained page: a title page with the contents, then each statement from a new
// printed page. Throws as statement_html does.
std::string problem_set_html(const problem_set& set);

// pdflatex on PATH, or empty.
std::string find_pdflatex();

// Typesets the LaTeX body as a stand-alone article into `pdf`, working in `scratch` (left for the
// caller to remove). Throws with the end of pdflatex's log when it fails.
void write_statement_pdf(const statement_source& s, const std::string& pdflatex, const std::string& scratch,
                         const std::string& pdf);
// The problem set as one PDF, each statement from a new page.
void write_problem_set_pdf(const problem_set& set, const std::string& pdflatex, const std::string& scratch,
                           const std::string& pdf);

}  // namespace suite
