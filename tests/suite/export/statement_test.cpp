// Statements rendered from the package: the limits and samples of a fixture package in the LaTeX
// and the HTML, every way a marker can be missing or wrong, the dialogue of an interactive sample,
// the page's math, and the four real statements.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/export/statement.hpp"

namespace {

namespace fs = std::filesystem;

// Returned by value, so each test can change the Markdown or other fields without affecting the
// others.
suite::statement_source fixture_statement() {
    const std::string dir = std::string(FIXTURE_DIR) + "/sum/package";
    return suite::read_statement(suite::load_package(dir, "sum"));
}

TEST(Statement, LimitsAndSamplesComeFromThePackage) {
    const suite::statement_source s = fixture_statement();
    EXPECT_EQ(s.path, std::string(FIXTURE_DIR) + "/sum/package/statement/problem.en.md");
    // The whole document is compared, so a change in spacing or order shows too. Each marker is
    // replaced where it stands: the limits line, then the sample's input and output, with the text
    // around them kept.
    EXPECT_EQ(suite::statement_latex(s),
              "\\problemname{Sum}\n"
              "\nFor each test print $a + b$.\n"
              "\n\\section*{Limits}\n"
              "\nTime limit: 0.3 seconds. Memory limit: 64 MiB. Output limit: 1 MiB.\n"
              "\n\\section*{Sample}\n"
              "\n\\noindent\\textbf{Sample input 1}\n\\begin{verbatim}\n2\n1 2\n1000000000 1000000000\n\\end{verbatim}\n"
              "\\noindent\\textbf{Sample output 1}\n\\begin{verbatim}\n3\n2000000000\n\\end{verbatim}\n"
              "\nThe sums are 3 and 2000000000.\n");

    const std::string html = suite::statement_html(s);
    // The title is problem.yaml's; the Markdown's own first heading is dropped.
    EXPECT_NE(html.find("<title>Sum</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>Sum</h1>"), std::string::npos);
    EXPECT_EQ(html.find("Sum of a pair"), std::string::npos);
    EXPECT_NE(html.find("<p class=limits>Time limit: 0.3 seconds. Memory limit: 64 MiB. Output limit: 1 MiB.</p>"),
              std::string::npos);
    // Input and output share one table row under their headings, and each pre block keeps the
    // final newline of its data.
    EXPECT_NE(html.find("<tr><th>Sample input 1</th><th>Sample output 1</th></tr>\n"
                        "<tr><td><pre>2\n1 2\n1000000000 1000000000\n</pre></td><td><pre>3\n2000000000\n</pre></td></tr>"),
              std::string::npos)
        << html;
    // Both markers are HTML comments, so one left on the page would mean it was not replaced.
    EXPECT_EQ(html.find("<!--"), std::string::npos);
    // Readable offline: nothing is fetched.
    for (const char* ref : {"<script", "src=", "href=", "@import", "url("}) EXPECT_EQ(html.find(ref), std::string::npos) << ref;
}

TEST(Statement, TheLimitsFollowProblemYaml) {
    // The package is changed in memory between loading and read_statement(), so the new numbers
    // can reach the text only through the package's limits. The untouched output limit stays at 1
    // MiB.
    suite::package p = suite::load_package(std::string(FIXTURE_DIR) + "/sum/package", "sum");
    p.lim.time_limit_s = 1;
    p.lim.memory_limit_mib = 512;
    const std::string tex = suite::statement_latex(suite::read_statement(p));
    // A limit of exactly 1 takes the singular "second", while the fixture's 0.3 takes "seconds".
    EXPECT_NE(tex.find("\nTime limit: 1 second. Memory limit: 512 MiB. Output limit: 1 MiB.\n"), std::string::npos) << tex;
}

TEST(Statement, MarkerFaultsNameTheFile) {
    const suite::statement_source good = fixture_statement();
    const std::string limits = "<!-- limits -->\n", sample = "<!-- sample 1 -->\n";
    // Removes the first occurrence of a marker together with its newline. The marker must be
    // present in the fixture: otherwise find() gives npos and erase() throws std::out_of_range.
    const auto without = [&](const std::string& marker) {
        std::string md = good.markdown;
        md.erase(md.find(marker), marker.size());
        return md;
    };
    struct fault {
        const char* name;
        std::string md;
        std::string message;  // part of the error, after the file name
    };
    // Rows built on good.markdown keep both valid markers, so the error can come only from the
    // added text. Rows that drop the limits marker and add a lookalike expect the "no marker"
    // error, which shows that the lookalike was not counted.
    const std::vector<fault> faults = {
        {"no limits marker", without(limits), "no `<!-- limits -->` marker"},
        {"no sample marker", without(sample), "no `<!-- sample 1 -->` marker for data/sample/1"},
        {"limits twice", good.markdown + "\n" + limits, "`<!-- limits -->` appears twice"},
        {"sample twice", good.markdown + "\n" + sample, "`<!-- sample 1 -->` appears twice"},
        {"unknown sample", good.markdown + "\n<!-- sample 2 -->\n", "`<!-- sample 2 -->`: no sample 2 in data/sample"},
        {"sample without a name", good.markdown + "\n<!-- sample -->\n", "marker `<!-- sample -->`"},
        {"limits with a word", good.markdown + "\n<!-- limits all -->\n", "marker `<!-- limits all -->`"},
        {"marker inside a line is text", without(limits) + "\nsee <!-- limits -->\n", "no `<!-- limits -->` marker"},
        {"marker in a code block", without(limits) + "\n```\n<!-- limits -->\n```\n", "no `<!-- limits -->` marker"},
        {"text after the marker", without(limits) + "\n<!-- limits --> here\n", "raw HTML has no LaTeX form"},
        {"raw HTML", good.markdown + "\n<div>x</div>\n", "raw HTML has no LaTeX form: <div>x</div>"},
        {"image", good.markdown + "\n![plot](plot.png)\n", "images are not supported"},
    };
    for (const fault& f : faults) {
        suite::statement_source s = good;
        s.markdown = f.md;
        // Each fault goes through both renderers, which must report it with the same wording.
        for (int html = 0; html < 2; ++html) {
            try {
                html ? suite::statement_html(s) : suite::statement_latex(s);
                // Reached only when nothing was thrown. ADD_FAILURE records the failure and goes
                // on, so the remaining faults are still tried.
                ADD_FAILURE() << f.name << ": no error";
            } catch (const std::runtime_error& e) {
                const std::string what = e.what();
                // rfind with position 0 can match only at the start, so this checks that the
                // message begins with the file's path.
                EXPECT_EQ(what.rfind(s.path + ": ", 0), 0u) << f.name << ": " << what;
                EXPECT_NE(what.find(f.message), std::string::npos) << f.name << ": " << what;
            }
        }
    }
    // Comments of the author's own are not markers; a marker may sit in a list item.
    suite::statement_source s = good;
    // The original sample marker is removed first; otherwise the one in the list would be a second
    // copy and fail as "appears twice". Its two-space indent makes it part of the list item.
    s.markdown = without(sample) + "\n<!-- a note -->\n\n- the sample:\n\n  <!-- sample 1 -->\n";
    const std::string tex = suite::statement_latex(s);
    EXPECT_NE(tex.find("\\item the sample:\n\\noindent\\textbf{Sample input 1}"), std::string::npos) << tex;
    EXPECT_NE(suite::statement_html(s).find("<li>"), std::string::npos);
}

TEST(Statement, InteractiveSamplesAreDialogues) {
    // Filled in by hand, with no package behind it: the renderers work from this structure alone.
    suite::statement_source s;
    s.path = "guess.md";
    s.title = "G";
    s.time_limit_s = 2, s.memory_limit_mib = 1024, s.output_limit_mib = 8;
    s.markdown = "<!-- limits -->\n\n<!-- sample 1 -->\n";
    // The input and answer are empty, and the dialogue lines take their place. The first character
    // of each line tells the side, and the rest is the text: "<2" is shown as "< 2".
    s.samples.push_back({"1", "", "", {"<2", ">1 2", "<WIN"}});
    EXPECT_EQ(suite::statement_latex(s),
              "\\problemname{G}\n\nTime limit: 2 seconds. Memory limit: 1024 MiB. Output limit: 8 MiB.\n"
              "\n\\begin{verbatim}\n< 2\n> 1 2\n< WIN\n\\end{verbatim}\n");
    const std::string html = suite::statement_html(s);
    // Every dialogue line has a row of its own, with "<" lines in the left cell and ">" lines in
    // the right, so reading downwards keeps the order of the exchange. The signs are escaped for
    // HTML.
    EXPECT_NE(html.find("<tr><td><pre>&lt; 2</pre></td><td></td></tr>\n<tr><td></td><td><pre>&gt; 1 2</pre></td></tr>\n"
                        "<tr><td><pre>&lt; WIN</pre></td><td></td></tr>"),
              std::string::npos)
        << html;
}

TEST(Statement, MathOnThePage) {
    suite::statement_source s;
    s.path = "m.md";
    s.title = "M";
    // Markdown paired with the full content of its paragraph. Letters become italic while digits
    // and \text stay upright, the minus becomes U+2212, and spacing follows the operators, not the
    // source. In the last case the second dollar has a space before it, so no formula is formed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"$1 \\le k \\le n$", "<span class=math>1 \u2264 <i>k</i> \u2264 <i>n</i></span>"},
        {"$p_1, \\ldots, p_{n+1}$", "<span class=math><i>p</i><sub>1</sub>, \u2026, <i>p</i><sub><i>n</i> + 1</sub></span>"},
        {"$2 \\cdot 10^5$", "<span class=math>2 \u00b7 10<sup>5</sup></span>"},
        {"$-x < y$", "<span class=math>\u2212<i>x</i> &lt; <i>y</i></span>"},
        {"$\\text{rad}(a) \\& \\foo$", "<span class=math>rad(<i>a</i>)&amp;\\foo</span>"},  // unknown: as written
        {"$$x^2$$", "<span class=\"math display\"><i>x</i><sup>2</sup></span>"},
        {"costs $5 or $ 6", "costs $5 or $ 6"},
    };
    for (const auto& [md, want] : cases) {
        // The limits marker is appended because a statement without one is an error; with no
        // samples in the structure, no sample marker is needed.
        s.markdown = md + "\n\n<!-- limits -->\n";
        const std::string html = suite::statement_html(s);
        EXPECT_NE(html.find("<p>" + want + "</p>"), std::string::npos) << md << "\n" << html;
    }
}

TEST(Statement, RealStatementsShowTheirSamples) {
    for (const std::string& task : suite::default_tasks()) {
        SCOPED_TRACE(task);
        const std::string dir = std::string(SOURCE_ROOT) + "/" + task + "/package";
        const suite::statement_source s = suite::read_statement(suite::load_package(dir, task));
        // Without samples the loop below would check nothing and pass.
        ASSERT_FALSE(s.samples.empty());
        const std::string tex = suite::statement_latex(s), html = suite::statement_html(s);
        for (const auto& sample : s.samples) {
            if (!sample.interaction.empty()) {
                // An interactive sample is recognised by its first line's side sign and the space
                // the renderer puts after it, right at the start of a verbatim block.
                EXPECT_NE(tex.find("\\begin{verbatim}\n" + sample.interaction.front().substr(0, 1) + " "), std::string::npos);
                continue;
            }
            // The closing line must follow the data directly, so this also expects the sample text
            // to end with its own newline.
            EXPECT_NE(tex.find("\\begin{verbatim}\n" + sample.in + "\\end{verbatim}"), std::string::npos) << sample.name;
            EXPECT_NE(tex.find("\\begin{verbatim}\n" + sample.ans + "\\end{verbatim}"), std::string::npos) << sample.name;
            // The input is searched for as it stands, without HTML escaping, which suits inputs
            // free of "<" and "&".
            EXPECT_NE(html.find("<pre>" + sample.in + "</pre>"), std::string::npos) << sample.name;
        }
        // A leftover element of this kind would be a formula that never became the math span
        // expected in MathOnThePage.
        EXPECT_EQ(html.find("<x-equation"), std::string::npos);
    }
}

}  // namespace
