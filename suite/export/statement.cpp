// Statements rendered from the package: markers replaced by the limits and the samples, Markdown
// through md4c (its HTML renderer for the page, the LaTeX writer of statement_tex for the export
// and the PDF). Linear in the statement and the samples; the PDF costs one pdflatex run.
#include "suite/export/statement.hpp"

#include <md4c-html.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <cstddef>
#include <exception>
#include <string_view>
#include <utility>

#include "suite/package/constants.hpp"
#include "suite/export/statement_tex.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"

namespace suite {

using support::number_text;
using support::read_file;
using support::write_file;

namespace fs = std::filesystem;

namespace {

// The empty string does not count as digits, and neither does `-1` or `1a`; such names sort with
// the non-numeric ones.
bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Sample names in reading order: numbers by value (2 before 10), then the others by name.
bool sample_before(const std::string& a, const std::string& b) {
    // For numbers without leading zeros, the shorter one is the smaller, so `2` precedes `10`
    // without any conversion that could overflow. Equal lengths fall through to the text
    // comparison, which then agrees with the numeric order.
    if (all_digits(a) && all_digits(b) && a.size() != b.size()) return a.size() < b.size();
    if (all_digits(a) != all_digits(b)) return all_digits(a);
    return a < b;
}

// Blank lines inside the text are kept, but a final newline adds no empty line, and a carriage
// return before a newline is dropped: `a\r\n\nb\n` gives `a`, an empty line and `b`.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        if (!out.back().empty() && out.back().back() == '\r') out.back().pop_back();
        start = end + 1;
    }
    return out;
}

// What a marker stands for: the limits, or one sample.
struct marker {
    bool limits = false;
    std::string sample;
};

// A comment block whose first word is `limits` or `sample` is a marker; other comments are the
// author's own. Throws on a marker of the wrong shape.
std::optional<marker> parse_marker(const std::string& path, const std::string& block) {
    if (!is_html_comment(block)) return std::nullopt;
    // The slice skips the four characters of `<!--` and stops before the last `-->`, so it is
    // taken only once the block is known to be a comment. For `<!-- sample 1 -->` the closing mark
    // is at 14, which leaves the ten characters between.
    const std::string inner = block.substr(4, block.rfind("-->") - 4);
    const std::vector<std::string> words = split_words(inner);
    if (words.empty() || (words[0] != "limits" && words[0] != "sample")) return std::nullopt;
    // The word count must match exactly. `<!-- sample -->` and `<!-- limits 2 -->` therefore reach
    // the throw rather than vanish as ordinary comments, and a sample name cannot contain a blank.
    if (words[0] == "limits" && words.size() == 1) return marker{true, ""};
    if (words[0] == "sample" && words.size() == 2) return marker{false, words[1]};
    throw std::runtime_error(path + ": marker `" + block.substr(0, block.find('\n')) + "`: write `" + limits_marker +
                             "` or `" + sample_marker("NAME") + "`, alone on its line");
}

// The markers met while rendering, each once; complete() says what is missing.
class marker_check {
public:
    explicit marker_check(const statement_source& s) : s_(s) {}

    // Markers are remembered by their rebuilt text, not as the author spaced them, so two
    // spellings of one marker still count as a repeat. The result is null for the limits and
    // otherwise points into the source's samples; an unknown sample throws.
    const statement_sample* take(const marker& m) {
        const std::string text = m.limits ? limits_marker : sample_marker(m.sample);
        if (!seen_.insert(text).second) throw std::runtime_error(s_.path + ": `" + text + "` appears twice");
        if (m.limits) return nullptr;
        for (const auto& sample : s_.samples)
            if (sample.name == m.sample) return &sample;
        throw std::runtime_error(s_.path + ": `" + text + "`: no sample " + m.sample + " in data/sample");
    }

    // Makes sense only after the whole Markdown has been converted, since take() fills `seen_`
    // during the conversion. Together the two guarantee that the limits and each sample appear
    // exactly once.
    void complete() const {
        if (!seen_.count(limits_marker))
            throw std::runtime_error(s_.path + ": no `" + std::string(limits_marker) +
                                     "` marker (the limits of problem.yaml are written where it stands)");
        for (const auto& sample : s_.samples)
            if (!seen_.count(sample_marker(sample.name)))
                throw std::runtime_error(s_.path + ": no `" + sample_marker(sample.name) + "` marker for data/sample/" +
                                         sample.name);
    }

private:
    // Held by reference, so the source must outlive the checker and the pointers that take()
    // returns.
    const statement_source& s_;
    std::set<std::string> seen_;
};

// The singular is used for exactly 1, so 1 gives `1 second` and 2 gives `2 seconds`. The text is
// plain, and render() escapes it for LaTeX.
std::string limits_text(const statement_source& s) {
    return "Time limit: " + number_text(s.time_limit_s) + (s.time_limit_s == 1 ? " second" : " seconds") +
           ". Memory limit: " + number_text(s.memory_limit_mib) + " MiB. Output limit: " + number_text(s.output_limit_mib) + " MiB.";
}

// The dialogue as the statement shows it: the mark, a blank, the message.
std::vector<std::string> dialogue_lines(const statement_sample& sample) {
    std::vector<std::string> out;
    // `<5 3` becomes `< 5 3`. A line of one character or none is left alone, so a bare mark gains
    // no trailing blank.
    for (const auto& line : sample.interaction) out.push_back(line.size() > 1 ? line.substr(0, 1) + " " + line.substr(1) : line);
    return out;
}

// `\end{verbatim}` has to start its own line, hence the added newline when the text lacks one. An
// empty text gets none, so no blank line is printed. The text goes in unescaped because verbatim
// prints characters as they stand.
std::string verbatim(std::string text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    return "\\begin{verbatim}\n" + text + "\\end{verbatim}";
}

std::string sample_latex(const statement_sample& sample) {
    if (!sample.interaction.empty()) {
        // As the statement wrote it before the markers: the dialogue alone, its text introduces it.
        std::string text;
        for (const auto& line : dialogue_lines(sample)) text += line + "\n";
        return verbatim(text);
    }
    return "\\noindent\\textbf{Sample input " + sample.name + "}\n" + verbatim(sample.in) + "\n\\noindent\\textbf{Sample output " +
           sample.name + "}\n" + verbatim(sample.ans);
}

std::string sample_html(const statement_sample& sample) {
    // The layout follows from whether the sample has dialogue lines, as in sample_latex(); the
    // package's interactive flag is not consulted here.
    if (!sample.interaction.empty()) {
        std::string out = "<table class=\"sample dialogue\"><tr><th>Sample " + support::html_escape(sample.name) +
                          ": the judge sends (&lt;)</th><th>your program sends (&gt;)</th></tr>\n";
        for (const auto& line : dialogue_lines(sample)) {
            // Only a leading `<` puts a line in the judge's column; any other line goes to the
            // program's. Each message has a row to itself with the other cell empty, so reading
            // down the table gives the order of the exchange.
            const bool judge = line.rfind('<', 0) == 0;
            const std::string cell = "<td><pre>" + support::html_escape(line) + "</pre></td>";
            out += "<tr>" + (judge ? cell + "<td></td>" : "<td></td>" + cell) + "</tr>\n";
        }
        return out + "</table>\n";
    }
    return "<table class=sample><tr><th>Sample input " + support::html_escape(sample.name) + "</th><th>Sample output " +
           support::html_escape(sample.name) + "</th></tr>\n<tr><td><pre>" + support::html_escape(sample.in) + "</pre></td><td><pre>" +
           support::html_escape(sample.ans) + "</pre></td></tr></table>\n";
}

// The LaTeX body, and for each marker block met (in order) its text as written and its HTML.
struct rendered {
    std::string latex;
    // The order matters: statement_body_html() searches for these blocks one after another, each
    // from where the last one ended.
    std::vector<std::pair<std::string, std::string>> markers;
};

// One conversion yields the LaTeX and collects the HTML for the markers. The HTML page goes
// through it too, so a statement with a missing marker or raw HTML is refused for both outputs.
rendered render(const statement_source& s) {
    rendered r;
    marker_check check(s);
    const html_block_handler on_html = [&](const std::string& block) -> std::string {
        const std::optional<marker> m = parse_marker(s.path, block);
        if (!m) {
            // The author's own comments leave nothing in the LaTeX. Any other raw HTML stops the
            // rendering, with its first line quoted in the error.
            if (is_html_comment(block)) return "";
            throw std::runtime_error("raw HTML has no LaTeX form: " + block.substr(0, block.find('\n')));
        }
        const statement_sample* sample = check.take(*m);
        // The block is stored exactly as written because it is the search key in the HTML from
        // md4c. The checker has accepted the marker by now, so a null sample here means the
        // limits.
        r.markers.emplace_back(block, sample ? sample_html(*sample) : "<p class=limits>" + limits_text(s) + "</p>\n");
        return sample ? sample_latex(*sample) : latex_escape(limits_text(s));
    };
    try {
        r.latex = markdown_to_latex(s.markdown, s.title, on_html);
    } catch (const std::exception& e) {
        // Errors from the marker checks already begin with the path, while others may not; the
        // test keeps the path from being printed twice.
        const std::string what = e.what();
        throw std::runtime_error(what.rfind(s.path, 0) == 0 ? what : s.path + ": " + what);
    }
    // A missing marker can be known only once the last block has been seen.
    check.complete();
    return r;
}

// ---- math as plain HTML ----

// TeX math of statements (letters, digits, sub- and superscripts, groups, the usual symbols) as
// HTML; a command it does not know is shown as written.
class math_html {
public:
    // Keeps a view, not a copy, so the text must outlive the object. The cursor is not reset, so
    // an object serves for one run().
    explicit math_html(std::string_view s) : s_(s) {}
    std::string run() { return sequence(false); }

private:
    std::string_view s_;
    // The shared cursor: each helper starts reading here and leaves it just past what it consumed,
    // which is what lets them call each other.
    std::size_t i_ = 0;
    bool operand_ = false;  // the last thing written was an operand, so `-` after it is binary

    // With `group` set, reads up to the closing brace and consumes it. At the top level a stray
    // `}` is skipped, and a group that is not closed ends with the text.
    std::string sequence(bool group) {
        std::string out;
        while (i_ < s_.size()) {
            if (s_[i_] == '}') {
                ++i_;
                if (group) return out;
                continue;
            }
            out += atom();
        }
        return out;
    }

    std::string script(const char* tag) {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
        // One atom is the whole script, as in TeX: `x^10` raises only the 1, while `x^{10}` raises
        // both digits because a group is a single atom.
        std::string inner = atom();
        operand_ = true;
        return std::string("<") + tag + ">" + inner + "</" + tag + ">";
    }

    // A relation is set between blanks in all cases, a `+` or `-` only after an operand. In `x=-1`
    // the `=` clears `operand_`, so the minus is a sign and the result reads `x = −1`; in `x-1` it
    // follows an operand and gets blanks.
    std::string op(const std::string& sym, bool relation) {
        const bool spaced = relation || operand_;
        operand_ = false;
        return spaced ? " " + sym + " " : sym;
    }

    std::string atom() {
        if (i_ >= s_.size()) return "";
        const char c = s_[i_++];
        // Blanks in TeX math carry no meaning. `operand_` is left as it was, so `a - b` comes out
        // the same as `a-b`.
        if (c == ' ' || c == '\t' || c == '\n') return "";
        if (c == '{') {
            std::string inner = sequence(true);
            operand_ = true;
            return inner;
        }
        if (c == '_') return script("sub");
        if (c == '^') return script("sup");
        if (c == '\\') return command();
        if (c == '=' || c == '<' || c == '>') return op(support::html_escape(std::string(1, c)), true);
        if (c == '+') return op("+", false);
        if (c == '-') return op("\u2212", false);
        // A separator clears `operand_`, as an opening bracket does below, so the minus in
        // `(1,-2)` is a sign.
        if (c == ',' || c == ';') {
            operand_ = false;
            return std::string(1, c) + " ";
        }
        if (c == '(' || c == '[') {
            operand_ = false;
            return std::string(1, c);
        }
        // Everything left counts as an operand, the closing `)` and `]` included, which makes the
        // minus in `(a)-b` binary.
        operand_ = true;
        // The cast is needed because std::isalpha is undefined for negative values, which bytes of
        // non-ASCII text have where char is signed.
        if (std::isalpha(static_cast<unsigned char>(c))) return std::string("<i>") + c + "</i>";
        return support::html_escape(std::string(1, c));
    }

    std::string command() {
        // A name is the longest run of letters, so `\le5` is `le` followed by 5. A backslash at
        // the very end gives an empty name, which matches no table and is shown as a backslash.
        std::size_t end = i_;
        while (end < s_.size() && std::isalpha(static_cast<unsigned char>(s_[end]))) ++end;
        if (end == i_ && end < s_.size()) ++end;  // a one-character command: \{ \, \%
        const std::string name(s_.substr(i_, end - i_));
        i_ = end;
        // The right-hand sides in these three tables are finished HTML and are returned without
        // escaping, so a new entry must be written escaped, as `&lt;` is. The table chosen also
        // fixes the spacing: relations and operators go through op(), symbols do not.
        static const std::pair<const char*, const char*> relations[] = {
            {"le", "\u2264"}, {"leq", "\u2264"}, {"ge", "\u2265"}, {"geq", "\u2265"}, {"ne", "\u2260"},
            {"neq", "\u2260"}, {"lt", "&lt;"}, {"gt", "&gt;"}, {"in", "\u2208"}, {"notin", "\u2209"},
            {"equiv", "\u2261"}, {"approx", "\u2248"}, {"to", "\u2192"}, {"mid", "|"}, {"subseteq", "\u2286"}};
        static const std::pair<const char*, const char*> operators[] = {
            {"cdot", "\u00b7"}, {"times", "\u00d7"}, {"pm", "\u00b1"}, {"oplus", "\u2295"}, {"cup", "\u222a"},
            {"cap", "\u2229"}, {"bmod", "mod"}, {"mod", "mod"}};
        static const std::pair<const char*, const char*> symbols[] = {
            {"ldots", "\u2026"}, {"dots", "\u2026"}, {"cdots", "\u22ef"}, {"infty", "\u221e"}, {"sum", "\u2211"},
            {"prod", "\u220f"}, {"alpha", "\u03b1"}, {"beta", "\u03b2"}, {"gamma", "\u03b3"}, {"delta", "\u03b4"},
            {"epsilon", "\u03b5"}, {"lambda", "\u03bb"}, {"mu", "\u03bc"}, {"pi", "\u03c0"}, {"sigma", "\u03c3"},
            {"phi", "\u03c6"}, {"omega", "\u03c9"}, {"lfloor", "\u230a"}, {"rfloor", "\u230b"}, {"lceil", "\u2308"},
            {"rceil", "\u2309"}, {"log", "log"}, {"min", "min"}, {"max", "max"}, {"gcd", "gcd"}, {"lcm", "lcm"},
            {"{", "{"}, {"}", "}"}, {"&", "&amp;"}, {"%", "%"}, {"$", "$"}, {"#", "#"}, {"_", "_"}, {",", "\u2009"},
            {";", " "}, {":", " "}, {" ", " "}, {"quad", "\u2003"}, {"left", ""}, {"right", ""}};
        for (const auto& [tex, html] : relations)
            if (name == tex) return op(html, true);
        for (const auto& [tex, html] : operators)
            if (name == tex) return op(html, false);
        for (const auto& [tex, html] : symbols)
            if (name == tex) {
                // Spacing commands and `\left` are not operands, so a minus after them is a sign.
                // `\right` does count, and in `\left(a\right)-b` the closing bracket after it
                // keeps the minus binary.
                operand_ = name != "left" && name != "," && name != ";" && name != ":" && name != " " && name != "quad";
                return html;
            }
        if (name == "text" || name == "mathrm" || name == "textrm" || name == "operatorname" || name == "mathit") {
            while (i_ < s_.size() && s_[i_] == ' ') ++i_;
            if (i_ < s_.size() && s_[i_] == '{') {
                // The argument runs to the first `}`, without nesting, and is copied as text
                // rather than read as math, so the blanks in `\text{if }` survive. Without a
                // closing brace it takes the rest.
                const std::size_t close = s_.find('}', i_);
                const std::size_t stop = close == std::string_view::npos ? s_.size() : close;
                const std::string inner(s_.substr(i_ + 1, stop - i_ - 1));
                // With no closing brace `stop` is already the end, and one more would put the
                // cursor past it.
                i_ = std::min(stop + 1, s_.size());
                operand_ = true;
                return name == "mathit" ? "<i>" + support::html_escape(inner) + "</i>" : support::html_escape(inner);
            }
        }
        // Also reached by `\text` and its kin when no brace follows.
        operand_ = true;
        return support::html_escape("\\" + name);
    }
};

// Gives math_html the TeX as the author typed it, `a &lt; b` becoming `a < b`. The single pass
// does not look again at what it has produced, so `&amp;lt;` ends as `&lt;` and not as `<`.
std::string unescape_html(std::string_view s) {
    static constexpr std::pair<std::string_view, char> entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto* e = std::find_if(std::begin(entities), std::end(entities), [&](const auto& x) { return s.substr(i, x.first.size()) == x.first; });
        if (e != std::end(entities)) {
            out += e->second;
            i += e->first.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

// md4c-html writes math spans as <x-equation>TeX</x-equation>: they become HTML, or, when they
// start or end with a blank (a price, not math), the text they were.
std::string equations_to_html(const std::string& html) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        // The tag is searched without its `>` because the display form carries an attribute.
        const std::size_t open = html.find("<x-equation", at);
        if (open == std::string::npos) break;
        const std::size_t body = html.find('>', open) + 1;
        const std::size_t close = html.find("</x-equation>", body);
        // 26 is the length of the opening tag up to and including the quoted attribute; the two
        // must change together.
        const bool display = html.compare(open, 26, "<x-equation type=\"display\"") == 0;
        const std::string tex = unescape_html(std::string_view(html).substr(body, close - body));
        out += html.substr(at, open - at);
        const char* fence = display ? "$$" : "$";
        // The empty test comes first because front() and back() need a character. Content such as
        // `5 or ` ends in a blank and is put back between its dollar signs as `$5 or $`, escaped
        // again since it was unescaped above.
        if (tex.empty() || std::isspace(static_cast<unsigned char>(tex.front())) || std::isspace(static_cast<unsigned char>(tex.back())))
            out += fence + support::html_escape(tex) + fence;
        else
            out += std::string(display ? "<span class=\"math display\">" : "<span class=math>") + math_html(tex).run() + "</span>";
        at = close + std::string_view("</x-equation>").size();
    }
    // The text after the last equation, or the whole page when there is none.
    return out + html.substr(at);
}

// The class names must match those written by sample_html(), equations_to_html() and the limits
// paragraph in render(). Dialogue rows have no borders between them, so the last row has to draw
// the bottom of the table.
const char* const page_style =
    "body{font-family:Georgia,serif;max-width:46em;margin:2em auto;padding:0 1em;line-height:1.45;color:#111}"
    "h1{text-align:center;margin-bottom:.2em}p.limits{font-style:italic}"
    "code,pre{font-family:'DejaVu Sans Mono',monospace;font-size:.92em}"
    "pre{margin:0;white-space:pre}.math{font-family:'Times New Roman',serif;white-space:nowrap}"
    ".math.display{display:block;text-align:center;margin:.6em 0}"
    "table.sample{border-collapse:collapse;margin:.8em 0;min-width:60%}"
    "table.sample th{text-align:left;font-family:sans-serif;font-size:.9em;padding:.2em .6em;background:#eee;border:1px solid #bbb}"
    "table.sample td{vertical-align:top;padding:.3em .6em;border:1px solid #bbb;width:50%}"
    "table.dialogue td{border-top:none;border-bottom:none;padding:0 .6em}table.dialogue tr:last-child td{border-bottom:1px solid #bbb}"
    "blockquote{border-left:3px solid #ccc;margin-left:0;padding-left:1em}";

}  // namespace

// The single spelling of a sample marker, used both as the key in marker_check and in its
// messages.
std::string sample_marker(const std::string& name) { return "<!-- sample " + name + " -->"; }

statement_source read_statement(const package& p) {
    statement_source s;
    s.path = (fs::path(p.dir) / "statement/problem.en.md").string();
    if (!fs::is_regular_file(s.path)) throw std::runtime_error(s.path + ": no statement");
    // Constants are substituted before any parsing, so the title, markers and math are all read
    // with their values in place.
    s.markdown = substitute_constants(read_file(s.path), p.constants);
    s.title = p.title;
    s.time_limit_s = p.time_limit();
    s.memory_limit_mib = p.lim.memory_limit_mib;
    s.output_limit_mib = p.lim.output_limit_mib;
    const fs::path dir = fs::path(p.dir) / "data/sample";
    // A package without a sample folder is accepted; its statement then needs only the limits
    // marker.
    if (!fs::is_directory(dir)) return s;
    for (const auto& e : fs::directory_iterator(dir)) {
        // The `.in` files decide which samples exist. An answer or dialogue without one is
        // ignored, while an `.in` without its partner throws below.
        if (e.path().extension() != ".in") continue;
        statement_sample sample{e.path().stem().string(), read_file(e.path().string()), {}, {}};
        const fs::path ans = fs::path(e.path()).replace_extension(".ans");
        const fs::path interaction = fs::path(e.path()).replace_extension(".interaction");
        if (p.interactive) {
            if (!fs::is_regular_file(interaction))
                throw std::runtime_error(interaction.string() + ": missing (the sample of an interactive task is its dialogue)");
            sample.interaction = lines_of(read_file(interaction.string()));
        } else {
            if (!fs::is_regular_file(ans)) throw std::runtime_error(ans.string() + ": missing");
            sample.ans = read_file(ans.string());
        }
        s.samples.push_back(std::move(sample));
    }
    // Directory iteration has no specified order, so without the sort the first missing marker
    // reported could differ between machines. In the statement itself, samples stand where their
    // markers are.
    std::sort(s.samples.begin(), s.samples.end(), [](const auto& a, const auto& b) { return sample_before(a.name, b.name); });
    return s;
}

std::string statement_latex(const statement_source& s) { return render(s).latex; }

namespace {

// The statement's HTML below its title, the markers filled in.
std::string statement_body_html(const statement_source& s) {
    const rendered r = render(s);  // the checks; the markers' places in md4c's HTML
    std::string html;
    // The lambda captures nothing so that it converts to the plain function pointer md4c expects.
    // The string travels through the user-data argument, and output arrives in pieces, hence the
    // append.
    const auto append = [](const MD_CHAR* text, MD_SIZE size, void* to) { static_cast<std::string*>(to)->append(text, size); };
    if (md_html(s.markdown.data(), static_cast<MD_SIZE>(s.markdown.size()), append, &html, statement_markdown_flags, 0) != 0)
        throw std::runtime_error(s.path + ": the Markdown renderer failed");
    // Only a heading at the very start is removed; 6 is the length of `</h1>` and its newline.
    if (html.rfind("<h1>", 0) == 0) html.erase(0, html.find("</h1>\n") + 6);  // the title, from problem.yaml instead
    // Raw HTML blocks come out as written, and no other text can hold `<!--` unescaped.
    std::size_t at = 0;
    for (const auto& [block, replacement] : r.markers) {
        at = html.find(block, at);
        if (at == std::string::npos) throw std::runtime_error(s.path + ": marker lost in the HTML rendering");
        html.replace(at, block.size(), replacement);
        // Continuing after the inserted text keeps the search out of the samples just written, and
        // works because the markers were recorded in document order.
        at += replacement.size();
    }
    // Equations are converted last, over the samples as well. Sample text is escaped by then, so a
    // literal `<x-equation` in it cannot match.
    return equations_to_html(html);
}

// Only the title is escaped here; style and body are inserted as they are, so callers pass
// finished HTML.
std::string page(const std::string& title, const std::string& style, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8><title>" + support::html_escape(title) + "</title><style>" +
           style + "</style></head><body>\n" + body + "</body></html>\n";
}

// Ends before `\begin{document}`, which each PDF writer adds itself. `\problemname` is also what
// the problem set uses to head an entry without a statement.
const char* latex_preamble =
    "\\documentclass[11pt,a4paper]{article}\n\\usepackage[T1]{fontenc}\n\\usepackage[utf8]{inputenc}\n"
    "\\usepackage{lmodern}\n\\usepackage{amsmath,amssymb}\n\\usepackage[margin=2.5cm]{geometry}\n"
    "\\setlength{\\parindent}{0pt}\\setlength{\\parskip}{0.6em}\n"
    "\\newcommand{\\problemname}[1]{\\begin{center}{\\LARGE\\bfseries #1}\\end{center}}\n";

// Typesets a whole LaTeX document into `pdf`, working in `scratch`; `what` names it in errors.
void typeset(const std::string& tex, const std::string& what, const std::string& pdflatex, const std::string& scratch,
             const std::string& pdf) {
    fs::create_directories(scratch);
    write_file(scratch + "/statement.tex", tex);
    support::run_options opt;
    // The first two options make pdflatex exit at an error instead of waiting for input, and the
    // third keeps the document from running shell commands.
    opt.args = {"-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape", "-output-directory=" + scratch,
                scratch + "/statement.tex"};
    opt.wall_limit = 120;
    opt.keep_output = true;
    const support::process_outcome r = support::run(pdflatex, "", opt);
    // Both tests are needed: a PDF left in `scratch` by an earlier run would otherwise pass for
    // the output of a failed one.
    if (!r.exited(0) || !fs::is_regular_file(scratch + "/statement.pdf")) {
        // The tail of the output is kept because pdflatex stops at the first error, so the message
        // stands near the end.
        const std::string log = r.out.size() > 1500 ? r.out.substr(r.out.size() - 1500) : r.out;
        throw std::runtime_error(what + ": pdflatex failed (" + r.describe() + "):\n" + log);
    }
    fs::create_directories(fs::path(pdf).parent_path());
    // Without the option copy_file reports an error when the target exists. The target is touched
    // only after success, so a failed run leaves an earlier PDF in place.
    fs::copy_file(scratch + "/statement.pdf", pdf, fs::copy_options::overwrite_existing);
}

}  // namespace

std::string statement_html(const statement_source& s) {
    return page(s.title, page_style, "<h1>" + support::html_escape(s.title) + "</h1>\n" + statement_body_html(s));
}

std::string problem_set_html(const problem_set& set) {
    std::string body = "<header class=set><h1>" + support::html_escape(set.title) + "</h1>";
    if (!set.subtitle.empty()) body += "<p>" + support::html_escape(set.subtitle) + "</p>";
    body += "<ul class=contents>";
    for (const auto& e : set.entries) body += "<li><b>" + support::html_escape(e.label) + "</b> " + support::html_escape(e.title) + "</li>";
    body += "</ul></header>\n";
    for (const auto& e : set.entries) {
        body += "<section class=problem><h1>" + support::html_escape(e.label + ": " + e.title) + "</h1>\n";
        // An entry without a statement still gets its section, with the reason in place of the
        // text. A statement that fails its checks throws instead, and no page is returned for the
        // set.
        body += e.statement ? statement_body_html(*e.statement)
                            : "<p class=missing>The statement is not rendered: " + support::html_escape(e.missing) + "</p>\n";
        body += "</section>\n";
    }
    // Added after the shared style so that single pages stay unaffected; each problem starts a new
    // page when printed.
    const std::string style = std::string(page_style) +
                              "section.problem{break-before:page;margin-top:3em}header.set{text-align:center}"
                              "ul.contents{display:inline-block;text-align:left;list-style:none;padding:0}p.missing{color:#a00}";
    return page(set.title, style, body);
}

// The empty string means not found. The PDF writers below hand the path on to support::run without
// testing it.
std::string find_pdflatex() { return support::find_on_path("pdflatex").value_or(""); }

void write_statement_pdf(const statement_source& s, const std::string& pdflatex, const std::string& scratch,
                         const std::string& pdf) {
    typeset(std::string(latex_preamble) + "\\begin{document}\n" + statement_latex(s) + "\\end{document}\n", s.path, pdflatex,
            scratch, pdf);
}

void write_problem_set_pdf(const problem_set& set, const std::string& pdflatex, const std::string& scratch,
                           const std::string& pdf) {
    std::string tex = std::string(latex_preamble) + "\\begin{document}\n\\begin{center}{\\Huge\\bfseries " +
                      latex_escape(set.title) + "}\\\\[1em]" + latex_escape(set.subtitle) + "\\end{center}\n\\begin{itemize}\n";
    // The braces of `\textbf` shield a `]` in the label, which would otherwise end the optional
    // argument of `\item` early.
    for (const auto& e : set.entries) tex += "\\item[\\textbf{" + latex_escape(e.label) + "}] " + latex_escape(e.title) + "\n";
    tex += "\\end{itemize}\n";
    for (const auto& e : set.entries) {
        // Issued before the first problem too, so the title and contents have their own page.
        tex += "\\clearpage\n";
        if (e.statement) {
            // A copy, because the label goes into the title, `A` and `Sum` giving `A: Sum`, and
            // the caller's entry must keep its own.
            statement_source labelled = *e.statement;
            labelled.title = e.label + ": " + e.title;
            tex += statement_latex(labelled);
        } else {
            tex += "\\problemname{" + latex_escape(e.label + ": " + e.title) + "}\nThe statement is not rendered: " +
                   latex_escape(e.missing) + "\n";
        }
    }
    // The whole set is one document and one run, so an error in a single statement leaves no PDF
    // for the set.
    typeset(tex + "\\end{document}\n", set.title, pdflatex, scratch, pdf);
}

}  // namespace suite
