// Markdown statement to LaTeX through md4c: each construct and the escaping on small inputs (the
// regression table of the earlier hand-written converter), a nested list, and structural checks
// on the four real statements rendered from their packages.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/export/statement.hpp"
#include "suite/export/statement_tex.hpp"

namespace {

using suite::markdown_to_latex;

// One row is checked as a whole document: md is converted with the fixed title T, and the result
// must equal the title line plus tex. The blank line after the title line belongs to tex, so every
// row but the empty input starts with a line feed.
struct Case {
    const char* name;
    std::string md;
    std::string tex;  // everything after the \problemname line
};

// The comparison is byte for byte, so blank lines and the final line feed count as much as the
// commands. For example `a\r\nb\r\n\r\nc` must come out as a, b, a blank line and c: the carriage
// returns are gone, the two paragraphs are kept apart and a last line feed is added.
TEST(StatementTex, Constructs) {
    // Backslashes are doubled for C++, so four of them in a literal are the two characters of a
    // LaTeX line break. The row "paragraph lines join" thus expects `two\\` at the end of a line,
    // followed by `three` on the next one.
    const std::vector<Case> cases = {
        {"title dropped", "# Title\n\nText.\n", "\nText.\n"},
        {"title after blank lines", "\n\n# Title\nText.\n", "\nText.\n"},
        {"no title line", "Text.\n", "\nText.\n"},
        {"later h1 is a section", "# Title\n\n# Again\n", "\n\\section*{Again}\n"},
        {"headings", "## Input\n### Detail ##\n#### Minor\n#no heading\n",
         "\n\\section*{Input}\n\n\\subsection*{Detail}\n\n\\subsubsection*{Minor}\n\n\\#no heading\n"},
        // Two trailing blanks (after "two") or a backslash end a line with a hard break.
        {"paragraph lines join", "one\n  two  \nthree\n\n\nfour\n", "\none\ntwo\\\\\nthree\n\nfour\n"},
        {"backslash line break", "one\\\ntwo\n", "\none\\\\\ntwo\n"},
        {"heading interrupts paragraph", "text\n## H\nmore\n", "\ntext\n\n\\section*{H}\n\nmore\n"},
        {"crlf and no final newline", "a\r\nb\r\n\r\nc", "\na\nb\n\nc\n"},
        {"text specials", "50% & #1 a_b ~x^2 {y} \\ <z> |w|",
         "\n50\\% \\& \\#1 a\\_b \\textasciitilde{}x\\textasciicircum{}2 \\{y\\} \\textbackslash{} "
         "\\textless{}z\\textgreater{} \\textbar{}w\\textbar{}\n"},
        {"math untouched", "Let $a_1 \\le b^{2} \\& c$ and $$x_{i} = {y}_%$$ hold.",
         "\nLet $a_1 \\le b^{2} \\& c$ and $$x_{i} = {y}_%$$ hold.\n"},
        {"math spans lines", "$a +\nb_1$ end", "\n$a + b_1$ end\n"},  // a line end in a span is a blank
        {"symbols in math and text", "$1 \u2264 n \u2264 2 \u00b7 10^5$, \u2212x \u2265 0 \u2013 ok\u2026",
         "\n$1 \\le  n \\le  2 \\cdot  10^5$, $-$x $\\ge$ 0 -- ok\\ldots{}\n"},
        {"math inside emphasis and code beside", "*see $x_1$ and `y_z`*", "\n\\emph{see $x_1$ and \\texttt{y\\_z}}\n"},
        {"lone and price dollars", "costs $5 or $ 6 and $7", "\ncosts \\$5 or \\$ 6 and \\$7\n"},
        {"display math edge blanks", "$$ x $$ and $$y$$", "\n\\$\\$ x \\$\\$ and $$y$$\n"},
        {"code span specials", "`a_b #{}~^\\<>&%$|`",
         "\n\\texttt{a\\_b \\#\\{\\}\\textasciitilde{}\\textasciicircum{}\\textbackslash{}\\textless{}\\textgreater{}"
         "\\&\\%\\$\\textbar{}}\n"},
        {"code span is not math or emphasis", "`$x$ *y* _z_`", "\n\\texttt{\\$x\\$ *y* \\_z\\_}\n"},
        {"double-tick span holds a tick", "``a`b`` and `` `c` ``", "\n\\texttt{a`b} and \\texttt{`c`}\n"},
        {"unclosed tick", "a ` b", "\na ` b\n"},
        {"bold and emphasis", "**bold** *em* _em_ __strong__",
         "\n\\textbf{bold} \\emph{em} \\emph{em} \\textbf{strong}\n"},
        {"nested emphasis", "**very *much* so** and *a **b** c*",
         "\n\\textbf{very \\emph{much} so} and \\emph{a \\textbf{b} c}\n"},
        {"not emphasis", "snake_case_name s_i, a_(k+1) a * b * c 2*",
         "\nsnake\\_case\\_name s\\_i, a\\_(k+1) a * b * c 2*\n"},
        {"unmatched delimiters stay literal", "**open *half _x", "\n**open *half \\_x\n"},
        {"backslash escapes", "\\*not em\\* \\_x\\_ \\$5\\$ \\q", "\n*not em* \\_x\\_ \\$5\\$ \\textbackslash{}q\n"},
        {"inline in heading", "## The `x_y` *value*", "\n\\section*{The \\texttt{x\\_y} \\emph{value}}\n"},
        {"fenced code verbatim",
         "Before\n```\n# not a heading\n$x_1$ & {} \\\\\n\n  *kept*\n```\nAfter\n",
         "\nBefore\n\n\\begin{verbatim}\n# not a heading\n$x_1$ & {} \\\\\n\n  *kept*\n\\end{verbatim}\n\nAfter\n"},
        {"fence with info and tildes", "~~~ text\n```\n~~~\n", "\n\\begin{verbatim}\n```\n\\end{verbatim}\n"},
        {"indented fence strips its indent", "  ```\n  a\n b\n    c\n  ```\n",
         "\n\\begin{verbatim}\na\nb\n  c\n\\end{verbatim}\n"},
        {"unclosed fence runs to the end", "```\na\n\n", "\n\\begin{verbatim}\na\n\n\\end{verbatim}\n"},
        {"empty fence", "```\n```\n", "\n\\begin{verbatim}\n\\end{verbatim}\n"},
        {"bullets", "- one\n- two_2\n", "\n\\begin{itemize}\n\\item one\n\\item two\\_2\n\\end{itemize}\n"},
        {"star bullets and plus", "* a\n* b\n+ c\n",
         "\n\\begin{itemize}\n\\item a\n\\item b\n\\end{itemize}\n\n\\begin{itemize}\n\\item c\n\\end{itemize}\n"},
        {"numbered", "1. a\n2. b\n", "\n\\begin{enumerate}\n\\item a\n\\item b\n\\end{enumerate}\n"},
        {"numbered from three", "3) a\n4) b\n",
         "\n\\begin{enumerate}\n\\setcounter{enumi}{2}\n\\item a\n\\item b\n\\end{enumerate}\n"},
        {"list right after paragraph", "Rules:\n- a\n- b\nlazy\n\nafter\n",
         "\nRules:\n\n\\begin{itemize}\n\\item a\n\\item b\nlazy\n\\end{itemize}\n\nafter\n"},
        {"wrapped line is not an item", "take\n2. or\n*\n", "\ntake\n2. or\n*\n"},
        // A lone `-` under a paragraph underlines it: a heading.
        {"setext headings", "take\n2. or\n- \n\nTop\n===\n", "\n\\section*{take\n2. or}\n\n\\section*{Top}\n"},
        {"loose list stays one list", "- a\n\n- b\n\n  second\n\nend\n",
         "\n\\begin{itemize}\n\\item a\n\\item b\n\nsecond\n\\end{itemize}\n\nend\n"},
        {"item opening with bracket", "- [x] done\n", "\n\\begin{itemize}\n\\item {}[x] done\n\\end{itemize}\n"},
        {"empty item", "-\n- b\n", "\n\\begin{itemize}\n\\item\n\\item b\n\\end{itemize}\n"},
        {"code block in item", "1. run:\n   ```\n   x_1\n   ```\n",
         "\n\\begin{enumerate}\n\\item run:\n\\begin{verbatim}\nx_1\n\\end{verbatim}\n\\end{enumerate}\n"},
        {"pipe table degrades to text", "| a | b |\n|---|---|\n",
         "\n\\textbar{} a \\textbar{} b \\textbar{}\n\\textbar{}---\\textbar{}---\\textbar{}\n"},
        {"block quote", "> quoted\n> on\n\n> > deeper\n",
         "\n\\begin{quote}\nquoted\non\n\\end{quote}\n\n\\begin{quote}\n\\begin{quote}\ndeeper\n\\end{quote}\n\\end{quote}\n"},
        {"inline tags and comments are text", "a <b>c</b> <!-- d -->", "\na \\textless{}b\\textgreater{}c\\textless{}/b\\textgreater{} \\textless{}!-- d --\\textgreater{}\n"},
        {"comment block dropped", "a\n\n<!-- note\nfor authors -->\n\nb\n", "\na\n\nb\n"},
        {"entities", "&amp; &#65;&#x42; &copy;", "\n\\& AB \\&copy;\n"},
        {"link keeps its address", "[site](https://x.org/a_b)", "\nsite (\\texttt{https://x.org/a\\_b})\n"},
        {"rule", "a\n\n---\n", "\na\n\n\\noindent\\rule{\\linewidth}{0.4pt}\n"},
        {"empty input", "", ""},
    };
    // A failing row prints its name and the loop goes on, so one run shows all the constructs that
    // changed.
    for (const Case& c : cases)
        EXPECT_EQ(markdown_to_latex(c.md, "T"), "\\problemname{T}\n" + c.tex) << c.name;
}

// The title gets the text escaping but no Markdown reading: `*B*` keeps its stars, where a parsed
// title would hold an emphasis command. The `# X` heading is dropped as the document's own title,
// which leaves no body, so not even the blank line follows.
TEST(StatementTex, TitleIsEscapedNotParsed) {
    EXPECT_EQ(markdown_to_latex("# X\n", "A & *B*_1 $5"), "\\problemname{A \\& *B*\\_1 \\$5}\n");
}

// The indent decides which item a line belongs to. Text under `3. ` starts at column 3 and text
// under `   - ` at column 5, so "Second paragraph of LIST." belongs to the LIST item and the
// innermost list has to close before it.
TEST(StatementTex, NestedList) {
    const std::string md =
        "Steps:\n"
        "\n"
        "1. Read $n$.\n"
        "2. Send a guess, ended by a line\n"
        "   feed.\n"
        "3. The judge answers:\n"
        "   - `WIN`: accepted. The next\n"
        "     line holds $n$.\n"
        "   - `LIST k a_1`: rejected.\n"
        "     * deeper, *odd* k\n"
        "\n"
        "     Second paragraph of LIST.\n"
        "4. Repeat.\n"
        "\n"
        "Done.\n";
    // The outer list is set off by blank lines, while a nested list follows its item's text
    // directly. The blank line before "Second paragraph of LIST." is needed, because without it
    // LaTeX would not start a new paragraph there. The source indent of wrapped lines is gone.
    const std::string tex =
        "\\problemname{T}\n"
        "\n"
        "Steps:\n"
        "\n"
        "\\begin{enumerate}\n"
        "\\item Read $n$.\n"
        "\\item Send a guess, ended by a line\n"
        "feed.\n"
        "\\item The judge answers:\n"
        "\\begin{itemize}\n"
        "\\item \\texttt{WIN}: accepted. The next\n"
        "line holds $n$.\n"
        "\\item \\texttt{LIST k a\\_1}: rejected.\n"
        "\\begin{itemize}\n"
        "\\item deeper, \\emph{odd} k\n"
        "\\end{itemize}\n"
        "\n"
        "Second paragraph of LIST.\n"
        "\\end{itemize}\n"
        "\\item Repeat.\n"
        "\\end{enumerate}\n"
        "\n"
        "Done.\n";
    EXPECT_EQ(markdown_to_latex(md, "T"), tex);
}

// There is no time limit in the test itself: a converter whose work grows exponentially would
// simply not finish on these 5000 characters.
TEST(StatementTex, PathologicalDelimitersStayFast) {
    // Unmatched openers must not rescan one another's tails exponentially often.
    std::string md;
    // Each delimiter run stands before a letter and after a blank or the start of the text, so it
    // can open emphasis but not close it. The 500 rounds give 1500 openers without one partner.
    for (int i = 0; i < 500; ++i) md += "*a _b **c ";
    const std::string tex = markdown_to_latex(md, "T");
    // With nothing to close them, the delimiters must stay literal text, so neither emphasis
    // command may appear.
    EXPECT_EQ(tex.find("\\emph"), std::string::npos);
    EXPECT_EQ(tex.find("\\textbf"), std::string::npos);
}

// Structural problems of a LaTeX body, outside verbatim blocks: unbalanced environments or braces,
// `$` left open, and `_ # & %` not escaped outside math. Empty when sound.
std::string latex_problems(const std::string& tex) {
    // A stack with the innermost open environment at the back: an `\end` must name exactly that
    // one, which also catches environments that overlap.
    std::vector<std::string> envs;
    // Depth and math are kept from line to line, since a brace group or a formula may run over a
    // line end.
    int depth = 0;
    bool math = false;
    std::istringstream in(tex);
    std::string line;
    bool verbatim = false;
    while (std::getline(in, line)) {
        // Inside verbatim nothing is counted, as braces and special characters are literal there.
        // The block ends at a line that is exactly the end command.
        if (verbatim) {
            verbatim = line != "\\end{verbatim}";
            continue;
        }
        // Verbatim has its own flag and does not go on the stack, so this test must come before
        // the character scan, which would push it as an ordinary environment.
        if (line == "\\begin{verbatim}") {
            verbatim = true;
            continue;
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\\') {
                for (const char* cmd : {"begin{", "end{"}) {
                    const std::string key = cmd;
                    // The compare stops at the end of the line by itself, and i + 1 is at most the
                    // line's length, so a backslash as the last character is no problem here.
                    if (line.compare(i + 1, key.size(), key) != 0) continue;
                    const std::size_t close = line.find('}', i);
                    // For `\begin{itemize}` with i = 0, the key has 6 characters and close is 14,
                    // so the name starts at 7 and has 14 - 0 - 1 - 6 = 7 characters: `itemize`.
                    const std::string name = line.substr(i + 1 + key.size(), close - i - 1 - key.size());
                    if (key == "begin{") {
                        envs.push_back(name);
                    } else if (envs.empty() || envs.back() != name) {
                        return "\\end{" + name + "} does not match";
                    } else {
                        envs.pop_back();
                    }
                }
                // Skipping one character keeps `\_`, `\{` and `\$` out of the counts and consumes
                // `\\` as a pair. The rest of a command name is scanned as plain letters, and the
                // braces of its argument, those of `\begin{...}` included, still count towards
                // depth.
                ++i;  // the escaped or first command character
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                // Stopping as soon as depth goes below zero matters: `}{` ends with a depth of 0
                // and would otherwise look balanced.
                if (--depth < 0) return "stray } in: " + line;
            } else if (c == '$') {
                // Only unescaped dollars get here, so an odd number of them leaves math set at the
                // end of the text.
                math = !math;
            } else if (!math && (c == '_' || c == '#' || c == '&' || c == '%')) {
                return std::string("unescaped ") + c + " in: " + line;
            }
        }
    }
    // Whatever is still open after the last line is reported here, one problem per call.
    if (verbatim) return "open verbatim";
    if (!envs.empty()) return "open environment " + envs.back();
    if (depth != 0) return "unbalanced braces";
    if (math) return "open math";
    return "";
}

// Each bad body holds a single problem, so every kind of report is provoked on its own.
TEST(StatementTex, ProblemsCheckerCatchesFaults) {
    // The checker below is only as good as its ability to see a broken body.
    for (const char* bad : {"a_b\n", "\\begin{itemize}\n", "\\begin{itemize}\n\\end{enumerate}\n", "{\n", "}\n",
                            "$x\n", "50%\n", "\\begin{verbatim}\n"})
        EXPECT_NE(latex_problems(bad), "") << bad;
    // The same characters are harmless when they are in math, escaped or inside verbatim, where
    // even the lone `{` must not disturb the brace count.
    EXPECT_EQ(latex_problems("$a_b$ \\_ \\{ \\textbackslash{}\n\\begin{verbatim}\n{ _ # &\n\\end{verbatim}\n"), "");
}

// The source packages are used directly, and the Markdown is compared with its LaTeX by counting:
// code blocks and sections must neither vanish nor appear from nowhere.
TEST(StatementTex, RealStatementsAreSound) {
    const auto root = std::filesystem::path(SOURCE_ROOT);
    for (const std::string& task : suite::default_tasks()) {
        SCOPED_TRACE(task);
        const suite::package p = suite::load_package((root / task / "package").string(), task);
        const suite::statement_source s = suite::read_statement(p);
        const std::string tex = suite::statement_latex(s);

        // Searching backwards from position 0 is a starts-with test. The title is put in
        // unescaped, so this holds for titles without LaTeX special characters.
        EXPECT_EQ(tex.rfind("\\problemname{" + p.title + "}\n", 0), 0u);
        // This one has to stop the test, because back() on an empty string is undefined.
        ASSERT_FALSE(tex.empty());
        EXPECT_EQ(tex.back(), '\n');
        EXPECT_EQ(tex.find('\r'), std::string::npos);
        EXPECT_EQ(latex_problems(tex), "");

        std::istringstream lines(s.markdown);
        std::string line;
        std::size_t fences = 0, verbatims = 0, sections = 0;
        while (std::getline(lines, line)) {
            // Opening and closing fences are both counted, hence the halving below. With 4 fence
            // lines and 2 samples, a batch statement needs 2 + 4 = 6 verbatim blocks and an
            // interactive one 2 + 2 = 4.
            if (line.rfind("```", 0) == 0) ++fences;
            if (line.rfind("## ", 0) == 0) {
                ++sections;
                // The heading text is looked up as it stands, so a section heading with inline
                // markup or special characters would need its LaTeX form here. A `### ` line does
                // not match the prefix above, as its third character is no blank.
                EXPECT_NE(tex.find("\n\\section*{" + line.substr(3) + "}\n"), std::string::npos) << line;
            }
        }
        for (std::size_t at = 0; (at = tex.find("\\begin{verbatim}", at)) != std::string::npos; ++at) ++verbatims;
        // A batch sample is its input and its answer, an interactive one its dialogue.
        EXPECT_EQ(verbatims, fences / 2 + s.samples.size() * (p.interactive ? 1 : 2));
        std::size_t section_count = 0;
        for (std::size_t at = 0; (at = tex.find("\\section*{", at)) != std::string::npos; ++at) ++section_count;
        // Equal counts show that no section was added beyond the Markdown's own. Subsections are
        // not counted, because the searched text has its backslash right before `section`.
        EXPECT_EQ(section_count, sections);
    }
}

}  // namespace
